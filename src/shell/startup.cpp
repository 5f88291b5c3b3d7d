#include "shell/startup.h"

#include <string>

#include "app/dos_look.h"
#include "site/gedcom_state.h"
#include "text/helpers.h"
#include "screen/box_chars.h"
#include "ui/console.h"
#include "ui/machine.h"
#include "ui/toolkit.h"

namespace shell {

void StartUp() {
    ui::UiCreateTables();
    site::GedcomStem = "gedcom";
    site::NormaliseWanted = 0;
    ui::UiMouseStart();
    ui::UiWindowsReset();
    ui::PlaceMousePointer(1, 1);
    ui::ClearScreen();
    app::RemapPalette();
    app::FillBackground();
    ShowTitleScreen();
    BuildMenuBar();
}

void ShowTitleScreen() {
    int handle = ui::UiFreeWindowHandle();
    ui::UiOpenWindow(handle, ui::DialogWindow(5, 5, 18, 76));
    ui::UiWindowPrint(4, "");
    ui::UiWindowPrint(4, std::string(31, '-'));
    ui::UiWindowRule(13);
    ui::UiOpenButton(1, 2, "OK", 14, 34, 0, 0, 1);

    bool done = false;
    ui::FlushKeyboard();
    while (!done) {
        ui::MousePoll mouse = ui::UiMousePoll();
        std::string key = ui::ReadKeyNoWait();
        if (!key.empty() || mouse.left) {
            if (key == "\r") done = true;
            if (mouse.row == 18 && mouse.col >= 38 && mouse.col <= 43) done = true;
        }
    }
    ui::UiCloseWindow(handle);
}

void BuildMenuBar() {
    ui::UiMenuReset();
    ui::UiMenuSetItem(1, 0, 1, "Fichiers", 1);
    ui::UiMenuSetItem(1, 1, 1, "Cr\x82" "ation du site", 1);
    ui::UiMenuSetItem(1, 2, 1, "-", 1);
    ui::UiMenuSetItem(1, 3, 1, "Quitter", 1);
    ui::UiMenuLayout();
    ui::UiMenuDraw();

    app::WriteScreenTitleLine();
}

}  // namespace shell
