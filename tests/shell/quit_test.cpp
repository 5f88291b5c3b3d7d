// Quitting on the screen model: the confirmation alert and each answer to
// it, the screen handed back, and the refusal exit.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <vector>

#include "app/program_end.h"
#include "platform/dos_drive.h"
#include "platform/dos_error.h"
#include "shell/quit.h"
#include "support/child_process.h"
#include "support/scripted_device.h"
#include "ui/console.h"
#include "ui/machine.h"
#include "ui/toolkit.h"

namespace {

namespace fs = std::filesystem;
using testing_support::ScriptedDevice;

// Start builds a machine whose cells and border differ from those of a handed-back screen, so that
// a clearing step left out shows. ConfirmQuit then runs directly on that machine and takes its
// input from the script queued on the device beforehand; with nothing queued, the alert is left
// standing for inspection.
class Quit : public ::testing::Test {
protected:
    // A machine as the menu loop leaves it: a busy screen, the start-up's
    // palette and border, the pointer shown, the menu enabled.
    ScriptedDevice& Start() {
        ScriptedDevice& device = testing_support::InstallScriptedMachine();
        ui::UiCreateTables();
        video::Screen& s = ui::M().screen();
        // Characters run from 176 to 178 and attributes from 0x18 to 0x1C, so no cell starts out
        // blank; row 1, column 1 gets 178 with 0x19.
        for (int r = 1; r <= video::kRows; ++r)
            for (int c = 1; c <= video::kCols; ++c)
                s.at(r, c) =
                    video::Cell{static_cast<std::uint8_t>(176 + (r + c) % 3), static_cast<std::uint8_t>(0x18 + c % 5)};
        s.palette[1] = 0x39;
        s.palette[6] = 0x2A;
        s.palette[8] = 0x15;
        s.palette[9] = 0x3F;
        s.border = 0x09;
        ui::Color(15, 1);
        ui::UiMouseStart();
        ui::PlaceMousePointer(5, 5);
        EXPECT_TRUE(s.pointerShown);
        return device;
    }

    // The alert as it stands while it waits for an answer.
    video::Screen AlertUp() {
        Start();
        // With no input queued, the wait for an answer throws ScriptEnded, which leaves the alert
        // drawn. The screen is then returned by value, so a later Start cannot alter it.
        EXPECT_THROW(shell::ConfirmQuit(), testing_support::ScriptEnded);
        return ui::M().screen();
    }

