#pragma once

#include "chat/screen/model/model.h"

namespace dozurazi::chat {

// Sets the transcript view's content to a fresh rendering of the whole
// transcript. The view keeps that text until the next refresh.
void RefreshTranscript(Model& m);

// Moves the transcript to its last line unless the user scrolled away from it.
void ScrollToBottomUnlessAway(Model& m);

// The auto-follow bookkeeping after the transcript may have moved: during a
// turn, leaving the bottom stops the following and coming back resumes it.
void NoteScroll(Model& m, bool was_near);

// The transcript view shows its last lines (at most two lie below it).
bool isNearBottom(const Model& m);

}  // namespace dozurazi::chat
