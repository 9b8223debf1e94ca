#include "client/json_text.h"

#include <nlohmann/json.hpp>
#include <sstream>

#include "core/utf8.h"

namespace dozurazi::client {
namespace {

bool IsBlank(std::string_view s) {
  return s.find_first_not_of(" \t\r\n") == std::string_view::npos;
}

core::Result<nlohmann::ordered_json> ParseOnce(std::string_view text) {
  if (IsBlank(text)) return core::Fail("unexpected end of JSON input");
  try {
    std::istringstream in{std::string(text)};
    nlohmann::ordered_json value;
    in >> value;  // the stream form reads one value and leaves the rest alone
    return value;
  } catch (const nlohmann::json::exception& e) {
    return core::Fail(JsonErrorText(e));
  }
}

}  // namespace

void AppendJsonString(std::string& out, std::string_view s) {
  static constexpr char kHex[] = "0123456789abcdef";
  out += '"';
  size_t i = 0;
  while (i < s.size()) {
    auto c = static_cast<unsigned char>(s[i]);
    if (c >= 0x80) {
      size_t len = core::ValidUTF8PrefixLength(s.substr(i));
      if (len == 0) {
        out += "\xEF\xBF\xBD";
        ++i;
      } else {
        out.append(s.substr(i, len));
        i += len;
      }
      continue;
    }
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (c < 0x20) {
          out += "\\u00";
          out += kHex[c >> 4];
          out += kHex[c & 0xF];
        } else {
          out += static_cast<char>(c);
        }
    }
    ++i;
  }
  out += '"';
}

std::string JsonErrorText(const std::exception& e) {
  std::string_view what = e.what();
  if (!what.empty() && what.front() == '[') {
    if (auto close = what.find("] "); close != std::string_view::npos)
      what.remove_prefix(close + 2);
  }
  return std::string(what);
}

core::Result<nlohmann::ordered_json> ParseFirstJsonValue(std::string_view text) {
  auto parsed = ParseOnce(text);
  if (!parsed && !core::IsValidUTF8(text)) return ParseOnce(core::ToValidUTF8(text));
  return parsed;
}

}  // namespace dozurazi::client
