#include <io.h>
#include <windows.h>

#include <algorithm>
#include <mutex>
#include <vector>

#include "cli/cmdline/output_console.h"

namespace dozurazi::cli {
namespace {

struct Pending {
  std::FILE* stream;
  std::string bytes;  // an unfinished UTF-8 character
};

struct ConsoleState {
  std::mutex mu;
  std::vector<Pending> pending;
  ConsoleWriteCall call;
};

ConsoleState& State() {
  static ConsoleState state;
  return state;
}

HANDLE ConsoleOf(std::FILE* stream) {
  const int fd = _fileno(stream);
  if (fd < 0) return nullptr;
  HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
  DWORD mode = 0;
  if (handle == INVALID_HANDLE_VALUE || !GetConsoleMode(handle, &mode)) return nullptr;
  return handle;
}

bool WriteConsoleText(std::FILE* stream, std::wstring_view text) {
  HANDLE handle = ConsoleOf(stream);
  while (!text.empty()) {
    const DWORD chunk = static_cast<DWORD>(std::min<size_t>(text.size(), 1u << 20));
    DWORD written = 0;
    if (!WriteConsoleW(handle, text.data(), chunk, &written, nullptr) || written == 0) {
      return false;
    }
    text.remove_prefix(written);
  }
  return true;
}

// UTF-8 to UTF-16; a malformed byte becomes U+FFFD, as the console shows it.
std::wstring Widen(std::string_view text) {
  if (text.empty()) return {};
  const int size = static_cast<int>(text.size());
  const int wide = MultiByteToWideChar(CP_UTF8, 0, text.data(), size, nullptr, 0);
  std::wstring out(static_cast<size_t>(wide), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), size, out.data(), wide);
  return out;
}

std::string& PendingOf(ConsoleState& state, std::FILE* stream) {
  for (Pending& entry : state.pending) {
    if (entry.stream == stream) return entry.bytes;
  }
  return state.pending.emplace_back(Pending{stream, {}}).bytes;
}

bool Put(ConsoleState& state, std::FILE* stream, std::string_view text) {
  const std::wstring wide = Widen(text);
  if (wide.empty()) return true;
  return state.call ? state.call(stream, wide) : WriteConsoleText(stream, wide);
}

}  // namespace

std::optional<bool> WriteIfConsole(std::FILE* stream, std::string_view text) {
  if (ConsoleOf(stream) == nullptr) return std::nullopt;
  // Whatever the C library still holds for this stream goes first.
  std::fflush(stream);
  ConsoleState& state = State();
  std::lock_guard lock(state.mu);
  std::string& pending = PendingOf(state, stream);
  pending.append(text);
  const std::size_t complete = CompleteUtf8Prefix(pending);
  const bool ok = Put(state, stream, std::string_view(pending).substr(0, complete));
  pending.erase(0, complete);
  return ok;
}

void FlushConsole(std::FILE* stream) {
  ConsoleState& state = State();
  std::lock_guard lock(state.mu);
  std::string& pending = PendingOf(state, stream);
  if (pending.empty() || ConsoleOf(stream) == nullptr) return;
  Put(state, stream, pending);
  pending.clear();
}

void SetConsoleWriteCallForTesting(ConsoleWriteCall call) {
  ConsoleState& state = State();
  std::lock_guard lock(state.mu);
  state.call = std::move(call);
}

}  // namespace dozurazi::cli
