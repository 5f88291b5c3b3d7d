// The generator on the screen: the background of TILBERON's screen, a
// framed window in the toolkit's colours with a label, a counter and a bar
// for each stage of the work (the reading, then those of the page kinds,
// pagegen/page_kinds.h; the window is as tall as they need), redrawn at
// frame rate, so that writing a hundred thousand pages is not slowed by the
// terminal; and the final alert that tells where the site is.
#pragma once

#include <chrono>
#include <cstddef>
#include <string>
#include <vector>

#include "pagegen/generator.h"

namespace pagegen {

// The screen as TILBERON leaves it: palette, border, the shaded fill and
// the screen title line.
void DrawBackground();

class ProgressWindow : public ProgressSink {
public:
    ProgressWindow();  // opens the window
    ~ProgressWindow() override;
    void Begin(Stage stage, std::size_t total) override;
    void Advance(Stage stage, std::size_t done) override;
    void Files(std::size_t written, std::size_t unchanged) override;
    // Shows the last state and closes the window.
    void Close();

    // Interior rows of the window: each stage has a label row and a bar row.
    static int LabelRow(Stage stage);
    // The screen row of the window's frame; interior row r is the screen
    // row Top() + r.
    static int Top();

private:
    void Draw(Stage stage);
    void DrawFiles();
    int handle_ = 0;
    bool open_ = false;
    std::vector<std::size_t> total_;
    std::vector<std::size_t> done_;
    std::size_t written_ = 0, unchanged_ = 0;
    std::chrono::steady_clock::time_point lastFrame_{};
};

// The number of filled cells of a bar of width cells for done of total.
int BarCells(std::size_t done, std::size_t total, int width);

// The alert "Votre site est prêt" with the path of the home page, until it
// is acknowledged ("OK", Enter or Escape).
void ShowSiteReady(const SiteSummary& summary);

// The texts of that alert, in code page 437 ("ê" is byte 136).
std::string SiteReadyText(const SiteSummary& summary);

}  // namespace pagegen
