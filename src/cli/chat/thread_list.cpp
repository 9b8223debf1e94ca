#include "cli/chat/thread_list.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "cli/ask/terminal_text.h"
#include "render/text_width.h"

namespace dozurazi::cli {
namespace {

std::string OneLine(std::string text) {
  std::ranges::replace_if(
      text, [](char c) { return c == '\n' || c == '\r' || c == '\t'; }, ' ');
  return text;
}

std::string Heading(const chat::ThreadRecord& thread) {
  return OneLine(thread.title.empty() ? thread.question : thread.title);
}

// The time as shown on a terminal: "2026-12-19 00:40" (UTC).
std::string ShortTime(const std::string& time) {
  if (time.size() < 16 || time[10] != 'T') return time;
  return time.substr(0, 10) + " " + time.substr(11, 5);
}

// `text` cut to `columns` display columns, "…" marking the cut.
std::string Fit(const std::string& text, int columns) {
  if (render::DisplayWidth(text) <= columns) return text;
  size_t chars = render::CharCount(text);
  while (chars > 0) {
    std::string cut(render::FirstChars(text, --chars));
    if (render::DisplayWidth(cut) < columns) return cut + "…";
  }
  return "…";
}

std::string Padded(const std::string& text, int columns) {
  int width = render::DisplayWidth(text);
  return text + std::string(static_cast<size_t>(std::max(0, columns - width)), ' ');
}

}  // namespace

std::string RenderThreadList(const std::vector<chat::ThreadRecord>& threads, bool terminal) {
  std::string out;
  if (!terminal) {
    for (const auto& thread : threads) {
      out +=
          OneLine(thread.time) + "\t" + Heading(thread) + "\t" + OneLine(thread.thread_id) + "\n";
    }
    return out;
  }
  std::vector<std::string> headings;
  int widest = 0;
  for (const auto& thread : threads) {
    headings.push_back(Fit(NeutralizeControls(Heading(thread)), kThreadListTitleColumns));
    widest = std::max(widest, render::DisplayWidth(headings.back()));
  }
  for (size_t i = 0; i < threads.size(); ++i) {
    out += ShortTime(OneLine(threads[i].time)) + "  " + Padded(headings[i], widest) + "  " +
           OneLine(threads[i].thread_id) + "\n";
  }
  return out;
}

std::string ThreadJsonLine(const chat::ThreadRecord& thread) {
  nlohmann::ordered_json object = {{"thread_id", thread.thread_id}, {"title", thread.title},
                                   {"question", thread.question},   {"time", thread.time},
                                   {"endpoint", thread.endpoint},   {"account", thread.account}};
  return object.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";
}

}  // namespace dozurazi::cli
