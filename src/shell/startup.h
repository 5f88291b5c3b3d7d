// The program's start: screen, palette, title window, menu bar.
#pragma once

#include <string>
#include <vector>

namespace shell {

// The start-up sequence up to the main loop: tables, mouse, screen and
// palette, the fill, the title window, the menu bar.
void StartUp();
// The lines the title window prints after its dashes (interior rows 3 on,
// each centred): the program's name, its version and what it does.
std::vector<std::string> TitleLines();
// The modal title window, until Enter or the OK button acknowledges it.
void ShowTitleScreen();
// The menu bar on row 1 and the screen title line on row 25.
void BuildMenuBar();

}  // namespace shell
