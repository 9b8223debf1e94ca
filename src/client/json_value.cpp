#include "client/json_value.h"

namespace dozurazi::client {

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
  for (const auto& [k, v] : members_) {
    if (k == key) return &v;
  }
  return nullptr;
}

JsonValue* JsonObject::FindMutable(std::string_view key, size_t before) {
  for (size_t i = 0; i < before && i < members_.size(); ++i) {
    if (members_[i].first == key) return &members_[i].second;
  }
  return nullptr;
}

void JsonObject::Set(std::string key, JsonValue value) {
  for (auto& [k, v] : members_) {
    if (k == key) {
      v = std::move(value);
      return;
    }
  }
  Append(std::move(key), std::move(value));
}

nlohmann::json JsonObject::ToJson() const {
  nlohmann::json out = nlohmann::json::object();
  for (const auto& [k, v] : members_) out[k] = v.ToJson();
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
