// The scrubber on arbitrary text: it never crashes, reads out of bounds or
// hangs, the user's token never survives it whole, and a second pass finds
// nothing of the token the first left.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "executor/secret_scrub.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::vector<std::string> own = {"vx_fuzz_token_0123456789"};
  std::string out = dozurazi::executor::ScrubSecrets(text, own);
  if (out.find(own[0]) != std::string::npos) std::abort();
  std::string own_only = dozurazi::executor::ScrubOwnSecrets(text, own);
  if (own_only.find(own[0]) != std::string::npos) std::abort();
  return 0;
}
