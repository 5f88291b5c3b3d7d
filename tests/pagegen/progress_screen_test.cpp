// The generator on the screen model: the progress window in the toolkit's
// colours with its counters and bars, and the final alert with the path of
// the home page in code page 437.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "pagegen/page_kinds.h"
#include "pagegen/progress_window.h"
#include "pagegen/summary_lines.h"
#include "screen/cp437.h"
#include "screen/screen.h"
#include "support/scripted_device.h"
#include "text/helpers.h"
#include "ui/console.h"
#include "ui/machine.h"
#include "ui/toolkit.h"

namespace {

using pagegen::Stage;
using ::testing::HasSubstr;
using ::testing::Not;

// A scripted device that keeps the screens it was asked to show.
class RecordingDevice : public testing_support::ScriptedDevice {
public:
    void Present(const video::Screen& screen, bool force) override {
        ScriptedDevice::Present(screen, force);
        shown.push_back(screen);
    }
    std::vector<video::Screen> shown;
};

RecordingDevice& InstallRecordingMachine() {
    auto device = std::make_unique<RecordingDevice>();
    RecordingDevice& ref = *device;
    ui::InstallMachine(std::make_unique<ui::Machine>(std::move(device)));
    ui::UiCreateTables();
    ui::UiWindowsReset();
    return ref;
}

int Count(const std::string& row, char c) { return static_cast<int>(std::count(row.begin(), row.end(), c)); }

TEST(Screen, ProgressWindowShowsCountersAndBars) {
    InstallRecordingMachine();
    pagegen::DrawBackground();
    video::Screen& s = ui::M().screen();
    EXPECT_EQ(s.at(2, 1).ch, 177);
    EXPECT_EQ(s.at(2, 1).attr, video::MakeAttr(9, 7));
    EXPECT_EQ(s.border, 49);
    {
        pagegen::ProgressWindow window;
        const int top = pagegen::ProgressWindow::Top();
        EXPECT_THAT(s.Text(top), testing::HasSubstr(" CREATION DES PAGES DE VOTRE SITE "));
        EXPECT_EQ(s.at(top, 4).ch, 218);  // the frame
        EXPECT_EQ(s.at(top + pagegen::ProgressWindow::LabelRow(Stage::kReading) - 1, 4).ch,
                  195);  // the rule under the heading
        const Stage individuals = pagegen::StageOf("individus");
        const int indivLabel = top + pagegen::ProgressWindow::LabelRow(individuals);
        EXPECT_THAT(s.Text(indivLabel), testing::HasSubstr("Pages des individus"));
        EXPECT_EQ(Count(s.Text(indivLabel + 1, 7, 74), '\xB0'), 68);
        EXPECT_EQ(s.at(indivLabel + 1, 7).attr, video::MakeAttr(8, 7));
        // Every stage has its label and bar, the last ones included, and
        // the window and its shadow stand above the title line.
        EXPECT_GE(top, 1);
        for (std::size_t k = 0; k < pagegen::StageCount(); ++k) {
            const Stage stage = static_cast<Stage>(k);
            const int label = top + pagegen::ProgressWindow::LabelRow(stage);
            EXPECT_THAT(s.Text(label), testing::HasSubstr(video::Utf8ToCp437(pagegen::StageLabel(stage))))
                << pagegen::StageLabel(stage);
            EXPECT_EQ(Count(s.Text(label + 1, 7, 74), '\xB0'), 68) << pagegen::StageLabel(stage);
        }
        const int pagesRow = top + pagegen::ProgressWindow::LabelRow(static_cast<Stage>(pagegen::StageCount())) + 1;
        int corner = pagesRow + 1;  // the frame's, under the count or an empty line
        while (corner < video::kRows && s.at(corner, 4).ch != 192) ++corner;
        EXPECT_LE(corner, video::kRows - 2);

        window.Begin(Stage::kReading, 1000);
        window.Advance(Stage::kReading, 1000);
        window.Begin(individuals, 4);  // the reading is complete now
        const int readBar = top + 1 + pagegen::ProgressWindow::LabelRow(Stage::kReading);
        EXPECT_EQ(Count(s.Text(readBar, 7, 74), '\xDB'), 68);
        EXPECT_THAT(s.Text(readBar - 1), testing::HasSubstr("100 %"));
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        window.Advance(individuals, 2);  // a frame is due: drawn
        EXPECT_THAT(s.Text(indivLabel), testing::HasSubstr("2 / 4"));
        EXPECT_EQ(Count(s.Text(indivLabel + 1, 7, 74), '\xDB'), 34);
        EXPECT_EQ(s.at(indivLabel + 1, 7).attr, video::MakeAttr(1, 7));
        EXPECT_EQ(s.at(indivLabel + 1, 74).ch, 176);
        window.Advance(individuals, 3);  // within the same frame: not drawn yet
        EXPECT_THAT(s.Text(indivLabel), testing::HasSubstr("2 / 4"));
        // The line under the bars tells what was written and what was left
        // as it was, not the pages made.
        window.Files(1, 2);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        window.Advance(individuals, 3);
        EXPECT_EQ(s.Text(pagesRow, 5, 76), text::CentreInField("Fichiers \202crits : 1 ; inchang\x82s : 2", 72));
        window.Close();  // the last state is shown before the window goes
    }
    EXPECT_EQ(s.at(pagegen::ProgressWindow::Top(), 4).ch, 177);  // the screen under the window is back
    ui::InstallMachine(nullptr);
}

TEST(Screen, BarsFillInProportion) {
    EXPECT_EQ(pagegen::BarCells(0, 10, 68), 0);
    EXPECT_EQ(pagegen::BarCells(5, 10, 68), 34);
    EXPECT_EQ(pagegen::BarCells(10, 10, 68), 68);
    EXPECT_EQ(pagegen::BarCells(0, 0, 68), 68);  // nothing to do is done
    EXPECT_EQ(pagegen::BarCells(99999, 100000, 68), 67);
}

TEST(Screen, FinalAlertTellsWhereTheSiteIs) {
    RecordingDevice& device = InstallRecordingMachine();
    pagegen::DrawBackground();
    video::Screen before = ui::M().screen();
    device.Keys("\r");
    pagegen::SiteSummary summary;
    summary.homePage = "/home/marie/G\xC3\xA9n\xC3\251alogie/SITE/index.htm";
    pagegen::ShowSiteReady(summary);
    // The alert as it was shown while it waited for the key.
    const video::Screen* alert = nullptr;
    for (const video::Screen& shown : device.shown) {
        for (int row = 1; row <= video::kRows; ++row)
            if (shown.Text(row).find("Votre site est pr\x88t") != std::string::npos) alert = &shown;
    }
    ASSERT_NE(alert, nullptr) << "no alert was shown";
    std::string all;
    for (int row = 1; row <= video::kRows; ++row) all += alert->Text(row) + "\n";
    EXPECT_THAT(all, testing::HasSubstr("C:\\SITE\\index.htm"));
    EXPECT_THAT(all, testing::HasSubstr("/home/marie/G\x82n\202alogie/SITE/index.htm"));
    EXPECT_THAT(all, testing::HasSubstr("\x11 OK \x10"));
    EXPECT_THAT(all, testing::HasSubstr(" CREATION DU SITE "));
    // Enter took the button, and the screen under the alert is back.
    EXPECT_EQ(ui::M().screen().grid, before.grid);
    ui::InstallMachine(nullptr);
}

TEST(Screen, FinalAlertCountsThePicturesNotFoundAndTellsOfABadSiteAddress) {
    RecordingDevice& device = InstallRecordingMachine();
    pagegen::DrawBackground();
    device.Keys("\r");
    pagegen::SiteSummary summary;
    summary.homePage = "/home/marie/SITE/index.htm";
    summary.missingPictures = 3;
    summary.missingPictureList = "/home/marie/IMAGES-INTROUVABLES.TXT";
    summary.siteAddressRefused = true;
    summary.people = 22;
    summary.living = 12;
    summary.written = 5;
    summary.unchanged = 40;
    summary.removed = 2;
    summary.picturesCopied = 4;
    pagegen::ShowSiteReady(summary);
    std::string all;
    for (const video::Screen& shown : device.shown) {
        std::string screen;
        for (int row = 1; row <= video::kRows; ++row) screen += shown.Text(row) + "\n";
        if (screen.find("3 images introuvables ou illisibles") != std::string::npos) all = screen;
    }
    ASSERT_NE(all, "") << "no alert counted the pictures";
    // The summary, the file that names the pictures, the warning on the living.
    for (const char* line :
         {"Personnes publi\202es : 10 ; tenues pour vivantes : 12",
          "Fichiers \202crits : 5 ; inchang\x82s : 40 ; pages retir\202es : 2",
          "Images copi\202es : 4 ; plan du site : non \202crit", "3 images introuvables ou illisibles, nomm\202es dans",
          "IMAGES-INTROUVABLES.TXT \x85 c\x93t\x82 de GEDCOM.GED",
          "Plus de la moiti\x82 des personnes sont tenues pour vivantes", "README.md"})
        EXPECT_THAT(all, HasSubstr(line));
    EXPECT_THAT(all, testing::HasSubstr("ADRESSE-DU-SITE.TXT ignor\x82 : pas de sitemap.xml"));
    // Everything else still in the box, its button too.
    EXPECT_THAT(all, testing::HasSubstr("Votre site est pr\x88t"));
    EXPECT_THAT(all, testing::HasSubstr("/home/marie/SITE/index.htm"));
    EXPECT_THAT(all, testing::HasSubstr("\x11 OK \x10"));
    ui::InstallMachine(nullptr);
}

TEST(Screen, ALongPathIsCutAtItsStart) {
    pagegen::SiteSummary summary;
    summary.homePage = "/" + std::string(200, 'x') + "/SITE/index.htm";
    std::string text = pagegen::SiteReadyText(summary);
    // The path's line: from the bar before it to the one after it.
    std::size_t end = text.find("/SITE/index.htm|") + 15;
    std::size_t start = text.rfind('|', end - 1) + 1;
    std::string last = text.substr(start, end - start);
    EXPECT_EQ(last.size(), 64u);
    EXPECT_EQ(last.rfind("...", 0), 0u);
    EXPECT_EQ(last.substr(last.size() - 15), "/SITE/index.htm");
}

// Why the site's address was refused, named, in the alert itself.
TEST(Screen, FinalAlertTellsWhyTheAddressWasIgnored) {
    pagegen::SiteSummary summary;
    summary.homePage = "/home/marie/site/index.htm";
    summary.siteAddressRefused = true;
    summary.notes = {
        "Adresse du site ignorée (ADRESSE-DU-SITE.TXT) : l'adresse contient un blanc (au caractère 22), "
        "qui n'a pas sa place dans une adresse ; sitemap.xml n'est pas écrit."};
    const std::string text = pagegen::SiteReadyText(summary);
    EXPECT_THAT(text, HasSubstr("|Adresse du site ignor\202e (ADRESSE-DU-SITE.TXT) : l'adresse|"
                                "contient un blanc (au caract\x8Are 22), qui n'a pas sa place dans|"
                                "une adresse ; sitemap.xml n'est pas \202crit."));
    EXPECT_THAT(text, Not(HasSubstr("pas de sitemap.xml")));  // said once
}

// More than half taken as living: the export most likely has no dates.
TEST(Screen, TheWarningOnTheLivingComesAboveHalf) {
    const struct {
        std::size_t people, living;
        bool warned;
    } cases[] = {{0, 0, false}, {2, 1, false}, {3, 2, true}, {22, 22, true}};
    for (const auto& c : cases) {
        pagegen::SiteSummary summary;
        summary.people = c.people;
        summary.living = c.living;
        EXPECT_EQ(pagegen::MostlyLiving(summary), c.warned) << c.living << " of " << c.people;
        std::string lines;
        for (const std::string& line : pagegen::SummaryLines(summary)) {
            EXPECT_LE(line.size(), 64u + 8) << line;  // 64 characters, a few of them two bytes
            lines += line + "\n";
        }
        EXPECT_EQ(lines.find("Plus de la moiti") != std::string::npos, c.warned) << lines;
    }
}

}  // namespace
