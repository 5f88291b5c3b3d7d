// The alert box: a modal window with a text and up to three buttons.
#include <vector>

#include "platform/device.h"
#include "ui/machine.h"
#include "ui/toolkit.h"

namespace ui {

namespace {

struct AlertButton {
    std::string label;
    int col;  // interior column of its left arrow
};

// Each "|" starts a new line, so "a||b" gives three lines with an empty one in the middle, and an
// empty text still gives one line.
std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines(1);
    for (char c : text) {
        if (c == '|') lines.emplace_back();
        else lines.back().push_back(c);
    }
    return lines;
}

// The buttons spread evenly over the interior's width: the free columns
// shared out as equally as they go between the gaps before, between and
// after them.
std::vector<AlertButton> LayOut(const std::vector<std::string>& labels, int width) {
    int total = 0;
    // A button takes its label plus four columns; the click test in UiAlertBox relies on the same
    // width.
    for (const std::string& l : labels) total += static_cast<int>(l.size()) + 4;
    const int n = static_cast<int>(labels.size());
    // When the buttons are wider than the interior, nothing is shared out and they stand side by
    // side from column 1.
    const int free = width > total ? width - total : 0;
    std::vector<AlertButton> out;
    int used = 0;
    for (int i = 0; i < n; ++i) {
        // For labels of 2 and 7 characters in 40 columns, 23 are free: the gaps before are 8 and
        // 15, so the buttons start at columns 9 and 22, leaving gaps of 8, 7 and 8.
        int gapsBefore = (2 * (i + 1) * free + (n + 1)) / (2 * (n + 1));  // rounded share of the free columns
        out.push_back({labels[static_cast<std::size_t>(i)], 1 + gapsBefore + used});
        used += static_cast<int>(labels[static_cast<std::size_t>(i)].size()) + 4;
    }
    return out;
}

}  // namespace

// Gives the number of the chosen button, counted from 1, or 0 for Escape, a click on the frame's
// top left corner, or a window that could not be opened. It polls mouse and keyboard until one of
// them decides.
int UiAlertBox(PrintMode mode, const std::string& text, int row1, int col1, int row2, int col2,
               const std::string& label1, const std::string& label2, const std::string& label3,
               const std::string& title) {
    int handle = UiFreeWindowHandle();
    WindowSpec params = DialogWindow(row1, col1, row2, col2, title);
    params.movable = true;
    params.closable = true;
    if (handle == 0 || !UiOpenWindow(handle, params)) return 0;

    int height = row2 - row1 + 1;
    int width = col2 - col1 + 1;
    UiWindowRule(height - 1);
    for (const std::string& line : SplitLines(text)) UiWindowPrint(mode, line);

    std::vector<std::string> labels{label1.empty() ? std::string("OK") : label1};
    // Empty labels are skipped and the rest numbered as shown, so a third label without a second
    // answers 2.
    if (!label2.empty()) labels.push_back(label2);
    if (!label3.empty()) labels.push_back(label3);
    std::vector<AlertButton> buttons = LayOut(labels, width);
    int current = 1;
    auto draw = [&] {
        for (std::size_t i = 0; i < buttons.size(); ++i)
            UiOpenButton(static_cast<int>(i) + 1,
                         static_cast<int>(i) + 1 == current ? ButtonState::kDefault : ButtonState::kNormal,
                         buttons[i].label, height, buttons[i].col, 0, 0, ButtonType::kCommand);
    };
    draw();

    // A button already held when the box opens does not count as a press; it must first be
    // released.
    bool wasDown = M().PollMouse().left;
    int answer = -1;
    while (answer < 0) {
        platform::MouseState mouse = M().PollMouse();
        std::string key = M().ReadKeyNoWait();
        bool press = mouse.present && mouse.known && mouse.left && !wasDown;
        wasDown = mouse.present && mouse.left;
        if (press) {
            if (mouse.row == row1 - 1 && mouse.col == col1 - 1) {
                answer = 0;
                break;
            }
            for (std::size_t i = 0; i < buttons.size(); ++i) {
                // Interior column 1 is screen column col1, hence the minus 1. With col1 at 20, a
                // two-letter button at column 9 covers 28 to 33.
                int first = col1 + buttons[i].col - 1;
                int last = first + static_cast<int>(buttons[i].label.size()) + 3;
                if (mouse.row == row2 && mouse.col >= first && mouse.col <= last) answer = static_cast<int>(i) + 1;
            }
            if (answer >= 0) break;
        }
        if (key.empty()) continue;
        int n = static_cast<int>(buttons.size());
        // Enter takes the highlighted button. Tab and Shift+Tab move the highlight and wrap: with
        // three buttons, Tab goes from 3 to 1 and Shift+Tab from 1 to 3.
        if (key == "\r") answer = current;
        else if (key == "\x1b") answer = 0;
        else if (key == "\t") current = current % n + 1;
        else if (key.size() == 2 && key[0] == 0 && static_cast<std::uint8_t>(key[1]) == platform::scan::kShiftTab)
            current = (current + n - 2) % n + 1;
        draw();
    }
    UiCloseWindow(handle);
    return answer;
}

}  // namespace ui
