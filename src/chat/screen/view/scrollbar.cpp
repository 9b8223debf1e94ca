#include "chat/screen/view/scrollbar.h"

#include <algorithm>

#include "render/theme.h"

namespace dozurazi::chat {

std::string RenderScrollbar(int64_t height, int64_t total, int64_t offset,
                            render::ColorProfile profile) {
  if (height >= total || height <= 0) return "";
  const int64_t thumb = std::clamp<int64_t>(height * height / total, 1, height);
  const int64_t start = offset * (height - thumb) / std::max<int64_t>(1, total - height);
  const std::string thumb_row = render::scrollThumbStyle.Render("\u2503", profile);
  const std::string track_row = render::scrollTrackStyle.Render("\u2502", profile);
  std::string out;
  for (int64_t i = 0; i < height; ++i) {
    if (i > 0) out += '\n';
    out += (i >= start && i < start + thumb) ? thumb_row : track_row;
  }
  return out;
}

}  // namespace dozurazi::chat
