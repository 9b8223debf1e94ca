// What the Windows build tells the service about the machine: the build
// target's names and the shell named by SHELL, split on either separator.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "tool_context/tool_context.h"

namespace dozurazi::tool_context {
namespace {
namespace fs = std::filesystem;

TEST(ToolContextWindows, ReportsWindowsAmd64AndTheShellByItsLastPathElement) {
  fs::path empty = fs::temp_directory_path() / "dozurazi_tool_context_windows";
  fs::create_directories(empty);
  struct Case {
    std::string shell;
    std::string part;
  };
  for (const Case& c : std::vector<Case>{
           {"", ""},
           {"C:\\Program Files\\Git\\usr\\bin\\bash.exe", ",\"shell\":\"bash.exe\""},
           {"C:/msys64/usr/bin/zsh", ",\"shell\":\"zsh\""},
           {"/usr/bin/bash", ",\"shell\":\"bash\""},
           {"C:\\tools\\pwsh\\", ",\"shell\":\"pwsh\""},
       }) {
    ToolContextOptions o;
    o.search_path = empty.string();
    std::map<std::string, std::string> env = {{"SHELL", c.shell}};
    o.getenv = [env](const std::string& name) {
      auto it = env.find(name);
      return it == env.end() ? std::string() : it->second;
    };
    auto ctx = GatherLocalToolContext(core::Context::Background(), o);
    EXPECT_EQ(ctx.ToJSON(), "{\"os\":{\"os\":\"windows\",\"arch\":\"amd64\"" + c.part +
                                ",\"cwd\":\"" + fs::current_path().filename().string() + "\"}}")
        << c.shell;
  }
  fs::remove_all(empty);
}

}  // namespace
}  // namespace dozurazi::tool_context
