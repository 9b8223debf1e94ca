#include "client/json_value.h"

#include <algorithm>
#include <memory>
#include <nlohmann/json.hpp>

namespace dozurazi::client {

JsonValue::JsonValue(nlohmann::json nested)
    : v_(std::make_shared<const nlohmann::json>(std::move(nested))) {}

bool JsonValue::IsObject() const {
  return Nested() != nullptr && Nested()->is_object();
}
bool JsonValue::IsArray() const {
  return Nested() != nullptr && Nested()->is_array();
}

std::optional<bool> JsonValue::AsBool() const {
  if (const bool* b = std::get_if<bool>(&v_)) return *b;
  return std::nullopt;
}

std::optional<double> JsonValue::AsNumber() const {
  if (const double* d = std::get_if<double>(&v_)) return *d;
  return std::nullopt;
}

const nlohmann::json* JsonValue::Nested() const {
  const auto* p = std::get_if<std::shared_ptr<const nlohmann::json>>(&v_);
  return p != nullptr ? p->get() : nullptr;
}

nlohmann::json JsonValue::ToJson() const {
  if (const auto* s = AsString()) return *s;
  if (auto b = AsBool()) return *b;
  if (auto d = AsNumber()) return *d;
  if (const auto* n = Nested()) return *n;
  return nullptr;
}

const JsonValue* JsonObject::Find(std::string_view key) const {
  for (const auto& [k, v] : *this) {
    if (k == key) return &v;
  }
  return nullptr;
}

JsonValue* JsonObject::FindMutable(std::string_view key, size_t before) {
  Member* members = data();
  for (size_t i = 0; i < before && i < size(); ++i) {
    if (members[i].first == key) return &members[i].second;
  }
  return nullptr;
}

void JsonObject::Set(std::string key, JsonValue value) {
  Member* members = data();
  for (size_t i = 0; i < size(); ++i) {
    if (members[i].first == key) {
      members[i].second = std::move(value);
      return;
    }
  }
  Append(std::move(key), std::move(value));
}

void JsonObject::Reserve(size_t n) {
  if (on_heap_) {
    heap_.reserve(n);
  } else if (n > kInlineMembers) {
    MoveToHeap(n);
  }
}

void JsonObject::PopBack() {
  if (on_heap_) {
    heap_.pop_back();
  } else if (inline_size_ > 0) {
    std::destroy_at(Inline() + --inline_size_);
  }
}

void JsonObject::MoveToHeap(size_t capacity) {
  heap_.reserve(std::max(capacity, 2 * kInlineMembers));
  for (size_t i = 0; i < inline_size_; ++i) heap_.push_back(std::move(Inline()[i]));
  DestroyInline();
  on_heap_ = true;
}

JsonObject::Member& JsonObject::GrowOnHeap() {
  if (!on_heap_) MoveToHeap(2 * kInlineMembers);
  return heap_.emplace_back();
}

void JsonObject::DestroyInline() noexcept {
  std::destroy_n(Inline(), inline_size_);
  inline_size_ = 0;
}

void JsonObject::Clear() noexcept {
  DestroyInline();
  heap_.clear();
  on_heap_ = false;
}

void JsonObject::CopyFrom(const JsonObject& other) {
  if (other.on_heap_) {
    heap_ = other.heap_;
    on_heap_ = true;
    return;
  }
  // Counted as they are made, so a failed copy leaves a valid object.
  for (size_t i = 0; i < other.inline_size_; ++i) {
    ::new (static_cast<void*>(Inline() + i)) Member(other.Inline()[i]);
    ++inline_size_;
  }
}

void JsonObject::MoveFrom(JsonObject& other) noexcept {
  if (other.on_heap_) {
    heap_ = std::move(other.heap_);
    on_heap_ = true;
    other.Clear();
    return;
  }
  for (size_t i = 0; i < other.inline_size_; ++i) {
    ::new (static_cast<void*>(Inline() + i)) Member(std::move(other.Inline()[i]));
  }
  inline_size_ = other.inline_size_;
  other.DestroyInline();
}

JsonObject& JsonObject::operator=(const JsonObject& other) {
  if (this != &other) {
    Clear();
    CopyFrom(other);
  }
  return *this;
}

JsonObject& JsonObject::operator=(JsonObject&& other) noexcept {
  if (this != &other) {
    Clear();
    MoveFrom(other);
  }
  return *this;
}

nlohmann::json JsonObject::ToJson() const {
  nlohmann::json out = nlohmann::json::object();
  for (const auto& [k, v] : *this) out[k] = v.ToJson();
  return out;
}

JsonObject JsonObject::FromJson(nlohmann::json object) {
  JsonObject out;
  for (auto& [key, value] : object.items()) {
    if (value.is_string()) {
      out.Append(key, JsonValue(value.get<std::string>()));
    } else if (value.is_boolean()) {
      out.Append(key, JsonValue(value.get<bool>()));
    } else if (value.is_number()) {
      out.Append(key, JsonValue(value.get<double>()));
    } else if (value.is_structured()) {
      out.Append(key, JsonValue(std::move(value)));
    } else {
      out.Append(key, JsonValue());
    }
  }
  return out;
}

}  // namespace dozurazi::client
