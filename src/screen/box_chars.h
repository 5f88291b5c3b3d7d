// Code page 437 characters the toolkit draws with.
#pragma once

#include <cstdint>

namespace video::cp437 {
constexpr std::uint8_t kTopLeft = 218, kHorizontal = 196, kTopRight = 191, kVertical = 179, kBottomLeft = 192,
                       kBottomRight = 217, kTeeRight = 195, kTeeLeft = 180, kLightShade = 176, kMediumShade = 177,
                       kDarkShade = 178, kFullBlock = 219, kArrowRight = 16, kArrowLeft = 17;
}  // namespace video::cp437
