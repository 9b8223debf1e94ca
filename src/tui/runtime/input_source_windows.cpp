#include <io.h>
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <iterator>
#include <memory>
#include <mutex>
#include <string>

#include "core/descriptor_handle_windows.h"
#include "core/wide_text.h"
#include "tui/runtime/console_keys.h"
#include "tui/runtime/input_source.h"

namespace dozurazi::tui {
namespace {

std::string LastErrorText() {
  return core::SystemErrorText(GetLastError());
}

// Bytes from a pipe or a file, read by a thread of their own: such handles
// cannot be waited for next to events. What it got waits here, and `ready`
// is set while anything does.
class StreamReader {
 public:
  StreamReader(HANDLE handle, HANDLE ready) : handle_(handle), ready_(ready) {}
  ~StreamReader() {
    stopping_ = true;
    if (thread_ == nullptr) return;
    // A read that blocks is cancelled; one that had not begun yet when the
    // cancel came is caught by the next round.
    while (WaitForSingleObject(thread_, 10) == WAIT_TIMEOUT) CancelSynchronousIo(thread_);
    CloseHandle(thread_);
  }
  StreamReader(const StreamReader&) = delete;
  StreamReader& operator=(const StreamReader&) = delete;

  core::Status Start() {
    thread_ = CreateThread(nullptr, 0, &StreamReader::Run, this, 0, nullptr);
    if (thread_ == nullptr) return core::Fail("starting the input reader: " + LastErrorText());
    return {};
  }

  // What came since the last call, and whether the input ended.
  void Take(std::string& bytes, bool& ended) {
    std::lock_guard lock(mu_);
    bytes.swap(data_);
    data_.clear();
    ended = ended_;
    ResetEvent(ready_);
  }

 private:
  static DWORD WINAPI Run(void* self) {
    static_cast<StreamReader*>(self)->ReadAll();
    return 0;
  }

  void ReadAll() {
    // A pipe may deliver an empty write as an empty read; only a file ends so.
    const bool empty_read_ends = GetFileType(handle_) != FILE_TYPE_PIPE;
    char buf[4096];
    while (!stopping_) {
      DWORD got = 0;
      const bool ok = ReadFile(handle_, buf, sizeof buf, &got, nullptr);
      std::lock_guard lock(mu_);
      if (!ok || (got == 0 && empty_read_ends)) {
        ended_ = true;
        SetEvent(ready_);
        return;
      }
      if (got == 0) continue;
      data_.append(buf, got);
      SetEvent(ready_);
    }
  }

  HANDLE handle_;
  HANDLE ready_;
  HANDLE thread_ = nullptr;
  std::atomic<bool> stopping_{false};
  std::mutex mu_;
  std::string data_;
  bool ended_ = false;
};

class WindowsInputSource : public InputSource {
 public:
  WindowsInputSource(HANDLE input, bool console, SignalRelay* relay, HANDLE wake,
                     HANDLE stream_ready)
      : input_(input),
        console_(console),
        input_open_(input != INVALID_HANDLE_VALUE),
        relay_(relay),
        wake_(wake),
        stream_ready_(stream_ready) {}

  ~WindowsInputSource() override {
    reader_.reset();  // before the event it sets is closed
    if (stream_ready_ != nullptr) CloseHandle(stream_ready_);
    CloseHandle(wake_);
  }

  core::Status StartReader() {
    reader_ = std::make_unique<StreamReader>(input_, stream_ready_);
    return reader_->Start();
  }

  InputReady Wait(std::optional<std::chrono::milliseconds> timeout) override {
    InputReady ready;
    HANDLE handles[3];
    DWORD n = 0;
    handles[n++] = wake_;
    DWORD relay_index = MAXDWORD, input_index = MAXDWORD;
    if (relay_) {
      relay_index = n;
      handles[n++] = reinterpret_cast<HANDLE>(relay_->waitable());
    }
    if (input_open_) {
      input_index = n;
      handles[n++] = console_ ? input_ : stream_ready_;
    }
    const DWORD waited = WaitForMultipleObjects(
        n, handles, FALSE, timeout ? static_cast<DWORD>(timeout->count()) : INFINITE);
    if (waited == WAIT_TIMEOUT) {
      ready.timed_out = true;
      return ready;
    }
    if (waited >= WAIT_OBJECT_0 + n || waited == WAIT_OBJECT_0) {
      ready.stopped = true;
      return ready;
    }
    const DWORD index = waited - WAIT_OBJECT_0;
    // Like poll, look at everything that is ready, not only the first.
    if (relay_index != MAXDWORD &&
        (index == relay_index || WaitForSingleObject(handles[relay_index], 0) == WAIT_OBJECT_0)) {
      ready.signals = relay_->Drain();
    }
    if (input_index != MAXDWORD &&
        (index == input_index || WaitForSingleObject(handles[input_index], 0) == WAIT_OBJECT_0)) {
      if (console_) {
        ReadConsole(ready);
      } else {
        reader_->Take(ready.bytes, ready.ended);
      }
      if (ready.ended) input_open_ = false;
    }
    return ready;
  }

  void Wake() override { SetEvent(wake_); }

 private:
  void ReadConsole(InputReady& ready) {
    INPUT_RECORD records[128];
    DWORD got = 0;
    if (!ReadConsoleInputW(input_, records, static_cast<DWORD>(std::size(records)), &got)) {
      keys_.Finish(ready.bytes);
      ready.ended = true;
      return;
    }
    bool resized = false;
    for (DWORD i = 0; i < got; ++i) {
      const INPUT_RECORD& record = records[i];
      if (record.EventType == KEY_EVENT) {
        const KEY_EVENT_RECORD& key = record.Event.KeyEvent;
        keys_.Add({.down = key.bKeyDown != FALSE,
                   .virtual_key = key.wVirtualKeyCode,
                   .unit = static_cast<char16_t>(key.uChar.UnicodeChar),
                   .repeat = key.wRepeatCount},
                  ready.bytes);
      } else if (record.EventType == WINDOW_BUFFER_SIZE_EVENT) {
        resized = true;
      }
    }
    // One new size per read is enough: the program asks for the size then.
    if (resized) ready.signals.push_back({SignalKind::kWindowChange, 0});
  }

  HANDLE input_;
  bool console_;
  bool input_open_;
  SignalRelay* relay_;
  HANDLE wake_;
  HANDLE stream_ready_;
  std::unique_ptr<StreamReader> reader_;
  ConsoleKeyText keys_;
};

}  // namespace

core::Result<std::unique_ptr<InputSource>> OpenInputSource(int input_fd, SignalRelay* relay) {
  HANDLE input = INVALID_HANDLE_VALUE;
  if (input_fd >= 0) {
    input = core::HandleOfDescriptor(input_fd);
    if (input == nullptr) input = INVALID_HANDLE_VALUE;
  }
  DWORD mode = 0;
  const bool console = input != INVALID_HANDLE_VALUE && GetConsoleMode(input, &mode);
  HANDLE wake = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  if (wake == nullptr) return core::Fail("creating an event: " + LastErrorText());
  HANDLE stream_ready = nullptr;
  if (input != INVALID_HANDLE_VALUE && !console) {
    stream_ready = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (stream_ready == nullptr) {
      const std::string cause = LastErrorText();
      CloseHandle(wake);
      return core::Fail("creating an event: " + cause);
    }
  }
  auto source = std::make_unique<WindowsInputSource>(input, console, relay, wake, stream_ready);
  if (stream_ready != nullptr) {
    if (core::Status started = source->StartReader(); !started) return core::Fail(started.error());
  }
  return source;
}

}  // namespace dozurazi::tui
