#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "policy/reader/read_words.h"

namespace dozurazi::policy {

// The one list of the programs a command may start with: each one's rule and
// whether it has a direct route. Everything that needs to know which
// programs are allowed asks here.

// The programs that the safe rows name, by their lower-case names.
bool IsReadProgram(std::string_view name);

// kubectl, aws, gcloud, helm, terraform and git: the programs that also have
// a direct route, where the words come from the splitter instead of bash.
bool IsDirectProgram(std::string_view name);

// Every allowed program's name, in the list's order.
std::vector<std::string_view> ReadProgramNames();

// Judges the words of one command whose first word is the read program
// `program` (lower-case): exact read-only sub-commands for the cloud and
// version-control tools, refused options (credential, server and kubeconfig
// overrides, output files, watching and following), and for the small tools
// the forms that only read and end on their own. Returns the refusal sentence.
std::optional<std::string> ProgramRefusal(std::string_view program,
                                          const std::vector<ReadWord>& words);

}  // namespace dozurazi::policy
