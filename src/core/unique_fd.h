#pragma once

// The one descriptor-owning type for ordinary code: it closes what it holds
// through the C library, so a sanitizer that interposes the C library sees
// both ends of the descriptor's life.
//
// The process runner's supervisor does not use it: it shares our memory but
// has its own descriptor table, and keeps process_detail::Fd
// (core/process/process_fd.h), which makes raw system calls, so that such a
// sanitizer never takes the supervisor's descriptors for ours.

#include <unistd.h>

#include <utility>

namespace dozurazi::core {

class UniqueFd {
 public:
  UniqueFd() = default;
  explicit UniqueFd(int fd) : fd_(fd) {}
  UniqueFd(UniqueFd&& other) noexcept : fd_(other.release()) {}
  UniqueFd& operator=(UniqueFd&& other) noexcept {
    reset(other.release());
    return *this;
  }
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;
  ~UniqueFd() { reset(); }

  int get() const { return fd_; }
  explicit operator bool() const { return fd_ >= 0; }

  // Gives the descriptor up without closing it.
  int release() { return std::exchange(fd_, -1); }
  void reset(int fd = -1) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
  }
  // Closes now and says whether close succeeded: for a file just written,
  // close can be where a write error shows.
  bool Close() {
    if (fd_ < 0) return true;
    return ::close(std::exchange(fd_, -1)) == 0;
  }

 private:
  int fd_ = -1;
};

}  // namespace dozurazi::core
