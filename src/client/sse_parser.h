#pragma once

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>

namespace dozurazi::client {

// How much one line and one event's data may hold. A stream is a service's
// answer, not a file transfer: past these the service is broken or hostile,
// and holding more would only grow the client until it dies.
struct SseLimits {
  size_t line_bytes = size_t{16} << 20;
  size_t event_bytes = size_t{16} << 20;
};

// The line rules of the chat event stream as a push parser: bytes in, one
// (kind, data) pair out per event; no socket, thread or clock inside, so any
// split of the bytes into chunks gives the same events.
//
// An event needs an "event:" line and at least one "data:" line and is
// dispatched by the empty line after them. Lines end in LF (trailing CRs and
// LFs are removed); other lines are ignored. A line or an event's data past
// its limit stops the parser with a failure.
class SseParser {
 public:
  explicit SseParser(SseLimits limits = {}) : limits_(limits) {}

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

  // Why the parser stopped on its own (a line or an event too long); empty
  // while it has not. Feed returned false then.
  const std::string& Failure() const { return failure_; }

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
    void Append(std::string_view text, bool stable, size_t limit) {
      if (!borrowed_ && own_.empty()) return Assign(text, stable);
      Keep();
      AppendWithin(own_, text, limit);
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
      size_t end = found == nullptr ? bytes.size() : static_cast<const char*>(found) - bytes.data();
      if (partial_.size() + end > limits_.line_bytes) {
        return Fail("line longer than " + std::to_string(limits_.line_bytes) + " bytes");
      }
      if (found == nullptr) {
        AppendWithin(partial_, bytes, limits_.line_bytes);
        return true;
      }
      bool go_on;
      if (partial_.empty()) {
        go_on = HandleLine(bytes.substr(0, end), true, sink);
      } else {
        // partial_ is reused for the next line, so nothing may point into it.
        AppendWithin(partial_, bytes.substr(0, end), limits_.line_bytes);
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
      std::string_view piece = line.substr(5);
      if (data_.View().size() + piece.size() > limits_.event_bytes) {
        return Fail("event data longer than " + std::to_string(limits_.event_bytes) + " bytes");
      }
      data_.Append(piece, stable, limits_.event_bytes);
    }
    return true;
  }

  bool Fail(std::string why) {
    failure_ = std::move(why);
    // Nothing more is parsed; what was gathered is of no use.
    partial_ = std::string();
    kind_ = Text();
    data_ = Text();
    return false;
  }

  // Appends to a text that never grows past `limit` (checked before). Past
  // kJumpBytes the storage goes straight to the limit: a big block is mapped
  // on demand, so only what is written becomes resident, while doubling on
  // would hold the old and the new copy at once, and leave the old ones
  // behind in the heap.
  static constexpr size_t kJumpBytes = size_t{1} << 20;
  static void AppendWithin(std::string& text, std::string_view more, size_t limit) {
    size_t need = text.size() + more.size();
    if (need > text.capacity() && need > kJumpBytes) {
      std::string bigger;
      bigger.reserve(std::max(need, limit));
      bigger.append(text);
      text.swap(bigger);
    }
    text.append(more);
  }

  static bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
  }
  static std::string_view Trim(std::string_view s) {
    while (!s.empty() && IsSpace(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsSpace(s.back())) s.remove_suffix(1);
    return s;
  }

  SseLimits limits_;
  std::string partial_;
  Text kind_;
  Text data_;
  std::string failure_;
};

}  // namespace dozurazi::client
