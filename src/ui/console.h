// The console operations of the DOS machine, on the current screen: cursor,
// colours, writing with and without a line end, clearing.
#pragma once

#include <string>

namespace ui {

void Locate(int row, int col);
// COLOR fore, back. fore 0-15, +16 blinks; back 0-7.
void Color(int fore, int back);
// PRINT text; : the text at the cursor in the current colours, no line end.
// The cursor wraps to the next row after column 80, scrolling the screen up
// past row 25 only when a further character needs the room.
void Print(const std::string& text);
// PRINT text : the text, then the cursor to column 1 of the next row
// (scrolling when it was on row 25).
void PrintLine(const std::string& text = std::string());
// CLS: every cell blank in the current colours, cursor to 1, 1.
void ClearScreen();
void Beep();
int CursorRow();
int CursorCol();
// Screen palette entry attribute to EGA colour value; the border colour.
void SetPalette(int attribute, int egaValue);
void SetBorderColour(int colour);
// Moves the mouse pointer to a text cell.
void PlaceMousePointer(int row, int col);
// Reads and throws away every keystroke waiting in the keyboard buffer.
void FlushKeyboard();
// INKEY$.
std::string ReadKeyNoWait();

}  // namespace ui
