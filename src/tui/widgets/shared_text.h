#pragma once

#include <memory>
#include <ostream>
#include <string>
#include <string_view>

namespace dozurazi::tui {

// A text that is written once and then only read, held by reference: copies
// share one buffer. A render cache and the view that shows it hold the same
// text instead of a copy each.
class SharedText {
 public:
  SharedText() = default;
  SharedText(std::string text)  // NOLINT(google-explicit-constructor): a text is a text
      : text_(std::make_shared<const std::string>(std::move(text))) {}
  SharedText(const char* text) : SharedText(std::string(text)) {}  // NOLINT

  bool empty() const { return !text_ || text_->empty(); }
  size_t size() const { return text_ ? text_->size() : 0; }
  void clear() { text_.reset(); }
  std::string_view view() const { return text_ ? std::string_view(*text_) : std::string_view(); }
  operator std::string_view() const { return view(); }  // NOLINT(google-explicit-constructor)
  // The buffer itself, for holders that keep it alive; null when empty.
  const std::shared_ptr<const std::string>& block() const { return text_; }

  friend bool operator==(const SharedText& a, std::string_view b) { return a.view() == b; }
  friend std::ostream& operator<<(std::ostream& out, const SharedText& t) {
    return out << t.view();
  }

 private:
  std::shared_ptr<const std::string> text_;
};

}  // namespace dozurazi::tui
