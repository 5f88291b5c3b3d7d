/*
 * Draws the screen model in a terminal by working out the escape sequences that change what it
 * shows. Render turns each cell into a Look, compares it with the copy in shown_, and lets MoveTo
 * and SetPen write a position or a colour only where the terminal does not have it yet. A terminal
 * that is too small gets a message from RenderTooSmall instead. The position, pen and cursor
 * fields describe the terminal as the returned bytes leave it, so the caller must write each
 * string whole and in order.
 */
#include "platform/terminal_output.h"

#include <algorithm>
#include <cstring>

#include "screen/cp437.h"

namespace platform {

namespace {

// In ANSI order, where bit 0 is red and bit 2 blue: the index goes straight into the SGR number,
// so the order must stay.
constexpr video::Rgb kAnsi16[16] = {
    {0x00, 0x00, 0x00}, {0xAA, 0x00, 0x00}, {0x00, 0xAA, 0x00}, {0xAA, 0x55, 0x00},
    {0x00, 0x00, 0xAA}, {0xAA, 0x00, 0xAA}, {0x00, 0xAA, 0xAA}, {0xAA, 0xAA, 0xAA},
    {0x55, 0x55, 0x55}, {0xFF, 0x55, 0x55}, {0x55, 0xFF, 0x55}, {0xFF, 0xFF, 0x55},
    {0x55, 0x55, 0xFF}, {0xFF, 0x55, 0xFF}, {0x55, 0xFF, 0xFF}, {0xFF, 0xFF, 0xFF},
};
// The levels are not evenly spaced (95 for the first step, then 40 each), so CubeStep searches
// them instead of dividing.
constexpr int kCube[6] = {0, 95, 135, 175, 215, 255};

// The squared distance is enough, as it is only compared; at most 3 * 255 * 255 = 195075, well
// within an int.
int Distance(video::Rgb a, video::Rgb b) {
    int dr = a.r - b.r, dg = a.g - b.g, db = a.b - b.b;
    return dr * dr + dg * dg + db * db;
}

// On a tie the lower level stays: 115 lies 20 from both 95 and 135 and gives step 1.
int CubeStep(int v) {
    int best = 0;
    for (int i = 1; i < 6; ++i)
        if (std::abs(kCube[i] - v) < std::abs(kCube[best] - v)) best = i;
    return best;
}

void AppendNumber(std::string& out, int v) { out += std::to_string(v); }

void AppendRgb(std::string& out, const char* lead, video::Rgb c) {
    out += lead;
    AppendNumber(out, c.r);
    out.push_back(';');
    AppendNumber(out, c.g);
    out.push_back(';');
    AppendNumber(out, c.b);
}

// Writes bare parameters, without the leading ESC [ or the final m, so that SetPen can join
// several in one sequence.
void AppendOne(std::string& out, ColourMode mode, video::Rgb c, bool back) {
    switch (mode) {
        case ColourMode::kTrueColour: AppendRgb(out, back ? "48;2;" : "38;2;", c); break;
        case ColourMode::k256:
            out += back ? "48;5;" : "38;5;";
            AppendNumber(out, Nearest256(c));
            break;
        case ColourMode::k16: {
            int i = Nearest16(c);
            // Bright colours have their own ranges: colour 1 is 31 or 41, colour 9 is 91 or 101.
            AppendNumber(out, (i < 8 ? (back ? 40 : 30) : (back ? 100 : 90)) + (i & 7));
            break;
        }
    }
}

// A null a, such as a variable that is not set, equals nothing; b must not be null.
bool Equal(const char* a, const char* b) { return a && std::strcmp(a, b) == 0; }

// The characters (code points) of a UTF-8 text.
int Width(std::string_view text) {
    // Counts code points, not bytes, so that "×" takes one column. The loop ends only because each
    // decoded length is at least 1.
    int n = 0;
    while (!text.empty()) {
        text.remove_prefix(video::DecodeUtf8(text).length);
        ++n;
    }
    return n;
}

// The first cols characters of a UTF-8 text.
std::string_view Cut(std::string_view text, int cols) {
    // Adds up whole characters, so the cut never falls inside a UTF-8 sequence; a shorter text
    // comes back entire.
    std::size_t bytes = 0;
    for (int i = 0; i < cols && bytes < text.size(); ++i) bytes += video::DecodeUtf8(text.substr(bytes)).length;
    return text.substr(0, bytes);
}

}  // namespace

// Fills lines greedily: "ab cde" at 4 columns gives "ab" and "cde", since 2 + 1 + 3 is over 4.
// Blanks at the start of a line are dropped, because an empty word leaves width at 0.
std::vector<std::string> WrapToWidth(std::string_view text, int cols) {
    std::vector<std::string> lines;
    if (cols <= 0) return lines;
    std::string line;
    int width = 0;
    while (!text.empty()) {
        std::size_t blank = text.find(' ');
        std::string_view word = text.substr(0, blank);
        text = blank == std::string_view::npos ? std::string_view() : text.substr(blank + 1);
        int w = Width(word);
        if (width > 0 && width + 1 + w > cols) {
            // A moved-from string has no defined content, hence the clear after it.
            lines.push_back(std::move(line));
            line.clear();
            width = 0;
        }
        if (width > 0) {
            line += ' ';
            ++width;
        }
        // Reached only with an empty line, as a word that follows another was already found to
        // fit. The rest of the word is lost, not carried over: "terminal" at 5 columns leaves
        // "termi".
        if (w > cols - width) {
            word = Cut(word, cols - width);
            w = cols - width;
        }
        line += word;
        width += w;
    }
    if (width > 0) lines.push_back(std::move(line));
    return lines;
}

const char* const kTooSmallMessage = "Agrandissez le terminal à 80 × 25 au moins";

// The first source that decides wins, and an override with another value is passed over as if
// unset. k256 comes only from the override: a terminfo count of 8 gives k16, while 256, 0 or -1
// gives 24-bit colour.
ColourMode ChooseColourMode(const char* override, const char* colorterm, int terminfoColours, bool terminfoRgb) {
    if (Equal(override, "truecolor") || Equal(override, "24bit")) return ColourMode::kTrueColour;
    if (Equal(override, "256")) return ColourMode::k256;
    if (Equal(override, "16")) return ColourMode::k16;
    if (Equal(colorterm, "truecolor") || Equal(colorterm, "24bit")) return ColourMode::kTrueColour;
    if (terminfoRgb) return ColourMode::kTrueColour;
    if (terminfoColours > 0 && terminfoColours < 256) return ColourMode::k16;
    return ColourMode::kTrueColour;
}

// Compares the best cube entry with the 24 greys. For 55 55 55 (85 each) the cube offers 59 (95
// each, distance 300) and the ramp 240 (88 each, distance 27), so 240 wins. A tie keeps the cube
// entry. Entries 0-15 are never returned, since terminals let users recolour them.
int Nearest256(video::Rgb rgb) {
    int r = CubeStep(rgb.r), g = CubeStep(rgb.g), b = CubeStep(rgb.b);
    int cube = 16 + 36 * r + 6 * g + b;
    video::Rgb cubeRgb{static_cast<std::uint8_t>(kCube[r]), static_cast<std::uint8_t>(kCube[g]),
                       static_cast<std::uint8_t>(kCube[b])};
    int best = cube, bestDistance = Distance(rgb, cubeRgb);
    for (int i = 0; i < 24; ++i) {
        auto v = static_cast<std::uint8_t>(8 + 10 * i);
        int d = Distance(rgb, video::Rgb{v, v, v});
        if (d < bestDistance) best = 232 + i, bestDistance = d;
    }
    return best;
}

int Nearest16(video::Rgb rgb) {
    // EGA colours often lie as near to a grey as to a colour (slate blue
    // 55 55 AA to dark grey and to light blue): then the one whose channels
    // rank as the colour's do wins, so a blue stays a blue.
    auto disagreements = [rgb](video::Rgb c) {
        // Gives -1, 0 or 1, so equal channels count as a rank of their own and a grey differs from
        // a colour.
        auto sign = [](int a, int b) { return (a > b) - (a < b); };
        return (sign(rgb.r, rgb.g) != sign(c.r, c.g)) + (sign(rgb.g, rgb.b) != sign(c.g, c.b)) +
               (sign(rgb.r, rgb.b) != sign(c.r, c.b));
    };
    int best = 0;
    for (int i = 1; i < 16; ++i) {
        int d = Distance(rgb, kAnsi16[i]), bestD = Distance(rgb, kAnsi16[best]);
        // For 55 55 AA, entries 8 and 12 both lie 7225 away; the grey disagrees in two channel
        // pairs, the light blue in none, so 12 replaces 8. If the ranks tie as well, the lower
        // index stays.
        if (d < bestD || (d == bestD && disagreements(kAnsi16[i]) < disagreements(kAnsi16[best]))) best = i;
    }
    return best;
}

Look LookOf(const video::Screen& screen, int row, int col) {
    const video::Cell& cell = screen.at(row, col);
    Look look;
    char32_t glyph = video::Cp437ToUnicode(cell.ch);
    // A terminal does not advance on a NUL, which would put col_ out of step, so a blank stands
    // in.
    look.glyph = glyph == 0 ? U' ' : glyph;
    look.fore = video::EgaToRgb(screen.palette[cell.attr & 0x0F]);
    // Only three bits choose the background, as the top one means blink: attribute 9E is colour 14
    // on colour 1, blinking.
    look.back = video::EgaToRgb(screen.palette[(cell.attr >> 4) & 0x07]);
    look.blink = (cell.attr & 0x80) != 0;
    if (screen.pointerShown && screen.pointerKnown && screen.pointerRow == row && screen.pointerCol == col)
        std::swap(look.fore, look.back);
    return look;
}

void AppendColours(std::string& out, ColourMode mode, video::Rgb fore, video::Rgb back) {
    AppendOne(out, mode, fore, false);
    out.push_back(';');
    AppendOne(out, mode, back, true);
}

void FrameWriter::MoveTo(std::string& out, int row, int col) {
    // Neighbouring changed cells need no move. Real positions start at 1, so a stored 0 never
    // matches and forces the sequence out.
    if (row == row_ && col == col_) return;
    out += "\x1b[";
    AppendNumber(out, row);
    out.push_back(';');
    AppendNumber(out, col);
    out.push_back('H');
    row_ = row;
    col_ = col;
}

void FrameWriter::SetPen(std::string& out, video::Rgb fore, video::Rgb back, bool blink) {
    bool colours = !penKnown_ || fore != penFore_ || back != penBack_;
    // With the pen unknown, the leading 0 below already turns blinking off, so only turning it on
    // needs a parameter.
    bool blinkChange = !penKnown_ ? blink : blink != penBlink_;
    if (penKnown_ && !colours && !blinkChange) return;
    // An unknown pen makes colours true, so a parameter follows the "0;" and the sequence never
    // ends in a stray semicolon.
    out += penKnown_ ? "\x1b[" : "\x1b[0;";
    if (blinkChange) out += blink ? "5" : "25";
    if (colours) {
        if (blinkChange) out.push_back(';');
        AppendColours(out, mode_, fore, back);
    }
    out.push_back('m');
    penKnown_ = true;
    penFore_ = fore;
    penBack_ = back;
    penBlink_ = blink;
}

std::string FrameWriter::RenderTooSmall(int rows, int cols) {
    // The text depends on the size alone, so the same size again needs no bytes, whatever the
    // model holds.
    if (known_ && tooSmall_ && rows == rows_ && cols == cols_) return std::string();
    std::string out = "\x1b[0m\x1b[?25l\x1b[H\x1b[2J";
    penKnown_ = false;
    cursorShown_ = false;
    // The message, then the present size, wrapped at blanks to the
    // terminal's width (a word longer than a line is cut).
    std::vector<std::string> lines = WrapToWidth(kTooSmallMessage, cols);
    for (std::string& l :
         WrapToWidth("(actuellement " + std::to_string(cols) + " × " + std::to_string(rows) + ")", cols))
        lines.push_back(std::move(l));
    for (int i = 0; i < static_cast<int>(lines.size()) && i < rows; ++i) {
        out += "\x1b[";
        AppendNumber(out, i + 1);
        out += ";1H";
        out += lines[static_cast<std::size_t>(i)];
    }
    known_ = true;
    tooSmall_ = true;
    rows_ = rows;
    cols_ = cols;
    row_ = col_ = 0;  // not followed
    return out;
}

// Spares Render the comparison of the single cells. The places of a hidden cursor or pointer are
// left out, as their changes do not show.
bool FrameWriter::SameAsRendered(const video::Screen& s) const {
    const video::Screen& r = rendered_;
    if (s.cursorVisible != r.cursorVisible || s.border != r.border || s.palette != r.palette) return false;
    if (s.cursorVisible && (s.cursorRow != r.cursorRow || s.cursorCol != r.cursorCol)) return false;
    bool pointer = s.pointerShown && s.pointerKnown, pointerWas = r.pointerShown && r.pointerKnown;
    if (pointer != pointerWas) return false;
    if (pointer && (s.pointerRow != r.pointerRow || s.pointerCol != r.pointerCol)) return false;
    return s.grid == r.grid;
}

std::string FrameWriter::Render(const video::Screen& screen, int rows, int cols) {
    if (rows <= 0 || cols <= 0) rows = video::kRows, cols = video::kCols;  // size not known
    if (rows < video::kRows || cols < video::kCols) return RenderTooSmall(rows, cols);

    // Leaving the message counts as a full draw too, since shown_ no longer matches the terminal
    // then.
    bool full = !known_ || tooSmall_ || rows != rows_ || cols != cols_;
    if (!full && SameAsRendered(screen)) return std::string();
    // Copied only after the comparison above, which needs the model of the previous frame.
    rendered_ = screen;
    std::string out;
    // Called just before something is drawn, so a frame that only moves the cursor does not hide
    // it and show it again.
    auto hideCursor = [&] {
        if (cursorShown_) {
            out += "\x1b[?25l";
            cursorShown_ = false;
        }
    };
    if (full) {
        out += "\x1b[0m";
        penKnown_ = false;
        row_ = col_ = 0;
        hideCursor();
    }

    if (full || screen.border != border_) {
        hideCursor();
        video::Rgb border = video::EgaToRgb(screen.border);
        // In a terminal of 100 x 30, this fills 20 blanks to the right of the 25 rows, and the
        // next block five whole rows below them.
        if (cols > video::kCols) {
            std::string pad(static_cast<std::size_t>(cols - video::kCols), ' ');
            for (int r = 1; r <= video::kRows; ++r) {
                MoveTo(out, r, video::kCols + 1);
                SetPen(out, border, border, false);
                out += pad;
                col_ = 0;  // at the terminal's edge: placed again before the next write
            }
        }
        if (rows > video::kRows) {
            std::string pad(static_cast<std::size_t>(cols), ' ');
            for (int r = video::kRows + 1; r <= rows; ++r) {
                MoveTo(out, r, 1);
                SetPen(out, border, border, false);
                out += pad;
                col_ = 0;
            }
        }
        border_ = screen.border;
    }

    for (int r = 1; r <= video::kRows; ++r) {
        for (int c = 1; c <= video::kCols; ++c) {
            Look look = LookOf(screen, r, c);
            Look& shown = shown_[r - 1][c - 1];
            // Looks hold final colours, so a palette change redraws only the cells that use it,
            // and a pointer move only the two cells concerned.
            if (!full && look == shown) continue;
            hideCursor();
            MoveTo(out, r, c);
            SetPen(out, look.fore, look.back, look.blink);
            video::AppendUtf8(out, look.glyph);
            // Relies on each glyph taking exactly one column.
            ++col_;
            if (col_ > video::kCols) col_ = 0;  // in the last column: placed again before the next write
            shown = look;
        }
    }

    // Comes last because drawing moves the terminal's cursor. A position outside the screen is
    // held at its edge.
    if (screen.cursorVisible) {
        int r = std::clamp(screen.cursorRow, 1, video::kRows);
        int c = std::clamp(screen.cursorCol, 1, video::kCols);
        MoveTo(out, r, c);
        if (!cursorShown_) {
            out += "\x1b[?25h";
            cursorShown_ = true;
        }
    } else {
        hideCursor();
    }

    known_ = true;
    tooSmall_ = false;
    rows_ = rows;
    cols_ = cols;
    // Possible even when SameAsRendered said no, for instance after a change to a palette entry
    // that no cell uses.
    if (out.empty()) return out;
    // One update: a terminal that knows synchronized output shows the frame
    // whole, never half drawn; the others ignore the two marks.
    return kFrameBegin + out + kFrameEnd;
}

}  // namespace platform
