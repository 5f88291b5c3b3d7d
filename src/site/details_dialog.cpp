/*
 * Asks for the webmaster's name, first name and email in a window, then offers to accept them or
 * start again. Each round opens a window, reads the three answers, waits for a key or click and
 * closes the window; a redo repeats the whole round, and its answers overwrite the earlier ones.
 * AskDetails leaves its window open, so whoever calls it must close the handle it returns.
 */
#include "site/details_dialog.h"

#include "text/helpers.h"
#include "ui/console.h"
#include "ui/line_input.h"
#include "ui/toolkit.h"

namespace site {

namespace {

constexpr int kShownWidth = 30;

constexpr int kLabelCol = 10;

// The answer is read, and shown back, from the second column after the end
// of its label.
int AnswerCol(const std::string& label) { return kLabelCol + static_cast<int>(label.size()) + 1; }

std::string Ask(int row, const std::string& label) {
    ui::Color(0, 7);
    ui::Locate(row, kLabelCol);
    ui::PrintLine(label);
    // Labels hold one byte per column: "Votre Nom :" has 11, so its answer starts at column 10 +
    // 11 + 1 = 22.
    ui::Locate(row, AnswerCol(label));
    return ui::InputAnswer();
}

// The stored answer over the prompt and the typed text, in 30 columns.
void ShowBack(int row, const std::string& label, const std::string& answer) {
    ui::Color(6, 7);
    ui::Locate(row, AnswerCol(label));
    // Padding first wipes what is left of a longer typed text; the cut to 30 affects the display
    // only, and details keeps the whole answer.
    ui::PrintLine((answer + std::string(kShownWidth, ' ')).substr(0, kShownWidth));
}

bool OnChoice(const ui::MousePoll& p, int first, int last) {
    return p.row == kChoiceRow && p.col >= first && p.col <= last;
}

}  // namespace

ui::WindowSpec SiteWindow(const std::string& title) { return ui::DialogWindow(5, 5, 20, 76, title); }

int AskDetails(WebmasterDetails& details) {
    ui::UiMouseHide();
    int handle = ui::UiFreeWindowHandle();
    ui::UiOpenWindow(handle, SiteWindow("ENTREZ VOS COORDONNEES"));

    const std::string nameLabel = "Votre Nom :";
    details.name = text::UpperAscii(Ask(10, nameLabel));
    ShowBack(10, nameLabel, details.name);
    const std::string firstNameLabel = "Votre Pr\x82nom :";
    details.firstName = text::CapitaliseWords(Ask(12, firstNameLabel));
    ShowBack(12, firstNameLabel, details.firstName);
    const std::string emailLabel = "Votre Email :";
    details.email = Ask(14, emailLabel);
    ShowBack(14, emailLabel, details.email);

    ui::UiWindowRule(15);
    ui::Color(0, 7);
    ui::Locate(kChoiceRow, kCorrectFirstCol);
    ui::PrintLine("<Correct>");
    ui::Color(0, 7);
    ui::Locate(kChoiceRow, kRedoFirstCol);
    ui::PrintLine("<Refaire>");
    ui::UiMouseShow();
    return handle;
}

DialogChoice WaitForChoice(bool flushFirst) {
    if (flushFirst) ui::FlushKeyboard();
    for (;;) {
        ui::MousePoll pointer = ui::UiMousePoll();
        std::string key = ui::ReadKeyNoWait();
        // A pointer resting on a choice does nothing by itself.
        if (key.empty() && !pointer.left) continue;
        if (key == "C" || key == "c") return DialogChoice::kCorrect;
        if (key == "R" || key == "r") return DialogChoice::kRedo;
        if (OnChoice(pointer, kCorrectFirstCol, kCorrectLastCol)) return DialogChoice::kCorrect;
        if (OnChoice(pointer, kRedoFirstCol, kRedoLastCol)) return DialogChoice::kRedo;
    }
}

WebmasterDetails RunDetailsDialog() {
    WebmasterDetails details;
    bool first = true;
    for (;;) {
        int handle = AskDetails(details);
        // Only the first round discards keys typed ahead of the choice.
        DialogChoice choice = WaitForChoice(first);
        first = false;
        ui::UiCloseWindow(handle);
        if (choice == DialogChoice::kCorrect) return details;
    }
}

}  // namespace site
