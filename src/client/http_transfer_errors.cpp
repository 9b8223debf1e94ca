#include "client/http_transfer_errors.h"

namespace dozurazi::client {

std::string QuoteForError(std::string_view s) {
  std::string out = "\"";
  for (char c : s) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

core::Error InvalidURLError(std::string_view url) {
  return core::Error("parse " + QuoteForError(url) + ": invalid URL");
}

core::Status CheckScheme(std::string_view scheme) {
  if (scheme == "http" || scheme == "https") return {};
  return core::Fail("unsupported protocol scheme " + QuoteForError(scheme));
}

core::Error RequestError(const HttpRequest& request, std::string_view cause) {
  return core::Error(request.method + " " + QuoteForError(request.url) + ": " + std::string(cause));
}

}  // namespace dozurazi::client
