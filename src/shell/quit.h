// Quitting: the confirmation alert, and the steps that end the program once
// the user has confirmed.
#pragma once

namespace shell {

// The "Fin de programme" alert. -1 when the user confirms ("Non": no
// regrets), after the screen has been handed back; 0 otherwise ("Si",
// Escape or the close box), the screen as it was and the menu idle.
int ConfirmQuit();

// After a confirmed quit: the conversion's left-over work data is removed
// from the current folder (a user's file is never touched), then the
// program ends with status 0.
[[noreturn]] void RunQuitSteps();

}  // namespace shell
