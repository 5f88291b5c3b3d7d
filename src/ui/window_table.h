// The toolkit's table of open windows (inside the toolkit).
#pragma once

#include <array>
#include <vector>

#include "screen/screen.h"
#include "ui/toolkit.h"

namespace ui {

struct OpenWindow {
    bool open = false;
    WindowSpec params;
    int printRow = 1;
    int saveTop = 0, saveLeft = 0, saveBottom = 0, saveRight = 0;
    std::vector<Cell> saved;
};

struct WindowTable {
    std::array<OpenWindow, kMaxWindows> windows;
    std::vector<int> order;  // handles, the current window last
    void Reset();
    OpenWindow* Current();
};

WindowTable& Windows();

}  // namespace ui
