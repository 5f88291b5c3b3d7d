/*
 * Lets the user edit one line directly in the cells of the screen model, and takes an INPUT answer
 * from the finished line. EditLine runs a LineEditor, whose key handlers change the text and the
 * edit position first and then redraw from the first changed character. Screen cells are worked
 * out from one start cell, which moves up whenever the screen scrolls. InputAnswer repeats prompt,
 * edit and TakeAnswer until an answer is accepted.
 */
#include "ui/line_input.h"

#include <algorithm>
#include <cstdint>

#include "platform/device.h"
#include "screen/screen.h"
#include "text/helpers.h"
#include "ui/console.h"
#include "ui/machine.h"

namespace ui {

namespace {

constexpr char kEnter = 13;
constexpr char kBackspace = 8;
constexpr char kEscape = 27;

// The line being edited and where it stands on the screen: character i of
// the line is in the cell (col - 1 + i) columns after column 1 of row.
class LineEditor {
public:
    LineEditor(Screen& screen, int maxLength) : s_(screen), max_(maxLength) {
        if (s_.wrapPending) {  // the prompt filled the last column of its row
            s_.wrapPending = false;
            // May be one past the last row; PlaceCursor below then scrolls and brings row_ back
            // onto the screen.
            row_ = s_.cursorRow + 1;
            col_ = 1;
        } else {
            row_ = s_.cursorRow;
            col_ = s_.cursorCol;
        }
        PlaceCursor();
    }

    std::string Run() {
        bool wasVisible = s_.cursorVisible;
        s_.cursorVisible = true;
        // A refused key then arrives as byte 0 and a code that Extended does not handle, so it
        // beeps instead of vanishing.
        M().WantRefusedKeys(true);
        for (;;) {
            std::string key = ReadKeyNoWait();
            if (key.empty()) continue;
            if (key[0] == 0) {
                if (key.size() == 2) Extended(static_cast<std::uint8_t>(key[1]));
                continue;
            }
            char c = key[0];
            if (c == kEnter) break;
            if (c == kBackspace) Backspace();
            else if (c == kEscape) Clear();
            else if (static_cast<std::uint8_t>(c) >= 32 && c != 127) Type(c);
            else Beep();
        }
        Finish();
        M().WantRefusedKeys(false);
        s_.cursorVisible = wasVisible;
        return line_;
    }

private:
    // With col_ 79, index 2 has offset 80, which RowOf turns into the next row and ColOf into
    // column 1.
    int Offset(int index) const { return col_ - 1 + index; }
    int RowOf(int index) const { return row_ + Offset(index) / kCols; }
    int ColOf(int index) const { return Offset(index) % kCols + 1; }

    // Scrolls the screen up until the cell of index lies on it.
    void MakeRoom(int index) {
        while (RowOf(index) > kRows) {
            for (int r = 1; r < kRows; ++r) s_.grid[r - 1] = s_.grid[r];
            for (Cell& cell : s_.grid[kRows - 1]) cell = Cell{' ', MakeAttr(s_.fore, s_.back)};
            // The line's own cells moved up with the grid, so its start row must follow.
            --row_;
        }
    }

    void PlaceCursor() {
        // The cell after the last character needs room too, so filling row 25 to column 80 scrolls
        // at once.
        MakeRoom(pos_);
        s_.cursorRow = RowOf(pos_);
        s_.cursorCol = ColOf(pos_);
        s_.wrapPending = false;
    }

    // Redraws the line from index from on, blanking the cells up to oldLength.
    void Redraw(int from, int oldLength) {
        int len = static_cast<int>(line_.size());
        // Going from 5 characters to 4 gives last 4, so the cell of the vanished fifth character
        // is blanked.
        int last = std::max(len, oldLength) - 1;
        // Scrolling comes before the loop because it changes row_, from which the cells below are
        // worked out.
        if (last >= 0) MakeRoom(last);
        std::uint8_t attr = MakeAttr(s_.fore, s_.back);
        for (int i = from; i <= last; ++i) {
            std::uint8_t ch = i < len ? static_cast<std::uint8_t>(line_[i]) : ' ';
            s_.at(RowOf(i), ColOf(i)) = Cell{ch, attr};
        }
        PlaceCursor();
    }

