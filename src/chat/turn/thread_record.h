#pragma once

// One line of the local thread history: which conversation, where, whose,
// when, and how it began. Nothing else of the conversation is kept.

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dozurazi::chat {

struct ThreadRecord {
  std::string thread_id{};
  std::string title{};  // the service's title; may be empty
  std::string endpoint{};
  std::string account{};
  std::string time{};      // of the last turn, UTC, "2026-12-19T00:40:05Z"
  std::string question{};  // the start of the user's first question
  bool operator==(const ThreadRecord&) const = default;
};

// One record is written with one write(2) and stays under the size the
// kernel appends whole even when two processes append at once.
inline constexpr size_t kMaxRecordBytes = 4000;
// Characters of the first question that are kept.
inline constexpr size_t kQuestionChars = 80;

// `time` in the records' form.
std::string FormatRecordTime(std::chrono::system_clock::time_point time);

// The first kQuestionChars characters of `question`, with runs of white
// space (line ends too) as one space.
std::string QuestionPreview(std::string_view question);

// The record as one JSON line with its line end; nullopt when it cannot fit
// in kMaxRecordBytes even without its title and question.
std::optional<std::string> EncodeThreadRecord(const ThreadRecord& record);

// One line back into a record; nullopt for anything that is not one.
std::optional<ThreadRecord> DecodeThreadRecord(std::string_view line);

// The threads of a history file's text, newest first, one per thread: the
// newest record's time, title and account, the oldest question. Lines that
// are not records are skipped. At most `limit` threads.
std::vector<ThreadRecord> MergeThreadRecords(std::string_view text, size_t limit);

}  // namespace dozurazi::chat
