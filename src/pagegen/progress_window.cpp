#include "pagegen/progress_window.h"

#include <algorithm>
#include <string>
#include <vector>

#include "app/dos_look.h"
#include "pagegen/page_kinds.h"
#include "pagegen/summary_lines.h"
#include "screen/box_chars.h"
#include "screen/cp437.h"
#include "screen/screen.h"
#include "text/helpers.h"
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
    open_ =
        ui::UiOpenWindow(handle_, ui::DialogWindow(Row1(), kCol1, Row2(), kCol2, "CREATION DES PAGES DE VOTRE SITE"));
    if (Lead()) ui::UiWindowPrint(ui::PrintMode::kCentred, "");
    ui::UiWindowPrint(ui::PrintMode::kCentred, "Cr\202ation des pages de votre site, patience ...");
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
    DrawFiles();
}

void ProgressWindow::Files(std::size_t written, std::size_t unchanged) {
    written_ = written;
    unchanged_ = unchanged;
}

// What was written and what was left as it was, not the pages made.
void ProgressWindow::DrawFiles() {
    ui::Color(0, 7);
    ui::Locate(Top() + 1 + LabelRow(static_cast<Stage>(StageCount())), kCol1);
    ui::Print(text::CentreInField(
        "Fichiers \202crits : " + std::to_string(written_) + " ; inchang\x82s : " + std::to_string(unchanged_),
        kCol2 - kCol1 + 1));
}

void ProgressWindow::Close() {
    for (std::size_t s = 0; s < StageCount(); ++s) Draw(static_cast<Stage>(s));
    ui::M().Refresh(true);
    if (open_) ui::UiCloseWindow(handle_);
    open_ = false;
    ui::M().Refresh(true);
}

namespace {

constexpr std::size_t kAlertWidth = kSummaryWidth;
// The text lines an alert of the screen's height holds (rows 3 to 24, less
// the rule and the button).
constexpr std::size_t kAlertLines = 20;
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
        text =
            "|Site incomplet, " + std::to_string(n) + (n > 1 ? " fichiers non \202crits :" : " fichier non \202crit :");
        for (std::size_t i = 0; i < n && i < kUnwrittenShown; ++i)
            text += "|" + AlertLine(summary.unwritten[i].path) + "|" +
                    AlertLine(UnwrittenReason(summary.unwritten[i].code));
        if (n > kUnwrittenShown) text += "|" + AlertLine("et " + std::to_string(n - kUnwrittenShown) + " autre(s)");
        text += "||Votre site :";
    }
    text += "||C:\\SITE\\index.htm|" + AlertLine(summary.homePage) + "|";
    // What the run did, the pictures it could not find, the living.
    for (const std::string& line : SummaryLines(summary)) {
        // The warnings stand apart from the counts.
        if (line.find("introuvable") != std::string::npos || line.starts_with("Plus de la moiti")) text += "|";
        text += "|" + AlertLine(line);
    }
    // What the run has to tell beyond the counts (why the site's address
    // was ignored ...), whole.
    bool addressTold = false;
    for (const std::string& note : summary.notes) {
        text += "|";
        for (const std::string& line : WrapLine(note, kAlertWidth)) text += "|" + AlertLine(line);
        addressTold = addressTold || note.find(app::kSiteAddressFile) != std::string::npos;
    }
    if (summary.siteAddressRefused && !addressTold)
        text += "||" + AlertLine(std::string(app::kSiteAddressFile) + " ignoré : pas de " + app::kSitemapFile);
    // At most what the screen holds: the blank lines go first, then the last.
    std::vector<std::string> lines;
    for (std::size_t from = 0;;) {
        std::size_t bar = text.find('|', from);
        lines.push_back(text.substr(from, bar == std::string::npos ? std::string::npos : bar - from));
        if (bar == std::string::npos) break;
        from = bar + 1;
    }
    if (lines.size() > kAlertLines)
        lines.erase(std::remove_if(lines.begin() + 1, lines.end(), [](const std::string& l) { return l.empty(); }),
                    lines.end());
    if (lines.size() > kAlertLines) lines.resize(kAlertLines);
    text = lines.front();
    for (std::size_t i = 1; i < lines.size(); ++i) text += "|" + lines[i];
    return text;
}

void ShowSiteReady(const SiteSummary& summary) {
    ui::UiMouseShow();
    // As high as its lines, a rule and the button need, centred on the
    // rows below the menu bar.
    const std::string text = SiteReadyText(summary);
    int lines = 1 + static_cast<int>(std::count(text.begin(), text.end(), '|'));
    int height = std::min(lines, static_cast<int>(kAlertLines)) + 2;
    int row1 = 3 + (22 - height) / 2;
    ui::UiAlertBox(ui::PrintMode::kCentred, text, row1, 7, row1 + height - 1, 74, "OK", "", "", "CREATION DU SITE");
    ui::UiMouseHide();
    ui::M().Refresh(true);
}

}  // namespace pagegen
