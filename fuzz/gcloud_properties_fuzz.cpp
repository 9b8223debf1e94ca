// gcloud's properties files on arbitrary bytes: reading never crashes or
// hangs; what it accepts has lower-case, non-empty keys and values without
// surrounding blanks, and reading a file rebuilt from the result gives the
// same sections back.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "tool_context/gcloud_config.h"

namespace {

using namespace dozurazi::tool_context;

void check(bool ok) {
  if (!ok) std::abort();
}

bool Blank(char c) {
  return c == ' ' || c == '\t' || c == '\v' || c == '\f';
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  auto sections = detail::ParseGCloudProperties(text);
  (void)detail::IsValidGCloudProject(text);
  if (!sections) return 0;
  std::string rebuilt;
  for (const auto& [name, values] : *sections) {
    check(!name.empty() && name != "DEFAULT");
    rebuilt += "[" + name + "]\n";
    for (const auto& [key, value] : values) {
      check(!key.empty() && !Blank(key.front()) && !Blank(key.back()));
      for (char c : key) check(!(c >= 'A' && c <= 'Z'));
      check(value.empty() || (!Blank(value.front()) && !Blank(value.back())));
      rebuilt += key + " = " + value + "\n";
    }
  }
  auto again = detail::ParseGCloudProperties(rebuilt);
  check(again && *again == *sections);
  return 0;
}
