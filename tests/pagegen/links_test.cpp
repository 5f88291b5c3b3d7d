// Links between records after TILBERON's rewrite of the record headers,
// pointers that lead nowhere, and the safety of the pages' file names.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <regex>
#include <set>

#include "gedcom/tree.h"
#include "pagegen/generator.h"
#include "pagegen/public/file_names.h"
#include "pagegen/site/page_folder.h"
#include "pagegen_fixture.h"
#include "platform/dos_error.h"

namespace {

using namespace pagegen_test;

// Headers rewritten ("0 @I1@ INDI", "0 @F7@ FAM"), pointers left as the
// product wrote them; one family pointer and one child pointer lead nowhere.
const char kRewritten[] =
    "0 HEAD\r\n1 CHAR ANSI\r\n"
    "0 @I1@ INDI\r\n1 NAME Pierre /Durand/\r\n1 SEX M\r\n1 DEAT Y\r\n1 FAMS @7@\r\n"
    "0 @I2@ INDI\r\n1 NAME Anne /Roux/\r\n1 SEX F\r\n1 DEAT Y\r\n1 FAMS @7@\r\n1 FAMC @99@\r\n"
    "0 @I3@ INDI\r\n1 NAME Luc /Durand/\r\n1 SEX M\r\n1 DEAT Y\r\n1 FAMC @7@\r\n"
    "0 @F7@ FAM\r\n1 HUSB @1@\r\n1 WIFE @2@\r\n1 CHIL @3@\r\n1 CHIL @42@\r\n"
    "0 TRLR\r\n";

// The tree is read straight from the text, with no drive or pages. Its links are positions in
// tree.people and tree.families, in the order of the file: I1 is person 0, I2 is 1, I3 is 2, and
// F7 is family 0.
TEST(Links, PointersFindTheRewrittenHeaders) {
    gedcom::Tree tree = gedcom::ReadTree(kRewritten);
    ASSERT_EQ(tree.people.size(), 3u);
    ASSERT_EQ(tree.families.size(), 1u);
    const gedcom::Family& f = tree.families[0];
    EXPECT_EQ(f.husband, 0);
    EXPECT_EQ(f.wife, 1);
    EXPECT_EQ(f.children, std::vector<int>{2});
    // A pointer that finds no record is kept apart, without its at signs, so children holds only
    // positions that can be followed.
    EXPECT_EQ(f.missingChildRefs, std::vector<std::string>{"42"});
    EXPECT_EQ(tree.people[2].parentFamilies, std::vector<int>{0});
    EXPECT_EQ(tree.people[0].spouseFamilies, std::vector<int>{0});
    EXPECT_EQ(tree.people[1].missingParentRefs, std::vector<std::string>{"99"});
    // An exact identifier wins over the prefixed one; each kind has its own.
    EXPECT_EQ(tree.FindPerson("@I1@"), 0);
    // No record is called 1, so the search goes on to the prefixed I1.
    EXPECT_EQ(tree.FindPerson("@1@"), 0);
    EXPECT_EQ(tree.FindFamily("@7@"), 0);
    // Number 1 exists only as a person and 7 only as a family, so each search must fail rather
    // than cross over to the other kind.
    EXPECT_EQ(tree.FindFamily("@1@"), gedcom::kNone);
    EXPECT_EQ(tree.FindPerson("@7@"), gedcom::kNone);
}

TEST(Links, PointerToNothingIsPlainText) {
    TempDrive drive;
    drive.Prepare(kRewritten);
    pagegen::GenerateSite(nullptr);
    std::string anne = ReadFile(drive.site() / "indiv" / "I2.htm");
    EXPECT_THAT(anne, testing::HasSubstr("<span class=\"absent\">famille @99@ (absent du fichier)</span>"));
    std::string family = ReadFile(drive.site() / "familles" / "F7.htm");
    EXPECT_THAT(family, testing::HasSubstr("<span class=\"absent\">individu @42@ (absent du fichier)</span>"));
    // The end of the name is enough to catch a link with or without a prefix, such as F99.htm or
    // 99.htm.
    for (const std::string* page : {&anne, &family}) {
        EXPECT_EQ(page->find("99.htm"), std::string::npos);
        EXPECT_EQ(page->find("42.htm"), std::string::npos);
    }
    // The child that does exist, next to the missing one, keeps its link, written relative to the
    // familles folder.
    EXPECT_THAT(family, testing::HasSubstr("href=\"../indiv/I3.htm\""));
}

TEST(FileNames, OnlyLettersDigitsDashAndUnderscore) {
    struct Case {
        const char* id;
        const char* stem;
    };
    // A byte other than a letter, digit or dash becomes an underscore and two capital hex digits,
    // so the two bytes of é give _C3_A9. The underscore is escaped too: otherwise an identifier
    // a_5Cb would get the same stem as a\b.
    const Case cases[] = {
        {"I12", "I12"},
        {"F0-386", "F0-386"},
        {"../../etc/passwd", "_2E_2E_2F_2E_2E_2Fetc_2Fpasswd"},
        {"a\\b", "a_5Cb"},
        {"Abraham_Simpson", "Abraham_5FSimpson"},
        {"x y", "x_20y"},
        {"", "__0"},
        {"\xC3\xA9", "_C3_A9"},
        {"nul\x01", "nul_01"},
    };
    // regex_match must cover the whole stem, and the plus sign refuses an empty one.
    const std::regex safe("[A-Za-z0-9_-]+");
    for (const Case& c : cases) {
        std::string stem = pagegen::SafeStem(c.id);
        EXPECT_EQ(stem, c.stem) << c.id;
        EXPECT_TRUE(std::regex_match(stem, safe)) << c.id;
    }
    // Very long identifiers are cut, still of safe bytes.
    std::string stem = pagegen::SafeStem(std::string(500, '/'));
    // At three characters for each slash, the uncut stem would be 1500 long.
    EXPECT_LE(stem.size(), 96u);
    EXPECT_TRUE(std::regex_match(stem, safe));
    // Surnames follow another rule than identifiers: accents are dropped, letters become capitals,
    // and an apostrophe or space turns into a dash.
    EXPECT_EQ(pagegen::SurnameStem("d'Alembert"), "D-ALEMBERT");
    EXPECT_EQ(pagegen::SurnameStem("Lefèvre du Pré"), "LEFEVRE-DU-PRE");
}

TEST(FileNames, NamesThatDosWouldConfuseAreToldApart) {
    // A name given here counts as taken from the start, which is why Index gets a suffix below on
    // its first claim.
    pagegen::FileNamer namer({"INDEX"});
    EXPECT_EQ(namer.Claim("I1"), "I1");
    EXPECT_EQ(namer.Claim("i1"), "i1__2");  // the same file on DOS
    EXPECT_EQ(namer.Claim("I1"), "I1__3");  // a repeated identifier
    // CON is a device on DOS, so even its first claim can't have the bare name.
    EXPECT_EQ(namer.Claim("CON"), "CON__2");
    EXPECT_EQ(namer.Claim("Index"), "Index__2");
    // This name was already handed out, as i1__2, so it takes a suffix of its own.
    EXPECT_EQ(namer.Claim("I1__2"), "I1__2__2");
}

TEST(FileNames, ManyNamesStayToldApartAsTheTableGrows) {
    pagegen::FileNamer namer;
    namer.Reserve(100);  // fewer than are claimed: the table grows past it
    for (int i = 0; i < 5000; ++i) ASSERT_EQ(namer.Claim("I" + std::to_string(i)), "I" + std::to_string(i));
    // Every seventh name comes back in lower case and must still meet its capital twin, claimed
    // before or after the table grew.
    for (int i = 0; i < 5000; i += 7) ASSERT_EQ(namer.Claim("i" + std::to_string(i)), "i" + std::to_string(i) + "__2");
    EXPECT_EQ(namer.Claim("lpt9"), "lpt9__2");
    // 4999 is not a multiple of 7, so the loop above left it alone and its second claim gets 2,
    // not 3.
    EXPECT_EQ(namer.Claim("I4999"), "I4999__2");
}

TEST(FileNames, HostileIdentifiersStayInTheirFolder) {
    TempDrive drive;
    drive.Prepare(
        "0 HEAD\r\n0 @../../OUT@ INDI\r\n1 NAME Eve /Evil/\r\n1 FAMS @..\\F@\r\n"
        "0 @..\\F@ FAM\r\n1 WIFE @../../OUT@\r\n0 @i1@ INDI\r\n1 NAME A /B/\r\n0 @I1@ INDI\r\n1 NAME C /D/\r\n0 "
        "TRLR\r\n");
    pagegen::GenerateSite(nullptr);
    std::set<std::string> top;
    for (const auto& e : fs::directory_iterator(drive.root())) top.insert(e.path().filename().string());
    // Unescaped, ../../OUT would climb from site/indiv to the root of the drive and show up here
    // as an extra entry.
    EXPECT_EQ(top, (std::set<std::string>{"GEDCOM.GED", pagegen::kPageList, "site"}));
    auto files = drive.SiteFiles();
    EXPECT_EQ(files.count("indiv/_2E_2E_2F_2E_2E_2FOUT.htm"), 1u);
    EXPECT_EQ(files.count("familles/_2E_2E_5CF.htm"), 1u);
    // Two identifiers that only letter case tells apart: two pages.
    EXPECT_EQ(files.count("indiv/i1.htm"), 1u);
    // The record i1 comes first in the file and keeps its name; I1 then takes the suffix.
    EXPECT_EQ(files.count("indiv/I1__2.htm"), 1u);
}

TEST(PageFolders, ALinkIsReplacedNotFollowedAndCaseIsIgnored) {
    TempDrive drive;
    fs::create_directories(drive.site());
    WriteFile(drive.root() / "outside.txt", "keep");
    ASSERT_EQ(symlink((drive.root() / "outside.txt").c_str(), (drive.site() / "A.htm").c_str()), 0);
    WriteFile(drive.site() / "b.HTM", "old");
    {
        // The folder's scope ends before the checks, so they see the directory as it is once the
        // object is gone.
        pagegen::PageFolder folder(drive.site().string());
        folder.Write("A.htm", "new a");
        folder.Write("B.htm", "new b");
    }
    EXPECT_EQ(ReadFile(drive.root() / "outside.txt"), "keep");
    EXPECT_FALSE(fs::is_symlink(drive.site() / "A.htm"));
    EXPECT_EQ(ReadFile(drive.site() / "A.htm"), "new a");
    // On a file system that tells case apart, b.HTM and B.htm could both exist, so the old page
    // has to be gone.
    EXPECT_FALSE(fs::exists(drive.site() / "b.HTM"));
    EXPECT_EQ(ReadFile(drive.site() / "B.htm"), "new b");
}

TEST(PageFolders, AReadOnlyPageIsNotReplaced) {
    TempDrive drive;
    fs::create_directories(drive.site());
    WriteFile(drive.site() / "R.htm", "mine");
    // On POSIX, the right to remove or rename a file comes from its directory, which stays
    // writable here. The mode of the file alone would not stop a page from being swapped in by
    // renaming.
    chmod((drive.site() / "R.htm").c_str(), 0444);
    pagegen::PageFolder folder(drive.site().string());
    try {
        folder.Write("R.htm", "new");
        FAIL() << "written over a read-only file";
    } catch (const dos::DosError& e) {
        EXPECT_EQ(e.code(), dos::kPathFileAccessError);
    }
    // The refusal must also come before anything of the old page is lost.
    EXPECT_EQ(ReadFile(drive.site() / "R.htm"), "mine");
}

}  // namespace
