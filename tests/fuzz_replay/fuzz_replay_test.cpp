// Replays fuzz/corpus/<target>/ through each fuzz target's own checks. The
// targets report a broken property by aborting, never through their return
// value (always 0), so each file is replayed in a child process and the
// child's end is what is checked: the failing file is named and the other
// files still run. On Windows the files run in this process, and a failing
// one ends the binary with its name on stderr just before.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include "fuzz_entries.h"

// Test names carry the target's name; this keeps CTest's listing readable.
void PrintTo(const FuzzEntry& entry, std::ostream* os) {
  *os << entry.name;
}

namespace {

namespace fs = std::filesystem;

std::vector<fs::path> CorpusFiles(std::string_view target) {
  std::vector<fs::path> files;
  const fs::path dir = fs::path(DOZURAZI_FUZZ_CORPUS_DIR) / target;
  if (!fs::is_directory(dir)) return files;
  for (const auto& entry : fs::directory_iterator(dir)) {
    if (entry.is_regular_file()) files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  return files;
}

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// True when the target's checks held for `bytes`.
bool Replay(const FuzzEntry& entry, const std::string& bytes) {
  const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
#ifdef _WIN32
  entry.run(data, bytes.size());
  return true;
#else
  std::fflush(nullptr);
  pid_t child = fork();
  if (child < 0) return false;
  if (child == 0) {
    entry.run(data, bytes.size());
    _exit(0);
  }
  int status = 0;
  while (waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) return false;
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
#endif
}

class FuzzReplay : public testing::TestWithParam<FuzzEntry> {};

TEST_P(FuzzReplay, EveryKeptInputKeepsItsProperties) {
  const FuzzEntry& entry = GetParam();
  const auto files = CorpusFiles(entry.name);
  ASSERT_FALSE(files.empty()) << "no kept inputs in fuzz/corpus/" << entry.name;
  for (const auto& file : files) {
    std::fprintf(stderr, "replaying %s\n", file.c_str());
    const std::string bytes = ReadAll(file);
    EXPECT_TRUE(Replay(entry, bytes)) << "a check failed on " << file;
  }
}

INSTANTIATE_TEST_SUITE_P(Corpus, FuzzReplay, testing::ValuesIn(kFuzzEntries),
                         [](const testing::TestParamInfo<FuzzEntry>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
