// The generator on the screen model: the progress window in the toolkit's
// colours with its counters and bars, and the final alert with the path of
// the home page in code page 437.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "pagegen/page_kinds.h"
#include "pagegen/progress_window.h"
#include "screen/cp437.h"
#include "support/scripted_device.h"
#include "ui/console.h"
#include "ui/machine.h"
#include "screen/screen.h"
#include "ui/toolkit.h"

namespace {

using pagegen::Stage;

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
        EXPECT_NE(s.Text(top).find(" CREATION DES PAGES DE VOTRE SITE "), std::string::npos);
        EXPECT_EQ(s.at(top, 4).ch, 218);      // the frame
        EXPECT_EQ(s.at(top + pagegen::ProgressWindow::LabelRow(Stage::kReading) - 1, 4).ch, 195);  // the rule under the heading
        const Stage individuals = pagegen::StageOf("individus");
        const int indivLabel = top + pagegen::ProgressWindow::LabelRow(individuals);
        EXPECT_NE(s.Text(indivLabel).find("Pages des individus"), std::string::npos);
        EXPECT_EQ(Count(s.Text(indivLabel + 1, 7, 74), '\xB0'), 68);
        EXPECT_EQ(s.at(indivLabel + 1, 7).attr, video::MakeAttr(8, 7));
        // Every stage has its label and bar, the last ones included, and
        // the window and its shadow stand above the title line.
        EXPECT_GE(top, 1);
        for (std::size_t k = 0; k < pagegen::StageCount(); ++k) {
            const Stage stage = static_cast<Stage>(k);
            const int label = top + pagegen::ProgressWindow::LabelRow(stage);
            EXPECT_NE(s.Text(label).find(video::Utf8ToCp437(pagegen::StageLabel(stage))), std::string::npos)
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
        EXPECT_NE(s.Text(readBar - 1).find("100 %"), std::string::npos);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        window.Advance(individuals, 2);  // a frame is due: drawn
        EXPECT_NE(s.Text(indivLabel).find("2 / 4"), std::string::npos);
        EXPECT_EQ(Count(s.Text(indivLabel + 1, 7, 74), '\xDB'), 34);
        EXPECT_EQ(s.at(indivLabel + 1, 7).attr, video::MakeAttr(1, 7));
        EXPECT_EQ(s.at(indivLabel + 1, 74).ch, 176);
        EXPECT_NE(s.Text(pagesRow).find("Pages \x82" "crites : 2"), std::string::npos);
        window.Advance(individuals, 3);  // within the same frame: not drawn yet
        EXPECT_NE(s.Text(indivLabel).find("2 / 4"), std::string::npos);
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
    summary.homePage = "/home/marie/G\xC3\xA9n\xC3\xA9" "alogie/SITE/index.htm";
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
    EXPECT_NE(all.find("C:\\SITE\\index.htm"), std::string::npos);
    EXPECT_NE(all.find("/home/marie/G\x82n\x82" "alogie/SITE/index.htm"), std::string::npos);
    EXPECT_NE(all.find("\x11 OK \x10"), std::string::npos);
    EXPECT_NE(all.find(" CREATION DU SITE "), std::string::npos);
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
    summary.siteAddressRefused = true;
    pagegen::ShowSiteReady(summary);
    std::string all;
    for (const video::Screen& shown : device.shown) {
        std::string screen;
        for (int row = 1; row <= video::kRows; ++row) screen += shown.Text(row) + "\n";
        if (screen.find("3 images introuvables ou illisibles") != std::string::npos) all = screen;
    }
    ASSERT_NE(all, "") << "no alert counted the pictures";
    EXPECT_NE(all.find("ADRESSE-DU-SITE.TXT ignor\x82 : pas de sitemap.xml"), std::string::npos) << all;
    // Everything else still in the box, its button too.
    EXPECT_NE(all.find("Votre site est pr\x88t"), std::string::npos);
    EXPECT_NE(all.find("/home/marie/SITE/index.htm"), std::string::npos);
    EXPECT_NE(all.find("\x11 OK \x10"), std::string::npos);
    ui::InstallMachine(nullptr);
}

TEST(Screen, ALongPathIsCutAtItsStart) {
    pagegen::SiteSummary summary;
    summary.homePage = "/" + std::string(200, 'x') + "/SITE/index.htm";
    std::string text = pagegen::SiteReadyText(summary);
    std::string last = text.substr(text.rfind('|') + 1);
    EXPECT_EQ(last.size(), 64u);
    EXPECT_EQ(last.rfind("...", 0), 0u);
    EXPECT_EQ(last.substr(last.size() - 15), "/SITE/index.htm");
}

}  // namespace
