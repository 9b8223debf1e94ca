#pragma once

#include <string_view>

namespace dozurazi::executor {

// A sed script that only prints, deletes, quits or substitutes (no e or w
// flag), with the usual addresses, negation and braces.
bool IsReadOnlySedScript(std::string_view script);

// An awk program without system(), getline, pipes, output redirection of
// print/printf, or @-directives. Strings and regex literals are skipped; a
// "/" counts as a regex only where no operand precedes it, so a misreading
// only ever checks more text as code.
bool IsReadOnlyAwkProgram(std::string_view program);

}  // namespace dozurazi::executor
