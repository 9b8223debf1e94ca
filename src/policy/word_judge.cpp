#include "policy/word_judge.h"

#include <utf8proc.h>

#include "core/unicode_text.h"
#include "core/utf8.h"
#include "policy/paths/secret_paths.h"
#include "policy/paths/special_files.h"
#include "policy/programs/program_rules.h"
#include "policy/reader/read_words.h"
#include "policy/reader/shell_words.h"
#include "policy/reader/word_expansion.h"

namespace dozurazi::policy {
namespace {

// What runs must be what was judged: no NUL (which would cut the text short),
// no line ends even inside quotes, no other control characters, and nothing
// invisible (format characters such as bidi and zero-width marks, non-ASCII
// spaces, line and paragraph separators).
std::optional<std::string> TextRefusal(std::string_view text) {
  if (!core::IsValidUTF8(text)) return "Command blocked: the command is not valid UTF-8 text.";
  for (size_t i = 0; i < text.size();) {
    utf8proc_int32_t cp = 0;
    auto n = utf8proc_iterate(reinterpret_cast<const utf8proc_uint8_t*>(text.data() + i),
                              static_cast<utf8proc_ssize_t>(text.size() - i), &cp);
    i += n > 0 ? static_cast<size_t>(n) : 1;
    if (cp == '\t' || cp == ' ') continue;
    auto cat = utf8proc_category(cp);
    if (cat == UTF8PROC_CATEGORY_CC) {
      return "Command blocked: control characters (including NUL and line breaks) are not "
             "allowed.";
    }
    if (cat == UTF8PROC_CATEGORY_CF || cat == UTF8PROC_CATEGORY_ZS || cat == UTF8PROC_CATEGORY_ZL ||
        cat == UTF8PROC_CATEGORY_ZP) {
      return "Command blocked: invisible characters and non-standard spaces are not allowed.";
    }
  }
  return std::nullopt;
}

std::vector<ReadWord> AsReadWords(const std::vector<std::string>& words) {
  std::vector<ReadWord> out;
  out.reserve(words.size());
  for (const auto& w : words) out.push_back(ReadWord{w});
  return out;
}

std::optional<std::string> JudgeWords(const std::vector<std::string>& words,
                                      std::string_view home) {
  if (auto refusal = ProgramRefusal(core::ToLowerASCII(words.front()), AsReadWords(words))) {
    return refusal;
  }
  if (auto refusal = SpecialFileRefusal(words, home)) return refusal;
  return SecretPathRefusal(words, home);
}

constexpr const char* kFirstWord =
    "Command blocked: the command must start with one of the allowed read programs (kubectl, "
    "aws, gcloud, helm, terraform, git, or a file and system tool such as cat, grep or ls).";

}  // namespace

std::expected<std::vector<std::string>, HardeningRefusal> HardenedWords(std::string_view command) {
  auto refuse = [](std::string reason, std::optional<std::string> parse_error = std::nullopt) {
    return std::unexpected(HardeningRefusal{std::move(reason), std::move(parse_error)});
  };
  if (auto refusal = TextRefusal(command)) return refuse(*refusal);
  auto split = SplitShellWords(command);
  std::optional<std::string> parse_error;
  if (!split) parse_error = split.error().message();

  const std::string home = HomeFolder();
  auto read = ReadShellWords(command, home);
  if (!read) return refuse(read.error().reason, parse_error);
  if (read->empty()) return refuse("Command blocked: the command is empty.", parse_error);
  const ShellWord& first = read->front();
  std::string program = core::ToLowerASCII(first.text);
  bool plain_first = first.plain && !first.glob;
  if (!plain_first || !IsReadProgram(program)) {
    // A text that only starts like a bare row ("environment") runs on its own.
    if (read->size() != 1 || !plain_first) return refuse(kFirstWord, parse_error);
  }
  auto words = ExpandWords(*read, home);
  if (!words) return refuse(words.error(), parse_error);
  if (IsReadProgram(program)) {
    if (auto refusal = JudgeWords(*words, home)) return refuse(*refusal, parse_error);
  }
  if (IsDirectProgram(program)) {
    if (!split) {
      return refuse(
          "Command blocked: the direct route cannot split this command (" + *parse_error + ").",
          parse_error);
    }
    if (*split != *words) {
      return refuse(
          "Command blocked: the command reads differently to bash and to the direct route "
          "(quotes, escapes, '~' or wildcards); write the words plainly or quote them.");
    }
  }
  return std::move(*words);
}

std::optional<std::string> HardenedRefusal(std::string_view command) {
  auto words = HardenedWords(command);
  if (words) return std::nullopt;
  return std::move(words.error().reason);
}

}  // namespace dozurazi::policy
