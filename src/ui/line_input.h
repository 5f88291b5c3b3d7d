// The console's line input: one line typed at the cursor with ordinary line
// editing, and the answer taken from it the way BASIC's INPUT takes one
// value ("? " prompt, "Redo from start").
#pragma once

#include <optional>
#include <string>

namespace ui {

constexpr int kMaxLineLength = 255;

// Reads one line typed at the cursor, echoed in the current colours and
// wrapping at column 80. Keys: printable bytes (32 and over, 127 excepted)
// are typed, in insert mode at first; Insert toggles insert/overwrite; Left,
// Right, Home, End move; Backspace and Delete remove; Escape clears the line;
// Enter ends it and leaves the cursor on the row of the line's end. A key
// that would make the line longer than maxLength, and any byte that cannot
// be typed, is refused with a beep.
std::string EditLine(int maxLength = kMaxLineLength);

// The answer held by a typed line: blanks, tabs and line feeds at its start
// skipped; a double-quoted answer kept whole without its quotes (an
// unclosed quote runs to the end); otherwise the text up to the first comma
// with its trailing blanks removed. Nothing when anything but blanks follows
// the answer (a comma outside quotes, text after the closing quote).
std::optional<std::string> TakeAnswer(const std::string& line);

// "? " at the cursor, then a line; a line refused by TakeAnswer gets
// "Redo from start" on a new row and the question again at the row after.
std::string InputAnswer();

}  // namespace ui
