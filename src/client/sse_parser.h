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
    bool go_on = FeedLines(bytes, sink);
    // Views into `bytes` end with this call.
    kind_.Keep();
    data_.Keep();
    return go_on;
  }

  // What an event in progress has gathered; dropped when the stream ends.
  std::string_view PendingKind() const { return kind_.View(); }
  std::string_view PendingData() const { return data_.View(); }

 private:
  // A field's text, either its own copy or, while a Feed call runs and the
  // text lies within its bytes, a view of them: most events' lines are whole
  // within one chunk, and then nothing is copied.
  class Text {
   public:
    std::string_view View() const { return borrowed_ ? view_ : std::string_view(own_); }
    void Assign(std::string_view text, bool stable) {
      borrowed_ = stable;
      if (stable) {
        view_ = text;
      } else {
        own_.assign(text);
      }
    }
    void Append(std::string_view text, bool stable) {
      if (!borrowed_ && own_.empty()) return Assign(text, stable);
      Keep();
      own_.append(text);
    }
    void Keep() {
      if (!borrowed_) return;
      own_.assign(view_);
      borrowed_ = false;
    }
    void Clear() {
      own_.clear();
      borrowed_ = false;
    }

   private:
    std::string own_;
    std::string_view view_;
    bool borrowed_ = false;
  };

  template <typename Sink>
  bool FeedLines(std::string_view bytes, Sink& sink) {
    while (!bytes.empty()) {
      const void* found = std::memchr(bytes.data(), '\n', bytes.size());
      if (found == nullptr) {
        partial_.append(bytes);
        return true;
      }
      size_t end = static_cast<const char*>(found) - bytes.data();
      bool go_on;
      if (partial_.empty()) {
        go_on = HandleLine(bytes.substr(0, end), true, sink);
      } else {
        // partial_ is reused for the next line, so nothing may point into it.
        partial_.append(bytes.substr(0, end));
        go_on = HandleLine(partial_, false, sink);
        partial_.clear();
      }
      if (!go_on) return false;
      bytes.remove_prefix(end + 1);
    }
    return true;
  }

  // `stable`: the line lies within the bytes of the running Feed call.
  template <typename Sink>
  bool HandleLine(std::string_view line, bool stable, Sink& sink) {
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.remove_suffix(1);
    if (line.empty()) {
      bool go_on = true;
      if (!kind_.View().empty() && !data_.View().empty()) go_on = sink(kind_.View(), data_.View());
      kind_.Clear();
      data_.Clear();
      return go_on;
    }
    if (line.starts_with("event:")) {
      kind_.Assign(Trim(line.substr(6)), stable);
    } else if (line.starts_with("data:")) {
      data_.Append(line.substr(5), stable);
    }
    return true;
  }

  static bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
  }
  static std::string_view Trim(std::string_view s) {
    while (!s.empty() && IsSpace(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsSpace(s.back())) s.remove_suffix(1);
    return s;
  }

  std::string partial_;
  Text kind_;
  Text data_;
};

}  // namespace dozurazi::client
