#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "core/unique_fd.h"
#include "tui/runtime/input_source.h"

namespace dozurazi::tui {
namespace {

class PollInputSource : public InputSource {
 public:
  PollInputSource(int input_fd, SignalRelay* relay, int wake_read, int wake_write)
      : input_fd_(input_fd),
        input_open_(input_fd >= 0),
        relay_(relay),
        wake_read_(wake_read),
        wake_write_(wake_write) {}

  InputReady Wait(std::optional<std::chrono::milliseconds> timeout) override {
    InputReady ready;
    while (true) {
      pollfd fds[3];
      nfds_t n = 0;
      fds[n++] = {wake_read_.get(), POLLIN, 0};
      int relay_index = -1, input_index = -1;
      if (relay_) {
        relay_index = static_cast<int>(n);
        fds[n++] = {static_cast<int>(relay_->waitable()), POLLIN, 0};
      }
      if (input_open_) {
        input_index = static_cast<int>(n);
        fds[n++] = {input_fd_, POLLIN, 0};
      }
      int polled = poll(fds, n, timeout ? static_cast<int>(timeout->count()) : -1);
      if (polled < 0) {
        if (errno == EINTR) continue;
        ready.stopped = true;
        return ready;
      }
      if (polled == 0) {
        ready.timed_out = true;
        return ready;
      }
      if (fds[0].revents) {
        ready.stopped = true;
        return ready;
      }
      if (relay_index >= 0 && fds[relay_index].revents) ready.signals = relay_->Drain();
      if (input_index >= 0 && fds[input_index].revents) {
        char buf[4096];
        ssize_t got = ::read(input_fd_, buf, sizeof buf);
        if (got > 0) {
          ready.bytes.assign(buf, static_cast<size_t>(got));
        } else if (got == 0 || (errno != EINTR && errno != EAGAIN)) {
          ready.ended = true;
          input_open_ = false;
        }
      }
      return ready;
    }
  }

  void Wake() override {
    char byte = 0;
    ssize_t ignored = ::write(wake_write_.get(), &byte, 1);
    (void)ignored;
  }

 private:
  int input_fd_;
  bool input_open_;
  SignalRelay* relay_;
  core::UniqueFd wake_read_;
  core::UniqueFd wake_write_;
};

}  // namespace

core::Result<std::unique_ptr<InputSource>> OpenInputSource(int input_fd, SignalRelay* relay) {
  int wake_pipe[2];
  if (pipe(wake_pipe) != 0) {
    return core::Fail(std::string("creating a pipe: ") + std::strerror(errno));
  }
  return std::make_unique<PollInputSource>(input_fd, relay, wake_pipe[0], wake_pipe[1]);
}

}  // namespace dozurazi::tui
