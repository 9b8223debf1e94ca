#include "chat/screen/slash/transcript_export.h"

#include <algorithm>
#include <ctime>

#include "chat/screen/slash/new_file.h"
#include "core/control_text.h"
#include "core/paths.h"

namespace dozurazi::chat {
namespace {

std::string Safe(std::string_view text) {
  return core::NeutralizeControls(text, core::ControlChars::kReplace);
}

std::string UtcTime(Clock::time_point time, const char* format) {
  std::time_t seconds = Clock::to_time_t(time);
  std::tm utc{};
  gmtime_r(&seconds, &utc);
  char text[40];
  size_t n = std::strftime(text, sizeof text, format, &utc);
  return std::string(text, n);
}

// A fence longer than any run of backticks inside, so the block cannot end early.
std::string CodeBlock(std::string_view info, std::string_view body) {
  size_t longest = 0;
  size_t run = 0;
  for (char c : body) {
    run = c == '`' ? run + 1 : 0;
    longest = std::max(longest, run);
  }
  std::string fence(std::max<size_t>(3, longest + 1), '`');
  std::string out = fence + std::string(info) + "\n" + std::string(body);
  if (!body.empty() && body.back() != '\n') out += "\n";
  return out + fence + "\n\n";
}

// The first kSavedOutputLines lines, and how many more there were.
std::string OutputPreview(std::string_view output) {
  size_t end = 0;
  size_t lines = 0;
  while (end < output.size() && lines < kSavedOutputLines) {
    size_t next = output.find('\n', end);
    end = next == std::string_view::npos ? output.size() : next + 1;
    ++lines;
  }
  std::string preview(output.substr(0, end));
  size_t rest =
      static_cast<size_t>(std::count(output.begin() + static_cast<long>(end), output.end(), '\n'));
  if (end < output.size() && output.back() != '\n') ++rest;
  if (rest > 0) {
    if (!preview.empty() && preview.back() != '\n') preview += "\n";
    preview += "… (" + std::to_string(rest) + " more lines)\n";
  }
  return preview;
}

std::string ToolSection(const ToolStatus& tool) {
  if (tool.Command.empty()) {
    return "- " + Safe(tool.Tool) + " (" + Safe(tool.StatusText()) + ")\n\n";
  }
  std::string out = CodeBlock("sh", "$ " + Safe(tool.Command));
  if (!tool.Error.empty()) out += "Failed: " + Safe(tool.Error) + "\n\n";
  if (!tool.Output.empty()) out += CodeBlock("text", Safe(OutputPreview(tool.Output)));
  return out;
}

std::string FileSafe(std::string_view text) {
  std::string out;
  for (char c : text) {
    bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                c == '-' || c == '_';
    out += keep ? c : '_';
  }
  if (out.size() > 64) out.resize(64);
  return out;
}

// "<stem>-N<ext>" for the Nth try.
std::string Numbered(const std::string& path, int n) {
  size_t slash = path.find_last_of(core::kPathSeparators);
  size_t dot = path.rfind('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash) ||
      dot == (slash == std::string::npos ? 0 : slash + 1)) {
    return path + "-" + std::to_string(n);
  }
  return path.substr(0, dot) + "-" + std::to_string(n) + path.substr(dot);
}

}  // namespace

std::string RenderTranscriptMarkdown(const std::vector<Message>& messages,
                                     std::string_view thread_id, std::string_view title) {
  std::string out =
      "# " + (title.empty() ? std::string("VEXlar AI conversation") : Safe(title)) + "\n\n";
  if (!thread_id.empty()) out += "Thread: `" + Safe(thread_id) + "`\n\n";
  for (const Message& message : messages) {
    bool user = message.Role == MessageRole::kUser;
    out += "## " + std::string(user ? "You" : "VEXlar AI") + " — " +
           UtcTime(message.Timestamp, "%Y-%m-%d %H:%M:%S UTC") + "\n\n";
    for (const ToolStatusPtr& tool : message.Tools) {
      if (tool) out += ToolSection(*tool);
    }
    std::string content = Safe(message.Content);
    if (!content.empty()) out += content + (content.ends_with('\n') ? "\n" : "\n\n");
  }
  return out;
}

std::string DefaultTranscriptName(std::string_view thread_id,
                                  std::chrono::system_clock::time_point now) {
  return "dozurazi-" + (thread_id.empty() ? std::string("new") : FileSafe(thread_id)) + "-" +
         UtcTime(now, "%Y-%m-%d") + ".md";
}

core::Result<std::string> WriteNewFile(const std::string& path, std::string_view text) {
  for (int attempt = 1; attempt <= 100; ++attempt) {
    std::string candidate = attempt == 1 ? path : Numbered(path, attempt);
    auto outcome = WriteNewFileOnce(candidate, text);
    if (!outcome) return core::Fail(outcome.error());
    if (*outcome == NewFileOutcome::kTaken) continue;
    return candidate;
  }
  return core::Fail("writing " + path + ": every free name up to -100 is taken");
}

core::Result<std::string> ExpandHome(std::string_view path) {
  if (path != "~" && !path.starts_with("~/")) return std::string(path);
  auto home = core::HomeDir();
  if (!home) return core::Fail(core::Wrap("finding the home folder", home.error()));
  return *home + std::string(path.substr(1));
}

std::string SaveTranscript(const Model& m, std::string_view arguments,
                           std::chrono::system_clock::time_point now) {
  auto expanded = ExpandHome(arguments);
  if (!expanded) return "Could not save the transcript: " + expanded.error().message();
  std::string path = arguments.empty() ? DefaultTranscriptName(m.thread.threadID, now) : *expanded;
  auto written = WriteNewFile(
      path, RenderTranscriptMarkdown(m.thread.messages, m.thread.threadID, m.thread.threadTitle));
  if (!written) return "Could not save the transcript: " + written.error().message();
  return "Transcript saved to `" + *written + "`.";
}

}  // namespace dozurazi::chat
