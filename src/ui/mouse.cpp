// The toolkit's mouse operations over the machine's mouse driver.
#include "ui/machine.h"
#include "ui/toolkit.h"

namespace ui {

void UiMouseStart() {
    M().PollMouse();
    M().ShowPointer(true);
}

void UiMouseShow() { M().ShowPointer(true); }

void UiMouseHide() { M().ShowPointer(false); }

MousePoll UiMousePoll() {
    platform::MouseState m = M().PollMouse();
    MousePoll p;
    if (!m.present) return p;  // no driver: no button, no position
    p.row = m.row;
    p.col = m.col;
    p.left = m.left;
    p.right = m.right;
    return p;
}

}  // namespace ui
