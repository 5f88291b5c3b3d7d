// The main loop and the dispatch of menu choices.
#pragma once

namespace shell {

// Polls the menu for ever and dispatches each choice.
[[noreturn]] void MainLoop();
// Acts on the pending menu choice.
void HandleMenuChoice();

}  // namespace shell
