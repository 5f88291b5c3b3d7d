// The screen model as the terminal shows it: colours chosen for what the
// terminal can display, and the bytes (plain ECMA-48 sequences) that bring
// the terminal from what it shows to what the model holds.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "screen/screen.h"

namespace platform {

enum class ColourMode { kTrueColour, k256, k16 };

// What the terminal can show. override is TILBERON_COLOURS ("truecolor",
// "256" or "16"), then COLORTERM ("truecolor" or "24bit"), the terminfo RGB
// or Tc flag, and the terminfo colour count: 256 colours or more (or a count
// not known) means 24-bit colour, as nearly every such terminal today shows
// it; fewer means the 16 ANSI colours.
ColourMode ChooseColourMode(const char* override, const char* colorterm, int terminfoColours, bool terminfoRgb);

// The nearest colour of the xterm 256-colour cube and grey ramp (16-255),
// and of the 16 ANSI colours (0-7 normal, 8-15 bright, VGA shades).
int Nearest256(video::Rgb rgb);
int Nearest16(video::Rgb rgb);

// One cell as the terminal shows it.
struct Look {
    char32_t glyph = U' ';
    video::Rgb fore{0xAA, 0xAA, 0xAA};
    video::Rgb back{0, 0, 0};
    bool blink = false;
    bool operator==(const Look&) const = default;
};

// The cell of the model at row, col (1-based) through the palette, the
// mouse pointer drawn as the cell with its colours swapped.
Look LookOf(const video::Screen& screen, int row, int col);

// Appends the SGR parameters that select fore and back ("38;2;r;g;b;48;2;
// r;g;b" in 24-bit colour, the semicolon form).
void AppendColours(std::string& out, ColourMode mode, video::Rgb fore, video::Rgb back);

// The message shown in a terminal smaller than the screen.
extern const char* const kTooSmallMessage;
// A UTF-8 text broken at blanks into lines of at most cols characters.
std::vector<std::string> WrapToWidth(std::string_view text, int cols);

// The marks around each frame (synchronized output).
inline constexpr const char kFrameBegin[] = "\x1b[?2026h";
inline constexpr const char kFrameEnd[] = "\x1b[?2026l";

// Keeps a copy of what the terminal shows and gives the bytes that update
// it: only the cells that differ, the border colour around the screen in a
// larger terminal, the message in a smaller one, the cursor.
class FrameWriter {
public:
    explicit FrameWriter(ColourMode mode) : mode_(mode) {}

    // Bytes that make a terminal of rows x cols show the screen; empty when
    // it shows it already.
    std::string Render(const video::Screen& screen, int rows, int cols);
    // What the terminal shows is no longer known (start, resize, resume):
    // the next Render draws everything.
    void Invalidate() { known_ = false; }
    ColourMode mode() const { return mode_; }

private:
    void MoveTo(std::string& out, int row, int col);
    void SetPen(std::string& out, video::Rgb fore, video::Rgb back, bool blink);
    std::string RenderTooSmall(int rows, int cols);

    // Whether the model is the one last rendered, in all that shows.
    bool SameAsRendered(const video::Screen& screen) const;

    ColourMode mode_;
    bool known_ = false;
    video::Screen rendered_;
    bool tooSmall_ = false;
    int rows_ = 0, cols_ = 0;
    std::uint8_t border_ = 0;
    std::array<std::array<Look, video::kCols>, video::kRows> shown_{};
    // The terminal's cursor and pen as the bytes written leave them.
    int row_ = 0, col_ = 0;
    bool penKnown_ = false;
    video::Rgb penFore_{}, penBack_{};
    bool penBlink_ = false;
    bool cursorShown_ = false;
};

}  // namespace platform
