// Ending the program from any depth: EndProgram unwinds to the program's
// entry, which gives the terminal back and exits with the status.
#pragma once

#include <functional>

namespace app {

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

// Runs a program's body and gives its exit status: the status of an
// EndProgram (the terminal given back first), 0 when the body returns, and
// for every failure that reaches here the fatal report, which ends the
// program with 255. An exception that is no DOS error is reported under the
// operation's name: no memory "Out of memory", a string too long "Out of
// string space", anything else "Illegal function call".
int RunGuarded(const std::function<void()>& body, const char* operation);

}  // namespace app
