// The program's first screens as a user's terminal shows them.
#include <gmock/gmock.h>

#include "shell/program_fixture.h"

namespace {

using program_test::AppInTerminal;
namespace keys = pty_harness::keys;

const video::Rgb kSlateBlue{0x55, 0x55, 0xAA};
const video::Rgb kLightGrey{0xAA, 0xAA, 0xAA};
const video::Rgb kBlack{0, 0, 0};

TEST_F(AppInTerminal, TitleWindowThenMenuBarAndTitleLine) {
    pty_harness::PtySession& s = Start();
    ASSERT_TRUE(s.WaitForText("-------------------------------"));
    s.WaitQuiet(100);  // the rest of the first frame, which may still be on its way
    // While the title window is up, rows 1 and 25 show the fill.
    EXPECT_EQ(s.RowText(1), [] {
        std::string fill;
        for (int i = 0; i < 80; ++i) fill += "\xE2\x96\x92";  // ▒
        return fill;
    }());
    for (int col : {1, 40, 80}) {
        pty_harness::VtCell c = s.Cell(25, col);
        EXPECT_EQ(c.ch, U'\u2592');
        EXPECT_EQ(c.fore, kSlateBlue);
        EXPECT_EQ(c.back, kLightGrey);
    }
    EXPECT_EQ(s.Cell(4, 4).ch, U'\u250C');
    EXPECT_EQ(s.Cell(19, 77).ch, U'\u2518');
    EXPECT_EQ(s.Cell(18, 38).ch, U'\u25C4');
    EXPECT_EQ(s.Cell(18, 38).fore, (video::Rgb{0xFF, 0xFF, 0xFF}));  // the default button's arrows
    EXPECT_EQ(s.Cell(18, 40).fore, kBlack);
    EXPECT_EQ(s.Cell(20, 78).fore, (video::Rgb{0x55, 0x00, 0x55}));  // shadow in attribute 8, remapped

    s.Send(keys::kEnter);
    ASSERT_TRUE(s.WaitForText("GEDCOM => CREATION DE SITE"));
    s.WaitQuiet(100);
    // Row 1: the bar, black on light grey, "Fichiers" at column 3; the
    // mouse pointer, placed at the top-left cell, shows that cell inverted.
    EXPECT_EQ(s.RowText(1), "  Fichiers" + std::string(70, ' '));
    EXPECT_EQ(s.Cell(1, 1).fore, kLightGrey);
    EXPECT_EQ(s.Cell(1, 1).back, kBlack);
    for (int col = 2; col <= 80; ++col) {
        EXPECT_EQ(s.Cell(1, col).fore, kBlack) << col;
        EXPECT_EQ(s.Cell(1, col).back, kLightGrey) << col;
    }
    // Row 25, cell for cell.
    std::string title = std::string(25, ' ') + "GEDCOM => CREATION DE SITE" + std::string(25, ' ');
    EXPECT_EQ(s.Cell(25, 1).ch, U'\u2593');
    EXPECT_EQ(s.Cell(25, 2).ch, U' ');
    for (int col = 3; col <= 78; ++col) EXPECT_EQ(s.Cell(25, col).ch, static_cast<char32_t>(title[col - 3])) << col;
    EXPECT_EQ(s.Cell(25, 79).ch, U' ');
    EXPECT_EQ(s.Cell(25, 80).ch, U'\u2593');
    for (int col = 1; col <= 80; ++col) {
        EXPECT_EQ(s.Cell(25, col).fore, kBlack) << col;
        EXPECT_EQ(s.Cell(25, col).back, kLightGrey) << col;
    }
    // The fill is back where the title window was.
    EXPECT_EQ(s.Cell(10, 40).ch, U'\u2592');
    EXPECT_EQ(s.Cell(10, 40).fore, kSlateBlue);
    EXPECT_EQ(s.Cell(10, 40).back, kLightGrey);
}

TEST_F(AppInTerminal, F10OpensFichiersWithItsThreeEntries) {
    pty_harness::PtySession& s = Start();
    PastTitle();
    s.Send(keys::kF10);
    ASSERT_TRUE(s.WaitForText("Quitter"));
    s.WaitQuiet(100);
    EXPECT_THAT(s.RowText(3), testing::HasSubstr("Cr\xC3\251ation du site"));
    EXPECT_THAT(s.RowText(4), testing::HasSubstr("\xE2\x94\x9C\xE2\x94\x80"));  // the separator "├─"
    EXPECT_THAT(s.RowText(5), testing::HasSubstr("Quitter"));
    // Escape closes it and the fill is back.
    s.Send(keys::kEscape);
    ASSERT_TRUE(s.WaitUntil([&] { return s.RowText(5).find("Quitter") == std::string::npos; }));
    EXPECT_EQ(s.Cell(3, 5).ch, U'\u2592');
}

TEST_F(AppInTerminal, MousePressOnOkClosesTheTitleWindow) {
    pty_harness::PtySession& s = Start();
    ASSERT_TRUE(s.WaitForText("\xE2\x97\x84 OK \xE2\x96\xBA"));
    s.Send(keys::MousePress(10, 10));  // elsewhere: nothing
    s.Send(keys::MouseRelease(10, 10));
    s.WaitQuiet(200);
    EXPECT_THAT(s.RowText(1), testing::Not(testing::HasSubstr("Fichiers")));
    s.Send(keys::MousePress(18, 40));
    s.Send(keys::MouseRelease(18, 40));
    ASSERT_TRUE(s.WaitForText("GEDCOM => CREATION DE SITE"));
    EXPECT_THAT(s.RowText(1), testing::HasSubstr("Fichiers"));
}

}  // namespace
