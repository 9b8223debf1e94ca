// The one reader: how a text becomes the words that are judged and run, in a
// fixture folder so that wildcards have something to match.
#include "policy/reader/read_words.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "executor/executor.h"
#include "policy/policy.h"
#include "policy/reader/word_expansion.h"
#include "policy/scoped_folder.h"

namespace dozurazi::policy {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Words = std::vector<std::string>;

// A working folder with files to match and a home folder; both are the
// process's own while a test runs.
class ReaderTest : public testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() / ("read_words_test_" + std::to_string(getpid()));
    fs::remove_all(root_);
    home_ = (root_ / "home").string();
    for (const char* name : {"work/a.log", "work/b.log", "work/[ab].log", "work/-delete",
                             "work/--output=x", "work/.hidden", "work/d/x.txt", "work/d/.y",
                             "home/app/config.yaml", "home/.aws/credentials"}) {
      fs::create_directories((root_ / name).parent_path());
      std::ofstream(root_ / name) << "x\n";
    }
    scope_.emplace(root_ / "work", home_);
  }
  void TearDown() override {
    scope_.reset();
    fs::remove_all(root_);
  }

  // The words the reader and its expansion give, or the refusal text.
  std::variant<Words, std::string> Read(std::string_view text) {
    auto read = ReadShellWords(text, home_);
    if (!read) return read.error().reason;
    auto words = ExpandWords(*read, home_);
    if (!words) return words.error();
    return *words;
  }

  fs::path root_;
  std::string home_;
  std::optional<dozurazi::policy::test_support::ScopedFolderAndHome> scope_;
};

TEST_F(ReaderTest, WordsAsBashReadsThem) {
  struct C {
    std::string text;
    Words words;
  };
  const std::vector<C> cases = {
      {"cat 'a b' \"c d\" e\\ f", {"cat", "a b", "c d", "e f"}},
      {"echo \"a\\b\" \"\\$\\\\\\\"\"", {"echo", "a\\b", "$\\\""}},
      {"echo $'\\x41\\102\\'\\\\' $'\\q'", {"echo", "AB'\\", "\\q"}},
      {"echo '' a''b \"\"", {"echo", "", "ab", ""}},
      {"echo cost: 5$ \"a$\" \"$\"", {"echo", "cost:", "5$", "a$", "$"}},
      {"ls \\", {"ls", "\\"}},
      {"echo HEAD~1 a~ --x=~ x\\=~", {"echo", "HEAD~1", "a~", "--x=~", "x=~"}},
      {"echo a#b", {"echo", "a#b"}},
      // ~, $HOME and ${HOME}: the home folder, never split or globbed
      {"cat ~ ~/app/config.yaml \"~\" \\~", {"cat", "HOME", "HOME/app/config.yaml", "~", "~"}},
      {"cat $HOME/x \"${HOME}\"y", {"cat", "HOME/x", "HOMEy"}},
      // wildcards: sorted in byte order, hidden files only for a leading dot,
      // no match keeps the pattern, quoted wildcards are literal
      {"ls *.log", {"ls", "[ab].log", "a.log", "b.log"}},
      {"ls [ab].log [!a].log ?.log", {"ls", "a.log", "b.log", "b.log", "a.log", "b.log"}},
      {"ls .* d/.*", {"ls", ".hidden", "d/.y"}},
      {"ls */ d/*", {"ls", "d/", "d/x.txt"}},
      {"ls *.none '*'.log \\*.log \"[ab]\".log", {"ls", "*.none", "*.log", "*.log", "[ab].log"}},
      {"ls -*", {"ls", "--output=x", "-delete"}},
      {"cat ~/app/*", {"cat", "HOME/app/config.yaml"}},
      {"ls *[ a[", {"ls", "*[", "a["}},
  };
  for (auto c : cases) {
    for (auto& w : c.words) {
      if (w.starts_with("HOME")) w.replace(0, 4, home_);
    }
    auto got = Read(c.text);
    ASSERT_TRUE(std::holds_alternative<Words>(got)) << c.text << ": " << std::get<std::string>(got);
    EXPECT_EQ(std::get<Words>(got), c.words) << c.text;
  }
}

