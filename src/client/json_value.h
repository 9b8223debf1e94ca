#pragma once

#include <memory>
#include <nlohmann/json.hpp>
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
  explicit JsonValue(nlohmann::json nested)
      : v_(std::make_shared<const nlohmann::json>(std::move(nested))) {}

  bool IsNull() const { return std::holds_alternative<std::monostate>(v_); }
  bool IsBool() const { return std::holds_alternative<bool>(v_); }
  bool IsNumber() const { return std::holds_alternative<double>(v_); }
  bool IsString() const { return std::holds_alternative<std::string>(v_); }
  bool IsObject() const { return Nested() != nullptr && Nested()->is_object(); }
  bool IsArray() const { return Nested() != nullptr && Nested()->is_array(); }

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

// A JSON object: keys in the order first seen, each once.
class JsonObject {
 public:
  using Member = std::pair<std::string, JsonValue>;

  const JsonValue* Find(std::string_view key) const;
  // Replaces the value of a key already present (the last one wins).
  void Set(std::string key, JsonValue value);
  // Adds without looking for the key; for sources that are known to be unique.
  void Append(std::string key, JsonValue value) {
    members_.emplace_back(std::move(key), std::move(value));
  }

  // For decoders that build members in place; they keep the keys unique.
  void Reserve(size_t n) { members_.reserve(n); }
  Member& EmplaceBack() { return members_.emplace_back(); }
  void PopBack() { members_.pop_back(); }
  JsonValue* FindMutable(std::string_view key, size_t before);

  size_t size() const { return members_.size(); }
  bool empty() const { return members_.empty(); }
  auto begin() const { return members_.begin(); }
  auto end() const { return members_.end(); }

  nlohmann::json ToJson() const;
  // From a JSON object; numbers become doubles.
  static JsonObject FromJson(nlohmann::json object);

 private:
  std::vector<Member> members_;
};

}  // namespace dozurazi::client
