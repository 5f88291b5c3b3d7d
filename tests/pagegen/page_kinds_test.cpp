// The list of page kinds as a run follows it: each stage of the progress
// begins once, in order, and ends counting what its kinds wrote; every
// folder of a kind is a folder of the site's table.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "app/site_layout.h"
#include "pagegen/generator.h"
#include "pagegen/page_kinds.h"
#include "pagegen_fixture.h"

namespace {

using namespace pagegen_test;

const fs::path kFamily = fs::path(TILBERON_SOURCE_DIR) / "tests" / "pagegen" / "family";

// What the progress was told: the stages in the order begun, with their
// totals, and the last count of each.
struct Told : pagegen::ProgressSink {
    std::vector<std::size_t> begun;
    std::map<std::size_t, std::size_t> total, done;
    void Begin(pagegen::Stage stage, std::size_t steps) override {
        begun.push_back(static_cast<std::size_t>(stage));
        total[static_cast<std::size_t>(stage)] = steps;
        done[static_cast<std::size_t>(stage)] = 0;
    }
    void Advance(pagegen::Stage stage, std::size_t count) override { done[static_cast<std::size_t>(stage)] = count; }
};

std::size_t FilesIn(const std::map<std::string, std::string>& files, const std::string& folder) {
    std::size_t n = 0;
    for (const auto& [name, bytes] : files) n += name.rfind(folder + "/", 0) == 0;
    return n;
}

TEST(PageKinds, EveryStageBeginsOnceInOrderAndEndsCountingWhatItsKindsWrote) {
    TempDrive drive;
    drive.Prepare(ReadFile(kFamily / "GEDCOM.GED"));
    Told told;
    pagegen::SiteSummary summary = pagegen::GenerateSite(&told);
    ASSERT_TRUE(summary.unwritten.empty());
    std::vector<std::size_t> all;
    for (std::size_t s = 0; s < pagegen::StageCount(); ++s) all.push_back(s);
    EXPECT_EQ(told.begun, all);
    for (std::size_t s = 1; s < pagegen::StageCount(); ++s)
        EXPECT_EQ(told.done[s], told.total[s]) << pagegen::StageLabel(static_cast<pagegen::Stage>(s));

    // Counted a step a page, but the surnames: one for their index, one a
    // surname however many parts its page has.
    const auto files = drive.SiteFiles();
    auto total = [&](const char* kind) { return told.total[static_cast<std::size_t>(pagegen::StageOf(kind))]; };
    EXPECT_EQ(total("individus"), 8u);
    EXPECT_EQ(total("familles"), 3u);
    EXPECT_EQ(total("patronymes"), 1 + summary.surnames + 1);  // and the page of those without a surname
    EXPECT_EQ(total("époux"), FilesIn(files, "epoux") + FilesIn(files, "epouses"));
    // The newest kinds count too: the index of every person, the search
    // index and its script; the sources, the places and the gallery.
    EXPECT_EQ(total("index des individus"), FilesIn(files, "personnes") + FilesIn(files, "recherche") + 1);
    EXPECT_EQ(total("lieux"), FilesIn(files, "sources") + FilesIn(files, "lieux") + FilesIn(files, "galerie"));
    EXPECT_GT(total("lieux"), 2u);
}

TEST(PageKinds, EachKindHasAFolderOfTheTableAndAStageOfItsOwnLabel) {
    std::set<std::string> names;
    for (std::size_t k = 0; k < pagegen::PageKinds().size(); ++k) {
        const pagegen::PageKind& kind = pagegen::PageKinds()[k];
        EXPECT_TRUE(names.insert(kind.name).second) << kind.name << " twice";
        EXPECT_LT(static_cast<std::size_t>(kind.folder), app::kFolderCount) << kind.name;
        EXPECT_STREQ(pagegen::StageLabel(pagegen::StageOf(k)), kind.stage) << kind.name;
        EXPECT_EQ(pagegen::StageOf(kind.name), pagegen::StageOf(k)) << kind.name;
        // A link to the folder's index needs a folder of its own.
        if (kind.nav) {
            EXPECT_NE(kind.folder, app::Folder::kSite) << kind.name;
        }
    }
    EXPECT_LE(pagegen::StageCount(), pagegen::kMostStages);
    EXPECT_STREQ(pagegen::StageLabel(pagegen::Stage::kReading), "Lecture de GEDCOM.GED");
}

}  // namespace
