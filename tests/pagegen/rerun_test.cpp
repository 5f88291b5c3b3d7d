// A re-run of the generator over its own site: nothing made again when
// nothing changed, everything made again when anything did; the style sheet
// it left brought up to date, the one the user changed kept.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <vector>

#include "app/site_layout.h"
#include "pagegen/generator.h"
#include "pagegen/site_record.h"
#include "pagegen/style_sheet.h"
#include "pagegen_fixture.h"

namespace {

using namespace pagegen_test;

const fs::path kFamily = fs::path(TILBERON_SOURCE_DIR) / "tests" / "pagegen" / "family";

// The stages a run went through.
struct Stages : pagegen::ProgressSink {
    std::vector<pagegen::Stage> begun;
    void Begin(pagegen::Stage stage, std::size_t) override { begun.push_back(stage); }
    void Advance(pagegen::Stage, std::size_t) override {}
    bool MadePages() const {
        for (pagegen::Stage s : begun)
            if (s == pagegen::Stage::kIndividuals) return true;
        return false;
    }
};

Stages RunOnce() {
    Stages stages;
    pagegen::GenerateSite(&stages);
    return stages;
}

TEST(Rerun, NothingChangedIsNothingToMakeAndAnyChangeMakesEverythingAgain) {
    TempDrive drive;
    const std::string gedcom = ReadFile(kFamily / "GEDCOM.GED");
    drive.Prepare(gedcom);
    EXPECT_TRUE(RunOnce().MadePages());
    const auto site = drive.SiteFiles();

    Stages same;
    pagegen::SiteSummary summary = pagegen::GenerateSite(&same);
    EXPECT_FALSE(same.MadePages());
    EXPECT_EQ(summary.people, 8u);
    EXPECT_EQ(summary.families, 3u);
    EXPECT_EQ(summary.surnames, 4u);
    EXPECT_EQ(summary.written, 0u);
    EXPECT_EQ(summary.homePage, (drive.site() / "index.htm").string());
    EXPECT_EQ(drive.SiteFiles(), site);

    struct Change {
        const char* what;
        std::function<void()> make;
    };
    const Change changes[] = {
        {"a page deleted", [&] { fs::remove(drive.site() / "indiv" / "I3.htm"); }},
        {"the home page written again by TILBERON",
         [&] { WriteFile(drive.site() / "index.htm", "<HTML><BODY>accueil</BODY></HTML>\r\n"); }},
        {"the tree changed", [&] { WriteFile(drive.root() / "GEDCOM.GED", gedcom + "\r\n"); }},
        {"the page list lost", [&] { fs::remove(drive.site() / ".pages-du-site"); }},
        {"the site's address given", [&] { WriteFile(drive.root() / "ADRESSE-DU-SITE.TXT", "https://exemple.fr/\n"); }},
    };
    for (const Change& c : changes) {
        SCOPED_TRACE(c.what);
        c.make();
        EXPECT_TRUE(RunOnce().MadePages());
        EXPECT_TRUE(fs::exists(drive.site() / "indiv" / "I3.htm"));
        EXPECT_NE(ReadFile(drive.site() / "index.htm").find(app::kHomeMarker), std::string::npos);
        // And then, again, nothing to do.
        EXPECT_FALSE(RunOnce().MadePages());
    }
}

TEST(Rerun, TheStyleSheetLeftByAnEarlierRunIsBroughtUpToDateAndTheUsersKept) {
    TempDrive drive;
    const std::string gedcom = ReadFile(kFamily / "GEDCOM.GED");
    drive.Prepare(gedcom);
    RunOnce();
    // The sheet an older generator left, as its page list records it.
    const std::string older = "body { color: black; }\n";
    WriteFile(drive.site() / "genealogie.css", older);
    std::string list = ReadFile(drive.site() / ".pages-du-site");
    std::size_t end = list.find('\n');
    std::optional<pagegen::SiteRecord> record = pagegen::ParseRecordLine(list.substr(0, end));
    ASSERT_TRUE(record.has_value());
    record->sheet = pagegen::Digest(older);
    WriteFile(drive.site() / ".pages-du-site", pagegen::RecordLine(*record) + list.substr(end));
    WriteFile(drive.root() / "GEDCOM.GED", gedcom + "\r\n");  // a run that makes the pages
    RunOnce();
    EXPECT_EQ(ReadFile(drive.site() / "genealogie.css"), pagegen::StyleSheet());

    // One the user changed stays, run after run.
    const std::string mine = pagegen::StyleSheet().data() + std::string("nav { background: green; }\n");
    WriteFile(drive.site() / "genealogie.css", mine);
    WriteFile(drive.root() / "GEDCOM.GED", gedcom);
    RunOnce();
    EXPECT_EQ(ReadFile(drive.site() / "genealogie.css"), mine);
    WriteFile(drive.root() / "GEDCOM.GED", gedcom + "\r\n");
    RunOnce();
    EXPECT_EQ(ReadFile(drive.site() / "genealogie.css"), mine);
}

TEST(SiteRecord, ReadsBackWhatItWritesAndNothingElse) {
    pagegen::SiteRecord r{"00ff", 100000, 40000, 2500, 3, 0x1234, 0};
    std::optional<pagegen::SiteRecord> back = pagegen::ParseRecordLine(pagegen::RecordLine(r));
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->fingerprint, "00ff");
    EXPECT_EQ(back->people, 100000u);
    EXPECT_EQ(back->families, 40000u);
    EXPECT_EQ(back->surnames, 2500u);
    EXPECT_EQ(back->missingPictures, 3u);
    EXPECT_EQ(back->home, 0x1234u);
    EXPECT_EQ(back->sheet, 0u);
    for (const char* line : {"", "/INDEX.HTML", "#empreinte", "#empreinte ab 1 2 3", "#empreinte ab 1 2 3 4 zz 0"})
        EXPECT_FALSE(pagegen::ParseRecordLine(line).has_value()) << line;
    EXPECT_NE(pagegen::Digest("a"), pagegen::Digest("b"));
    EXPECT_NE(pagegen::Digest(std::string(9, '\0')), pagegen::Digest(std::string(10, '\0')));
}

}  // namespace
