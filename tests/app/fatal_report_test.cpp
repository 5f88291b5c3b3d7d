// The fatal error report: its exact text on the screen model, with and
// without the key prompt, and the whole end (stderr, status 255, terminal
// given back, open files flushed) in a forked child.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <new>
#include <regex>
#include <set>
#include <system_error>

#include "app/fatal_report.h"
#include "app/program_end.h"
#include "platform/dos_drive.h"
#include "platform/dos_error.h"
#include "platform/dos_files.h"
#include "support/child_process.h"
#include "support/scripted_device.h"
#include "ui/console.h"
#include "ui/machine.h"

namespace {

using child_test::ChildResult;
using child_test::ReadFile;
using child_test::RunInChild;
using child_test::TempFolder;

// A busy screen, so that what the report leaves alone is visible.
void FillScreen() {
    video::Screen& s = ui::M().screen();
    for (int r = 1; r <= video::kRows; ++r)
        for (int c = 1; c <= video::kCols; ++c)
            s.at(r, c) =
                video::Cell{static_cast<std::uint8_t>('a' + (r * 3 + c) % 26), static_cast<std::uint8_t>(0x17 + r)};
}

TEST(FatalReport, UnitNameAndAddressPerOperation) {
    for (const char* op : {"ConfirmQuit", "SetBorderColour", "PlaceMousePointer", "CentreInField", "FlushKeyboard",
                           "RemoveChars", "LeftInField"})
        EXPECT_EQ(app::FatalUnitName(op), "GENTOOLS") << op;
    for (const char* op : {"StartPageGenerator", "OpenForInput", "DeleteFile", "confirmquit", "ConfirmQuit2", ""})
        EXPECT_EQ(app::FatalUnitName(op), "TILBERON") << op;

    // Every operation of the program has an address of its own, the same
    // every time.
    const char* operations[] = {
        "ConfirmQuit", "SetBorderColour", "PlaceMousePointer",  "CentreInField", "FlushKeyboard",
        "RemoveChars", "LeftInField",     "StartPageGenerator", "OpenForInput",  "OpenForOutput",
        "AtEnd",       "ReadLine",        "WriteLine",          "CloseFile",     "CloseAllFiles",
        "ResolvePath", "ChangeFolder",    "MakeFolder",         "DeleteFile"};
    std::set<std::string> seen;
    const std::regex form("[0-9A-F]{4}:[0-9A-F]{4}");
    for (const char* op : operations) {
        std::string at = app::FatalAddress(op);
        EXPECT_TRUE(std::regex_match(at, form)) << op << " " << at;
        EXPECT_EQ(at, app::FatalAddress(std::string(op)));
        EXPECT_TRUE(seen.insert(at).second) << op << " shares " << at;
    }
}

TEST(FatalReport, MessageLineOfEachKindOfFailure) {
    struct Case {
        int code;
        const char* operation;
        const char* start;
    };
    for (Case c :
         {Case{dos::kFileNotFound, "StartPageGenerator", "File not found in module TILBERON at address "},
          Case{dos::kPathFileAccessError, "DeleteFile", "Path/File access error in module TILBERON at address "},
          Case{dos::kIllegalFunctionCall, "CentreInField", "Illegal function call in module GENTOOLS at address "},
          Case{dos::kDiskFull, "WriteLine", "Disk full in module TILBERON at address "}}) {
        dos::DosError e(c.code, c.operation);
        EXPECT_EQ(app::FatalMessageLine(e), c.start + app::FatalAddress(c.operation));
    }
}

// The report at the cursor, not clearing anything: a line end, the message
// line, a line end; with a console, a line end, the prompt, a line end.
TEST(FatalReport, WrittenAtTheCursorWithoutClearing) {
    const dos::DosError e(dos::kPathNotFound, "ChangeFolder");
    const std::string line = app::FatalMessageLine(e);
    const std::string prompt = "Hit any key to return to system";
    for (bool console : {false, true}) {
        SCOPED_TRACE(console ? "console" : "redirected");
        auto& device = testing_support::InstallScriptedMachine();
        device.Preload("x").Keys("yz").Idle();
        FillScreen();
        ui::Color(14, 1);
        ui::Locate(5, 10);
        const video::Screen before = ui::M().screen();

        app::WriteFatalReport(e, console);

        const video::Screen& s = ui::M().screen();
        const std::uint8_t attr = video::MakeAttr(14, 1);
        for (int r = 1; r <= 5; ++r) EXPECT_EQ(s.grid[r - 1], before.grid[r - 1]) << "row " << r;
        EXPECT_EQ(s.Text(6, 1, static_cast<int>(line.size())), line);
        EXPECT_EQ(s.at(6, 1).attr, attr);
        EXPECT_EQ(s.at(6, static_cast<int>(line.size())).attr, attr);
        // The rest of the row keeps what was there.
        EXPECT_EQ(s.at(6, static_cast<int>(line.size()) + 1), before.at(6, static_cast<int>(line.size()) + 1));
        EXPECT_EQ(s.grid[6], before.grid[6]);  // row 7: only a line end
        if (console) {
            EXPECT_EQ(s.Text(8, 1, static_cast<int>(prompt.size())), prompt);
            EXPECT_EQ(s.at(8, 1).attr, attr);
            EXPECT_EQ(std::make_pair(s.cursorRow, s.cursorCol), std::make_pair(9, 1));
            // "x", typed before the prompt, is thrown away; "y" is the key
            // awaited; "z", typed with it, is emptied afterwards.
            EXPECT_FALSE(ui::M().KeyWaiting());
            EXPECT_TRUE(device.finished());
        } else {
            EXPECT_EQ(s.grid[7], before.grid[7]);
            EXPECT_EQ(std::make_pair(s.cursorRow, s.cursorCol), std::make_pair(7, 1));
            EXPECT_FALSE(device.finished());  // no key read at all
        }
        EXPECT_GT(device.frames(), 0);  // shown
    }
}

TEST(FatalReport, ScrollsFromTheLastRow) {
    const dos::DosError e(dos::kDiskFull, "WriteLine");
    const std::string line = app::FatalMessageLine(e);
    for (bool console : {false, true}) {
        SCOPED_TRACE(console ? "console" : "redirected");
        auto& device = testing_support::InstallScriptedMachine();
        device.Keys("k");
        FillScreen();
        ui::Color(7, 0);
        ui::Locate(25, 1);
        const video::Screen before = ui::M().screen();

        app::WriteFatalReport(e, console);

        const video::Screen& s = ui::M().screen();
        const video::Cell blank{' ', video::MakeAttr(7, 0)};
        // Two line ends scroll twice; the prompt's two more.
        int scrolled = console ? 4 : 2;
        EXPECT_EQ(s.grid[0], before.grid[scrolled]);
        int lineRow = console ? 22 : 24;
        EXPECT_EQ(s.Text(lineRow, 1, static_cast<int>(line.size())), line);
        EXPECT_EQ(s.at(lineRow, 80), blank);
        EXPECT_EQ(s.at(25, 1), blank);
        if (console) {
            EXPECT_EQ(s.at(23, 1), blank);
            EXPECT_EQ(s.Text(24, 1, 31), "Hit any key to return to system");
        }
    }
}

// The whole end in a child. dump: the screen as the terminal was given back.
struct Ending {
    ChildResult child;
    std::string dump;
};

Ending EndWithReport(const dos::DosError& e, bool machine, bool console, const std::string& keys,
                     const std::filesystem::path& folder) {
    const std::string dump = (folder / "screen-at-restore").string();
    Ending out;
    out.child = RunInChild(
        [&] {
            dos::SetDriveRoot(folder.string());
            dos::OpenFiles().OpenForOutput(3, "PAGE.HTM");
            dos::OpenFiles().WriteLine(3, "<p>début</p>");
            if (machine) {
                auto& device = child_test::InstallRecordingMachine(dump);
                if (!keys.empty()) device.Keys(keys);
                ui::Locate(3, 1);
            }
            app::ReportFatalError(e);
        },
        console);
    out.dump = ReadFile(dump);
    return out;
}

TEST(FatalReport, EndsWithStatus255AndTheLineOnStandardError) {
    const dos::DosError e(dos::kTooManyFiles, "OpenForInput");
    const std::string expected = app::FatalMessageLine(e) + "\n";
    struct Case {
        const char* name;
        bool machine, console;
        const char* keys;
        bool prompt;
    };
    for (Case c : {Case{"no machine", false, false, "", false}, Case{"redirected", true, false, "", false},
                   Case{"console", true, true, " ", true},
                   // The keyboard fails while the key is awaited: the end is the same.
                   Case{"console, no key ever", true, true, "", true}}) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        Ending end = EndWithReport(e, c.machine, c.console, c.keys, folder.path());
        ASSERT_TRUE(end.child.exited);
        EXPECT_EQ(end.child.status, 255);
        EXPECT_EQ(end.child.err, expected);
        EXPECT_EQ(end.child.out, "");
        // What was written to a file still open reaches the disk.
        EXPECT_EQ(ReadFile(folder / "PAGE.HTM"), "<p>début</p>\r\n");
        if (!c.machine) {
            EXPECT_EQ(end.dump, "");
            continue;
        }
        // The terminal was given back after the report was on the screen.
        EXPECT_THAT(end.dump, testing::HasSubstr("\n" + app::FatalMessageLine(e)));
        EXPECT_EQ(end.dump.find("Hit any key") != std::string::npos, c.prompt) << end.dump;
        if (*c.keys) {
            EXPECT_THAT(end.dump, testing::HasSubstr("script played: yes"));  // the key was awaited
        }
    }
}