TEST_F(ReaderTest, RefusesWhatItCannotReadWhole) {
  struct C {
    std::string text;
    std::string refusal_start;
  };
  const std::vector<C> cases = {
      {"cat \"a", "Command blocked: the command has an unclosed quote."},
      {"cat 'a", "Command blocked: the command has an unclosed quote."},
      {"cat $'a\\'", "Command blocked: the command has an unclosed quote."},
      {"cat $IFS", "Command blocked: '$' is only allowed"},
      {"cat ${IFS}", "Command blocked: '$' is only allowed"},
      {"cat \"$BASH_EXECUTION_STRING\"", "Command blocked: '$' is only allowed"},
      {"cat $HOMEX", "Command blocked: '$' is only allowed"},
      {"cat ${HOME:-x}", "Command blocked: '$' is only allowed"},
      {"cat $\"x\"", "Command blocked: '$' is only allowed"},
      {"cat ~root/x", "Command blocked: '~' is only allowed"},
      {"cat ~+", "Command blocked: '~' is only allowed"},
      {"cat a=~/x b+=~", "Command blocked: '~' inside an assignment-like word"},
      {"cat a=b:~/x", "Command blocked: '~' inside an assignment-like word"},
      {"cat # x", "Command blocked: comments"},
      {"cat {a,b}", "Command blocked: unquoted braces"},
      {"cat a|b", "Command blocked: shell operators"},
      {"cat \"`id`\"", "Command blocked: shell operators"},
      {"cat $'\\n'", "Command blocked: $'...' escapes"},
      {"cat $'x\\\x01' a\x7f", "Command blocked: control characters"},
      {"cat [[:alpha:]]*", "Command blocked: this bracket form"},
      {"cat d//*", "Command blocked: wildcards in paths with '//'"},
  };
  for (const auto& c : cases) {
    auto got = Read(c.text);
    ASSERT_TRUE(std::holds_alternative<std::string>(got)) << c.text;
    EXPECT_TRUE(std::get<std::string>(got).starts_with(c.refusal_start))
        << c.text << "\n  got: " << std::get<std::string>(got);
  }
  auto unclosed = ReadShellWords("cat \"a", home_);
  ASSERT_FALSE(unclosed);
  EXPECT_EQ(unclosed.error().kind, ReadFailure::kUnclosedQuote);
}

// A file that a wildcard matches is an ordinary word: one named like an
// option is an option for the program's rules; a wildcard on a direct tool
// that bash would expand reads differently to the splitter.
TEST_F(ReaderTest, ExpandedWordsAreWhatIsJudged) {
  struct C {
    std::string command;
    std::string refusal_start;  // empty: allowed
  };
  const std::vector<C> cases = {
      {"find . *", "Command blocked: 'find' actions"},
      {"find . -de*", "Command blocked: 'find' actions"},
      {"sort -*", "Command blocked: 'sort' may not write"},
      {"uniq *.log", "Command blocked: 'uniq' may read one file"},
      // A file named like an option meets the option table before the second reading.
      {"kubectl get *", "Command blocked: the option '-d' is not allowed"},
      {"git log ~/x", "Command blocked: the command reads differently"},
      {"kubectl get none*", ""},
      {"cat *.log", ""},
      {"ls -la *", ""},
      {"cat ~/.aws/*", "Command blocked: '"},
      {"cat ~/app/config.yaml", ""},
  };
  for (const auto& c : cases) {
    auto v = IsCommandSafe(c.command);
    EXPECT_EQ(v.safe, c.refusal_start.empty()) << c.command << ": " << v.reason;
    EXPECT_TRUE(v.reason.starts_with(c.refusal_start)) << c.command << "\n  got: " << v.reason;
  }
  auto judged = Judge("cat *.log");
  EXPECT_EQ(judged.words, (Words{"cat", "[ab].log", "a.log", "b.log"}));
}

// Bash runs the judged words without reading them again: a matched file name
// that is itself a pattern reaches the program as written.
TEST_F(ReaderTest, BashRouteRunsTheJudgedWords) {
  executor::ExecutorOptions o;
  o.search_path = "/usr/bin:/bin";
  executor::Executor exec(60s, o);
  auto r = exec.ExecuteCommand(core::Context::Background(), "echo *.log ~/app", "bash");
  ASSERT_TRUE(r.Success()) << r.Error;
  EXPECT_EQ(r.Stdout, "[ab].log a.log b.log " + home_ + "/app\n");

  r = exec.ExecuteCommand(core::Context::Background(), "pwd", "bash");
  EXPECT_EQ(r.Stdout, fs::current_path().string() + "\n");

  r = exec.ExecuteCommand(core::Context::Background(), "cat \"a.log", "bash");
  EXPECT_EQ(r.ExitCode, 1);
  EXPECT_EQ(r.Error, "Command blocked: the command has an unclosed quote.");
  r = exec.ExecuteCommand(core::Context::Background(), "git log $'\\' --output=x", "git");
  EXPECT_EQ(r.Error, "Command blocked: the command has an unclosed quote.");
}

}  // namespace
}  // namespace dozurazi::policy
