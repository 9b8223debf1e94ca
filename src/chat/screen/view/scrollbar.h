#pragma once

#include <cstdint>
#include <string>

#include "render/color_profile.h"

namespace dozurazi::chat {

// A one-column scrollbar of `height` rows for a view at `offset` into `total`
// lines; "" when everything fits.
std::string RenderScrollbar(int64_t height, int64_t total, int64_t offset,
                            render::ColorProfile profile);

}  // namespace dozurazi::chat
