#pragma once

#include <string_view>

namespace dozurazi::policy {

// A sed script that only prints, deletes, quits or substitutes (no e or w
// flag), with the usual addresses, negation and braces.
bool IsReadOnlySedScript(std::string_view script);

// An awk program without system(), getline, close(), fflush(), pipes, output
// redirection of print/printf, @-directives, or the names that choose files
// or read variables at run time (ARGV, ARGC, ENVIRON, PROCINFO, SYMTAB), read as awk reads it:
// string and regex literals are skipped, a "/" opens a regex wherever awk expects an operand. A
// program it cannot read with certainty is not read-only.
bool IsReadOnlyAwkProgram(std::string_view program);

}  // namespace dozurazi::policy
