// The toolkit on the screen model: windows, frame, shadow, printing, rules,
// buttons, and the screen put back byte for byte.
#include <gtest/gtest.h>

#include "screen/screen.h"
#include "support/scripted_device.h"
#include "ui/console.h"
#include "ui/toolkit.h"

namespace {

using testing_support::InstallScriptedMachine;

// Each test gets a new machine and a background in which neighbouring cells differ in letter and
// attribute, so that a restore shifted by one cell would show. The mask 0x7F keeps the top bit of
// the attributes clear.
class Toolkit : public ::testing::Test {
protected:
    void SetUp() override {
        InstallScriptedMachine();
        ui::UiCreateTables();
        // A busy background, so that restoring it is visible.
        for (int r = 1; r <= video::kRows; ++r)
            for (int c = 1; c <= video::kCols; ++c)
                screen().at(r, c) = video::Cell{static_cast<std::uint8_t>('A' + (r + c) % 26),
                                                static_cast<std::uint8_t>((r * 7 + c) & 0x7F)};
    }
    // Returns the live screen. Tests that need a state for later copy it into a Screen of their
    // own.
    video::Screen& screen() { return ui::M().screen(); }
    // The four numbers bound the interior. The frame lies one cell outside: 5, 5, 18, 76 has its
    // corners at 4, 4 and 19, 77.
    static ui::WindowSpec Spec(int r1, int c1, int r2, int c2, std::string title = "") {
        ui::WindowSpec s;
        s.row1 = r1;
        s.col1 = c1;
        s.row2 = r2;
        s.col2 = c2;
        s.title = std::move(title);
        return s;
    }
};

TEST_F(Toolkit, WindowDrawsFrameTitleInteriorAndShadow) {
    int h = ui::UiFreeWindowHandle();
    ASSERT_EQ(h, 1);
    video::Screen before = screen();
    ASSERT_TRUE(ui::UiOpenWindow(h, Spec(5, 5, 18, 76, "TITRE")));
    const video::Screen& s = screen();
    const std::uint8_t black_on_grey = video::MakeAttr(0, 7);
    EXPECT_EQ(s.at(4, 4), (video::Cell{218, black_on_grey}));
    EXPECT_EQ(s.at(4, 77), (video::Cell{191, black_on_grey}));
    EXPECT_EQ(s.at(19, 4), (video::Cell{192, black_on_grey}));
    EXPECT_EQ(s.at(19, 77), (video::Cell{217, black_on_grey}));
    EXPECT_EQ(s.at(10, 4).ch, 179);
    EXPECT_EQ(s.at(4, 20).ch, 196);
    // " TITRE " centred over the 72 interior columns.
    EXPECT_EQ(s.Text(4, 5 + (72 - 7) / 2, 5 + (72 - 7) / 2 + 6), " TITRE ");
    EXPECT_EQ(s.at(5, 5), (video::Cell{' ', black_on_grey}));
    EXPECT_EQ(s.at(18, 76), (video::Cell{' ', black_on_grey}));
    // Shadow: two columns right of the frame from its second row, one row
    // below it from its third column; characters kept, attribute 8.
    const std::uint8_t shadow = video::MakeAttr(8, 0);
    for (int r = 5; r <= 20; ++r)
        for (int c = 78; c <= 79; ++c) {
            EXPECT_EQ(s.at(r, c).attr, shadow) << r << "," << c;
            EXPECT_EQ(s.at(r, c).ch, before.at(r, c).ch);
        }
    for (int c = 6; c <= 77; ++c) EXPECT_EQ(s.at(20, c).attr, shadow) << c;
    // These three cells lie just beyond the ends of the shadow and must be untouched.
    EXPECT_EQ(s.at(4, 78), before.at(4, 78));
    EXPECT_EQ(s.at(20, 5), before.at(20, 5));
    EXPECT_EQ(s.at(21, 78), before.at(21, 78));
    EXPECT_EQ(ui::UiFreeWindowHandle(), 2);
}

TEST_F(Toolkit, OpenWindowRefusesOutsideItsLimits) {
    struct Bad {
        int r1, c1, r2, c2;
    };
    // Each case breaks one limit: first row under 3, first column under 2, last row over 24, last
    // column over 79. Within the limits the frame still fits on the screen and leaves row 1 free.
    for (Bad b : {Bad{2, 5, 10, 70}, Bad{3, 1, 10, 70}, Bad{3, 5, 25, 70}, Bad{3, 5, 10, 80}}) {
        video::Screen before = screen();
        EXPECT_FALSE(ui::UiOpenWindow(1, Spec(b.r1, b.c1, b.r2, b.c2)));
        // A refused window must not have drawn anything.
        EXPECT_EQ(screen().grid, before.grid);
    }
    EXPECT_TRUE(ui::UiOpenWindow(1, Spec(3, 2, 24, 79)));  // the limits themselves are allowed
    EXPECT_FALSE(ui::UiOpenWindow(1, Spec(5, 5, 6, 6)));   // handle in use
}

TEST_F(Toolkit, ClosingPutsEveryCellBackInAnyOrder) {
    video::Screen original = screen();
    ASSERT_TRUE(ui::UiOpenWindow(1, Spec(3, 2, 24, 79, "A")));
    // Two states are kept: closing B must bring back the screen with A on it, and closing A the
    // background.
    video::Screen afterFirst = screen();
    ASSERT_TRUE(ui::UiOpenWindow(2, Spec(8, 10, 12, 40, "B")));
    // Writes into B, the window opened last, so that closing it has changed cells to put back.
    ui::UiWindowPrint(ui::PrintMode::kCentred, "dans B");
    ui::UiCloseWindow(2);
    EXPECT_EQ(screen().grid, afterFirst.grid);
    ui::UiCloseWindow(1);
    EXPECT_EQ(screen().grid, original.grid);
    ui::UiCloseWindow(1);  // not open: nothing
    EXPECT_EQ(screen().grid, original.grid);
    EXPECT_EQ(ui::UiFreeWindowHandle(), 1);
}

TEST_F(Toolkit, PrintCentresByTheFormulaAndScrolls) {
    ASSERT_TRUE(ui::UiOpenWindow(1, Spec(5, 5, 18, 76)));
    // An empty text still uses up a row: row 5 stays blank and the next text lands on row 6.
    ui::UiWindowPrint(ui::PrintMode::kCentred, "");
    ui::UiWindowPrint(ui::PrintMode::kCentred, std::string(31, '-'));
    // col1 + 72/2 - 31/2 = 5 + 36 - 15 = 26: columns 26 to 56.
    EXPECT_EQ(screen().Text(6, 26, 56), std::string(31, '-'));
    EXPECT_EQ(screen().at(6, 25).ch, ' ');
    EXPECT_EQ(screen().at(6, 57).ch, ' ');
    EXPECT_EQ(screen().Text(5, 5, 76), std::string(72, ' '));
    // An even-length text: 5 + 36 - 2 = 39.
    ui::UiWindowPrint(ui::PrintMode::kCentred, "abcd");
    EXPECT_EQ(screen().Text(7, 39, 42), "abcd");

    ASSERT_TRUE(ui::UiOpenWindow(2, Spec(10, 10, 12, 20)));  // three rows
    // The fourth line finds the three rows full, so the contents move up and "1" is lost. The
    // column is 10 + 11/2 - 1/2 = 15.
    for (const char* t : {"1", "2", "3", "4"}) ui::UiWindowPrint(ui::PrintMode::kCentred, t);
    EXPECT_EQ(screen().at(10, 15).ch, '2');
    EXPECT_EQ(screen().at(11, 15).ch, '3');
    EXPECT_EQ(screen().at(12, 15).ch, '4');
}

TEST_F(Toolkit, RuleJoinsTheFrameAndButtonsShowTheirState) {
    ASSERT_TRUE(ui::UiOpenWindow(1, Spec(5, 5, 18, 76)));
    // Rows count from the top of the interior: 13 is screen row 5 + 13 - 1 = 17. The rule reaches
    // into the frame on both sides, where the line characters become junctions.
    ui::UiWindowRule(13);
    EXPECT_EQ(screen().at(17, 4).ch, 195);
    EXPECT_EQ(screen().at(17, 77).ch, 180);
    EXPECT_EQ(screen().Text(17, 5, 76), std::string(72, static_cast<char>(196)));

    // The place is relative to the window as well: row 5 + 14 - 1 = 18 and column 5 + 34 - 1 = 38.
    // The six characters end in column 43. Only the two arrows are bright; the label keeps the
    // normal colour.
    ui::UiOpenButton(1, ui::ButtonState::kDefault, "OK", 14, 34, 0, 0, ui::ButtonType::kCommand);
    EXPECT_EQ(screen().Text(18, 38, 43), std::string("\x11 OK \x10"));
    EXPECT_EQ(screen().at(18, 38).attr, video::MakeAttr(15, 7));
    EXPECT_EQ(screen().at(18, 43).attr, video::MakeAttr(15, 7));
    EXPECT_EQ(screen().at(18, 40).attr, video::MakeAttr(0, 7));
    ui::UiOpenButton(2, ui::ButtonState::kNormal, "Non", 14, 2, 0, 0, ui::ButtonType::kCommand);
    EXPECT_EQ(screen().at(18, 6).attr, video::MakeAttr(0, 7));
}

TEST(Console, WritesWrapAndLastCellDoesNotScroll) {
    InstallScriptedMachine();
    ui::Color(9, 7);
    ui::ClearScreen();
    ui::Locate(25, 1);
    // Exactly 80 characters fill the last row up to its last cell. Row 24 staying blank shows that
    // the screen did not scroll.
    ui::Print(std::string(80, 'x'));
    EXPECT_EQ(ui::M().screen().Text(25), std::string(80, 'x'));
    EXPECT_EQ(ui::M().screen().at(24, 1).ch, ' ');
    ui::Locate(24, 1);
    ui::PrintLine("a");
    EXPECT_EQ(ui::CursorRow(), 25);
    // The b replaces the first x of row 25 before the scroll, so row 24 then reads b followed by
    // x. The new bottom row takes the current colours.
    ui::PrintLine("b");  // from row 25: the screen scrolls
    EXPECT_EQ(ui::M().screen().at(23, 1).ch, 'a');
    EXPECT_EQ(ui::M().screen().at(24, 1).ch, 'b');
    EXPECT_EQ(ui::M().screen().at(24, 2).ch, 'x');
    EXPECT_EQ(ui::M().screen().at(25, 1).attr, video::MakeAttr(9, 7));
}

TEST(Console, FlushKeyboardDiscardsExtendedKeysWhole) {
    auto& dev = InstallScriptedMachine();
    // The length 3 keeps the zero byte in the string. Removing only that byte of the extended key
    // would leave its H behind as a letter. The preloaded keys are waiting when the flush comes; z
    // arrives later and must survive it.
    dev.Preload(std::string("a\0H", 3) + "b").Keys("z");
    ui::FlushKeyboard();
    EXPECT_EQ(ui::ReadKeyNoWait(), "z");
}

}  // namespace

namespace {

TEST(Console, RefusedCharactersReachOnlyTheReaderThatWantsThem) {
    auto& dev = InstallScriptedMachine();
    std::string refused = std::string("\0", 1) + static_cast<char>(platform::scan::kRefused);
    // By default the reader passes over the two-byte refused key and returns the a behind it. Once
    // refused keys are wanted, the same pair comes back whole.
    dev.Keys(refused + "a").Keys(refused);
    EXPECT_EQ(ui::ReadKeyNoWait(), "a");
    ui::M().WantRefusedKeys(true);
    EXPECT_EQ(ui::ReadKeyNoWait(), refused);
}

}  // namespace
