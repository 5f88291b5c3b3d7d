// The program's start: screen, palette, title window, menu bar.
#pragma once

namespace shell {

// The start-up sequence up to the main loop: tables, mouse, screen and
// palette, the fill, the title window, the menu bar.
void StartUp();
// The modal title window, until Enter or the OK button acknowledges it.
void ShowTitleScreen();
// The menu bar on row 1 and the screen title line on row 25.
void BuildMenuBar();

// The pieces of the program's screen, also drawn by the page generator:
// the four palette remaps and the border colour; the shaded fill of every
// row; the screen title line on row 25.
void RemapPalette();
void FillBackground();
void WriteScreenTitleLine();

}  // namespace shell
