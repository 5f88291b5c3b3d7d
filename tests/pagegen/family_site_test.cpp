// One small family from GEDCOM.GED to the finished site, page by page
// against the expected files, and what the generator does with the home
// page, with GEDCOM.GED and with missing inputs.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>

#include "pagegen/generator.h"
#include "pagegen/site/site_record.h"
#include "pagegen_fixture.h"
#include "platform/dos_error.h"
#include "text/helpers.h"

namespace {

using namespace pagegen_test;

const fs::path kFamily = fs::path(TILBERON_SOURCE_DIR) / "tests" / "pagegen" / "family";

std::map<std::string, std::string> ExpectedFiles() {
    std::map<std::string, std::string> files;
    fs::path root = kFamily / "expected";
    for (const auto& e : fs::recursive_directory_iterator(root))
        if (e.is_regular_file()) files[fs::relative(e.path(), root).string()] = ReadFile(e.path());
    return files;
}

TEST(Site, SmallFamilyGivesTheExpectedPages) {
    TempDrive drive;
    drive.Prepare(ReadFile(kFamily / "GEDCOM.GED"));
    pagegen::SiteSummary summary = pagegen::GenerateSite(nullptr);
    EXPECT_EQ(summary.people, 8u);
    EXPECT_EQ(summary.families, 3u);
    EXPECT_EQ(summary.surnames, 4u);
    EXPECT_EQ(summary.homePage, (drive.site() / "index.htm").string());
    auto written = drive.SiteFiles();
    // The page list, beside GEDCOM.GED, opens with the record of the run
    // (whose fingerprint changes with every build of the generator), then
    // names every file written but the home page, with what it holds.
    pagegen::PageList list = pagegen::ParsePageList(ReadFile(drive.root() / pagegen::kPageList));
    ASSERT_TRUE(list.record.has_value());
    EXPECT_EQ(list.record->people, 8u);
    EXPECT_EQ(list.record->families, 3u);
    EXPECT_EQ(list.record->surnames, 4u);
    EXPECT_EQ(list.record->home, pagegen::Digest(written["index.htm"]));
    EXPECT_EQ(list.record->sheet, pagegen::Digest(written["genealogie.css"]));
    std::set<std::string> listed;
    for (const pagegen::WrittenFile& f : list.files) {
        std::string path = f.key.empty() ? f.name : text::LowerAscii(f.key) + "/" + f.name;
        ASSERT_TRUE(f.known) << path;
        EXPECT_TRUE(listed.insert(path).second) << path;
        ASSERT_EQ(written.count(path), 1u) << path;
        EXPECT_EQ(f.digest, pagegen::Digest(written[path])) << path;
        EXPECT_EQ(f.size, written[path].size()) << path;
        struct stat st;
        ASSERT_EQ(stat((drive.site() / path).c_str(), &st), 0) << path;
        EXPECT_EQ(f.inode, static_cast<std::uint64_t>(st.st_ino)) << path;
    }
    EXPECT_EQ(listed.size() + 1, written.size());  // all but the home page
    EXPECT_EQ(listed.count("index.htm"), 0u);
    if (std::getenv("PAGEGEN_UPDATE_EXPECTED")) {
        // Regenerates the expected files after a deliberate change; review
        // the difference before committing it.
        fs::remove_all(kFamily / "expected");
        for (const auto& [name, bytes] : written) {
            fs::create_directories((kFamily / "expected" / name).parent_path());
            WriteFile(kFamily / "expected" / name, bytes);
        }
    }
    auto expected = ExpectedFiles();
    std::vector<std::string> writtenNames, expectedNames;
    for (const auto& [name, bytes] : written) writtenNames.push_back(name);
    for (const auto& [name, bytes] : expected) expectedNames.push_back(name);
    EXPECT_EQ(writtenNames, expectedNames);
    for (const auto& [name, bytes] : expected) {
        auto it = written.find(name);
        if (it != written.end()) {
            EXPECT_EQ(it->second, bytes) << name;
        }
    }
}

TEST(Site, HomePageKeepsItsTenLinesAndGetsTheLinksOnce) {
    TempDrive drive;
    std::string gedcom = ReadFile(kFamily / "GEDCOM.GED");
    drive.Prepare(gedcom);
    pagegen::GenerateSite(nullptr);
    std::string once = ReadFile(drive.site() / "index.htm");
    ASSERT_EQ(once.compare(0, TenLineHomePage().size(), TenLineHomePage()), 0);
    std::string added = once.substr(TenLineHomePage().size());
    EXPECT_EQ(added.rfind(pagegen::kHomeMarker, 0), 0u);
    EXPECT_THAT(added, testing::HasSubstr("<A HREF=\"patro/index.htm\">"));
    EXPECT_THAT(added, testing::HasSubstr("<A HREF=\"epoux/index.htm\">"));
    EXPECT_THAT(added, testing::HasSubstr("<A HREF=\"epouses/index.htm\">"));
    EXPECT_THAT(added, testing::HasSubstr("8 individus et 3 familles"));
    EXPECT_EQ(added.substr(added.size() - 2), "\r\n");
    // A second run gives the same page, not a second set of links.
    pagegen::GenerateSite(nullptr);
    EXPECT_EQ(ReadFile(drive.site() / "index.htm"), once);
    // GEDCOM.GED is read, never changed; no work file is left anywhere.
    EXPECT_EQ(ReadFile(drive.root() / "GEDCOM.GED"), gedcom);
    for (const auto& e : fs::recursive_directory_iterator(drive.root()))
        if (e.path().filename() != pagegen::kPageList) {
            EXPECT_NE(e.path().filename().string()[0], '.') << e.path();
        }
}

TEST(Site, AStyleSheetTheUserChangedStays) {
    TempDrive drive;
    drive.Prepare(ReadFile(kFamily / "GEDCOM.GED"));
    WriteFile(drive.site() / "genealogie.css", "body { color: red; }\n");
    pagegen::GenerateSite(nullptr);
    EXPECT_EQ(ReadFile(drive.site() / "genealogie.css"), "body { color: red; }\n");
}

TEST(Site, MissingInputsAreDosErrorsAndNothingIsWritten) {
    struct Case {
        bool gedcom, site;
        int code;
    };
    for (const Case& c : {Case{false, true, dos::kFileNotFound}, Case{true, false, dos::kPathNotFound}}) {
        TempDrive drive;
        if (c.gedcom) WriteFile(drive.root() / "GEDCOM.GED", ReadFile(kFamily / "GEDCOM.GED"));
        if (c.site) fs::create_directories(drive.site());
        try {
            pagegen::GenerateSite(nullptr);
            ADD_FAILURE() << "no error";
        } catch (const dos::DosError& e) {
            EXPECT_EQ(e.code(), c.code);
        }
        std::size_t entries = 0;
        for (auto it = fs::recursive_directory_iterator(drive.root()); it != fs::recursive_directory_iterator(); ++it)
            ++entries;
        EXPECT_EQ(entries, (c.gedcom ? 1u : 0u) + (c.site ? 1u : 0u));
    }
}

TEST(Site, NamesAreMatchedWithoutRegardToCase) {
    // The folders and files as another spelling of the same DOS names.
    TempDrive drive;
    WriteFile(drive.root() / "gedcom.ged", ReadFile(kFamily / "GEDCOM.GED"));
    for (const char* d : {"patro", "Indiv", "familles", "EPOUX"}) fs::create_directories(drive.root() / "site" / d);
    WriteFile(drive.root() / "site" / "INDEX.HTM", TenLineHomePage());
    pagegen::SiteSummary summary = pagegen::GenerateSite(nullptr);
    EXPECT_EQ(summary.homePage, (drive.root() / "site" / "INDEX.HTM").string());
    EXPECT_TRUE(fs::exists(drive.root() / "site" / "Indiv" / "I1.htm"));
    // A missing folder is made, spelt as TILBERON spells it.
    EXPECT_TRUE(fs::exists(drive.root() / "site" / "epouses" / "index.htm"));
    EXPECT_FALSE(fs::exists(drive.root() / "SITE"));
    EXPECT_THAT(ReadFile(drive.root() / "site" / "INDEX.HTM"), testing::HasSubstr(pagegen::kHomeMarker));
    // The links use the names as they are on disk.
    EXPECT_EQ(BrokenLinks(drive.root() / "site"), std::vector<std::string>{});
    EXPECT_THAT(ReadFile(drive.root() / "site" / "Indiv" / "I1.htm"), testing::HasSubstr("href=\"../index.html\""));
    EXPECT_THAT(ReadFile(drive.root() / "site" / "index.html"), testing::HasSubstr("href=\"INDEX.HTM\""));
}

}  // namespace
