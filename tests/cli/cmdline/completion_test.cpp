#include "cli/cmdline/completion.h"

#include <gtest/gtest.h>

#include "cli/tree.h"

namespace dozurazi::cli {
namespace {

bool Has(const std::string& script, const std::string& line) {
  return script.find(line) != std::string::npos;
}

// No PowerShell runs here, so the tables the completer walks are checked as
// text: a lone sub-command stays a list, a quote in a help text is doubled,
// and options that take a value are known by both spellings.
TEST(PowerShellCompletionTest, TablesFollowTheTree) {
  Command root("dozurazi", "Root");
  root.AddPersistentFlag({"config", 0, "the file's name", &Options::config});
  Command& only = root.Add(std::make_unique<Command>("only", "The only one"));
  only.AddFlag({"prompt", 'p', "Ask it", &Options::prompt});
  only.AddFlag({"json", 0, "As JSON", nullptr, &Options::json});
  const std::string script = PowerShellCompletion(root);
  EXPECT_TRUE(Has(script, "  'dozurazi' = @('only')\n")) << script;
  EXPECT_TRUE(Has(script, "  'dozurazi only' = 'dozurazi only'\n")) << script;
  EXPECT_TRUE(Has(script, "  'dozurazi --config' = 'the file''s name'\n")) << script;
  EXPECT_TRUE(Has(script, "  'dozurazi only' = @('--prompt', '-p', '--config')\n")) << script;
  EXPECT_TRUE(Has(script, "  'dozurazi only -p' = 'Ask it'\n")) << script;
}

TEST(PowerShellCompletionTest, RegistersBothNamesWithAndWithoutExe) {
  auto root = NewRootCommand();
  const std::string script = PowerShellCompletion(*root);
  EXPECT_TRUE(Has(script,
                  "Register-ArgumentCompleter -Native -CommandName dozurazi, vexlarai, "
                  "dozurazi.exe, vexlarai.exe"))
      << script;
  EXPECT_TRUE(Has(script, "  'dozurazi completion' = @('bash', 'fish', 'powershell', 'zsh')\n"))
      << script;
}

}  // namespace
}  // namespace dozurazi::cli
