#include "policy/programs/common.h"

#include <algorithm>

#include "core/unicode_text.h"

namespace dozurazi::policy {

std::string WordAt(const Words& w, size_t i) {
  return i < w.size() ? core::ToLowerASCII(w[i].text) : "";
}

bool In(std::initializer_list<std::string_view> names, std::string_view s) {
  return std::find(names.begin(), names.end(), s) != names.end();
}

Refusal NotReadOnlySubcommand(std::string_view tool, std::string_view what) {
  return Blocked("'" + std::string(tool) + " " + std::string(what) +
                 "' is not one of the allowed read-only " + std::string(tool) + " commands.");
}

Refusal RefusedOption(std::string_view tool, std::string_view command, std::string_view phrase) {
  return Blocked(std::string(phrase) + " for '" + std::string(tool) + " " + std::string(command) +
                 "'; only the options that read are allowed.");
}

}  // namespace dozurazi::policy
