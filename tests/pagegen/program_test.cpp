// The built tilbero1 as TILBERON starts it: no arguments, in the folder
// that holds GEDCOM.GED and SITE. Without a terminal it writes its summary
// on standard output; a missing input ends with the DOS message, the line
// that says what is missing where, and status 255.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "pagegen_fixture.h"

namespace {

using namespace pagegen_test;
using ::testing::HasSubstr;

const fs::path kFamily = fs::path(TILBERON_SOURCE_DIR) / "tests" / "pagegen" / "family";

// Without a terminal the summary goes to standard output; a second run
// over the same tree says it wrote nothing.
TEST(Program, WithoutATerminalItWritesTheSiteAndItsSummary) {
    TempDrive drive;
    drive.Prepare(ReadFile(kFamily / "GEDCOM.GED"));
    const std::string ready = "Site prêt : " + (drive.site() / "index.htm").string() + "\n";
    ChildRun r = RunGenerator(drive.root());
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, ready +
                         "Personnes publiées : 7 ; tenues pour vivantes : 1\n"
                         "Fichiers écrits : 47 ; inchangés : 0 ; pages retirées : 0\n"
                         "Images copiées : 0 ; plan du site : non écrit\n");
    EXPECT_EQ(r.err, "");
    EXPECT_TRUE(fs::exists(drive.site() / "indiv" / "I1.htm"));
    EXPECT_TRUE(fs::exists(drive.site() / "patro" / "index.htm"));
    r = RunGenerator(drive.root());
    EXPECT_EQ(r.status, 0);
    EXPECT_THAT(r.out, HasSubstr("Fichiers écrits : 0 ; inchangés : 47 ; pages retirées : 0\n"));
}

// The DOS message stays the report's line; the next says which file or
// folder, and where it was looked for.
TEST(Program, MissingInputsEndWithTheDosMessageAndWhatIsMissingWhere) {
    struct Case {
        bool gedcom, site;
        const char* message;
        std::string detail;
    };
    TempDrive drive;
    const std::string where = drive.root().string();
    for (const Case& c :
         {Case{false, true, "File not found in module TILBERON at address ",
               "GEDCOM.GED introuvable dans le dossier " + where +
                   " : le programme le cherche dans le dossier où il est lancé (sous ce nom, en majuscules ou en "
                   "minuscules).\n"},
          Case{true, false, "Path not found in module TILBERON at address ",
               "Dossier site introuvable dans le dossier " + where +
                   " : il est fait par tilberon (« Création du site »), qui lance ensuite tilbero1.\n"}}) {
        fs::remove_all(drive.site());
        fs::remove(drive.root() / "GEDCOM.GED");
        if (c.gedcom) WriteFile(drive.root() / "GEDCOM.GED", ReadFile(kFamily / "GEDCOM.GED"));
        if (c.site) fs::create_directories(drive.site());
        ChildRun r = RunGenerator(drive.root());
        EXPECT_EQ(r.status, 255) << c.message;
        EXPECT_EQ(r.out, "");
        ASSERT_EQ(r.err.rfind(c.message, 0), 0u) << r.err;
        const std::size_t line = std::string(c.message).size() + 10;  // "XXXX:XXXX\n"
        EXPECT_EQ(r.err.substr(line), c.detail);
    }
}

}  // namespace
