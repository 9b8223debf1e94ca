#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "chat/turn/thread_record.h"

namespace dozurazi::chat {

// The local history's record of a thread the chat continues ("--thread",
// "--continue"), or none: no such thread, no history, or history off.
std::optional<ThreadRecord> FindResumedThread(std::string_view thread_id);

// The notice a continued chat opens with, so it does not start blank: the
// thread's title, when it was last used and how it began. The history keeps
// no replies, so that is all there is to show.
std::string ResumeNotice(const ThreadRecord& record);

}  // namespace dozurazi::chat
