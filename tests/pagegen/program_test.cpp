// The built tilbero1 as TILBERON starts it: no arguments, in the folder
// that holds GEDCOM.GED and SITE. Without a terminal it writes nothing but
// errors; a missing input ends with the DOS message and status 255.
#include <gtest/gtest.h>

#include "pagegen_fixture.h"

namespace {

using namespace pagegen_test;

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
