// Ending the program from any depth: EndProgram unwinds to the program's
// entry, which gives the terminal back and exits with the status.
#pragma once

namespace ui {

struct ProgramEnd {
    int status;
};

[[noreturn]] void EndProgram(int status);

// The screen handed back to the command line: menu handling off, pointer
// hidden, border black, colours 7 on 0, screen cleared.
void RestoreDosScreen();

// The refusal exit: the screen handed back, then the end with status 0.
// Nothing is deleted.
[[noreturn]] void RefusalExit();

}  // namespace ui
