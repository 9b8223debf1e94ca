// The readers of a command line on arbitrary text: the direct route's splitter
// and the policy's bash reader never crash or hang, and a text the bash reader
// takes has one word per reading step.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "policy/reader/read_words.h"
#include "policy/reader/shell_words.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  (void)dozurazi::policy::SplitShellWords(text);
  auto read = dozurazi::policy::ReadShellWords(text, "/home/user");
  if (read) {
    for (const auto& w : *read) {
      if (w.literal.size() != w.text.size()) std::abort();
      if (w.tilde && w.text.front() != '~') std::abort();
    }
  }
  return 0;
}
