#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dozurazi::policy {

struct SafetyVerdict {
  bool safe = false;
  std::string reason;  // empty when safe; otherwise one sentence for the user
};

// Judges a command line that the service asks to run. Only single commands
// that begin like one of a fixed list of read commands pass; the written
// steps (operator scan, dangerous rows, safe rows) are followed by a stricter
// step that can only refuse (see word_judge.h): the text is read once as bash
// reads it, `~` and wildcards are expanded by that reader, and the resulting
// words (the very words the executor runs) are judged by each program's rules
// and for devices, /proc and credential stores. Same text, same verdict, from
// any thread, as long as the files it names stay as they are.
//
// What stays possible by design (docs/security.md has the full list):
// configuration already on disk is obeyed on both routes (a planted
// .git/config filter runs for `git status` and `git diff`, a kubeconfig exec
// plugin, aws CLI aliases and credential_process);
// `terraform plan` runs the providers of the working folder; reads that expose
// secrets the rules do not know as credential stores (`env`, a `.env` file)
// are reads; a file changed between judging and running is not seen; a
// single word that only starts like a bare row ("environment") runs whatever
// program has that name, without arguments.
SafetyVerdict IsCommandSafe(std::string_view command);

// A verdict with what it was given on: the words that run when the command is
// allowed (the executor runs exactly these, on either route), and the direct
// route's splitting error when the splitter cannot read the text.
struct Judgement {
  SafetyVerdict verdict;
  std::vector<std::string> words;
  std::optional<std::string> parse_error;
};

// Whether `name` is one of the six tools that also run without bash, their
// words split by the direct route's splitter (kubectl, aws, gcloud, helm,
// terraform, git).
bool IsDirectTool(std::string_view name);

// The written rows (written_rows.h), then the word-level step (word_judge.h):
// IsCommandSafe's verdict with the words that were judged.
Judgement Judge(std::string_view command);

}  // namespace dozurazi::policy
