/*
 * Turns model screens into terminal bytes with FrameWriter, feeds them to an emulated terminal and
 * compares what it shows with LookOf, cell by cell. LookOf is the reference: it takes a cell
 * through the palette, blink and pointer to a glyph and two colours. Smaller tests pin down the
 * choice of colour mode, the nearest colours and the colour parameters by themselves. A
 * FrameWriter remembers what it has sent, so each result of Render has to reach the same emulated
 * terminal, in order. A new terminal needs a new writer or a change of size, which brings a whole
 * frame.
 */
#include "platform/terminal_output.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "pty/vterm_screen.h"
#include "screen/screen.h"

namespace {

using platform::ColourMode;
using platform::FrameWriter;
using platform::Look;
using pty_harness::VtScreen;
using video::Rgb;

// What palette value 49 gives: 49 = 32 + 16 + 1, in the EGA's six bits the weak red (0x55), the
// weak green (0x55) and the strong blue (0xAA).
constexpr Rgb kSlateBlue{0x55, 0x55, 0xAA};
constexpr Rgb kLightGrey{0xAA, 0xAA, 0xAA};

// A screen with something in every cell.
video::Screen Sample() {
    video::Screen s;
    // The character codes run on from 81 at the top left to 2080 at the bottom right, modulo 256,
    // so every byte value occurs, control codes included. Attributes stay below 128, which leaves
    // the blink bit clear.
    for (int r = 1; r <= video::kRows; ++r)
        for (int c = 1; c <= video::kCols; ++c)
            s.at(r, c) = video::Cell{static_cast<std::uint8_t>((r * 80 + c) % 256),
                                     static_cast<std::uint8_t>((r * 7 + c) % 128)};
    s.cursorVisible = false;
    return s;
}

// The number of cells of the model the terminal does not show as they are.
int Mismatches(const VtScreen& vt, const video::Screen& s, std::string* first = nullptr) {
    int bad = 0;
    for (int r = 1; r <= video::kRows; ++r) {
        for (int c = 1; c <= video::kCols; ++c) {
            // The final look is compared, not the attribute byte, so a change of palette or
            // pointer counts as a difference even where the cell itself was not written.
            Look want = platform::LookOf(s, r, c);
            pty_harness::VtCell got = vt.Cell(r, c);
            if (got.ch != want.glyph || got.fore != want.fore || got.back != want.back || got.blink != want.blink) {
                // The count stands left of the && so that it goes up even when no description is
                // wanted; only the first bad cell is described.
                if (bad++ == 0 && first)
                    *first = "row " + std::to_string(r) + " col " + std::to_string(c) + ": char U+" +
                             std::to_string(got.ch) + " want U+" + std::to_string(want.glyph);
            }
        }
    }
    return bad;
}

TEST(ColourMode, Choice) {
    struct Case {
        const char* override;
        const char* colorterm;
        int colours;
        bool rgb;
        ColourMode mode;
    };
    // An override wins over everything else: "256" gives k256 although the terminal claims true
    // colour. Without one, COLORTERM or the RGB flag is enough for true colour, and so is a count
    // of 256 or an unknown one (-1); 8 or 16 colours alone give k16.
    for (const Case& c : {
             Case{nullptr, "truecolor", 256, false, ColourMode::kTrueColour},
             Case{nullptr, "24bit", 8, false, ColourMode::kTrueColour},
             Case{nullptr, nullptr, 256, false, ColourMode::kTrueColour},  // xterm-256color and its kin
             Case{nullptr, nullptr, -1, false, ColourMode::kTrueColour},   // not described
             Case{nullptr, nullptr, 8, true, ColourMode::kTrueColour},     // RGB / Tc flag
             Case{nullptr, nullptr, 8, false, ColourMode::k16},            // linux, vt220 ...
             Case{nullptr, nullptr, 16, false, ColourMode::k16},
             Case{"256", "truecolor", 256, true, ColourMode::k256},
             Case{"16", nullptr, 256, false, ColourMode::k16},
             Case{"truecolor", nullptr, 8, false, ColourMode::kTrueColour},
         }) {
        // The names may be null, and a null character pointer must not be streamed, hence the
        // dash.
        EXPECT_EQ(platform::ChooseColourMode(c.override, c.colorterm, c.colours, c.rgb), c.mode)
            << (c.override ? c.override : "-") << " " << (c.colorterm ? c.colorterm : "-") << " " << c.colours;
    }
}

TEST(ColourMode, NearestColours) {
    struct Case {
        Rgb rgb;
        int of256, of16;
    };
    // The 256-colour answers lie in the cube (16 + 36r + 6g + b, levels 0, 95, 135, 175, 215, 255)
    // or the grey ramp from 232. Slate blue 85, 85, 170 is nearest to levels 1, 1, 3: 16 + 36 + 6
    // + 3 = 61. Light grey 170 is nearer to the ramp's 168 (248) than to the cube's 175. Black is
    // 16 and white 231, not 0 and 15. The 16-colour answers use the terminal's order, where blue
    // is 4 and not 1.
    for (const Case& c : {Case{{0, 0, 0}, 16, 0}, Case{{0xFF, 0xFF, 0xFF}, 231, 15}, Case{kSlateBlue, 61, 12},
                          Case{kLightGrey, 248, 7}, Case{{0x55, 0x55, 0x55}, 240, 8}, Case{{0xAA, 0x55, 0x00}, 130, 3},
                          Case{{0x55, 0x55, 0xFF}, 63, 12}, Case{{0x00, 0x00, 0xAA}, 19, 4}}) {
        EXPECT_EQ(platform::Nearest256(c.rgb), c.of256) << int(c.rgb.r) << "," << int(c.rgb.g) << "," << int(c.rgb.b);
        EXPECT_EQ(platform::Nearest16(c.rgb), c.of16) << int(c.rgb.r) << "," << int(c.rgb.g) << "," << int(c.rgb.b);
    }
}

TEST(Look, AttributeThroughThePalette) {
    video::Screen s;
    s.at(1, 1) = {'A', video::MakeAttr(9, 7)};
    EXPECT_EQ(platform::LookOf(s, 1, 1).fore, (Rgb{0x55, 0x55, 0xFF}));  // standard light blue
    // Only the palette changes; the cell keeps colour number 9 and must still come out in the new
    // colour.
    s.palette[9] = 49;
    Look look = platform::LookOf(s, 1, 1);
    EXPECT_EQ(look.fore, kSlateBlue);
    EXPECT_EQ(look.back, kLightGrey);
    EXPECT_FALSE(look.blink);
    EXPECT_EQ(look.glyph, U'A');

    // Adding 16 to the foreground asks for blinking, so 16 + 14 is blinking yellow and the colour
    // itself stays 14.
    s.at(1, 2) = {0x00, static_cast<std::uint8_t>(video::MakeAttr(16 + 14, 1))};
    Look blink = platform::LookOf(s, 1, 2);
    EXPECT_TRUE(blink.blink);
    EXPECT_EQ(blink.glyph, U' ');  // NUL shows blank
    EXPECT_EQ(blink.fore, (Rgb{0xFF, 0xFF, 0x55}));
    EXPECT_EQ(blink.back, (Rgb{0, 0, 0xAA}));

    // The pointer: the cell with its colours swapped, only when shown and known.
    s.pointerRow = 1, s.pointerCol = 1;
    // Shown but not yet known: the colours must not be swapped until both flags are set.
    s.pointerShown = true;
    EXPECT_EQ(platform::LookOf(s, 1, 1).fore, kSlateBlue);
    s.pointerKnown = true;
    EXPECT_EQ(platform::LookOf(s, 1, 1).fore, kLightGrey);
    EXPECT_EQ(platform::LookOf(s, 1, 1).back, kSlateBlue);
    EXPECT_EQ(platform::LookOf(s, 1, 2).fore, (Rgb{0xFF, 0xFF, 0x55}));
}

TEST(Look, ColourParameters) {
    std::string t, c256, c16;
    platform::AppendColours(t, ColourMode::kTrueColour, kSlateBlue, kLightGrey);
    platform::AppendColours(c256, ColourMode::k256, kSlateBlue, kLightGrey);
    platform::AppendColours(c16, ColourMode::k16, Rgb{0x55, 0x55, 0xFF}, Rgb{0xAA, 0x00, 0x00});
    // Parameters only, without the escape and the closing m. 38 and 48 announce foreground and
    // background, followed by 2 and three channels (0x55 is 85) or by 5 and an index.
    EXPECT_EQ(t, "38;2;85;85;170;48;2;170;170;170");
    EXPECT_EQ(c256, "38;5;61;48;5;248");
    // Bright foregrounds count from 90 and plain backgrounds from 40: light blue is bright 4, so
    // 94, and red is 1, so 41.
    EXPECT_EQ(c16, "94;41");
}

TEST(FrameWriter, FirstFrameShowsEveryCellThenOnlyChangesAreSent) {
    video::Screen s = Sample();
    s.palette[9] = 49;
    // Code 0x10 is an arrow on the DOS screen but a control character to a terminal, so it has to
    // be sent as its Unicode glyph.
    s.at(1, 1) = {0x10, video::MakeAttr(9, 7)};
    FrameWriter writer(ColourMode::kTrueColour);
    VtScreen vt(25, 80);
    vt.Feed(writer.Render(s, 25, 80));
    std::string where;
    EXPECT_EQ(Mismatches(vt, s, &where), 0) << where;
    EXPECT_EQ(vt.Cell(1, 1).ch, U'►');
    EXPECT_EQ(vt.Cell(1, 1).fore, kSlateBlue);

    // Nothing changed, so nothing is sent, not even the marks around a frame.
    EXPECT_EQ(writer.Render(s, 25, 80), "");
    s.at(12, 40) = {'Z', 0x1F};
    std::string update = writer.Render(s, 25, 80);
    // Sending the whole row again would take at least 80 bytes for its glyphs, so this limit shows
    // that only the cell was sent.
    EXPECT_LT(update.size(), 80u) << testing::PrintToString(update);
    // One synchronized update, so that it is never seen half drawn.
    EXPECT_TRUE(update.starts_with(platform::kFrameBegin) && update.ends_with(platform::kFrameEnd))
        << testing::PrintToString(update);
    vt.Feed(update);
    EXPECT_EQ(Mismatches(vt, s, &where), 0) << where;
    EXPECT_EQ(writer.Render(s, 25, 80), "");

    // The writer forgets what the terminal shows and sends all 2000 cells again, at least one byte
    // for each.
    writer.Invalidate();
    EXPECT_GT(writer.Render(s, 25, 80).size(), 2000u);
}

TEST(FrameWriter, ChangesSentOneByOneAddUpToTheScreen) {
    // A fixed seed gives the same run each time, so a failure at some step can be repeated.
    std::mt19937 random(437);
    for (ColourMode mode : {ColourMode::kTrueColour, ColourMode::k256, ColourMode::k16}) {
        video::Screen s = Sample();
        FrameWriter writer(mode);
        VtScreen vt(25, 80);
        VtScreen fresh(25, 80);
        vt.Feed(writer.Render(s, 25, 80));
        for (int step = 0; step < 200; ++step) {
            int changes = 1 + static_cast<int>(random() % 30);
            for (int i = 0; i < changes; ++i) {
                int r = 1 + static_cast<int>(random() % 25), c = 1 + static_cast<int>(random() % 80);
                // Unlike the sample's, these attributes use all eight bits, so blinking cells turn
                // up as well.
                s.at(r, c) = video::Cell{static_cast<std::uint8_t>(random()), static_cast<std::uint8_t>(random())};
            }
            // One palette entry changes the look of cells nobody wrote, so a writer that compared
            // only characters and attributes would miss them.
            if (step % 17 == 0) s.palette[random() % 16] = static_cast<std::uint8_t>(random() % 64);
            s.pointerShown = step % 3 != 0;
            s.pointerKnown = true;
            // The pointer moves at every step, so the cell it left has to get its own colours
            // back.
            s.pointerRow = 1 + static_cast<int>(random() % 25);
            s.pointerCol = 1 + static_cast<int>(random() % 80);
            s.cursorVisible = step % 5 == 0;
            s.cursorRow = 1 + static_cast<int>(random() % 25);
            s.cursorCol = 1 + static_cast<int>(random() % 80);
            vt.Feed(writer.Render(s, 25, 80));
            ASSERT_EQ(vt.cursorVisible(), s.cursorVisible) << "step " << step;
            // A hidden cursor may stay wherever drawing ended; its place matters only while it is
            // seen.
            if (s.cursorVisible) {
                ASSERT_EQ(vt.cursorRow(), s.cursorRow) << "step " << step;
                ASSERT_EQ(vt.cursorCol(), s.cursorCol) << "step " << step;
            }
            // LookOf gives the exact colours and the terminal only the nearest ones, so Mismatches
            // would report cells that are right.
            if (mode != ColourMode::kTrueColour) {
                // Nearest colours: the glyphs must still all be right.
                for (int r = 1; r <= 25; ++r)
                    for (int c = 1; c <= 80; ++c)
                        ASSERT_EQ(vt.Cell(r, c).ch, platform::LookOf(s, r, c).glyph) << r << "," << c;
                continue;
            }
            std::string where;
            ASSERT_EQ(Mismatches(vt, s, &where), 0) << "step " << step << ": " << where;
        }
        // And what was sent bit by bit equals a full frame.
        FrameWriter other(mode);
        // The fresh terminal gets its only frame here, from a writer with no memory of the steps
        // before.
        fresh.Feed(other.Render(s, 25, 80));
        for (int r = 1; r <= 25; ++r) EXPECT_EQ(vt.RowText(r), fresh.RowText(r));
    }
}

TEST(FrameWriter, NearestColoursInTheSmallerModes) {
    video::Screen s;
    s.palette[9] = 49;
    s.at(1, 1) = {'x', video::MakeAttr(9, 7)};
    FrameWriter writer(ColourMode::k256);
    VtScreen vt(25, 80);
    vt.Feed(writer.Render(s, 25, 80));
    VtScreen expected(25, 80);
    // The expected colours come from the emulator itself, given the parameters by hand, because
    // the RGB value behind an index is the terminal's affair.
    expected.Feed("\x1b[38;5;61;48;5;248mx");
    EXPECT_EQ(vt.Cell(1, 1).fore, expected.Cell(1, 1).fore);
    EXPECT_EQ(vt.Cell(1, 1).back, expected.Cell(1, 1).back);

    platform::FrameWriter writer16(ColourMode::k16);
    VtScreen vt16(25, 80);
    vt16.Feed(writer16.Render(s, 25, 80));
    VtScreen expected16(25, 80);
    expected16.Feed("\x1b[94;47mx");
    EXPECT_EQ(vt16.Cell(1, 1).fore, expected16.Cell(1, 1).fore);
    EXPECT_EQ(vt16.Cell(1, 1).back, expected16.Cell(1, 1).back);
}

TEST(FrameWriter, BorderColourAroundTheScreenInALargerTerminal) {
    video::Screen s = Sample();
    s.border = 1;  // blue
    FrameWriter writer(ColourMode::kTrueColour);
    VtScreen vt(30, 100);
    // The screen stays at the top left. Columns 81 to 100 and rows 26 to 30 are the border, which
    // Mismatches does not look at.
    vt.Feed(writer.Render(s, 30, 100));
    std::string where;
    EXPECT_EQ(Mismatches(vt, s, &where), 0) << where;
    const Rgb blue{0, 0, 0xAA};
    for (auto [r, c] : {std::pair{1, 81}, {1, 100}, {25, 81}, {26, 1}, {30, 100}, {28, 50}}) {
        EXPECT_EQ(vt.Cell(r, c).back, blue) << r << "," << c;
        EXPECT_EQ(vt.Cell(r, c).ch, U' ') << r << "," << c;
    }
    // No cell of the screen changes here, so the writer must notice the border colour by itself
    // and repaint what lies around.
    s.border = 4;
    std::string update = writer.Render(s, 30, 100);
    vt.Feed(update);
    EXPECT_EQ(vt.Cell(30, 100).back, (Rgb{0xAA, 0, 0}));
    EXPECT_EQ(Mismatches(vt, s), 0);
    EXPECT_EQ(writer.Render(s, 30, 100), "");
}

TEST(FrameWriter, MessageInASmallerTerminalAndTheScreenBackAfterwards) {
    video::Screen s = Sample();
    FrameWriter writer(ColourMode::kTrueColour);
    {
        // This terminal goes away at the end of the block, but the writer lives on and still
        // remembers the message it drew.
        VtScreen vt(20, 70);
        vt.Feed(writer.Render(s, 20, 70));
        EXPECT_EQ(vt.RowText(1).find(platform::kTooSmallMessage), 0u) << vt.RowText(1);
        // The message gives columns before rows, the other way round from the arguments of Render.
        EXPECT_THAT(vt.RowText(2), testing::HasSubstr("70 × 20"));
        EXPECT_FALSE(vt.cursorVisible());
        EXPECT_EQ(writer.Render(s, 20, 70), "");
    }
    // Too narrow for the message: wrapped at blanks, nothing cut off.
    struct Narrow {
        int rows, cols;
        std::vector<std::string> lines;
    };
    // At 40 columns the first line has 36 characters, and " moins" would make it 42. At 20 even
    // the size is broken: "(actuellement 20 ×" takes 18 and " 6)" would make 21.
    for (const Narrow& n :
         {Narrow{10, 40, {"Agrandissez le terminal à 80 × 25 au", "moins", "(actuellement 40 × 10)"}},
          Narrow{6, 20, {"Agrandissez le", "terminal à 80 × 25", "au moins", "(actuellement 20 ×", "6)"}}}) {
        SCOPED_TRACE(n.cols);
        FrameWriter fresh(ColourMode::kTrueColour);
        VtScreen vt(n.rows, n.cols);
        vt.Feed(fresh.Render(s, n.rows, n.cols));
        for (std::size_t i = 0; i < n.lines.size(); ++i) {
            std::string row = vt.RowText(static_cast<int>(i) + 1);
            // The row is cut after its last character that is not a blank, since the rest of the
            // line is only filling.
            EXPECT_EQ(row.substr(0, row.find_last_not_of(' ') + 1), n.lines[i]);
        }
        // The row below the last line must be empty, so a message broken into more lines than
        // expected is noticed.
        EXPECT_EQ(vt.Cell(static_cast<int>(n.lines.size()) + 1, 1).ch, U' ');
    }
    VtScreen vt(25, 80);
    vt.Feed("\x1b[2J");
    // The writer last drew a message at 20 by 70. The new size must make it send every cell,
    // because this terminal starts out blank.
    vt.Feed(writer.Render(s, 25, 80));
    std::string where;
    EXPECT_EQ(Mismatches(vt, s, &where), 0) << where;
}

}  // namespace