    void Type(char c) {
        int len = static_cast<int>(line_.size());
        // Overwriting at the end still appends, while overwriting inside the line is allowed even
        // at full length.
        bool grows = insert_ || pos_ == len;
        if (grows && len >= max_) {
            Beep();
            return;
        }
        if (grows) line_.insert(line_.begin() + pos_, c);
        else line_[pos_] = c;
        int from = pos_++;
        Redraw(from, len);
    }

    void Backspace() {
        if (pos_ == 0) {
            Beep();
            return;
        }
        --pos_;
        Delete();
    }

    void Delete() {
        int len = static_cast<int>(line_.size());
        if (pos_ >= len) return;
        line_.erase(line_.begin() + pos_);
        Redraw(pos_, len);
    }

    void Clear() {
        int len = static_cast<int>(line_.size());
        line_.clear();
        pos_ = 0;
        Redraw(0, len);
    }

    void Extended(std::uint8_t code) {
        int len = static_cast<int>(line_.size());
        switch (code) {
            case platform::scan::kLeft:
                if (pos_ > 0) --pos_;
                break;
            case platform::scan::kRight:
                if (pos_ < len) ++pos_;
                break;
            case platform::scan::kHome: pos_ = 0; break;
            case platform::scan::kEnd: pos_ = len; break;
            case platform::scan::kInsert: insert_ = !insert_; break;
            case platform::scan::kDelete: Delete(); break;
            default: Beep(); return;
        }
        PlaceCursor();
    }

    // Enter: the cursor goes after the last character, on its row.
    void Finish() {
        int len = static_cast<int>(line_.size());
        pos_ = len;
        // The last character is in column 80: 80 characters from column 1 make ColOf(80) 1. The
        // cursor stays there with the wrap pending, so that a following line end does not skip a
        // row.
        if (len > 0 && ColOf(len) == 1) {
            s_.cursorRow = RowOf(len - 1);
            s_.cursorCol = kCols;
            s_.wrapPending = true;
        } else {
            PlaceCursor();
        }
    }

    Screen& s_;
    int max_;
    int row_ = 1;
    int col_ = 1;
    std::string line_;
    int pos_ = 0;
    bool insert_ = true;
};

bool IsLeadingSpace(char c) { return c == ' ' || c == '\t' || c == '\n'; }

}  // namespace

std::string EditLine(int maxLength) {
    LineEditor editor(M().screen(), maxLength);
    return editor.Run();
}

std::optional<std::string> TakeAnswer(const std::string& line) {
    std::size_t i = 0;
    while (i < line.size() && IsLeadingSpace(line[i])) ++i;
    std::string answer;
    std::string rest;
    if (i < line.size() && line[i] == '"') {
        std::size_t close = line.find('"', i + 1);
        if (close == std::string::npos) {
            answer = line.substr(i + 1);
        } else {
            answer = line.substr(i + 1, close - i - 1);
            rest = line.substr(close + 1);
        }
    } else {
        std::size_t comma = line.find(',', i);
        answer = text::TrimTrailingBlanks(line.substr(i, comma == std::string::npos ? std::string::npos : comma - i));
        // The comma stays in rest, so "a," is refused just like "a,b".
        if (comma != std::string::npos) rest = line.substr(comma);
    }
    // Only blanks may follow: a tab after the closing quote refuses the line. An accepted answer
    // may be empty, which is not the same as nullopt.
    if (rest.find_first_not_of(' ') != std::string::npos) return std::nullopt;
    return answer;
}

std::string InputAnswer() {
    for (;;) {
        Print("? ");
        if (std::optional<std::string> answer = TakeAnswer(EditLine())) return *answer;
        PrintLine();
        PrintLine("Redo from start");
    }
}

}  // namespace ui
