// The policy on arbitrary text: it never crashes or hangs, and the added
// word-level step never allows a text that the written steps refuse.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "policy/policy.h"
#include "policy/word_judge.h"
#include "policy/written_rows.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  auto full = dozurazi::policy::IsCommandSafe(text);
  auto written = dozurazi::policy::detail::IsCommandSafeAsWritten(text);
  if (full.safe && !written.safe) std::abort();
  if (full.safe != full.reason.empty()) std::abort();
  // Exercise the added step on texts the written steps refuse as well.
  (void)dozurazi::policy::HardenedRefusal(text);
  return 0;
}
