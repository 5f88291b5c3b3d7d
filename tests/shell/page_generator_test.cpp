// The hand-off to the page generator: where the sibling is found, what is
// checked before it is started, and the start itself in a forked child with
// a stub sibling written by the test.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>

#include "app/fatal_report.h"
#include "platform/dos_drive.h"
#include "platform/dos_error.h"
#include "platform/dos_files.h"
#include "shell/page_generator.h"
#include "support/child_process.h"
#include "ui/console.h"

namespace {

namespace fs = std::filesystem;
using child_test::ChildResult;
using child_test::ReadFile;
using child_test::RunInChild;
using child_test::TempFolder;
using child_test::WriteFile;

// A sibling that tells who it is, how many arguments it got and where it
// runs, then ends with status 42.
void WriteStub(const fs::path& path, const std::string& who, mode_t mode = 0755) {
    WriteFile(path, "#!/bin/sh\n{ echo " + who + "; echo \"$#\"; pwd -P; } > \"$(pwd -P)/sibling-ran.txt\"\nexit 42\n");
    chmod(path.c_str(), mode);
}

TEST(PageGenerator, NameFollowsTheCurrentFolder) {
    TempFolder drive;
    fs::create_directory(drive / "Site");
    dos::SetDriveRoot(drive.path().string());
    EXPECT_EQ(shell::PageGeneratorName(), "C:\\TILBERO1.EXE");
    dos::CurrentDrive().ChangeFolder("\\SITE");
    EXPECT_EQ(shell::PageGeneratorName(), "C:\\Site\\TILBERO1.EXE");
}

TEST(PageGenerator, FoundOnlyBesideTheProgram) {
    struct Case {
        const char* name;
        std::vector<std::string> data, program;  // entries made ("/" at the end: a folder)
        std::string expected;                    // "program/NAME" or ""
    };
    const Case cases[] = {
        {"exe name", {}, {"TILBERO1.EXE"}, "program/TILBERO1.EXE"},
        {"exe name, other case", {}, {"Tilbero1.Exe"}, "program/Tilbero1.Exe"},
        {"bare name, upper case", {}, {"TILBERO1"}, "program/TILBERO1"},
        {"the exe name before the bare one", {}, {"tilbero1", "tilbero1.exe"}, "program/tilbero1.exe"},
        {"a folder is what is found", {}, {"tilbero1/"}, "program/tilbero1"},
        {"near names do not count", {}, {"tilbero1.sh", "tilbero10", "tilbero1.exe.bak", "xtilbero1"}, ""},
        // A sibling planted beside the user's data is never the one started.
        {"planted in the data folder", {"TILBERO1.EXE", "tilbero1"}, {"tilbero1"}, "program/tilbero1"},
        {"only in the data folder", {"TILBERO1.EXE", "tilbero1"}, {}, ""},
        {"nowhere", {}, {}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder data, program;
        for (auto [folder, names] : {std::pair{&data, &c.data}, std::pair{&program, &c.program}})
            for (const std::string& n : *names) {
                if (n.back() == '/') fs::create_directory(*folder / n.substr(0, n.size() - 1));
                else WriteStub(*folder / n, "stub");
            }
        dos::SetDriveRoot(data.path().string());
        std::string expected;
        if (c.expected.rfind("program/", 0) == 0) expected = (program / c.expected.substr(8)).string();
        EXPECT_EQ(shell::FindPageGenerator(program.path().string()), expected);
    }
    EXPECT_EQ(shell::FindPageGenerator(""), "");
}

TEST(PageGenerator, CheckedForReadingAndStarting) {
    TempFolder f;
    WriteStub(f / "ok", "stub", 0755);
    WriteStub(f / "readonly-x", "stub", 0555);
    WriteStub(f / "not-executable", "stub", 0644);
    WriteStub(f / "unreadable", "stub", 0311);
    WriteStub(f / "no-rights", "stub", 0000);
    fs::create_directory(f / "folder");
    mkfifo((f / "pipe").c_str(), 0755);
    fs::create_symlink(f / "ok", f / "link");
    fs::create_symlink(f / "gone", f / "dangling");
    struct Case {
        std::string path;
        int code;
    };
    const Case cases[] = {
        {(f / "ok").string(), 0},
        {(f / "readonly-x").string(), 0},
        {(f / "link").string(), 0},
        {(f / "missing").string(), dos::kFileNotFound},
        {(f / "no-folder" / "tilbero1").string(), dos::kFileNotFound},
        {(f / "dangling").string(), dos::kFileNotFound},
        {"", dos::kFileNotFound},
        {(f / "folder").string(), dos::kPathFileAccessError},
        {(f / "pipe").string(), dos::kPathFileAccessError},
        {(f / "not-executable").string(), dos::kPathFileAccessError},
        {(f / "unreadable").string(), dos::kPathFileAccessError},
        {(f / "no-rights").string(), dos::kPathFileAccessError},
    };
    for (const Case& c : cases) EXPECT_EQ(shell::CheckPageGenerator(c.path), c.code) << c.path;
}

// StartPageGenerator in a child, on drive C: = folder, with a machine whose
// device records the screen when the terminal is given back. prepare runs
// in the child first.
struct HandOff {
    ChildResult child;
    std::string screenAtRestore;
};

HandOff RunHandOff(
    const TempFolder& folder, const std::function<void()>& prepare = [] {}, const fs::path& programFolder = {}) {
    const std::string dump = (folder / "screen-at-restore").string();
    HandOff h;
    h.child = RunInChild([&] {
        dos::SetDriveRoot(folder.path().string());
        child_test::InstallRecordingMachine(dump);
        ui::Locate(20, 1);
        // A file still open, its line not yet flushed.
        dos::OpenFiles().OpenForOutput(2, "index.htm");
        dos::OpenFiles().WriteLine(2, "<html>");
        prepare();
        shell::StartPageGenerator(programFolder.empty() ? folder.path().string() : programFolder.string());
    });
    h.screenAtRestore = ReadFile(dump);
    fs::remove(dump);
    return h;
}

TEST(PageGenerator, HandOffStartsTheSiblingWithNoArgumentsInTheCurrentFolder) {
    struct Case {
        const char* name;
        std::string folder;  // the DOS current folder, "" for C:\ .
        bool installed;      // the program lies in a folder of its own, not on drive C:
    };
    for (Case c : {Case{"root", "", false}, Case{"sub-folder", "\\Travail", false}, Case{"installed", "", true},
                   Case{"installed, sub-folder", "\\Travail", true}}) {
        SCOPED_TRACE(c.name);
        TempFolder drive, install;
        fs::create_directory(drive / "Travail");
        // Siblings planted in the data folders are never started.
        WriteStub(drive / "Travail" / "tilbero1", "planted");
        if (c.installed) {
            WriteStub(drive / "TILBERO1.EXE", "planted");
            WriteStub(install / "tilbero1", "installed");
        } else {
            WriteStub(drive / "TILBERO1.EXE", "root");
        }
        HandOff h = RunHandOff(
            drive,
            [&] {
                if (!c.folder.empty()) dos::CurrentDrive().ChangeFolder(c.folder);
            },
            c.installed ? install.path() : fs::path());
        ASSERT_TRUE(h.child.exited);
        EXPECT_EQ(h.child.status, 42);  // the sibling's own status
        EXPECT_EQ(h.child.err, "");
        fs::path where = c.folder.empty() ? drive.path() : drive / "Travail";
        EXPECT_EQ(ReadFile(where / "sibling-ran.txt"),
                  std::string(c.installed ? "installed" : "root") + "\n0\n" + where.string() + "\n");
        // Open files were closed (their lines on disk) and the terminal
        // given back before the start; nothing was written on the screen.
        EXPECT_EQ(ReadFile(drive / "index.htm"), "<html>\r\n");
        EXPECT_NE(h.screenAtRestore, "");
        EXPECT_THAT(h.screenAtRestore, testing::Not(testing::HasSubstr(" in module ")));
    }
}

TEST(PageGenerator, SiblingThatCannotBeStartedEndsInTheReport) {
    const std::string notFound = app::FatalMessageLine(dos::DosError(dos::kFileNotFound, "StartPageGenerator"));
    const std::string access = app::FatalMessageLine(dos::DosError(dos::kPathFileAccessError, "StartPageGenerator"));
    const std::string tooMany = app::FatalMessageLine(dos::DosError(dos::kTooManyFiles, "StartPageGenerator"));
    struct Case {
        const char* name;
        std::function<void(const TempFolder&)> make;
        std::function<void()> inChild;
        std::string line;
    };
    const Case cases[] = {
        {"nowhere", [](const TempFolder&) {}, [] {}, notFound},
        {"a folder", [](const TempFolder& d) { fs::create_directory(d / "tilbero1"); }, [] {}, access},
        {"not executable", [](const TempFolder& d) { WriteStub(d / "tilbero1", "x", 0644); }, [] {}, access},
        {"unreadable", [](const TempFolder& d) { WriteStub(d / "tilbero1", "x", 0311); }, [] {}, access},
        {"no file handle left", [](const TempFolder& d) { WriteStub(d / "tilbero1", "x"); },
         [] {
             rlimit lim{32, 32};
             setrlimit(RLIMIT_NOFILE, &lim);
             while (dup(0) >= 0) {}
         },
         tooMany},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder drive;
        WriteFile(drive / "GEDCOM.GED", "0 HEAD\r\n");
        c.make(drive);
        HandOff h = RunHandOff(drive, c.inChild);
        ASSERT_TRUE(h.child.exited);
        EXPECT_EQ(h.child.status, 255);
        EXPECT_EQ(h.child.err, c.line + "\n");
        // The report stood over the last screen when the terminal was given
        // back: on row 21, below the cursor's row 20 (81 bytes a dumped row).
        EXPECT_EQ(h.screenAtRestore.find(c.line), 20 * 81) << h.screenAtRestore;
        EXPECT_FALSE(fs::exists(drive / "sibling-ran.txt"));
        // Nothing of what the run made is lost.
        EXPECT_EQ(ReadFile(drive / "GEDCOM.GED"), "0 HEAD\r\n");
        EXPECT_EQ(ReadFile(drive / "index.htm"), "<html>\r\n");
    }
}

TEST(PageGenerator, StartThatFailsAfterTheTerminalIsGivenBack) {
    struct Case {
        const char* name;
        const char* content;
        bool bigEnvironment;
        int status;
        std::string err;
    };
    const Case cases[] = {
        // More than the system lets a program be started with: as too little
        // memory, status 8 and no message.
        {"too big to start", nullptr, true, 8, ""},
        // Readable and executable, but not a program.
        {"not a program", "\177ELF garbage", false, 255,
         app::FatalMessageLine(dos::DosError(dos::ErrorFromErrno(ENOEXEC), "StartPageGenerator")) + "\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder drive;
        if (c.content) {
            WriteFile(drive / "tilbero1", c.content);
            chmod((drive / "tilbero1").c_str(), 0755);
        } else {
            WriteStub(drive / "tilbero1", "x");
        }
        HandOff h = RunHandOff(drive, [&] {
            if (c.bigEnvironment) setenv("TILBERON_TEST_HUGE", std::string(300000, 'x').c_str(), 1);
        });
        ASSERT_TRUE(h.child.exited);
        EXPECT_EQ(h.child.status, c.status);
        EXPECT_EQ(h.child.err, c.err);
        EXPECT_NE(h.screenAtRestore, "");  // given back before the attempt
        EXPECT_THAT(h.screenAtRestore, testing::Not(testing::HasSubstr(" in module ")));
        EXPECT_FALSE(fs::exists(drive / "sibling-ran.txt"));
    }
}

}  // namespace
