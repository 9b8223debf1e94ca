// The thread history's text on arbitrary bytes, as a damaged or hand-edited
// file would hold: merging never crashes, keeps one entry per thread and at
// most the limit, and every merged thread written back reads back the same.
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <string_view>
#include <utility>

#include "chat/turn/thread_record.h"
#include "core/utf8.h"

namespace {

using namespace dozurazi::chat;

void check(bool ok) {
  if (!ok) std::abort();
}

bool AllValidUTF8(const ThreadRecord& r) {
  for (const std::string* field :
       {&r.thread_id, &r.title, &r.endpoint, &r.account, &r.time, &r.question}) {
    if (!dozurazi::core::IsValidUTF8(*field)) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  constexpr size_t kLimit = 8;
  std::set<std::pair<std::string, std::string>> seen;
  for (const ThreadRecord& thread : MergeThreadRecords(text, kLimit)) {
    check(!thread.thread_id.empty());
    check(seen.insert({thread.endpoint, thread.thread_id}).second);
    auto line = EncodeThreadRecord(thread);
    if (!line) continue;
    check(line->size() <= kMaxRecordBytes && line->back() == '\n');
    check(line->find('\n') == line->size() - 1);
    auto reread = DecodeThreadRecord(*line);
    check(reread.has_value());
    // A record that had to lose its title or question to fit is the one change.
    if (AllValidUTF8(thread) && reread->title == thread.title &&
        reread->question == thread.question) {
      check(*reread == thread);
    }
  }
  check(seen.size() <= kLimit);
  check(QuestionPreview(text).size() <= text.size());
  return 0;
}
