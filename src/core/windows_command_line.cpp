#include "core/windows_command_line.h"

#include <algorithm>
#include <cstdio>

namespace dozurazi::core {
namespace {

// Appends `arg` in quotes: every `"` escaped, and each run of backslashes
// doubled where a quote mark follows it (an escaped one, or the closing one).
void AppendQuoted(std::string& line, std::string_view arg) {
  line += '"';
  size_t backslashes = 0;
  for (char c : arg) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    if (c == '"') {
      line.append(backslashes * 2 + 1, '\\');
    } else {
      line.append(backslashes, '\\');
    }
    backslashes = 0;
    line += c;
  }
  line.append(backslashes * 2, '\\');
  line += '"';
}

bool IsControl(unsigned char c) {
  return c < 0x20 || c == 0x7f;
}

// How a refused character is named in the error: itself when printable, its
// code otherwise (the text reaches the user's terminal).
std::string Describe(unsigned char c) {
  if (IsControl(c)) {
    char code[16];
    std::snprintf(code, sizeof code, "U+%04X", c);
    return std::string("the control character ") + code;
  }
  return std::string("the '") + static_cast<char>(c) + "'";
}

// Characters that are refused in an argument: `%` is expanded even inside
// quotes, a `"` would end the quotes, `^` escapes in the delayed-expansion
// pass a batch file may switch on, a control character ends or garbles the
// command, and `& | < >` chain or redirect commands wherever a batch file
// uses an argument without its quotes (`%~1`).
bool SpecialToCmdInArgument(unsigned char c) {
  return IsControl(c) ||
         std::string_view("%\"^&|<>").find(static_cast<char>(c)) != std::string_view::npos;
}

// Parentheses group commands only outside quotes: an argument that holds one
// is always quoted (and holds no `"` to end the quotes early), so it reaches
// the batch file, and the program its `%*` forwards it to, as written; used
// unquoted, it can at worst end a block early, never start a command.
bool SpecialToCmdOutsideQuotes(unsigned char c) {
  return c == '(' || c == ')';
}

// In the always-quoted batch path only these keep a meaning.
bool SpecialToCmdInQuotedPath(unsigned char c) {
  return IsControl(c) || c == '"' || c == '%' || c == '!';
}

// Batch parameters (%1, %2, ...) are split at commas, semicolons, equals
// signs and non-breaking spaces too, so such an argument is quoted to stay
// one parameter.
bool NeedsQuotesForBatch(std::string_view arg) {
  return arg.empty() || arg.find_first_of(" ,;=!") != std::string_view::npos ||
         std::ranges::any_of(arg, [](char c) { return SpecialToCmdOutsideQuotes(c); }) ||
         arg.find("\xc2\xa0") != std::string_view::npos;
}

// UTF-16 code units of UTF-8 text: one per character, two for one outside
// the basic plane.
size_t Utf16Length(std::string_view text) {
  size_t units = 0;
  for (unsigned char c : text) {
    if ((c & 0xc0) != 0x80) ++units;
    if (c >= 0xf0) ++units;
  }
  return units;
}

}  // namespace

void AppendWindowsArgument(std::string& line, std::string_view arg) {
  // Bare only when every character is one no command-line reader gives a
  // meaning: besides the C runtime's split, programs built on the Cygwin or
  // MSYS runtime (Git Bash's bash.exe among them) read their command line
  // themselves and expand wildcards, braces, `~`, `'...'` quoting and
  // `@file` in unquoted words, after our checks judged the words.
  constexpr std::string_view kBare =
      "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-_./:=,+%\\";
  bool ascii_safe = !arg.empty() && arg.find_first_not_of(kBare) == std::string_view::npos;
  if (ascii_safe) {
    line += arg;
    return;
  }
  AppendQuoted(line, arg);
}

Result<std::string> WindowsCommandLine(const std::vector<std::string>& argv) {
  if (argv.empty()) return Fail("no program to run");
  // Windows ends the command line at the first NUL, cutting off the rest.
  for (const auto& arg : argv) {
    if (arg.find('\0') != std::string::npos) return Fail("an argument cannot hold a NUL character");
  }
  const std::string& program = argv[0];
  if (program.find('"') != std::string::npos) {
    return Fail("a program path cannot hold a quotation mark: " + program);
  }
  std::string line;
  if (program.empty() || program.find_first_of(" \t") != std::string::npos) {
    line = '"' + program + '"';
  } else {
    line = program;
  }
  for (size_t i = 1; i < argv.size(); ++i) {
    line += ' ';
    AppendWindowsArgument(line, argv[i]);
  }
  return line;
}

bool IsBatchFile(std::string_view path) {
  while (!path.empty() && (path.back() == '.' || path.back() == ' ')) path.remove_suffix(1);
  if (path.size() < 4) return false;
  std::string ext(path.substr(path.size() - 4));
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) {
    return static_cast<char>(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c);
  });
  return ext == ".bat" || ext == ".cmd";
}

Status CheckBatchArguments(const std::vector<std::string>& argv) {
  if (argv.empty()) return Fail("no program to run");
  for (unsigned char c : argv[0]) {
    if (SpecialToCmdInQuotedPath(c)) {
      return Fail("refusing to run this batch file (cmd.exe would read " + Describe(c) +
                  " in its path as its own syntax)");
    }
  }
  // `!` is literal under /v:off, but a batch file that switches delayed
  // expansion on reads `!NAME!` in its `%*` as a variable: one `!` on the
  // whole line (status!=TERMINATED) can name none.
  size_t bangs = 0;
  for (size_t i = 1; i < argv.size(); ++i) {
    for (unsigned char c : argv[i]) {
      if (SpecialToCmdInArgument(c) || (c == '!' && ++bangs > 1)) {
        return Fail("refusing to pass these arguments to a batch file (cmd.exe would read " +
                    Describe(c) + " in argument " + std::to_string(i) + " as its own syntax)");
      }
    }
  }
  return {};
}

Result<std::string> BatchCommandLine(std::string_view cmd_exe,
                                     const std::vector<std::string>& argv) {
  if (auto ok = CheckBatchArguments(argv); !ok) return Fail(ok.error());
  auto line = WindowsCommandLine({std::string(cmd_exe)});
  if (!line) return Fail(line.error());
  // cmd.exe takes a forward slash in a command's path for a switch.
  std::string batch = argv[0];
  std::replace(batch.begin(), batch.end(), '/', '\\');
  *line += " /d /s /v:off /c \"\"" + batch + '"';
  for (size_t i = 1; i < argv.size(); ++i) {
    *line += ' ';
    // No argument holds a quote mark, so the batch file sees each as written
    // (in quotes when quoted); the backslashes before a closing quote are
    // still doubled for the program it forwards its arguments to, whose C
    // runtime would otherwise read `\"` as a literal quote.
    if (NeedsQuotesForBatch(argv[i])) {
      AppendQuoted(*line, argv[i]);
    } else {
      *line += argv[i];
    }
  }
  *line += '"';
  constexpr size_t kCmdLineLimit = 8191;
  if (Utf16Length(*line) > kCmdLineLimit) {
    return Fail("the command line is longer than cmd.exe reads (" + std::to_string(kCmdLineLimit) +
                " characters)");
  }
  return line;
}

}  // namespace dozurazi::core
