// The 80 x 25 text screen, as DOS video memory holds it: each cell one code
// page 437 byte and one attribute byte (bits 0-3 foreground, 4-6 background,
// 7 blink), the cursor, a 16-entry palette of EGA 6-bit colour values and
// the border (overscan) colour. Everything the program draws goes here; the
// terminal presenter shows it and the tests read it.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace video {

constexpr int kRows = 25;
constexpr int kCols = 80;

struct Cell {
    std::uint8_t ch = ' ';
    std::uint8_t attr = 0x07;
    bool operator==(const Cell&) const = default;
};

constexpr std::uint8_t MakeAttr(int fore, int back) {
    return static_cast<std::uint8_t>(((fore & 0x10) << 3) | ((back & 7) << 4) | (fore & 0x0F));
}

struct Rgb {
    std::uint8_t r, g, b;
    bool operator==(const Rgb&) const = default;
};

// An EGA colour value: bits 5..0 are r g b R G B; each capital adds 0xAA,
// each small letter 0x55.
Rgb EgaToRgb(int value);
// The EGA value that an attribute shows with the standard palette.
int StandardEga(int attribute);

struct Screen {
    using Grid = std::array<std::array<Cell, kCols>, kRows>;

    Screen();
    Cell& at(int row, int col) { return grid[row - 1][col - 1]; }
    const Cell& at(int row, int col) const { return grid[row - 1][col - 1]; }
    // The characters of one row, columns first..last (1-based, inclusive).
    std::string Text(int row, int first = 1, int last = kCols) const;

    Grid grid;
    std::array<std::uint8_t, 16> palette;
    std::uint8_t border = 0;
    int cursorRow = 1;
    int cursorCol = 1;
    bool cursorVisible = false;  // shown while a line is typed
    // The console's current colours (COLOR fore, back).
    int fore = 7;
    int back = 0;
    // The last cell of a row was written: the next character goes to the
    // next row (so writing the last cell of row 25 does not scroll).
    bool wrapPending = false;
    // The mouse pointer: drawn as the cell under it with its attribute
    // inverted, when shown and its position is known.
    bool pointerShown = false;
    bool pointerKnown = false;
    int pointerRow = 1;
    int pointerCol = 1;
};

}  // namespace video
