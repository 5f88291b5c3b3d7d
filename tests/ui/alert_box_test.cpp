// The alert box on the screen model: what it draws, where its buttons go,
// and what each answer gives.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "platform/device.h"
#include "screen/screen.h"
#include "support/scripted_device.h"
#include "ui/toolkit.h"

namespace {

using testing_support::InstallScriptedMachine;
using testing_support::ScriptedDevice;
using testing_support::ScriptEnded;

// The box over rows 11-17, columns 10-71, as the program's verdicts use it.
int Alert(const std::string& l1, const std::string& l2, const std::string& l3) {
    // In the text "|" ends a line, so this one has four lines, the first and third empty. The
    // corners given are those of the inside: the frame lies one cell further out, on row 10 and
    // columns 9 and 72.
    return ui::UiAlertBox(ui::PrintMode::kCentred, "|premi\x8Are||troisi\x8Ame", 11, 10, 17, 71, l1, l2, l3, "TITRE");
}

// What the box shows, read from the last frame the user saw.
video::Screen Shown(const std::string& l1, const std::string& l2, const std::string& l3) {
    ScriptedDevice& dev = InstallScriptedMachine();
    ui::UiCreateTables();
    // One empty poll lets the box draw itself and wait; the next waiting poll finds the script
    // used up and throws ScriptEnded, which is how the box is left without an answer.
    dev.Idle();
    try {
        Alert(l1, l2, l3);
    } catch (const ScriptEnded&) {}
    // The frame is returned as a copy because it lives in the device, which belongs to the
    // machine.
    return dev.lastFrame();
}

TEST(AlertBox, FrameTextRuleAndButtons) {
    // The inside is 62 columns wide. The first word has 8 letters and starts at 10 + 27 = 37. The
    // second has 9 and starts there too, with 27 blanks before it and 26 after, so the odd blank
    // falls on the left.
    video::Screen s = Shown("Non", "Oui", "");
    EXPECT_EQ(s.at(10, 9).ch, '=');   // close box in the top-left corner
    EXPECT_EQ(s.at(10, 12).ch, 176);  // move bar
    EXPECT_EQ(s.at(10, 72).ch, 191);
    EXPECT_THAT(s.Text(10), testing::HasSubstr(" TITRE "));
    EXPECT_EQ(s.Text(11, 10, 71), std::string(62, ' '));  // the leading "|": an empty first line
    EXPECT_EQ(s.Text(12, 10 + 31 - 4, 10 + 31 + 3), "premi\x8Are");
    EXPECT_EQ(s.Text(13, 10, 71), std::string(62, ' '));  // "||": an empty line between
    EXPECT_EQ(s.Text(14, 10 + 31 - 4, 10 + 31 + 4), "troisi\x8Ame");
    EXPECT_EQ(s.at(16, 9).ch, 195);  // the rule on the second-last row
    EXPECT_EQ(s.at(16, 72).ch, 180);
    EXPECT_EQ(s.at(12, 40).attr, video::MakeAttr(0, 7));
    EXPECT_EQ(s.at(18, 74).attr, video::MakeAttr(8, 0));  // shadow
}

TEST(AlertBox, ButtonsSpreadEvenlyOverTheLastRow) {
    struct Case {
        std::string l1, l2, l3;
        std::vector<std::string> shown;
    };
    // With no label at all the box still offers one button, "OK".
    const Case cases[] = {
        {"", "", "", {"OK"}},
        {"Continuer", "", "", {"Continuer"}},
        {"Non", "Oui", "", {"Non", "Oui"}},
        {"Un", "Deux", "Trois", {"Un", "Deux", "Trois"}},
    };
    for (const Case& c : cases) {
        video::Screen s = Shown(c.l1, c.l2, c.l3);
        // Index 0 of this string is column 10 of the screen, hence the 10 added back when a cell
        // is looked up below.
        std::string row = s.Text(17, 10, 71);
        std::vector<int> starts, ends;
        for (const std::string& label : c.shown) {
            // Codes 17 and 16 are the left and right arrows of code page 437; with their blanks
            // they add 4 cells to a label.
            std::string button = "\x11 " + label + " \x10";
            std::size_t at = row.find(button);
            ASSERT_NE(at, std::string::npos) << label;
            starts.push_back(static_cast<int>(at));
            ends.push_back(static_cast<int>(at + button.size()));
        }
        // equal gaps (to one cell) before, between and after the buttons
        std::vector<int> gaps{starts.front()};
        for (std::size_t i = 1; i < starts.size(); ++i) gaps.push_back(starts[i] - ends[i - 1]);
        // The last gap runs to the end of the 62 columns. For "Non" and "Oui" the buttons take 7
        // cells each, and the 48 left over make three gaps of 16.
        gaps.push_back(62 - ends.back());
        auto [low, high] = std::minmax_element(gaps.begin(), gaps.end());
        // The gaps cannot always be equal: "Un", "Deux" and "Trois" take 6 + 8 + 9 = 23 cells, and
        // the remaining 39 do not divide by four.
        EXPECT_LE(*high - *low, 1) << c.l1;
        // the first button is the default: its arrows in the highlight colour
        EXPECT_EQ(s.at(17, 10 + starts[0]).attr, video::MakeAttr(15, 7));
        if (starts.size() > 1) {
            EXPECT_EQ(s.at(17, 10 + starts[1]).attr, video::MakeAttr(0, 7));
        }
    }
}

TEST(AlertBox, AnswersWithThreeButtonsAndTheScreenPutBack) {
    // A first run with the same labels shows where the buttons land, so the clicks below follow
    // the layout instead of fixed columns.
    video::Screen layout = Shown("Un", "Deux", "Trois");
    std::string row = layout.Text(17, 10, 71);
    const int deux = 10 + static_cast<int>(row.find("Deux")), trois = 10 + static_cast<int>(row.find("Trois"));
    using platform::scan::kShiftTab;
    struct Case {
        const char* name;
        std::function<void(ScriptedDevice&)> script;
        int answer;
    };
    // Answers count the buttons from 1, and 0 means the box was closed without choosing one. Each
    // Keys call is a separate waiting poll. The arrow of the third button is at trois - 2, as a
    // blank stands between it and the label.
    const Case cases[] = {
        {"Enter at once", [](ScriptedDevice& d) { d.Keys("\r"); }, 1},
        {"Tab then Enter", [](ScriptedDevice& d) { d.Keys("\t").Keys("\r"); }, 2},
        {"Tab three times wraps", [](ScriptedDevice& d) { d.Keys("\t").Keys("\t").Keys("\t").Keys("\r"); }, 1},
        {"Shift+Tab wraps to the last", [](ScriptedDevice& d) { d.Key(kShiftTab).Keys("\r"); }, 3},
        {"click on the second", [&](ScriptedDevice& d) { d.Click(17, deux); }, 2},
        {"click on the third's arrow", [&](ScriptedDevice& d) { d.Click(17, trois - 2); }, 3},
        {"click on the close box", [](ScriptedDevice& d) { d.Click(10, 9); }, 0},
        {"Escape", [](ScriptedDevice& d) { d.Keys("\x1b"); }, 0},
        {"other keys, clicks elsewhere and the menu bar ignored",
         [](ScriptedDevice& d) {
             // The final Enter answers 1, which shows that nothing before it closed the box or
             // moved the choice from the first button.
             d.Keys("u").Keys(" ").Click(12, 40).Click(1, 3).Key(platform::scan::kF10).Keys("\r");
         },
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedDevice& dev = InstallScriptedMachine();
        ui::UiCreateTables();
        // Characters and colours vary from cell to cell, so a part of the screen put back in the
        // wrong place, or not at all, shows in the comparison.
        for (int r = 1; r <= video::kRows; ++r)
            for (int col = 1; col <= video::kCols; ++col)
                ui::M().screen().at(r, col) =
                    video::Cell{static_cast<std::uint8_t>('a' + (r * col) % 26), static_cast<std::uint8_t>(r + col)};
        const video::Screen before = ui::M().screen();
        c.script(dev);
        // Spare empty polls follow the script. ScriptEnded is not caught here, so a box that goes
        // on waiting after them fails the case.
        dev.Idle(3);
        EXPECT_EQ(Alert("Un", "Deux", "Trois"), c.answer);
        EXPECT_EQ(ui::M().screen().grid, before.grid);
        // Handle 1 being free again shows that the box gave its window back.
        EXPECT_EQ(ui::UiFreeWindowHandle(), 1);
    }
}

}  // namespace
