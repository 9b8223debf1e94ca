#include "cli/init_config.h"

#include "config/settings.h"
#include "core/paths.h"

namespace dozurazi::cli {

core::Status initConfig(const Options& options) {
  if (!options.config.empty()) {
    // The settings layer reads and writes this file in place of the default
    // global file for the whole run.
    config::SetGlobalConfigFile(options.config);
    return config::CheckSettingsFiles();
  }
  // The default file itself is read by the settings lookups when a command
  // needs them; here only the home directory has to be known.
  core::Result<std::string> home = core::HomeDir();
  if (!home) return core::Fail("Error finding home directory: " + home.error().message());
  // A FIFO or a device in place of a settings file would hang or flood the
  // lookups; it stops the command here, naming the file.
  return config::CheckSettingsFiles();
}

}  // namespace dozurazi::cli