    // Gives the 1-based column of the first match, or 0 if the text is not on the row: offset 39
    // becomes column 40. This relies on Text giving one byte for each cell.
    static int ColumnOf(const video::Screen& s, int row, const std::string& text) {
        std::string::size_type at = s.Text(row).find(text);
        return at == std::string::npos ? 0 : static_cast<int>(at) + 1;
    }
};

TEST_F(Quit, ConfirmationAlertShowsItsFixedData) {
    const video::Screen s = AlertUp();
    EXPECT_EQ(s.at(10, 24).ch, '=');  // the close box
    EXPECT_THAT(s.Text(10, 25, 56), testing::HasSubstr(" Fin de programme ")) << s.Text(10);
    EXPECT_EQ(s.Text(11, 25, 56), std::string(32, ' '));  // the empty first line
    std::string question = s.Text(12, 25, 56);
    std::string::size_type at = question.find("Pas de regrets ?");
    ASSERT_NE(at, std::string::npos) << question;
    // Centred: as many blanks before as after, give or take one.
    int before = static_cast<int>(at), after = 32 - before - 16;
    // The question takes 16 of the 32 columns from 25 to 56, so an offset of 8 leaves 32 - 8 - 16
    // = 8 after it.
    EXPECT_LE(std::abs(before - after), 1) << question;
    int non = ColumnOf(s, 15, "Non"), si = ColumnOf(s, 15, "Si");
    EXPECT_GT(non, 25);
    EXPECT_GT(si, non);
    EXPECT_EQ(ColumnOf(s, 15, "OK"), 0);
    for (int c = 25; c <= 56; ++c) EXPECT_EQ(s.at(11, c).attr, video::MakeAttr(0, 7)) << c;
}

TEST_F(Quit, EachAnswerToTheConfirmation) {
    // The buttons are located once on a sample alert, so the clicks follow the layout instead of
    // fixed columns.
    const video::Screen alert = AlertUp();
    const int non = ColumnOf(alert, 15, "Non"), si = ColumnOf(alert, 15, "Si");
    ASSERT_GT(non, 0);
    ASSERT_GT(si, 0);
    struct Case {
        const char* name;
        std::function<void(ScriptedDevice&)> script;
        int result;
    };
    using platform::scan::kF1;
    using platform::scan::kShiftTab;
    // The result follows from the question "Pas de regrets ?": "Non" means no regrets and gives
    // -1, to quit, while "Si", Escape and the close box give 0, to stay.
    const Case cases[] = {
        {"Enter at once: Non, the default", [](ScriptedDevice& d) { d.Keys("\r"); }, -1},
        {"Tab twice wraps back to Non", [](ScriptedDevice& d) { d.Keys("\t").Keys("\t").Keys("\r"); }, -1},
        {"click on Non", [&](ScriptedDevice& d) { d.Click(15, non + 1); }, -1},
        {"Tab to Si", [](ScriptedDevice& d) { d.Keys("\t").Keys("\r"); }, 0},
        {"Shift+Tab wraps to Si", [](ScriptedDevice& d) { d.Key(kShiftTab).Keys("\r"); }, 0},
        {"click on Si", [&](ScriptedDevice& d) { d.Click(15, si + 1); }, 0},
        {"Escape", [](ScriptedDevice& d) { d.Keys("\x1b"); }, 0},
        {"close box", [](ScriptedDevice& d) { d.Click(10, 24); }, 0},
        {"other keys and the menu bar ignored",
         [](ScriptedDevice& d) { d.Keys("n").Key(kF1).Key(platform::scan::kF10).Click(1, 3).Keys(" ").Keys("\x1b"); },
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case needs a fresh machine, since the one before may have cleared the screen and
        // switched the menu off.
        ScriptedDevice& device = Start();
        c.script(device);
        // A copy, taken before the alert is drawn; a reference would follow the changes and make
        // the comparisons below pass for nothing.
        const video::Screen before = ui::M().screen();

        EXPECT_EQ(shell::ConfirmQuit(), c.result);
        // The queued input must be used up: an answer accepted too early, say at "n", would leave
        // the later keys behind.
        EXPECT_TRUE(device.finished());

        const video::Screen& s = ui::M().screen();
        EXPECT_EQ(s.palette, before.palette);  // the start-up's palette stays
        if (c.result == -1) {
            // Handed back: light grey on black, black border, no pointer,
            // the menu switched off.
            for (int r = 1; r <= video::kRows; ++r)
                for (int col = 1; col <= video::kCols; ++col)
                    ASSERT_EQ(s.at(r, col), (video::Cell{' ', video::MakeAttr(7, 0)})) << r << "," << col;
            EXPECT_EQ(s.border, 0);
            EXPECT_EQ(std::make_pair(s.fore, s.back), std::make_pair(7, 0));
            EXPECT_EQ(std::make_pair(s.cursorRow, s.cursorCol), std::make_pair(1, 1));
            EXPECT_FALSE(s.pointerShown);
            EXPECT_FALSE(ui::UiMenuEnabled());
        } else {
            // Nothing changed: the menu is idle again as before.
            EXPECT_EQ(s.grid, before.grid);
            EXPECT_EQ(s.border, before.border);
            EXPECT_EQ(std::make_pair(s.fore, s.back), std::make_pair(before.fore, before.back));
            EXPECT_TRUE(s.pointerShown);
            EXPECT_TRUE(ui::UiMenuEnabled());
            EXPECT_EQ(ui::UiFreeWindowHandle(), 1);
        }
    }
}

TEST_F(Quit, RefusalExitHandsTheScreenBackAndEndsWithStatusZeroDeletingNothing) {
    child_test::TempFolder drive;
    child_test::WriteFile(drive / "entete.txt", "0 HEAD\r\n");
    child_test::WriteFile(drive / "GEDCOM.GED", "0 HEAD\r\n");
    dos::SetDriveRoot(drive.path().string());
    Start();
    // The end of the program is an exception carrying the status, so the process lives on and the
    // screen and the drive can be examined afterwards.
    try {
        app::RefusalExit();
        FAIL() << "RefusalExit returned";
    } catch (const app::ProgramEnd& end) {
        EXPECT_EQ(end.status, 0);
    }
    const video::Screen& s = ui::M().screen();
    EXPECT_EQ(s.at(1, 1), (video::Cell{' ', video::MakeAttr(7, 0)}));
    EXPECT_EQ(s.at(25, 80), (video::Cell{' ', video::MakeAttr(7, 0)}));
    EXPECT_EQ(s.border, 0);
    EXPECT_FALSE(s.pointerShown);
    EXPECT_FALSE(ui::UiMenuEnabled());
    EXPECT_TRUE(fs::exists(drive / "entete.txt"));
    EXPECT_TRUE(fs::exists(drive / "GEDCOM.GED"));
}

}  // namespace

namespace {

// The id of a process that has ended.
pid_t EndedProcess() {
    // The child leaves by _exit so that it neither runs the test program's exit handlers nor
    // flushes its copied buffers. Waiting for it matters: until it is reaped, a zombie keeps the
    // id and still looks like a living process to kill(pid, 0).
    pid_t pid = fork();
    if (pid == 0) _exit(0);
    waitpid(pid, nullptr, 0);
    return pid;
}

TEST(QuitSteps, RemoveOnlyTheLeftOverWorkDataThenEndWithStatusZero) {
    child_test::TempFolder drive;
    fs::create_directory(drive / "Famille");
    // The number in the name is a process id and decides the file's fate: an ended process makes
    // the file left over, a living one protects it.
    const std::string leftOver = ".tilberon-" + std::to_string(EndedProcess()) + ".tmp";
    // Work data of a run that is still going (process 1 always runs).
    const std::string running = ".tilberon-1.tmp";
    const std::vector<std::string> kept = {"entete.txt", "ENTETE.TXT.bak", "12.ind", "7.fam",
                                           "GEDCOM.GED", "notes.txt",      running};
    for (const std::string& f : kept) child_test::WriteFile(drive / "Famille" / f, "x\r\n");
    child_test::WriteFile(drive / "Famille" / leftOver, "0 HEAD\r\n");
    child_test::WriteFile(drive / leftOver, "0 HEAD\r\n");  // another folder
    child_test::WriteFile(drive / "entete.txt", "x\r\n");
    dos::SetDriveRoot(drive.path().string());
    // The cleaning is confined to the current DOS folder, so the same name in the drive's root
    // must survive.
    dos::CurrentDrive().ChangeFolder("\\FAMILLE");
    testing_support::InstallScriptedMachine();
    ui::UiCreateTables();

    try {
        shell::RunQuitSteps();
        FAIL() << "RunQuitSteps returned";
    } catch (const app::ProgramEnd& end) {
        EXPECT_EQ(end.status, 0);
    }
    EXPECT_FALSE(fs::exists(drive / "Famille" / leftOver));
    // Comparing the contents also catches a file that was emptied or rewritten rather than
    // deleted.
    for (const std::string& f : kept) EXPECT_EQ(child_test::ReadFile(drive / "Famille" / f), "x\r\n") << f;
    EXPECT_TRUE(fs::exists(drive / leftOver));
    EXPECT_TRUE(fs::exists(drive / "entete.txt"));
}

TEST(QuitSteps, LeftOverWorkDataThatCannotBeDeletedEndsInTheFatalReport) {
    // A folder bearing a work file's name cannot be deleted as a file, also
    // by root: "File not found", as for any refusal but a refused access.
    child_test::TempFolder drive;
    const std::string leftOver = ".tilberon-" + std::to_string(EndedProcess()) + ".tmp";
    fs::create_directory(drive / leftOver);
    // The file inside makes the folder non-empty, so a call that also removes folders, such as
    // remove(), fails on it too.
    child_test::WriteFile(drive / leftOver / "inside", "x");
    dos::SetDriveRoot(drive.path().string());
    testing_support::InstallScriptedMachine();
    ui::UiCreateTables();
    try {
        // The failure must leave RunQuitSteps as a DosError; ProgramEnd is caught apart, so that a
        // swallowed failure gets a message of its own.
        shell::RunQuitSteps();
        FAIL() << "RunQuitSteps returned";
    } catch (const dos::DosError& e) {
        EXPECT_EQ(e.code(), dos::kFileNotFound);
    } catch (const app::ProgramEnd&) {
        FAIL() << "the program ended as if nothing had failed";
    }
    EXPECT_TRUE(fs::exists(drive / leftOver / "inside"));
}

}  // namespace
