#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "policy/policy.h"

// The written steps of the policy, apart so tests and fuzzers can hold the
// hardened verdict against them.
namespace dozurazi::executor::detail {

extern const std::array<std::string_view, 64> kDangerousPatterns;
extern const std::array<std::string_view, 79> kSafePatterns;

// Unicode white space trimmed at both ends, then simple lower-case mapping.
std::string NormalizeCommand(std::string_view command);

// The first shell operator outside the quoting that bash honours: its phrase
// and true, or empty and false.
std::pair<std::string, bool> containsShellMetacharacters(std::string_view text);

// Prefix test, or for patterns with ".*" an ordered search of the segments
// with the first one anchored at the start.
bool matchesPattern(std::string_view text, std::string_view pattern);

// Steps 1-5 exactly as written: normalise, scan, dangerous rows, safe rows.
SafetyVerdict IsCommandSafeAsWritten(std::string_view command);

// A verdict with what it was given on: the words that run when the command is
// allowed (the executor runs exactly these, on either route), and the direct
// route's splitting error when the splitter cannot read the text.
struct CommandJudgement {
  SafetyVerdict verdict;
  std::vector<std::string> words;
  std::optional<std::string> parse_error;
};

// The written steps, then the hardening step; IsCommandSafe's verdict.
CommandJudgement JudgeCommand(std::string_view command);

}  // namespace dozurazi::executor::detail