TEST(FatalReport, ReportFatalErrorCodeIsTheSameReport) {
    TempFolder folder;
    ChildResult r = RunInChild([] { app::ReportFatalErrorCode(dos::kBadFileName, "FlushKeyboard"); });
    ASSERT_TRUE(r.exited);
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(r.err, "Bad file name in module GENTOOLS at address " + app::FatalAddress("FlushKeyboard") + "\n");
}

// Running out of memory says so, with a French line, whether it is met by
// an allocation or by a thread the system has no room for.
TEST(FatalReport, OutOfMemoryIsToldAsSuch) {
    struct Case {
        const char* name;
        void (*fail)();
        const char* message;
    };
    for (Case c :
         {Case{"allocation", [] { throw std::bad_alloc(); }, "Out of memory"},
          Case{"thread",
               [] { throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again)); },
               "Out of memory"},
          Case{"memory map", [] { throw std::system_error(std::make_error_code(std::errc::not_enough_memory)); },
               "Out of memory"},
          Case{"another system error",
               [] { throw std::system_error(std::make_error_code(std::errc::invalid_argument)); },
               "Illegal function call"}}) {
        SCOPED_TRACE(c.name);
        ChildResult r = RunInChild([&] { app::RunGuarded(c.fail, "GenerateSite"); });
        ASSERT_TRUE(r.exited);
        EXPECT_EQ(r.status, 255);
        EXPECT_EQ(r.err.rfind(std::string(c.message) + " in module TILBERON at address ", 0), 0u) << r.err;
        EXPECT_EQ(r.err.find("Pas assez de m\u00e9moire") != std::string::npos,
                  std::string(c.message) == "Out of memory")
            << r.err;
    }
}

}  // namespace
