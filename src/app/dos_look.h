// The look of the program's screen, drawn by both programs: the four
// palette remaps and the border colour; the shaded fill of every row; the
// screen title line on row 25.
#pragma once

namespace app {

void RemapPalette();
void FillBackground();
void WriteScreenTitleLine();

}  // namespace app
