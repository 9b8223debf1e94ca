#pragma once

#include <string>
#include <string_view>

namespace dozurazi::executor {

// `text` with the secrets it shows by their shape replaced by kRedacted
// (see ScrubSecrets), in one left-to-right pass.
std::string ScrubSecretShapes(std::string_view text);

}  // namespace dozurazi::executor
