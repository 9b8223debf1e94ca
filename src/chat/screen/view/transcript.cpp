#include "chat/screen/view/transcript.h"

#include "chat/screen/view/layout.h"

namespace dozurazi::chat {

void RefreshTranscript(Model& m) {
  m.view.viewport.SetContent(TranscriptBlocks(m, m.view.profile));
}

void ScrollToBottomUnlessAway(Model& m) {
  if (!m.view.userScrolledAway) m.view.viewport.GotoBottom();
}

void NoteScroll(Model& m, bool was_near) {
  if (!m.turn.streaming) return;
  const bool now_near = isNearBottom(m);
  if (was_near && !now_near) m.view.userScrolledAway = true;
  if (now_near) m.view.userScrolledAway = false;
}

bool isNearBottom(const Model& m) {
  return m.view.viewport.NearBottom(2);
}

}  // namespace dozurazi::chat
