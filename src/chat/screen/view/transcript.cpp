#include "chat/screen/view/transcript.h"

#include "chat/screen/view/layout.h"

namespace dozurazi::chat {

void RefreshTranscript(Model& m) {
  m.viewport.SetContent(TranscriptBlocks(m, m.profile));
}

void ScrollToBottomUnlessAway(Model& m) {
  if (!m.userScrolledAway) m.viewport.GotoBottom();
}

bool isNearBottom(const Model& m) {
  return m.viewport.NearBottom(2);
}

}  // namespace dozurazi::chat
