#pragma once

#include <string>

namespace dozurazi::render::markdown {

// One drawn row: styled text and its width in display columns.
struct Line {
  std::string text;
  int width = 0;
};

}  // namespace dozurazi::render::markdown
