// The menu bar by keyboard and by mouse, on the screen model.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/device.h"
#include "screen/screen.h"
#include "support/scripted_device.h"
#include "ui/toolkit.h"

namespace {

using platform::scan::AltLetter;
using testing_support::InstallScriptedMachine;
using testing_support::ScriptedDevice;
using testing_support::ScriptEnded;
namespace scan = platform::scan;

// Every call installs a machine of its own and builds the menu again, so a case starts with no
// key, highlight or choice left by the one before. The device comes back for the test to script.
ScriptedDevice& MenuMachine() {
    ScriptedDevice& dev = InstallScriptedMachine();
    ui::UiCreateTables();
    ui::UiMenuReset();
    // Item 0 carries the title and the entries count from 1. The separator takes a number too,
    // which is why Quitter is item 3 and its choice reads 103.
    ui::UiMenuSetItem(1, 0, ui::EntryState::kEnabled, "Fichiers", 1);
    // The octal escape stops after three digits. A hex escape would take the "a" that follows as
    // one more digit.
    ui::UiMenuSetItem(1, 1, ui::EntryState::kEnabled, "Cr\202ation du site", 1);
    ui::UiMenuSetItem(1, 2, ui::EntryState::kEnabled, "-", 1);
    ui::UiMenuSetItem(1, 3, ui::EntryState::kEnabled, "Quitter", 1);
    ui::UiMenuLayout();
    ui::UiMenuDraw();
    return dev;
}

// Polls the menu until a choice is pending or the script ends; gives the
// choice as menu * 100 + item, 0 when none was made.
int PollForChoice() {
    // An unfinished script ends the endless loop by throwing ScriptEnded out of a poll, so a menu
    // that gives no choice cannot hang the test.
    try {
        for (;;) {
            ui::UiMenuPollKey();
            if (ui::UiMenuQuery(ui::MenuQuery::kPending)) {
                // The menu is taken in a statement of its own: inside one sum C++ would leave the
                // order of the two queries open.
                int menu = ui::UiMenuQuery(ui::MenuQuery::kTakeMenu);
                return menu * 100 + ui::UiMenuQuery(ui::MenuQuery::kTakenItem);
            }
        }
    } catch (const ScriptEnded&) {
        return 0;
    }
}

TEST(Menu, BarIsDrawnOnRowOne) {
    MenuMachine();
    const video::Screen& s = ui::M().screen();
    // Two blanks, eight letters and 70 blanks make the 80 columns.
    EXPECT_EQ(s.Text(1), "  Fichiers" + std::string(70, ' '));
    for (int c = 1; c <= 80; ++c) EXPECT_EQ(s.at(1, c).attr, video::MakeAttr(0, 7)) << c;
}

TEST(Menu, KeyboardChoices) {
    struct Case {
        const char* name;
        std::vector<std::string> keys;
        int choice;
    };
    // An extended key is a zero byte and then its scan code. The length 1 is needed, since a plain
    // C string would end at the zero and give an empty string.
    auto ext = [](std::uint8_t code) { return std::string("\0", 1) + static_cast<char>(code); };
    // The highlight starts on item 1; Down passes over item 2 to item 3, and a second Down wraps
    // to item 1. A choice of 0 means that the script ran out first.
    const Case cases[] = {
        {"F10 then Enter takes the first entry", {ext(scan::kF10), "\r"}, 101},
        {"Down skips the separator", {ext(scan::kF10), ext(scan::kDown), "\r"}, 103},
        {"Up wraps to the last entry", {ext(scan::kF10), ext(scan::kUp), "\r"}, 103},
        {"Down twice wraps to the first", {ext(scan::kF10), ext(scan::kDown), ext(scan::kDown), "\r"}, 101},
        {"Alt+F opens Fichiers", {ext(AltLetter('F')), "\r"}, 101},
        {"access key of an entry", {ext(scan::kF10), "q"}, 103},
        {"access key in capitals", {ext(scan::kF10), "C"}, 101},
        {"Escape leaves without a choice", {ext(scan::kF10), "\x1b", "\r"}, 0},
        {"a letter without the menu does nothing", {"q", "\r"}, 0},
        {"the separator's letter chooses nothing", {ext(scan::kF10), "-"}, 0},
        {"Alt of an unknown title does nothing", {ext(AltLetter('Z')), "\r"}, 0},
    };
    for (const Case& c : cases) {
        ScriptedDevice& dev = MenuMachine();
        for (const std::string& k : c.keys) dev.Keys(k);
        EXPECT_EQ(PollForChoice(), c.choice) << c.name;
    }
}

TEST(Menu, DropDownShowsEntriesAndPutsTheScreenBack) {
    ScriptedDevice& dev = MenuMachine();
    // A copy, since the comparison at the end comes after a second machine has been installed.
    video::Screen before = ui::M().screen();
    // Nothing closes the menu after F10, so the last frame still shows it open.
    dev.Key(scan::kF10).Idle();
    try {
        ui::UiMenuPollKey();
    } catch (const ScriptEnded&) {}
    const video::Screen& during = dev.lastFrame();
    EXPECT_THAT(during.Text(3), testing::HasSubstr("Cr\202ation du site"));
    EXPECT_THAT(during.Text(5), testing::HasSubstr("Quitter"));
    EXPECT_EQ(during.at(4, 2).ch, 195);  // the separator joins the frame
    // the first entry is highlighted
    std::size_t col = during.Text(3).find("Cr\x82");
    // find counts from 0 and screen columns from 1, hence the + 1.
    EXPECT_EQ(during.at(3, static_cast<int>(col) + 1).attr, video::MakeAttr(7, 0));

    ScriptedDevice& dev2 = MenuMachine();
    dev2.Key(scan::kF10).Keys("\x1b").Idle();
    try {
        for (;;) ui::UiMenuPollKey();
    } catch (const ScriptEnded&) {}
    EXPECT_EQ(ui::M().screen().grid, before.grid);
}

TEST(Menu, MouseChoices) {
    struct Case {
        const char* name;
        int row, col;  // where the entry is clicked after opening
        int choice;
    };
    const Case cases[] = {
        {"first entry", 3, 5, 101},
        {"last entry", 5, 8, 103},
        {"separator", 4, 5, 0},
    };
    for (const Case& c : cases) {
        ScriptedDevice& dev = MenuMachine();
        // Press and release on the title are two separate mouse states and leave the menu open for
        // the click that follows. Column 4 lies in "Fichiers", drawn in columns 3 to 10.
        dev.Mouse(1, 4, true).Mouse(1, 4, false).Idle().Click(c.row, c.col).Idle(2);
        EXPECT_EQ(PollForChoice(), c.choice) << c.name;
    }
    // A press on row 1 away from the titles opens nothing.
    ScriptedDevice& dev = MenuMachine();
    // The Enter would choose the first entry if the press had opened the menu.
    dev.Click(1, 40).Keys("\r");
    EXPECT_EQ(PollForChoice(), 0);
}

TEST(Menu, DisabledMenuNeverGivesAChoice) {
    ScriptedDevice& dev = MenuMachine();
    ui::UiMenuDisable();
    // Both ways in are tried, keys and then mouse; either one getting through would give 101.
    dev.Key(scan::kF10).Keys("\r").Click(1, 4).Click(3, 5);
    EXPECT_EQ(PollForChoice(), 0);
}

TEST(Menu, DisabledEntriesShowInAttributeEightAndCannotBeChosen) {
    ScriptedDevice& dev = MenuMachine();
    ui::UiMenuSetItem(1, 1, ui::EntryState::kDisabled, "Cr\202ation du site", 1);
    dev.Key(scan::kF10).Idle();
    try {
        ui::UiMenuPollKey();
    } catch (const ScriptEnded&) {}
    std::size_t col = dev.lastFrame().Text(3).find("Cr\x82");
    // Checked before the cast below, where npos would turn into column 0.
    ASSERT_NE(col, std::string::npos);
    EXPECT_EQ(dev.lastFrame().at(3, static_cast<int>(col) + 1).attr, video::MakeAttr(8, 7));
    ScriptedDevice& dev2 = MenuMachine();
    ui::UiMenuSetItem(1, 1, ui::EntryState::kDisabled, "Cr\202ation du site", 1);
    dev2.Key(scan::kF10).Keys("\r");  // the highlight starts on Quitter
    EXPECT_EQ(PollForChoice(), 103);
}

}  // namespace
