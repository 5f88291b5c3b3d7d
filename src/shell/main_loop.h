// The main loop and the dispatch of menu choices.
#pragma once

namespace shell {

// The one menu, "Fichiers", and its entries.
constexpr int kFilesMenu = 1;
enum class FilesItem { kTitle = 0, kCreateSite = 1, kSeparator = 2, kQuit = 3 };

// Polls the menu for ever and dispatches each choice.
[[noreturn]] void MainLoop();
// Acts on the pending menu choice.
void HandleMenuChoice();

}  // namespace shell
