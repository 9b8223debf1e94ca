// The reader against real bash: for every text the reader takes whole, the
// words it produces (quotes, escapes, $'...', ~, $HOME and wildcards
// expanded) must be exactly the words bash gives a command for the same text,
// recorded with `printf '%s\0' TEXT` in the same working folder, with the same
// home folder and the C locale. Every text the policy allows is one of these,
// and its judged words must be the reader's.
//
// The working folder is a fixture made once per process: names that start
// with dashes, hidden files and folders, names holding wildcards, blanks,
// backslashes and non-ASCII bytes, a symbolic link to a folder and a dangling
// one.
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "core/context.h"
#include "core/process.h"
#include "executor/policy_internal.h"
#include "executor/read_words.h"
#include "executor/word_expansion.h"

namespace {

namespace fs = std::filesystem;

struct Fixture {
  fs::path root;
  std::string home;

  Fixture() {
    root = fs::temp_directory_path() / ("reader_bash_fuzz_" + std::to_string(getpid()));
    fs::remove_all(root);
    fs::create_directories(root / "dir" / "sub");
    fs::create_directories(root / ".hd");
    fs::create_directories(root / "home" / "app");
    for (const char* name : {"a.log",
                             "b.log",
                             "B",
                             "_z",
                             "-delete",
                             "--output=x",
                             "-i",
                             ".hidden",
                             "a b",
                             "*",
                             "[x]",
                             "x?y",
                             "a[b",
                             "back\\slash",
                             "\xc3\xa9.txt",
                             "\xff",
                             "dir/f.txt",
                             "dir/.g",
                             "dir/sub/s",
                             ".hd/h",
                             "home/notes.txt",
                             "home/app/config.yaml",
                             "home/.profile"}) {
      std::ofstream(root / name) << "x\n";
    }
    fs::create_symlink("dir", root / "lnk");
    fs::create_symlink("nowhere", root / "dang");
    fs::create_symlink("nowhere", root / "dir" / "dl");
    home = (root / "home").string();
    setenv("HOME", home.c_str(), 1);
  }
  ~Fixture() {
    std::error_code ec;
    fs::remove_all(root, ec);
  }
};

const Fixture& TheFixture() {
  static const Fixture fixture;
  return fixture;
}

// The working folder is the fixture only while one input runs: libFuzzer
// writes its corpus and artifacts to paths relative to its own.
class InFixture {
 public:
  explicit InFixture(const fs::path& dir) : back_(fs::current_path()) { fs::current_path(dir); }
  ~InFixture() { fs::current_path(back_); }
  InFixture(const InFixture&) = delete;
  InFixture& operator=(const InFixture&) = delete;

 private:
  fs::path back_;
};

// The words bash gives a command for `text`, or nothing when bash fails.
std::optional<std::vector<std::string>> BashWords(std::string_view text, const Fixture& fx) {
  dozurazi::core::ProcessOptions p;
  p.argv = {"/bin/bash", "-c", "printf '%s\\0' __first__ " + std::string(text)};
  p.env = std::vector<std::string>{"HOME=" + fx.home, "LC_ALL=C", "PATH=/usr/bin:/bin"};
  auto [ctx, cancel] =
      dozurazi::core::WithTimeout(dozurazi::core::Context::Background(), std::chrono::seconds(10));
  auto run = dozurazi::core::RunProcess(ctx, p);
  if (!run || run->end != dozurazi::core::ProcessEnd::kExited || run->exit_code != 0) {
    return std::nullopt;
  }
  std::vector<std::string> words;
  std::string_view out = run->out.data;
  while (!out.empty()) {
    size_t nul = out.find('\0');
    if (nul == std::string_view::npos) return std::nullopt;
    words.emplace_back(out.substr(0, nul));
    out.remove_prefix(nul + 1);
  }
  if (words.empty() || words.front() != "__first__") return std::nullopt;
  words.erase(words.begin());
  return words;
}

void Report(std::string_view text, const std::vector<std::string>& ours,
            const std::vector<std::string>& theirs) {
  std::fprintf(stderr, "text: [%.*s]\n", static_cast<int>(text.size()), text.data());
  for (const auto& w : ours) std::fprintf(stderr, "  reader: [%s]\n", w.c_str());
  for (const auto& w : theirs) std::fprintf(stderr, "  bash:   [%s]\n", w.c_str());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const Fixture& fx = TheFixture();
  std::string_view text(reinterpret_cast<const char*>(data), size);
  // bash -c takes a C string; long texts only slow the search down.
  if (size > 300 || text.find('\0') != std::string_view::npos) return 0;
  InFixture in_fixture(fx.root);
  auto read = dozurazi::executor::ReadShellWords(text, fx.home);
  if (!read) return 0;
  auto words = dozurazi::executor::ExpandWords(*read, fx.home);
  if (!words) return 0;
  auto judged = dozurazi::executor::detail::JudgeCommand(text);
  if (judged.verdict.safe && judged.words != *words) {
    Report(text, judged.words, *words);
    std::abort();
  }
  // Wildcards outside the fixture match folders that change between the two
  // readings (/proc, /tmp while other programs run); compare only the rest.
  for (const auto& w : *read) {
    if (w.glob && (w.text.starts_with('/') || w.text.find("..") != std::string::npos)) return 0;
  }
  auto bash = BashWords(text, fx);
  if (!bash) {
    std::fprintf(stderr, "bash could not read a text the reader takes: [%.*s]\n",
                 static_cast<int>(text.size()), text.data());
    std::abort();
  }
  if (*bash != *words) {
    Report(text, *words, *bash);
    std::abort();
  }
  return 0;
}
