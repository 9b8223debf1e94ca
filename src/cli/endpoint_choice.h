#pragma once

#include <string>
#include <string_view>

#include "cli/cmdline/invocation.h"
#include "config/settings.h"

namespace dozurazi::cli {

// The endpoint a command sends the login to: the --endpoint value, then
// VEXLAR_ENDPOINT, then the settings files. When a project settings file
// named an endpoint that the global settings do not trust, says so in one
// line on standard error and goes on without it.
config::EndpointChoice EffectiveEndpoint(const Invocation& inv);

// That line, without its line end.
std::string IgnoredEndpointNotice(std::string_view value, std::string_view project_file,
                                  std::string_view global_file);

}  // namespace dozurazi::cli
