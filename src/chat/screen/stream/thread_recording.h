#pragma once

#include "chat/screen/model/model.h"
#include "client/event.h"

namespace dozurazi::chat {

// Keeps the thread a turn just named in the local history, with the first
// question of this chat. The history is a convenience: a file that cannot be
// written must not disturb the conversation, so a failure is dropped.
void RecordThread(const Model& m, const client::ConnectedInfo& info);

}  // namespace dozurazi::chat
