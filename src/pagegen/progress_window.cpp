#include "pagegen/progress_window.h"

#include <algorithm>
#include <string>

#include "screen/cp437.h"
#include "app/dos_look.h"
#include "pagegen/page_kinds.h"
#include "screen/screen.h"
#include "text/helpers.h"
#include "screen/box_chars.h"
#include "ui/console.h"
#include "ui/machine.h"
#include "ui/toolkit.h"

namespace pagegen {

namespace {

constexpr int kCol1 = 5, kCol2 = 76;
constexpr int kLabelCol = 7, kCounterCol = 45, kBarWidth = 68;
constexpr auto kFrame = std::chrono::milliseconds(16);

// The most interior rows: the toolkit's windows start on row 3, and the
// shadow stays above the title line.
constexpr int kMostRows = video::kRows - 5;
// Whether the heading and the count have their empty line around them, as
// they always had; with the most stages they go.
int Lead() { return 2 * static_cast<int>(StageCount()) + 6 <= kMostRows ? 1 : 0; }
// The interior: the heading and a rule, each stage's label and bar, a rule
// and the count of the pages.
int Height() { return 2 * static_cast<int>(StageCount()) + 4 + 2 * Lead(); }
// The first interior row: the window with its five first stages stands
// where it always stood; taller, it reaches up to the toolkit's first row.
int Row1() { return std::max(3, 10 - static_cast<int>(StageCount())); }
int Row2() { return Row1() + Height() - 1; }

}  // namespace

void DrawBackground() {
    ui::ClearScreen();
    app::RemapPalette();
    app::FillBackground();
    app::WriteScreenTitleLine();
    ui::UiMouseHide();
    ui::M().Refresh(true);
}

int BarCells(std::size_t done, std::size_t total, int width) {
    if (total == 0) return width;
    if (done >= total) return width;
    return static_cast<int>(static_cast<unsigned long long>(done) * static_cast<unsigned>(width) / total);
}

int ProgressWindow::Top() { return Row1() - 1; }

int ProgressWindow::LabelRow(Stage stage) { return 3 + Lead() + 2 * static_cast<int>(stage); }

ProgressWindow::ProgressWindow() : total_(StageCount()), done_(StageCount()) {
    handle_ = ui::UiFreeWindowHandle();
    open_ = ui::UiOpenWindow(handle_, ui::DialogWindow(Row1(), kCol1, Row2(), kCol2, "CREATION DES PAGES DE VOTRE SITE"));
    if (Lead()) ui::UiWindowPrint(ui::PrintMode::kCentred, "");
    ui::UiWindowPrint(ui::PrintMode::kCentred, "Cr\x82" "ation des pages de votre site, patience ...");
    ui::UiWindowRule(2 + Lead());
    ui::UiWindowRule(LabelRow(static_cast<Stage>(StageCount())));
    for (std::size_t s = 0; s < StageCount(); ++s) {
        ui::Color(0, 7);
        ui::Locate(Top() + LabelRow(static_cast<Stage>(s)), kLabelCol);
        ui::Print(video::Utf8ToCp437(StageLabel(static_cast<Stage>(s)), '?'));
        ui::Color(8, 7);
        ui::Locate(Top() + 1 + LabelRow(static_cast<Stage>(s)), kLabelCol);
        ui::Print(std::string(kBarWidth, static_cast<char>(ui::cp437::kLightShade)));
    }
    ui::M().Refresh(true);
}

ProgressWindow::~ProgressWindow() {
    if (open_) ui::UiCloseWindow(handle_);
}

void ProgressWindow::Begin(Stage stage, std::size_t total) {
    std::size_t s = static_cast<std::size_t>(stage);
    // The stages before this one are complete.
    for (std::size_t i = 0; i < s; ++i) {
        done_[i] = total_[i];
        Draw(static_cast<Stage>(i));
    }
    total_[s] = total;
    done_[s] = 0;
    Draw(stage);
    ui::M().Refresh(true);
    lastFrame_ = std::chrono::steady_clock::now();
}

void ProgressWindow::Advance(Stage stage, std::size_t done) {
    done_[static_cast<std::size_t>(stage)] = done;
    auto now = std::chrono::steady_clock::now();
    if (now - lastFrame_ < kFrame) return;
    lastFrame_ = now;
    Draw(stage);
    ui::M().Refresh();
}

void ProgressWindow::Draw(Stage stage) {
    std::size_t s = static_cast<std::size_t>(stage);
    std::size_t done = done_[s], total = total_[s];
    std::string counter;
    if (stage == Stage::kReading) {
        unsigned percent = total ? static_cast<unsigned>(static_cast<unsigned long long>(done) * 100 / total) : 100;
        counter = std::to_string(percent) + " %";
    } else {
        counter = std::to_string(done) + " / " + std::to_string(total);
    }
    ui::Color(0, 7);
    ui::Locate(Top() + LabelRow(stage), kCounterCol);
    ui::Print(text::LeftInField(counter, kCol2 - kCounterCol));
    int filled = BarCells(done, total, kBarWidth);
    ui::Color(1, 7);
    ui::Locate(Top() + 1 + LabelRow(stage), kLabelCol);
    ui::Print(std::string(filled, static_cast<char>(ui::cp437::kFullBlock)));
    std::size_t pages = 0;
    for (std::size_t i = 1; i < done_.size(); ++i) pages += done_[i];
    ui::Color(0, 7);
    ui::Locate(Top() + 1 + LabelRow(static_cast<Stage>(StageCount())), kCol1);
    ui::Print(text::CentreInField("Pages \x82" "crites : " + std::to_string(pages), kCol2 - kCol1 + 1));
}

void ProgressWindow::Close() {
    for (std::size_t s = 0; s < StageCount(); ++s) Draw(static_cast<Stage>(s));
    ui::M().Refresh(true);
    if (open_) ui::UiCloseWindow(handle_);
    open_ = false;
    ui::M().Refresh(true);
}

namespace {

constexpr std::size_t kAlertWidth = 64;
constexpr std::size_t kUnwrittenShown = 3;

// A line of the alert in code page 437, cut at its start when too long.
std::string AlertLine(const std::string& utf8) {
    std::string line = video::Utf8ToCp437(utf8, '?');
    if (line.size() > kAlertWidth) line = "..." + line.substr(line.size() - (kAlertWidth - 3));
    return line;
}

}  // namespace

std::string SiteReadyText(const SiteSummary& summary) {
    std::string text;
    if (summary.unwritten.empty()) {
        text = "|Votre site est pr\x88t :";
    } else {
        std::size_t n = summary.unwritten.size();
        text = "|Site incomplet, " + std::to_string(n) + (n > 1 ? " fichiers non \x82" "crits :" : " fichier non \x82" "crit :");
        for (std::size_t i = 0; i < n && i < kUnwrittenShown; ++i)
            text += "|" + AlertLine(summary.unwritten[i].path) + "|" + AlertLine(UnwrittenReason(summary.unwritten[i].code));
        if (n > kUnwrittenShown) text += "|" + AlertLine("et " + std::to_string(n - kUnwrittenShown) + " autre(s)");
        text += "||Votre site :";
    }
    text += "||C:\\SITE\\index.htm|" + AlertLine(summary.homePage);
    if (std::size_t n = summary.missingPictures)
        text += "||" + std::to_string(n) + (n > 1 ? " images introuvables ou illisibles" : " image introuvable ou illisible");
    if (summary.siteAddressRefused) text += "||" + AlertLine(std::string(app::kSiteAddressFile) + " ignoré : pas de " + app::kSitemapFile);
    return text;
}

void ShowSiteReady(const SiteSummary& summary) {
    ui::UiMouseShow();
    // Two more lines for the pictures that could not be copied, two for
    // an address that is not one.
    int more = (summary.missingPictures ? 1 : 0) + (summary.siteAddressRefused ? 1 : 0);
    if (summary.unwritten.empty())
        ui::UiAlertBox(ui::PrintMode::kCentred, SiteReadyText(summary), 9 - more, 7, 16 + more, 74, "OK", "", "", "CREATION DU SITE");
    else
        ui::UiAlertBox(ui::PrintMode::kCentred, SiteReadyText(summary), 4 - more, 7, 21 + more, 74, "OK", "", "", "CREATION DU SITE");
    ui::UiMouseHide();
    ui::M().Refresh(true);
}

}  // namespace pagegen
