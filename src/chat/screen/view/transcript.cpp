#include "chat/screen/view/transcript.h"

#include "chat/screen/view/layout.h"

namespace dozurazi::chat {

void RefreshTranscript(Model& m) {
  m.view.viewport.SetContent(TranscriptBlocks(m, m.view.profile));
}

void ScrollToBottomUnlessAway(Model& m) {
  if (!m.view.userScrolledAway) m.view.viewport.GotoBottom();
}

void NoteScroll(Model& m, bool wasNear) {
  if (!m.turn.streaming) return;
  const bool nowNear = isNearBottom(m);
  if (wasNear && !nowNear) m.view.userScrolledAway = true;
  if (nowNear) m.view.userScrolledAway = false;
}

bool isNearBottom(const Model& m) {
  return m.view.viewport.NearBottom(2);
}

}  // namespace dozurazi::chat
