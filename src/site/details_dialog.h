// The webmaster details dialog: surname, first name and e-mail address asked
// one after the other in the window "ENTREZ VOS COORDONNEES", shown back,
// and accepted with "<Correct>" or all asked again with "<Refaire>".
#pragma once

#include <string>

#include "ui/toolkit.h"

namespace site {

struct WebmasterDetails {
    std::string name;       // the surname, a-z raised to A-Z
    std::string firstName;  // capitalised word by word
    std::string email;      // as typed
};

// The window of the dialog, and of the folder window that follows it: the
// interior from row 5, column 5 to row 20, column 76, 0 on 7, highlight 15,
// modal, single frame, fixed.
ui::WindowSpec SiteWindow(const std::string& title);

// The two choices, on screen row 20.
constexpr int kChoiceRow = 20;
constexpr int kCorrectFirstCol = 25, kCorrectLastCol = 33;
constexpr int kRedoFirstCol = 48, kRedoLastCol = 56;

enum class DialogChoice { kCorrect, kRedo };

// The asking steps: hides the pointer, opens the window, asks the three
// questions, shows each answer back, draws the rule and the two choices,
// shows the pointer. Gives the window's handle; the window stays open.
int AskDetails(WebmasterDetails& details);

// Waits for the choice: a key or the left button down decides by where the
// pointer rests ("<Correct>" or "<Refaire>", anything else goes on
// waiting); the keys C and R choose wherever the pointer is. flushFirst
// throws away the keys already typed before waiting.
DialogChoice WaitForChoice(bool flushFirst);

// The whole dialog: asks until "<Correct>", and gives the answers with the
// window closed and the pointer shown.
WebmasterDetails RunDetailsDialog();

}  // namespace site
