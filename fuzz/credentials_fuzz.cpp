// The stored login on arbitrary text: decoding never crashes, what decodes
// encodes and decodes again to the same record in both forms, and a record
// made of arbitrary texts either reads back unchanged or is refused whole.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "config/credentials_json.h"
#include "core/utf8.h"

namespace {

using namespace dozurazi::config;

void check(bool ok) {
  if (!ok) std::abort();
}

void CheckRoundTrip(const Credentials& credentials) {
  auto compact = EncodeCredentialsCompact(credentials);
  auto indented = EncodeCredentialsIndented(credentials);
  const bool valid = dozurazi::core::IsValidUTF8(credentials.APIToken) &&
                     dozurazi::core::IsValidUTF8(credentials.UserEmail) &&
                     dozurazi::core::IsValidUTF8(credentials.AccountUUID) &&
                     dozurazi::core::IsValidUTF8(credentials.AccountName);
  check(compact.has_value() == valid && indented.has_value() == valid);
  if (!valid) return;
  check(compact->find('\n') == std::string::npos);
  auto from_compact = DecodeCredentials(*compact);
  auto from_indented = DecodeCredentials(*indented);
  check(from_compact && *from_compact == credentials);
  check(from_indented && *from_indented == credentials);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  if (auto decoded = DecodeCredentials(text)) {
    CheckRoundTrip(*decoded);
  } else {
    check(!decoded.error().message().empty());
  }

  // The input cut at NULs into the four fields, in field order.
  Credentials made;
  std::string* fields[] = {&made.APIToken, &made.UserEmail, &made.AccountUUID, &made.AccountName};
  size_t start = 0;
  for (std::string* field : fields) {
    if (start > text.size()) break;
    size_t end = text.find('\0', start);
    if (end == std::string_view::npos) end = text.size();
    *field = std::string(text.substr(start, end - start));
    start = end + 1;
  }
  CheckRoundTrip(made);
  return 0;
}
