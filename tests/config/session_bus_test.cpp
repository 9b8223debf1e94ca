#include "config/session_bus.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>

namespace dozurazi::config {
namespace {

namespace fs = std::filesystem;

TEST(SessionBusTest, OnlyABusThatPlainlyCannotBeThereIsAbsent) {
  const fs::path dir = fs::temp_directory_path() / ("session_bus_" + std::to_string(getpid()));
  fs::create_directories(dir / "run");
  std::ofstream(dir / "run" / "bus") << "";  // stands for the socket
  const std::string present = (dir / "run" / "bus").string();
  const std::string missing = (dir / "gone" / "bus").string();
  struct Case {
    std::map<std::string, std::string> env;
    bool absent;
  };
  const Case cases[] = {
      {{{"DBUS_SESSION_BUS_ADDRESS", "unix:path=" + missing}}, true},
      {{{"DBUS_SESSION_BUS_ADDRESS", "unix:path=" + present}}, false},
      // Forms the library reads itself: never judged here.
      {{{"DBUS_SESSION_BUS_ADDRESS", "unix:abstract=/tmp/dbus-x"}}, false},
      {{{"DBUS_SESSION_BUS_ADDRESS", "unix:path=" + missing + ",guid=1"}}, false},
      {{{"DBUS_SESSION_BUS_ADDRESS", "unix:path=" + missing + ";unix:path=" + present}}, false},
      {{{"DBUS_SESSION_BUS_ADDRESS", "unix:path=%2ftmp%2fbus"}}, false},
      // Unset: the runtime folder's bus, or a display that may start one.
      {{{"XDG_RUNTIME_DIR", (dir / "run").string()}}, false},
      {{{"XDG_RUNTIME_DIR", (dir / "gone").string()}}, true},
      {{}, true},
      {{{"DISPLAY", ":0"}}, false},
      {{{"DBUS_SESSION_BUS_ADDRESS", ""}, {"XDG_RUNTIME_DIR", (dir / "gone").string()}}, true},
  };
  for (const Case& c : cases) {
    auto env = [&c](const std::string& name) -> std::optional<std::string> {
      auto it = c.env.find(name);
      if (it == c.env.end()) return std::nullopt;
      return it->second;
    };
    std::string described;
    for (const auto& [k, v] : c.env) described += k + "=" + v + " ";
    EXPECT_EQ(SessionBusIsAbsent(env), c.absent) << described;
  }
  fs::remove_all(dir);
}

}  // namespace
}  // namespace dozurazi::config
