// The three readers of a command line on arbitrary text: the direct route's
// splitter and the policy's bash and splitter readings never crash or hang,
// and they agree on whether the text splits at all.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "executor/read_words.h"
#include "executor/shell_words.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  auto split = dozurazi::executor::SplitShellWords(text);
  auto as_splitter = dozurazi::executor::ReadAsSplitter(text);
  if (split.has_value() != as_splitter.has_value()) std::abort();
  if (split && split->size() != as_splitter->size()) std::abort();
  (void)dozurazi::executor::ReadAsBash(text);
  return 0;
}
