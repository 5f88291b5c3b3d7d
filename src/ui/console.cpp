/*
 * Gives BASIC-like text output on the screen model held by the machine object. Printing changes
 * the model's cells, cursor and colours; nothing here calls Refresh, so callers do that when the
 * result must be seen. A character in the last column only marks a wrap as pending, and the new
 * line is taken when another character follows.
 */
#include "ui/console.h"

#include "screen/screen.h"
#include "ui/machine.h"

namespace ui {

namespace {

Screen& S() { return M().screen(); }

// The freed bottom row is filled with blanks in the current colours.
void ScrollUp(Screen& s) {
    for (int r = 1; r < kRows; ++r) s.grid[r - 1] = s.grid[r];
    for (Cell& c : s.grid[kRows - 1]) c = Cell{' ', MakeAttr(s.fore, s.back)};
}

void NewLine(Screen& s) {
    s.wrapPending = false;
    s.cursorCol = 1;
    if (s.cursorRow == kRows) ScrollUp(s);
    else ++s.cursorRow;
}

}  // namespace

// A coordinate out of range leaves that part of the cursor as it was, so row 0 changes the column
// alone. A pending wrap is dropped.
void Locate(int row, int col) {
    Screen& s = S();
    if (row >= 1 && row <= kRows) s.cursorRow = row;
    if (col >= 1 && col <= kCols) s.cursorCol = col;
    s.wrapPending = false;
}

void Color(int fore, int back) {
    S().fore = fore & 31;
    S().back = back & 7;
}

void Print(const std::string& text) {
    Screen& s = S();
    std::uint8_t attr = MakeAttr(s.fore, s.back);
    for (char ch : text) {
        if (s.wrapPending) NewLine(s);
        s.at(s.cursorRow, s.cursorCol) = Cell{static_cast<std::uint8_t>(ch), attr};
        if (s.cursorCol == kCols) s.wrapPending = true;
        else ++s.cursorCol;
    }
}

// After a text that ends in the last column this moves down one row, not two, because the wrap is
// still pending.
void PrintLine(const std::string& text) {
    Print(text);
    NewLine(S());
}

void ClearScreen() {
    Screen& s = S();
    for (auto& row : s.grid)
        for (Cell& c : row) c = Cell{' ', MakeAttr(s.fore, s.back)};
    s.cursorRow = 1;
    s.cursorCol = 1;
    s.wrapPending = false;
}

void Beep() { M().Beep(); }

int CursorRow() { return S().cursorRow; }
int CursorCol() { return S().cursorCol; }

// Both values are masked into range, so attribute 17 sets entry 1.
void SetPalette(int attribute, int egaValue) { S().palette[attribute & 15] = static_cast<std::uint8_t>(egaValue & 63); }

void SetBorderColour(int colour) { S().border = static_cast<std::uint8_t>(colour & 63); }

void PlaceMousePointer(int row, int col) { M().SetMousePosition(row, col); }

void FlushKeyboard() { M().DiscardKeys(); }

std::string ReadKeyNoWait() { return M().ReadKeyNoWait(); }

}  // namespace ui
