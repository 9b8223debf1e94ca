#include "policy/policy.h"

#include "policy/programs/program_rules.h"
#include "policy/word_judge.h"
#include "policy/written_rows.h"

namespace dozurazi::policy {

Judgement Judge(std::string_view command) {
  Judgement judgement{detail::IsCommandSafeAsWritten(command), {}, std::nullopt};
  if (!judgement.verdict.safe) return judgement;
  auto words = HardenedWords(command);
  if (!words) {
    judgement.verdict = {false, std::move(words.error().reason)};
    judgement.parse_error = std::move(words.error().parse_error);
    return judgement;
  }
  judgement.words = std::move(*words);
  return judgement;
}

bool IsDirectTool(std::string_view name) {
  return IsDirectProgram(name);
}

SafetyVerdict IsCommandSafe(std::string_view command) {
  return Judge(command).verdict;
}

}  // namespace dozurazi::policy
