#include "render/markdown/entity.h"

#include <md4c-html.h>

#include <charconv>
#include <cstdint>

#include "core/utf8.h"

namespace dozurazi::render::markdown {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

void AppendCodePoint(std::string& out, uint32_t cp) {
  const bool control = cp < 0x20 || (cp >= 0x7F && cp <= 0x9F);
  const bool invalid = cp == 0 || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF);
  if (control || invalid) {
    out += kReplacement;
  } else if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

bool AppendNumeric(std::string& out, std::string_view entity) {
  // "&#" digits ";" or "&#x" hex digits ";"
  std::string_view body = entity.substr(2, entity.size() - 3);
  int base = 10;
  if (!body.empty() && (body[0] == 'x' || body[0] == 'X')) {
    base = 16;
    body.remove_prefix(1);
  }
  uint64_t value = 0;
  const auto [end, ec] = std::from_chars(body.data(), body.data() + body.size(), value, base);
  if (body.empty() || end != body.data() + body.size()) return false;
  // An out-of-range number (too many digits) names no character either.
  AppendCodePoint(
      out, ec == std::errc() && value <= 0x10FFFF ? static_cast<uint32_t>(value) : 0xFFFFFFFF);
  return true;
}

void Collect(const MD_CHAR* text, MD_SIZE size, void* userdata) {
  static_cast<std::string*>(userdata)->append(text, size);
}

// The names are the HTML standard's two thousand; the HTML renderer of the
// same parser carries that table, so a one-entity document is run through it.
bool AppendNamed(std::string& out, std::string_view entity) {
  std::string html;
  if (md_html(entity.data(), static_cast<MD_SIZE>(entity.size()), Collect, &html, 0, 0) != 0)
    return false;
  constexpr std::string_view kOpen = "<p>", kClose = "</p>\n";
  if (!html.starts_with(kOpen) || !html.ends_with(kClose)) return false;
  std::string_view body(html);
  body = body.substr(kOpen.size(), body.size() - kOpen.size() - kClose.size());
  if (body.starts_with('&')) {  // not decoded, or one of the four it escapes again
    if (body == "&amp;")
      out += '&';
    else if (body == "&lt;")
      out += '<';
    else if (body == "&gt;")
      out += '>';
    else if (body == "&quot;")
      out += '"';
    else
      return false;
    return true;
  }
  // Of the named characters only &Tab; and &NewLine; are controls: white space.
  if (!core::IsValidUTF8(body)) return false;
  for (char c : body) out += (c == '\t' || c == '\n') ? ' ' : c;
  return true;
}

}  // namespace

void AppendEntity(std::string& out, std::string_view entity) {
  const bool shaped = entity.size() >= 3 && entity.front() == '&' && entity.back() == ';';
  if (shaped && entity[1] == '#' && AppendNumeric(out, entity)) return;
  if (shaped && entity[1] != '#' && AppendNamed(out, entity)) return;
  out += entity;
}

}  // namespace dozurazi::render::markdown
