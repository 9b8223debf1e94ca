#pragma once

#include <cstddef>
#include <memory>
#include <new>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace dozurazi::client {

// One JSON value of an event's data, keeping its JSON kind. Texts, numbers,
// booleans and null are held directly; nested objects and arrays (rare in
// events) as a shared, read-only JSON document. Small and cheap to move, as
// the stream reader makes one object per event.
class JsonValue {
 public:
  JsonValue() = default;  // null
  explicit JsonValue(bool b) : v_(b) {}
  explicit JsonValue(double d) : v_(d) {}
  explicit JsonValue(std::string s) : v_(std::move(s)) {}
  // An object or an array.
  explicit JsonValue(nlohmann::json nested);

  bool IsNull() const { return std::holds_alternative<std::monostate>(v_); }
  bool IsBool() const { return std::holds_alternative<bool>(v_); }
  bool IsNumber() const { return std::holds_alternative<double>(v_); }
  bool IsString() const { return std::holds_alternative<std::string>(v_); }
  bool IsObject() const;
  bool IsArray() const;

  // Each gives nothing for a value of another kind.
  const std::string* AsString() const { return std::get_if<std::string>(&v_); }
  std::optional<bool> AsBool() const;
  std::optional<double> AsNumber() const;
  const nlohmann::json* Nested() const;

  nlohmann::json ToJson() const;

  // Makes this an empty text and gives it, for decoders that fill it in place.
  std::string& EmplaceString() { return v_.emplace<std::string>(); }

 private:
  std::variant<std::monostate, bool, double, std::string, std::shared_ptr<const nlohmann::json>> v_;
};

// A JSON object: keys in the order first seen, each once. Up to
// kInlineMembers members live inside the object itself, so the usual event
// (two or three keys) costs no allocation, and moving it moves only the
// members it has; more than that move to the heap together.
class JsonObject {
 public:
  using Member = std::pair<std::string, JsonValue>;
  static constexpr size_t kInlineMembers = 3;

  JsonObject() = default;
  JsonObject(const JsonObject& other) { CopyFrom(other); }
  JsonObject(JsonObject&& other) noexcept { MoveFrom(other); }
  JsonObject& operator=(const JsonObject& other);
  JsonObject& operator=(JsonObject&& other) noexcept;
  ~JsonObject() { DestroyInline(); }

  const JsonValue* Find(std::string_view key) const;
  // Replaces the value of a key already present (the last one wins).
  void Set(std::string key, JsonValue value);
  // Adds without looking for the key; for sources that are known to be unique.
  void Append(std::string key, JsonValue value) {
    Member& m = EmplaceBack();
    m.first = std::move(key);
    m.second = std::move(value);
  }

  // For decoders that build members in place; they keep the keys unique.
  void Reserve(size_t n);
  Member& EmplaceBack() {
    if (!on_heap_ && inline_size_ < kInlineMembers) {
      Member* slot = ::new (static_cast<void*>(Inline() + inline_size_)) Member();
      ++inline_size_;
      return *slot;
    }
    return GrowOnHeap();
  }
  void PopBack();
  JsonValue* FindMutable(std::string_view key, size_t before);

  size_t size() const { return on_heap_ ? heap_.size() : inline_size_; }
  bool empty() const { return size() == 0; }
  const Member* begin() const { return on_heap_ ? heap_.data() : Inline(); }
  const Member* end() const { return begin() + size(); }

  nlohmann::json ToJson() const;
  // From a JSON object; numbers become doubles.
  static JsonObject FromJson(nlohmann::json object);

 private:
  Member* Inline() { return std::launder(reinterpret_cast<Member*>(storage_)); }
  const Member* Inline() const { return std::launder(reinterpret_cast<const Member*>(storage_)); }
  Member* data() { return on_heap_ ? heap_.data() : Inline(); }
  Member& GrowOnHeap();
  void MoveToHeap(size_t capacity);
  void DestroyInline() noexcept;
  void Clear() noexcept;
  void CopyFrom(const JsonObject& other);
  void MoveFrom(JsonObject& other) noexcept;

  // The first inline_size_ slots hold members; the rest are raw bytes.
  alignas(Member) std::byte storage_[kInlineMembers * sizeof(Member)];
  size_t inline_size_ = 0;
  bool on_heap_ = false;  // then every member is in heap_
  std::vector<Member> heap_;
};

}  // namespace dozurazi::client
