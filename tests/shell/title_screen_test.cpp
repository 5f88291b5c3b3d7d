// The title window and the screen at start, on the screen model.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "platform/command_line.h"

#include "screen/screen.h"
#include "shell/startup.h"
#include "support/scripted_device.h"
#include "ui/toolkit.h"

namespace {

using testing_support::InstallScriptedMachine;
using testing_support::ScriptedDevice;
using testing_support::ScriptEnded;

// Runs the title window on a script; true when it closed.
bool TitleCloses(ScriptedDevice&) {
    // The tests that call ShowTitleScreen directly set up the toolkit's tables first; the two that
    // go through StartUp do not make this call themselves.
    ui::UiCreateTables();
    try {
        shell::ShowTitleScreen();
        // Reaching this return means the window closed on the given input. A window still waiting
        // when the script runs out leaves through ScriptEnded instead, so a rule that refuses to
        // close ends the test rather than hanging it.
        return true;
    } catch (const ScriptEnded&) {
        return false;
    }
}

TEST(TitleScreen, ClosingRules) {
    struct Case {
        const char* name;
        void (*script)(ScriptedDevice&);
        bool closes;
    };
    // The button "◄ OK ►" takes six cells of row 18, columns 38 to 43, arrows included. Columns 37
    // and 44 are therefore the nearest misses, and 17 the row just above.
    const Case cases[] = {
        {"Enter", [](ScriptedDevice& d) { d.Keys("\r"); }, true},
        {"another key alone", [](ScriptedDevice& d) { d.Keys("x").Keys(" "); }, false},
        {"press on the left arrow cell", [](ScriptedDevice& d) { d.Mouse(18, 38, true).Idle(); }, true},
        {"press on the right arrow cell", [](ScriptedDevice& d) { d.Mouse(18, 43, true).Idle(); }, true},
        {"press just left of the button", [](ScriptedDevice& d) { d.Mouse(18, 37, true).Idle(); }, false},
        {"press just right of the button", [](ScriptedDevice& d) { d.Mouse(18, 44, true).Idle(); }, false},
        {"press on the row above", [](ScriptedDevice& d) { d.Mouse(17, 40, true).Idle(); }, false},
        {"any key with the pointer on the button", [](ScriptedDevice& d) { d.Mouse(18, 40).Keys("x"); }, true},
        {"pointer resting on the button, no key", [](ScriptedDevice& d) { d.Mouse(18, 40).Idle(3); }, false},
        {"button held while moving onto it",
         [](ScriptedDevice& d) { d.Mouse(10, 10, true).Mouse(18, 41, true).Idle(); }, true},
        {"right button on the button", [](ScriptedDevice& d) { d.Mouse(18, 40, false, true).Idle(); }, false},
        {"Enter typed before the window is discarded", [](ScriptedDevice& d) { d.Preload("\r"); }, false},
    };
    for (const Case& c : cases) {
        // A new machine for each case, so that pointer position, held buttons and unread keys do
        // not carry over into the next one.
        ScriptedDevice& dev = InstallScriptedMachine();
        c.script(dev);
        EXPECT_EQ(TitleCloses(dev), c.closes) << c.name;
    }
}

TEST(TitleScreen, StartUpFillsTheScreenAndDrawsTheTitleWindow) {
    ScriptedDevice& dev = InstallScriptedMachine();
    // No key and no press is scripted, so StartUp is cut short while the title window is still up,
    // and the last frame shows exactly that moment.
    dev.Idle();
    try {
        shell::StartUp();
    } catch (const ScriptEnded&) {}
    const video::Screen& during = dev.lastFrame();
    // rows 1 and 25 still show the fill while the title is up
    EXPECT_EQ(during.Text(1), std::string(80, '\xB1'));
    EXPECT_EQ(during.Text(25), std::string(80, '\xB1'));
    // Colour 9 on 7 is the fill's attribute; the corner cell shows that it reaches the last
    // column.
    EXPECT_EQ(during.at(25, 80).attr, video::MakeAttr(9, 7));
    EXPECT_EQ(during.Text(6, 26, 56), std::string(31, '-'));
    EXPECT_EQ(during.Text(18, 38, 43), "\x11 OK \x10");
    EXPECT_EQ(during.at(17, 4).ch, 195);
    // The palette entries are remapped at start. In the terminal tests, entry 9 (49) comes out as
    // the slate blue 55 55 AA of the fill, and entry 8 (40) as the 55 00 55 of the window's
    // shadow.
    EXPECT_EQ(during.palette[8], 40);
    EXPECT_EQ(during.palette[6], 25);
    EXPECT_EQ(during.palette[9], 49);
    EXPECT_EQ(during.palette[1], 8);
    EXPECT_EQ(during.border, 49);
    EXPECT_EQ(during.pointerRow, 1);
    EXPECT_EQ(during.pointerCol, 1);
}

// Between the dashes (screen row 6) and the rule (row 17): the name, the
// version and what the program does, each centred as the window prints
// (column 5 + 36 - length / 2) in its text colours; every other row blank.
TEST(TitleScreen, TheWindowSaysWhatItIs) {
    ScriptedDevice& dev = InstallScriptedMachine();
    dev.Idle();
    ui::UiCreateTables();
    EXPECT_THROW(shell::ShowTitleScreen(), ScriptEnded);
    const video::Screen& s = dev.lastFrame();
    const std::string version = std::string("version ") + platform::Version();
    // Keyed by screen row. The texts are in code page 437; "\202" is octal because a hexadecimal
    // escape would swallow the "a" that follows it.
    const std::map<int, std::string> lines = {
        {9, "TILBERON"},
        {11, version},
        {13, "Pr\x82pare votre site web de g\x82n\202alogie \x85 partir de GEDCOM.GED"},
    };
    for (int row = 7; row <= 16; ++row) {
        auto it = lines.find(row);
        std::string want(72, ' ');
        // The offset counts from 0 within the 72 columns 5 to 76. "TILBERON" has 8 letters, so it
        // starts at 36 - 4 = 32, which is screen column 37.
        if (it != lines.end()) want.replace(36 - it->second.size() / 2, it->second.size(), it->second);
        EXPECT_EQ(s.Text(row, 5, 76), want) << "row " << row;
        // ASSERT rather than EXPECT: one wrong colour stops the test instead of reporting up to 72
        // cells a row.
        for (int col = 5; col <= 76; ++col) ASSERT_EQ(s.at(row, col).attr, video::MakeAttr(0, 7)) << row << "," << col;
    }
    EXPECT_EQ(version, "version " TILBERON_TEST_VERSION);
}

TEST(TitleScreen, AfterItTheMenuBarAndTitleLine) {
    ScriptedDevice& dev = InstallScriptedMachine();
    dev.Keys("\r");
    shell::StartUp();
    // StartUp returns normally here, so the machine's own screen is read, not the last frame the
    // device was given.
    const video::Screen& s = ui::M().screen();
    EXPECT_EQ(s.Text(1), "  Fichiers" + std::string(70, ' '));
    // 2 + 25 + 26 + 25 + 2 characters make the full 80 columns.
    std::string title = "\xB2 " + std::string(25, ' ') + "GEDCOM => CREATION DE SITE" + std::string(25, ' ') + " \xB2";
    EXPECT_EQ(s.Text(25), title);
    for (int c = 1; c <= 80; ++c) EXPECT_EQ(s.at(25, c).attr, video::MakeAttr(0, 7));
    // the title window is gone: the fill is back under it
    for (int r = 2; r <= 24; ++r) EXPECT_EQ(s.Text(r), std::string(80, '\xB1')) << r;
    EXPECT_EQ(s.at(10, 40).attr, video::MakeAttr(9, 7));
}

}  // namespace
