#pragma once

#include <string>
#include <string_view>
#include <utility>

namespace dozurazi::tui {

// Where the renderer and the terminal setup write their bytes: the real
// terminal in the program, a string in tests and benchmarks.
class Output {
 public:
  virtual ~Output() = default;
  virtual void Write(std::string_view bytes) = 0;
};

// Writes to a file descriptor, retrying short writes and interruptions.
class FdOutput : public Output {
 public:
  explicit FdOutput(int fd) : fd_(fd) {}
  void Write(std::string_view bytes) override;

 private:
  int fd_;
};

class StringOutput : public Output {
 public:
  void Write(std::string_view bytes) override { data_.append(bytes); }
  const std::string& data() const { return data_; }
  std::string Take() { return std::exchange(data_, {}); }

 private:
  std::string data_;
};

}  // namespace dozurazi::tui
