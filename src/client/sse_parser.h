#pragma once

#include <cstring>
#include <string>
#include <string_view>

namespace dozurazi::client {

// The line rules of the chat event stream as a push parser: bytes in, one
// (kind, data) pair out per event; no socket, thread or clock inside, so any
// split of the bytes into chunks gives the same events.
//
// An event needs an "event:" line and at least one "data:" line and is
// dispatched by the empty line after them. Lines end in LF (trailing CRs and
// LFs are removed) and may be of any length; other lines are ignored.
class SseParser {
 public:
  // Calls `sink(kind, data)` for every event completed by `bytes`; the views
  // are valid during the call only. A sink returning false stops parsing at
  // once; Feed then returns false and the parser should not be fed again.
  template <typename Sink>
  bool Feed(std::string_view bytes, Sink&& sink) {
    while (!bytes.empty()) {
      const void* found = std::memchr(bytes.data(), '\n', bytes.size());
      if (found == nullptr) {
        partial_.append(bytes);
        return true;
      }
      size_t end = static_cast<const char*>(found) - bytes.data();
      bool go_on;
      if (partial_.empty()) {
        go_on = HandleLine(bytes.substr(0, end), sink);
      } else {
        partial_.append(bytes.substr(0, end));
        go_on = HandleLine(partial_, sink);
        partial_.clear();
      }
      if (!go_on) return false;
      bytes.remove_prefix(end + 1);
    }
    return true;
  }

  // What an event in progress has gathered; dropped when the stream ends.
  std::string_view PendingKind() const { return kind_; }
  std::string_view PendingData() const { return data_; }

 private:
  template <typename Sink>
  bool HandleLine(std::string_view line, Sink& sink) {
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.remove_suffix(1);
    if (line.empty()) {
      bool go_on = true;
      if (!kind_.empty() && !data_.empty())
        go_on = sink(std::string_view(kind_), std::string_view(data_));
      kind_.clear();
      data_.clear();
      return go_on;
    }
    if (line.starts_with("event:")) {
      kind_.assign(Trim(line.substr(6)));
    } else if (line.starts_with("data:")) {
      data_.append(line.substr(5));
    }
    return true;
  }

  static std::string_view Trim(std::string_view s) {
    constexpr std::string_view kSpace = " \t\n\v\f\r";
    size_t first = s.find_first_not_of(kSpace);
    if (first == std::string_view::npos) return {};
    return s.substr(first, s.find_last_not_of(kSpace) - first + 1);
  }

  std::string partial_;
  std::string kind_;
  std::string data_;
};

}  // namespace dozurazi::client
