#include "cli/endpoint_choice.h"

#include "cli/cmdline/output.h"

namespace dozurazi::cli {

std::string IgnoredEndpointNotice(std::string_view value, std::string_view project_file,
                                  std::string_view global_file) {
  return "Warning: ignoring endpoint \"" + std::string(value) + "\" from " +
         std::string(project_file) + ": it is not listed under trusted_endpoints in " +
         std::string(global_file);
}

config::EndpointChoice EffectiveEndpoint(const Invocation& inv) {
  config::EndpointChoice choice = config::ChooseEffectiveEndpoint(inv.options.endpoint);
  if (choice.ignored_project_endpoint) {
    core::Result<std::string> global = config::GetConfigPath();
    Write(inv.io.err,
          IgnoredEndpointNotice(*choice.ignored_project_endpoint, config::ProjectConfigPath(),
                                global ? *global : "the global settings") +
              "\n");
  }
  return choice;
}

}  // namespace dozurazi::cli
