#pragma once

// Descriptors of the process runner's two halves (the caller's side and the
// per-run supervisor).
//
// The supervisor has a descriptor table of its own but shares our memory,
// so it uses these raw system calls rather than the C library's wrappers: a
// sanitizer that interposes the wrappers keeps one table of descriptors per
// address space and would take the supervisor's for the client's. That is
// why the runner keeps this Fd of its own; everything else, the runner's
// caller side included, owns descriptors with core::UniqueFd
// (core/unique_fd.h), which closes through the C library.

#include <fcntl.h>
#include <poll.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

namespace dozurazi::core::process_detail {

namespace raw_io {
inline long Open(const char* path, int flags) {
  return ::syscall(SYS_openat, AT_FDCWD, path, flags | O_CLOEXEC);
}
inline long Read(int fd, void* buf, size_t n) {
  long got;
  do {
    got = ::syscall(SYS_read, fd, buf, n);
  } while (got < 0 && errno == EINTR);
  return got;
}
inline void Close(int fd) {
  ::syscall(SYS_close, fd);
}
inline long Pipe(int fds[2]) {
  return ::syscall(SYS_pipe2, fds, O_CLOEXEC);
}
inline long DupAbove(int fd, int lowest) {
  return ::syscall(SYS_fcntl, fd, F_DUPFD_CLOEXEC, lowest);
}
inline long GetDents(int fd, void* buf, size_t n) {
  return ::syscall(SYS_getdents64, fd, buf, n);
}
// poll with a timeout in milliseconds (negative: none).
inline long Poll(pollfd* fds, nfds_t count, int timeout_ms) {
  timespec ts{timeout_ms / 1000, static_cast<long>(timeout_ms % 1000) * 1'000'000};
  return ::syscall(SYS_ppoll, fds, count, timeout_ms < 0 ? nullptr : &ts, nullptr, 0);
}
}  // namespace raw_io

class Fd {
 public:
  Fd() = default;
  explicit Fd(int fd) : fd_(fd) {}
  Fd(Fd&& other) noexcept : fd_(other.release()) {}
  Fd& operator=(Fd&& other) noexcept {
    reset(other.release());
    return *this;
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() { reset(); }

  int get() const { return fd_; }
  explicit operator bool() const { return fd_ >= 0; }
  int release() {
    int fd = fd_;
    fd_ = -1;
    return fd;
  }
  void reset(int fd = -1) {
    if (fd_ >= 0) raw_io::Close(fd_);
    fd_ = fd;
  }

 private:
  int fd_ = -1;
};

}  // namespace dozurazi::core::process_detail
