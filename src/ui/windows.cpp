// Framed windows and command buttons on the screen model.
#include <algorithm>
#include <array>
#include <vector>

#include "screen/box_chars.h"
#include "screen/screen.h"
#include "ui/machine.h"
#include "ui/toolkit.h"
#include "ui/window_table.h"

namespace ui {

namespace {

WindowTable& T() { return Windows(); }

// Rows and columns count from 1, so row 0 and column 0 are off the screen.
bool OnScreen(int row, int col) { return row >= 1 && row <= kRows && col >= 1 && col <= kCols; }

// Cells off the screen are dropped silently, so callers may draw past an edge without clipping
// first.
void Put(Screen& s, int row, int col, std::uint8_t ch, std::uint8_t attr) {
    if (OnScreen(row, col)) s.at(row, col) = Cell{ch, attr};
}

// Draws one cell outside the text area on each side, since row1 to row2 and col1 to col2 describe
// only the interior. The corners are left out of both loops and set afterwards.
void DrawFrame(Screen& s, const OpenWindow& w) {
    const WindowSpec& p = w.params;
    std::uint8_t attr = MakeAttr(p.frameFore, p.frameBack);
    int top = p.row1 - 1, bottom = p.row2 + 1, left = p.col1 - 1, right = p.col2 + 1;
    std::uint8_t topFill = p.movable ? cp437::kLightShade : cp437::kHorizontal;
    for (int c = left + 1; c < right; ++c) {
        Put(s, top, c, topFill, attr);
        Put(s, bottom, c, cp437::kHorizontal, attr);
    }
    for (int r = top + 1; r < bottom; ++r) {
        Put(s, r, left, cp437::kVertical, attr);
        Put(s, r, right, cp437::kVertical, attr);
    }
    Put(s, top, left, p.closable ? static_cast<std::uint8_t>('=') : cp437::kTopLeft, attr);
    Put(s, top, right, cp437::kTopRight, attr);
    Put(s, bottom, left, cp437::kBottomLeft, attr);
    Put(s, bottom, right, cp437::kBottomRight, attr);
    // The title overwrites the top border, cut to the interior width so the corners survive. With
    // col1 10 and col2 20, "Quit" becomes six characters with its spaces and starts at 10 + (11 -
    // 6) / 2 = 12.
    if (!p.title.empty()) {
        std::string title = " " + p.title + " ";
        int width = p.col2 - p.col1 + 1;
        if (static_cast<int>(title.size()) > width) title.resize(static_cast<std::size_t>(width));
        int start = p.col1 + (width - static_cast<int>(title.size())) / 2;
        for (std::size_t i = 0; i < title.size(); ++i)
            Put(s, top, start + static_cast<int>(i), static_cast<std::uint8_t>(title[i]), attr);
    }
}

// Only attributes change, so the characters underneath stay readable in the shadow. For a frame
// over rows 4 to 11 and columns 9 to 21, it darkens columns 22 and 23 on rows 5 to 12, then row 12
// from column 11 to 21.
void DrawShadow(Screen& s, const OpenWindow& w) {
    const WindowSpec& p = w.params;
    std::uint8_t shadow = MakeAttr(8, 0);
    int top = p.row1 - 1, bottom = p.row2 + 1, left = p.col1 - 1, right = p.col2 + 1;
    for (int r = top + 1; r <= bottom + 1; ++r)
        for (int c = right + 1; c <= right + 2; ++c)
            if (OnScreen(r, c)) s.at(r, c).attr = shadow;
    for (int c = left + 2; c <= right; ++c)
        if (OnScreen(bottom + 1, c)) s.at(bottom + 1, c).attr = shadow;
}

}  // namespace

WindowTable& Windows() {
    static WindowTable table;
    return table;
}

// Forgets the windows without putting back the cells they cover; only UiCloseWindow restores the
// screen.
void WindowTable::Reset() {
    for (auto& w : windows) w = OpenWindow{};
    order.clear();
}

// Handles start at 1 and array slots at 0, hence the subtraction. The result is null when no
// window is open.
OpenWindow* WindowTable::Current() {
    if (order.empty()) return nullptr;
    return &windows[static_cast<std::size_t>(order.back() - 1)];
}

WindowSpec DialogWindow(int row1, int col1, int row2, int col2, const std::string& title) {
    WindowSpec params;
    params.row1 = row1;
    params.col1 = col1;
    params.row2 = row2;
    params.col2 = col2;
    params.title = title;
    return params;
}

void UiCreateTables() {
    T().Reset();
    UiMenuReset();
}

void UiWindowsReset() { T().Reset(); }

// Gives the lowest free handle without reserving it: the same number comes back until UiOpenWindow
// takes it. 0 means all are in use, and UiOpenWindow refuses it.
int UiFreeWindowHandle() {
    for (int h = 1; h <= kMaxWindows; ++h)
        if (!T().windows[static_cast<std::size_t>(h - 1)].open) return h;
    return 0;
}

bool UiWindowIsOpen(int handle) {
    return handle >= 1 && handle <= kMaxWindows && T().windows[static_cast<std::size_t>(handle - 1)].open;
}

bool UiOpenWindow(int handle, const WindowSpec& params) {
    if (handle < 1 || handle > kMaxWindows || UiWindowIsOpen(handle)) return false;
    // These limits keep the whole frame on the screen, which is why saveTop and saveLeft need no
    // clamping below. Only the shadow can run over the edge.
    if (params.row1 < 3 || params.row2 > 24 || params.col1 < 2 || params.col2 > 79) return false;
    if (params.row1 > params.row2 || params.col1 > params.col2) return false;
    Screen& s = M().screen();
    OpenWindow& w = T().windows[static_cast<std::size_t>(handle - 1)];
    w = OpenWindow{};
    w.open = true;
    w.params = params;
    w.printRow = 1;
    // What the window, its frame and its shadow cover.
    w.saveTop = params.row1 - 1;
    w.saveLeft = params.col1 - 1;
    w.saveBottom = std::min(kRows, params.row2 + 2);
    w.saveRight = std::min(kCols, params.col2 + 3);
    // The copy must be taken before anything is painted. UiCloseWindow reads it back in this same
    // order, row by row.
    for (int r = w.saveTop; r <= w.saveBottom; ++r)
        for (int c = w.saveLeft; c <= w.saveRight; ++c) w.saved.push_back(s.at(r, c));
    std::uint8_t text = MakeAttr(params.textFore, params.textBack);
    for (int r = params.row1; r <= params.row2; ++r)
        for (int c = params.col1; c <= params.col2; ++c) s.at(r, c) = Cell{' ', text};
    DrawFrame(s, w);
    DrawShadow(s, w);
    T().order.push_back(handle);
    return true;
}

void UiCloseWindow(int handle) {
    if (!UiWindowIsOpen(handle)) return;
    Screen& s = M().screen();
    OpenWindow& w = T().windows[static_cast<std::size_t>(handle - 1)];
    std::size_t i = 0;
    for (int r = w.saveTop; r <= w.saveBottom; ++r)
        for (int c = w.saveLeft; c <= w.saveRight; ++c) s.at(r, c) = w.saved[i++];
    auto& order = T().order;
    order.erase(std::remove(order.begin(), order.end(), handle), order.end());
    // Clearing the slot comes last because the restore above still needs its rectangle and saved
    // cells. It also frees the handle.
    w = OpenWindow{};
}

// Every caller centres, the one mode drawn.
void UiWindowPrint(PrintMode /*mode*/, const std::string& text) {
    OpenWindow* w = T().Current();
    if (!w) return;
    Screen& s = M().screen();
    const WindowSpec& p = w->params;
    int height = p.row2 - p.row1 + 1;
    int width = p.col2 - p.col1 + 1;
    std::uint8_t attr = MakeAttr(p.textFore, p.textBack);
    // Scrolling waits until a line needs the room, so the last row can stay filled. In a window
    // three rows high, the fourth print moves the text up one row and writes on row 3.
    if (w->printRow > height) {
        for (int r = p.row1; r < p.row2; ++r)
            for (int c = p.col1; c <= p.col2; ++c) s.at(r, c) = s.at(r + 1, c);
        for (int c = p.col1; c <= p.col2; ++c) s.at(p.row2, c) = Cell{' ', attr};
        w->printRow = height;
    }
    int row = p.row1 + w->printRow - 1;
    // Text wider than the window starts left of it and loses both ends to the test below. With
    // col1 10 and width 11, 15 characters start at column 8, and the first two and last two are
    // dropped.
    int col = p.col1 + width / 2 - static_cast<int>(text.size()) / 2;
    for (std::size_t i = 0; i < text.size(); ++i) {
        int c = col + static_cast<int>(i);
        if (c >= p.col1 && c <= p.col2) s.at(row, c) = Cell{static_cast<std::uint8_t>(text[i]), attr};
    }
    // Empty text still advances the row, which leaves a line unwritten.
    ++w->printRow;
}

// The row counts from 1 inside the window. The tees replace the side borders so the rule joins the
// frame, and printRow does not move.
void UiWindowRule(int row) {
    OpenWindow* w = T().Current();
    if (!w) return;
    const WindowSpec& p = w->params;
    if (row < 1 || row > p.row2 - p.row1 + 1) return;
    Screen& s = M().screen();
    std::uint8_t attr = MakeAttr(p.frameFore, p.frameBack);
    int r = p.row1 + row - 1;
    s.at(r, p.col1 - 1) = Cell{cp437::kTeeRight, attr};
    for (int c = p.col1; c <= p.col2; ++c) s.at(r, c) = Cell{cp437::kHorizontal, attr};
    if (p.col2 + 1 <= kCols) s.at(r, p.col2 + 1) = Cell{cp437::kTeeLeft, attr};
}

// The button's extent follows from its label; the caller's second corner
// changes nothing. Clicks are tested by the callers on the screen cells.
void UiOpenButton(int /*handle*/, ButtonState state, const std::string& text, int row, int col, int /*row2*/,
                  int /*col2*/, ButtonType type) {
    OpenWindow* w = T().Current();
    if (!w || type != ButtonType::kCommand) return;
    const WindowSpec& p = w->params;
    Screen& s = M().screen();
    int r = p.row1 + row - 1;
    int c = p.col1 + col - 1;
    std::uint8_t attr = MakeAttr(p.textFore, p.textBack);
    // The state shows only in the colour of the two arrows, so redrawing a button in another state
    // leaves its text unchanged.
    std::uint8_t arrows = state == ButtonState::kDefault ? MakeAttr(p.highlight, p.textBack) : attr;
    std::string label = std::string(1, static_cast<char>(cp437::kArrowLeft)) + " " + text + " " +
                        std::string(1, static_cast<char>(cp437::kArrowRight));
    for (std::size_t i = 0; i < label.size(); ++i) {
        bool arrow = i == 0 || i + 1 == label.size();
        Put(s, r, c + static_cast<int>(i), static_cast<std::uint8_t>(label[i]), arrow ? arrows : attr);
    }
}

}  // namespace ui
