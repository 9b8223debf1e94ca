#pragma once

#include <array>
#include <string>
#include <string_view>
#include <utility>

#include "policy/policy.h"

// The written steps of the policy: the operator scan and the dangerous and
// safe rows. Apart so tests and fuzzers can hold the full verdict against them.
namespace dozurazi::policy::detail {

extern const std::array<std::string_view, 64> kDangerousPatterns;
extern const std::array<std::string_view, 79> kSafePatterns;

// Everyday reads the safe table lacks, and the listing forms of a program
// the dangerous table refuses whole ("git tag --list"). Each matches as
// whole words: the text is the row, or the row and then a space ("ss"
// matches "ss -tlnp", never "ssh"). What follows is judged word by word like
// any allowed text.
extern const std::array<std::string_view, 42> kEverydayPatterns;
extern const std::array<std::string_view, 2> kListingForms;

// Unicode white space trimmed at both ends, then simple lower-case mapping.
std::string NormalizeCommand(std::string_view command);

// The first shell operator outside the quoting that bash honours: its phrase
// and true, or empty and false.
std::pair<std::string, bool> containsShellMetacharacters(std::string_view text);

// Prefix test, or for patterns with ".*" an ordered search of the segments
// with the first one anchored at the start.
bool matchesPattern(std::string_view text, std::string_view pattern);

// Normalise, scan, dangerous rows (less a listing form's own row), safe
// rows, then the everyday rows.
SafetyVerdict IsCommandSafeAsWritten(std::string_view command);

}  // namespace dozurazi::policy::detail
