#pragma once

#include <string>
#include <vector>

#include "chat/turn/thread_record.h"

namespace dozurazi::cli {

// Columns the title or question takes on a terminal before it is cut.
inline constexpr int kThreadListTitleColumns = 60;

// `chat history` as text, newest first: time, title (or the first question
// when the service gave none) and thread ID a line. Into a pipe the fields
// are tab-separated; on a terminal they are aligned and a long title is cut.
// Line breaks and tabs in the service's text become spaces either way, so a
// line is always one thread.
std::string RenderThreadList(const std::vector<chat::ThreadRecord>& threads, bool terminal);

// One thread as a JSON line for `chat history --json`.
std::string ThreadJsonLine(const chat::ThreadRecord& thread);

}  // namespace dozurazi::cli
