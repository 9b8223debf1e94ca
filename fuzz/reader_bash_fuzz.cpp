// The reader against real bash: for every text the reader takes whole, the
// words it produces (quotes, escapes, $'...', ~, $HOME and wildcards
// expanded) must be exactly the words bash gives a command for the same text,
// recorded by bash itself in the same working folder, with the same home
// folder and the C locale. Every text the policy allows is one of these,
// and its judged words must be the reader's.
//
// The working folder is a fixture made once per process: names that start
// with dashes, hidden files and folders, names holding wildcards, blanks,
// backslashes and non-ASCII bytes, a symbolic link to a folder and a dangling
// one.
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <optional>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/context.h"
#include "core/process/process.h"
#include "policy/policy.h"
#include "policy/reader/read_words.h"
#include "policy/reader/word_expansion.h"

namespace {

namespace fs = std::filesystem;

struct Fixture {
  fs::path root;
  std::string home;

  Fixture() {
    RemoveLeftovers();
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
  // A run that stopped on a finding leaves its fixture behind; the folder
  // of a process that is gone is removed.
  static void RemoveLeftovers() {
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(fs::temp_directory_path(), ec)) {
      std::string name = entry.path().filename().string();
      if (!name.starts_with("reader_bash_fuzz_")) continue;
      pid_t pid = static_cast<pid_t>(std::atol(name.c_str() + 17));
      if (pid > 0 && kill(pid, 0) != 0 && errno == ESRCH) fs::remove_all(entry.path(), ec);
    }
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

// The words a fresh `bash -c` gives a command for `text`: the ground truth
// when the long-lived bash below disagrees with the reader.
std::optional<std::vector<std::string>> FreshBashWords(std::string_view text, const Fixture& fx) {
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

// One bash for the whole run, so an input costs a pipe round trip instead of
// a process: each text arrives NUL-terminated and is read by `eval "set --
// TEXT"`, which parses it exactly as `bash -c` parses a command line and
// expands the words the same way; bash answers with the word count and the
// words, each NUL-terminated, or "E" when it could not read the text.
class BashRecorder {
 public:
  explicit BashRecorder(const Fixture& fx) {
    signal(SIGPIPE, SIG_IGN);
    int to_child[2];
    int from_child[2];
    if (pipe(to_child) != 0 || pipe(from_child) != 0) std::abort();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, to_child[0], 0);
    posix_spawn_file_actions_adddup2(&actions, from_child[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    for (int fd : {to_child[0], to_child[1], from_child[0], from_child[1]}) {
      posix_spawn_file_actions_addclose(&actions, fd);
    }
    std::string script =
        "cd -- \"$1\" || exit 1\n"
        "while IFS= read -r -d '' t; do\n"
        "  if eval \"set -- $t\"; then\n"
        "    printf '%d\\0' \"$#\"; [ \"$#\" -eq 0 ] || printf '%s\\0' \"$@\"\n"
        "  else printf 'E\\0'; fi\n"
        "done\n";
    std::string root = fx.root.string();
    std::string home = "HOME=" + fx.home;
    std::vector<char*> argv = {const_cast<char*>("/bin/bash"),
                               const_cast<char*>("-c"),
                               script.data(),
                               const_cast<char*>("bash"),
                               root.data(),
                               nullptr};
    std::vector<char*> envp = {home.data(), const_cast<char*>("LC_ALL=C"),
                               const_cast<char*>("PATH=/usr/bin:/bin"), nullptr};
    if (posix_spawn(&pid_, "/bin/bash", &actions, nullptr, argv.data(), envp.data()) != 0) {
      std::abort();
    }
    posix_spawn_file_actions_destroy(&actions);
    close(to_child[0]);
    close(from_child[1]);
    to_ = to_child[1];
    from_ = from_child[0];
  }

  ~BashRecorder() {
    close(to_);
    close(from_);
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  BashRecorder(const BashRecorder&) = delete;
  BashRecorder& operator=(const BashRecorder&) = delete;

  // The words bash gives a command for `text`, or nothing when bash fails.
  std::optional<std::vector<std::string>> Words(std::string_view text) {
    std::string message(text);
    message += '\0';
    if (write(to_, message.data(), message.size()) != static_cast<ssize_t>(message.size())) {
      return std::nullopt;
    }
    auto count = Token();
    if (!count || count->empty() || count->find_first_not_of("0123456789") != std::string::npos) {
      return std::nullopt;
    }
    std::vector<std::string> words;
    for (long n = std::stol(*count); n > 0; --n) {
      auto word = Token();
      if (!word) return std::nullopt;
      words.push_back(std::move(*word));
    }
    return words;
  }

 private:
  std::optional<std::string> Token() {
    for (;;) {
      size_t nul = buffer_.find('\0');
      if (nul != std::string::npos) {
        std::string token = buffer_.substr(0, nul);
        buffer_.erase(0, nul + 1);
        return token;
      }
      char chunk[4096];
      ssize_t n = read(from_, chunk, sizeof chunk);
      if (n <= 0) return std::nullopt;
      buffer_.append(chunk, static_cast<size_t>(n));
    }
  }

  pid_t pid_ = -1;
  int to_ = -1;
  int from_ = -1;
  std::string buffer_;
};

void Report(std::string_view text, const char* first_name, const std::vector<std::string>& first,
            const char* second_name, const std::vector<std::string>& second) {
  std::fprintf(stderr, "text: [%.*s]\n", static_cast<int>(text.size()), text.data());
  for (const auto& w : first) std::fprintf(stderr, "  %s: [%s]\n", first_name, w.c_str());
  for (const auto& w : second) std::fprintf(stderr, "  %s: [%s]\n", second_name, w.c_str());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const Fixture& fx = TheFixture();
  std::string_view text(reinterpret_cast<const char*>(data), size);
  // bash -c takes a C string; long texts only slow the search down.
  if (size > 300 || text.find('\0') != std::string_view::npos) return 0;
  InFixture in_fixture(fx.root);
  auto read = dozurazi::policy::ReadShellWords(text, fx.home);
  if (!read) return 0;
  auto words = dozurazi::policy::ExpandWords(*read, fx.home);
  if (!words) return 0;
  // Wildcards outside the fixture match folders that change between the two
  // readings (/proc, /tmp while other programs run); compare only the rest.
  for (const auto& w : *read) {
    if (w.glob && (w.text.starts_with('/') || w.text.find("..") != std::string::npos)) return 0;
  }
  auto judged = dozurazi::policy::Judge(text);
  if (judged.verdict.safe && judged.words != *words) {
    Report(text, "policy", judged.words, "reader", *words);
    std::abort();
  }
  static auto recorder = std::make_unique<BashRecorder>(fx);
  auto bash = recorder->Words(text);
  if (!bash || *bash != *words) {
    // Confirm with a fresh bash before reporting; a long-lived bash that
    // fell out of step is replaced.
    bash = FreshBashWords(text, fx);
    recorder = std::make_unique<BashRecorder>(fx);
    std::fprintf(stderr, "long-lived bash replaced after: [%.*s]\n", static_cast<int>(text.size()),
                 text.data());
  }
  if (!bash) {
    std::fprintf(stderr, "bash could not read a text the reader takes: [%.*s]\n",
                 static_cast<int>(text.size()), text.data());
    std::abort();
  }
  if (*bash != *words) {
    Report(text, "reader", *words, "bash  ", *bash);
    std::abort();
  }
  return 0;
}
