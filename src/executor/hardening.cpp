#include "executor/hardening.h"

#include <utf8proc.h>

#include "core/unicode_text.h"
#include "core/utf8.h"
#include "executor/program_rules.h"
#include "executor/read_words.h"

namespace dozurazi::executor {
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

std::optional<std::string> JudgeWords(const std::vector<ReadWord>& words) {
  if (words.empty()) return std::nullopt;
  return ProgramRefusal(core::ToLowerASCII(words.front().text), words);
}

}  // namespace

std::optional<std::string> HardenedRefusal(std::string_view command) {
  if (auto refusal = TextRefusal(command)) return refusal;
  auto bash = ReadAsBash(command);
  if (!bash) return bash.error();
  // An open quote makes bash refuse the whole text, and the splitter too, so
  // nothing runs; the direct route reports its own parse error.
  if (bash->unterminated) return std::nullopt;
  const auto& words = bash->words;
  if (words.empty()) return "Command blocked: the command is empty.";
  const ReadWord& first = words.front();
  std::string program = core::ToLowerASCII(first.text);
  if (!first.plain || first.glob || !IsReadProgram(program)) {
    // A text that only starts like a bare row ("environment") runs on its own.
    if (words.size() == 1 && first.plain && !first.glob) return std::nullopt;
    return "Command blocked: the command must start with one of the allowed read programs "
           "(kubectl, aws, gcloud, helm, terraform, git, or a file and system tool such as cat, "
           "grep or ls).";
  }
  if (auto refusal = JudgeWords(words)) return refusal;
  if (IsDirectProgram(program)) {
    if (auto split = ReadAsSplitter(command)) {
      if (split->empty() || core::ToLowerASCII(split->front().text) != program) {
        return "Command blocked: the command reads differently to bash and to the direct "
               "route.";
      }
      if (auto refusal = JudgeWords(*split)) return refusal;
    }
  }
  return std::nullopt;
}

}  // namespace dozurazi::executor
