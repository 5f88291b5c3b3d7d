/*
 * Supplies the colour arithmetic and the starting palette of the text screen, and reads a row's
 * characters back.
 */
#include "screen/screen.h"

namespace video {

Rgb EgaToRgb(int value) {
    auto level = [value](int primaryBit, int secondaryBit) {
        int v = 0;
        if (value & (1 << primaryBit)) v += 0xAA;
        if (value & (1 << secondaryBit)) v += 0x55;
        return static_cast<std::uint8_t>(v);
    };
    return Rgb{level(2, 5), level(1, 4), level(0, 3)};
}

int StandardEga(int attribute) {
    // Attribute 6 gives 20, binary 010100: EgaToRgb turns that into red 0xAA, green 0x55, blue 0,
    // which is brown rather than dark yellow.
    static constexpr int kStandard[16] = {0, 1, 2, 3, 4, 5, 20, 7, 56, 57, 58, 59, 60, 61, 62, 63};
    return kStandard[attribute & 15];
}

Screen::Screen() {
    for (int i = 0; i < 16; ++i) palette[i] = static_cast<std::uint8_t>(StandardEga(i));
}

std::string Screen::Text(int row, int first, int last) const {
    std::string out;
    for (int c = first; c <= last; ++c) out.push_back(static_cast<char>(at(row, c).ch));
    return out;
}

}  // namespace video
