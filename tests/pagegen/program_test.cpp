// The built tilbero1 as TILBERON starts it: no arguments, in the folder
// that holds GEDCOM.GED and SITE. Without a terminal it writes nothing but
// errors; a missing input ends with the DOS message and status 255.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "pagegen_fixture.h"

extern char** environ;

namespace {

using namespace pagegen_test;

struct ChildRun {
    int status = -1;
    std::string out, err;
};

// Runs tilbero1 in folder with no arguments, standard input /dev/null and
// standard output and error to files.
ChildRun RunGenerator(const fs::path& folder) {
    fs::path out = folder.parent_path() / (folder.filename().string() + ".out");
    fs::path err = folder.parent_path() / (folder.filename().string() + ".err");
    pid_t pid = fork();
    if (pid == 0) {
        if (chdir(folder.c_str()) != 0) _exit(120);
        int in = open("/dev/null", O_RDONLY);
        int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(in, 0);
        dup2(o, 1);
        dup2(e, 2);
        std::string program = std::string(TILBERON_BINARY_DIR) + "/tilbero1";
        char* argv[] = {program.data(), nullptr};
        execv(program.c_str(), argv);
        _exit(121);
    }
    ChildRun r;
    int st = 0;
    waitpid(pid, &st, 0);
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    r.out = ReadFile(out);
    r.err = ReadFile(err);
    fs::remove(out);
    fs::remove(err);
    return r;
}

const fs::path kFamily = fs::path(TILBERON_SOURCE_DIR) / "tests" / "pagegen" / "family";

TEST(Program, WithoutATerminalItWritesTheSiteAndNothingElse) {
    TempDrive drive;
    drive.Prepare(ReadFile(kFamily / "GEDCOM.GED"));
    ChildRun r = RunGenerator(drive.root());
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "");
    EXPECT_TRUE(fs::exists(drive.site() / "indiv" / "I1.htm"));
    EXPECT_TRUE(fs::exists(drive.site() / "patro" / "index.htm"));
}

TEST(Program, MissingInputsEndWithTheDosMessage) {
    struct Case {
        bool gedcom, site;
        const char* message;
    };
    for (const Case& c : {Case{false, true, "File not found in module TILBERON at address "},
                          Case{true, false, "Path not found in module TILBERON at address "}}) {
        TempDrive drive;
        if (c.gedcom) WriteFile(drive.root() / "GEDCOM.GED", ReadFile(kFamily / "GEDCOM.GED"));
        if (c.site) fs::create_directories(drive.site());
        ChildRun r = RunGenerator(drive.root());
        EXPECT_EQ(r.status, 255) << c.message;
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err.rfind(c.message, 0), 0u) << r.err;
        EXPECT_EQ(r.err.size(), std::string(c.message).size() + 10) << r.err;  // "XXXX:XXXX\n"
    }
}

}  // namespace
