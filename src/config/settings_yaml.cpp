// Reading a settings file: the YAML parser's events, not a document tree.
// A tree of a 1 MiB file costs a few hundred bytes a node, hundreds of MB
// for a long list nobody reads; here only the values of the keys the program
// uses are kept, and an alias is a shared reference to its anchor's text,
// never a copy, until a value the program reads is taken out (and counted
// against kMaxExpandedSettingsBytes).
#include <yaml-cpp/eventhandler.h>
#include <yaml-cpp/exceptions.h>
#include <yaml-cpp/parser.h>

#include <algorithm>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "config/endpoint_trust.h"
#include "config/history_setting.h"
#include "config/local_commands_setting.h"
#include "config/local_context_setting.h"
#include "config/sandbox_setting.h"
#include "config/settings_resolve.h"

namespace dozurazi::config {
namespace {

using Text = std::shared_ptr<const std::string>;
using Items = std::shared_ptr<const std::vector<Text>>;

// A node as the reader keeps it, and what an anchor names: a scalar's text
// (when it may be read), a list's scalar items (as shared texts, when it may
// be read), only the kind of a mapping.
struct Anchored {
  FileValue::Kind kind = FileValue::Kind::kText;
  Text text;
  Items items;
  bool null = false;
};

// Stops the parse from inside the handler.
struct Refusal {
  std::string message;
};

std::string ToLowerASCII(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

// "line L, column C: " for a place in the text, counted from 1.
std::string PositionText(int line, int column) {
  return "line " + std::to_string(line + 1) + ", column " + std::to_string(column + 1) + ": ";
}

// The parser would take a NUL for the end of the text and read what comes
// before it, so a file with one is refused as not being text.
std::optional<std::string> NulByteAt(std::string_view yaml) {
  size_t at = yaml.find('\0');
  if (at == std::string_view::npos) return std::nullopt;
  std::string_view before = yaml.substr(0, at);
  int line = static_cast<int>(std::ranges::count(before, '\n'));
  size_t line_start = before.rfind('\n');
  int column = static_cast<int>(line_start == std::string_view::npos ? at : at - line_start - 1);
  return PositionText(line, column) + "a NUL byte (not a text file)";
}

// `name` lower-cased when it is one of the keys the program reads.
std::optional<std::string> KnownKey(const std::string& name) {
  static constexpr std::string_view kKeys[] = {"account_uuid",
                                               "cluster",
                                               "default_account_uuid",
                                               "endpoint",
                                               "entity_name",
                                               kHistoryKey,
                                               kStreamIdleTimeoutKey,
                                               kTrustedEndpointsKey,
                                               kLocalCommandsKey,
                                               kLocalContextKey,
                                               kSandboxKey};
  static const size_t kLongest =
      std::ranges::max(kKeys, {}, [](std::string_view key) { return key.size(); }).size();
  if (name.size() > kLongest) return std::nullopt;
  std::string lower = ToLowerASCII(name);
  if (std::ranges::find(kKeys, lower) == std::end(kKeys)) return std::nullopt;
  return lower;
}

class SettingsEvents : public YAML::EventHandler {
 public:
  // The settings read; call after the document ended.
  FileSettings Take() { return std::move(settings_); }

  void OnDocumentStart(const YAML::Mark&) override {}
  void OnDocumentEnd() override {}

  void OnNull(const YAML::Mark& mark, YAML::anchor_t anchor) override {
    Node(mark,
         Anchored{.kind = FileValue::Kind::kText, .text = nullptr, .items = nullptr, .null = true},
         anchor);
  }

  void OnAlias(const YAML::Mark& mark, YAML::anchor_t anchor) override {
    auto it = anchors_.find(anchor);
    // An alias of a collection still open (its own item) reads as a mapping:
    // a kind no setting accepts.
    Node(mark,
         it != anchors_.end()
             ? it->second
             : Anchored{.kind = FileValue::Kind::kMapping, .text = nullptr, .items = nullptr},
         YAML::NullAnchor);
  }

  void OnScalar(const YAML::Mark& mark, const std::string&, YAML::anchor_t anchor,
                const std::string& value) override {
    // Copied only where it may be read again: an anchor, a known key's value
    // or list item, a key that is known.
    const bool wanted = anchor != YAML::NullAnchor || CollectsHere() || AtKey();
    Node(mark,
         Anchored{.kind = FileValue::Kind::kText,
                  .text = wanted ? std::make_shared<const std::string>(value) : nullptr,
                  .items = nullptr,
                  .null = false},
         anchor);
  }

  void OnSequenceStart(const YAML::Mark& mark, const std::string&, YAML::anchor_t anchor,
                       YAML::EmitterStyle::value) override {
    Open(mark, FileValue::Kind::kList, anchor);
  }
  void OnSequenceEnd() override { Close(); }

  void OnMapStart(const YAML::Mark& mark, const std::string&, YAML::anchor_t anchor,
                  YAML::EmitterStyle::value) override {
    Open(mark, FileValue::Kind::kMapping, anchor);
  }
  void OnMapEnd() override { Close(); }

 private:
  struct Frame {
    FileValue::Kind kind;
    YAML::anchor_t anchor;
    bool collect;                    // a list whose scalar items are kept
    std::vector<Text> items;         // those items
    bool key_next = true;            // a mapping: the next node is a key
    std::optional<std::string> key;  // the top level: the known key of the value to come
  };

  bool AtTop() const { return frames_.size() == 1; }
  bool AtKey() const { return AtTop() && frames_.back().key_next; }
  bool CollectsHere() const {
    if (frames_.empty()) return false;
    const Frame& frame = frames_.back();
    return frame.kind == FileValue::Kind::kList ? frame.collect : AtTop() && frame.key.has_value();
  }

  // A whole node (a scalar, a null, an alias, or a collection just closed)
  // in the place the parse is at.
  void Node(const YAML::Mark& mark, const Anchored& node, YAML::anchor_t anchor) {
    if (anchor != YAML::NullAnchor) anchors_[anchor] = node;
    if (frames_.empty()) {
      // The document itself: a mapping, or nothing at all.
      if (node.null) return;
      throw Refusal{PositionText(mark.line, mark.column) + "the top level is not a mapping"};
    }
    Frame& frame = frames_.back();
    if (frame.kind == FileValue::Kind::kList) {
      if (frame.collect && node.kind == FileValue::Kind::kText && node.text) {
        frame.items.push_back(node.text);
      }
      return;
    }
    const bool is_key = frame.key_next;
    frame.key_next = !frame.key_next;
    if (!AtTop()) return;
    if (is_key) {
      frame.key =
          node.kind == FileValue::Kind::kText && node.text ? KnownKey(*node.text) : std::nullopt;
      return;
    }
    if (!frame.key) return;
    settings_[*frame.key] = Expand(node);
    frame.key.reset();
  }

  void Open(const YAML::Mark& mark, FileValue::Kind kind, YAML::anchor_t anchor) {
    if (frames_.empty() && kind != FileValue::Kind::kMapping) {
      throw Refusal{PositionText(mark.line, mark.column) + "the top level is not a mapping"};
    }
    // A list's items are kept when an alias may name it later, or when it is
    // the value of a known key.
    const bool collect =
        kind == FileValue::Kind::kList && (anchor != YAML::NullAnchor || CollectsValueHere());
    frames_.push_back(Frame{.kind = kind,
                            .anchor = anchor,
                            .collect = collect,
                            .items = {},
                            .key_next = true,
                            .key = std::nullopt});
  }

  // True when the next node is the value of the one key read as a list (the
  // others only need to know that it is a list, to refuse it).
  bool CollectsValueHere() const {
    return AtTop() && !frames_.back().key_next && frames_.back().key == kTrustedEndpointsKey;
  }

  void Close() {
    Frame frame = std::move(frames_.back());
    frames_.pop_back();
    Anchored node{.kind = frame.kind, .text = nullptr, .items = nullptr, .null = false};
    if (frame.collect)
      node.items = std::make_shared<const std::vector<Text>>(std::move(frame.items));
    if (frames_.empty()) return;  // the top-level mapping ended
    Node(YAML::Mark(), node, frame.anchor);
  }

  // The value of a known key, aliases expanded, against the budget.
  FileValue Expand(const Anchored& node) {
    FileValue value;
    value.kind = node.kind;
    if (node.kind == FileValue::Kind::kText && node.text) value.text = Spend(*node.text);
    if (node.kind == FileValue::Kind::kList && node.items) {
      for (const Text& item : *node.items) value.items.push_back(Spend(*item));
    }
    return value;
  }

  const std::string& Spend(const std::string& text) {
    if (text.size() > budget_) {
      throw Refusal{"the settings expand to more than " +
                    std::to_string(kMaxExpandedSettingsBytes) +
                    " bytes (aliases repeating a large value)"};
    }
    budget_ -= text.size();
    return text;
  }

  FileSettings settings_;
  std::vector<Frame> frames_;
  std::map<YAML::anchor_t, Anchored> anchors_;
  size_t budget_ = kMaxExpandedSettingsBytes;
};

}  // namespace

core::Result<FileSettings> ParseSettingsYAML(std::string_view yaml) {
  if (auto nul = NulByteAt(yaml)) return core::Fail(*nul);
  std::istringstream stream{std::string(yaml)};
  SettingsEvents events;
  try {
    YAML::Parser parser(stream);
    // The first document, as a settings file holds one.
    if (!parser.HandleNextDocument(events)) return FileSettings{};
  } catch (const Refusal& refusal) {
    return core::Fail(refusal.message);
  } catch (const YAML::Exception& e) {
    return core::Fail(PositionText(e.mark.line, e.mark.column) + e.msg);
  }
  return events.Take();
}

}  // namespace dozurazi::config
