/*
 * Throws ProgramEnd to end the program, on refusal after restoring the screen.
 */
#include "ui/program_end.h"

#include "ui/console.h"
#include "ui/machine.h"
#include "ui/toolkit.h"

namespace ui {

void EndProgram(int status) { throw ProgramEnd{status}; }

void RestoreDosScreen() {
    UiMenuDisable();
    UiMouseHide();
    SetBorderColour(0);
    // Set before ClearScreen, which blanks in the current colours.
    Color(7, 0);
    ClearScreen();
    M().Refresh(true);
}

void RefusalExit() {
    RestoreDosScreen();
    EndProgram(0);
}

}  // namespace ui
