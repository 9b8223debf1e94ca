#pragma once

// `/save [FILE]`: the conversation so far as a Markdown file to keep.

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

#include "chat/screen/model/model.h"
#include "core/error.h"

namespace dozurazi::chat {

// Lines of a local command's output kept in the saved file.
inline constexpr size_t kSavedOutputLines = 20;

// The transcript as Markdown: a heading with the thread, then each message
// under a heading with its author and time (UTC), the local commands of an
// answer as code blocks before it (the command, then the start of its
// output). Control characters from the service and the commands are shown
// as U+FFFD, so the file is safe to print on a terminal later.
std::string RenderTranscriptMarkdown(const std::vector<Message>& messages,
                                     std::string_view thread_id, std::string_view title);

// "dozurazi-<thread>-<YYYY-MM-DD>.md" (UTC), the thread's id with anything
// but letters, digits, "-" and "_" as "_" and cut to 64 bytes, so a hostile
// id cannot name another folder ("new" before the service named one).
std::string DefaultTranscriptName(std::string_view thread_id,
                                  std::chrono::system_clock::time_point now);

// Writes `text` to `path`, or, when that exists, to the first free
// "<stem>-2<ext>", "<stem>-3<ext>" …: never over an existing file. The file
// is created owner-only (it holds the conversation) and removed again when
// it cannot be written whole. Returns the path written.
core::Result<std::string> WriteNewFile(const std::string& path, std::string_view text);

// "~" and "~/…" as the home folder (the chat is no shell to do it); any
// other path as it is.
core::Result<std::string> ExpandHome(std::string_view path);

// What "/save ARGUMENTS" says in the chat after writing the file.
std::string SaveTranscript(const Model& m, std::string_view arguments,
                           std::chrono::system_clock::time_point now);

}  // namespace dozurazi::chat
