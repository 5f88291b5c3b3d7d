/*
 * Brings the screen to the state the main loop needs: it sets up the toolkit, shows a title window
 * that waits for the user, then draws the menu. The steps run once and in sequence, and the title
 * window is closed before the menu is laid out.
 */
#include "shell/startup.h"

#include <string>
#include <vector>

#include "app/dos_look.h"
#include "platform/command_line.h"
#include "screen/box_chars.h"
#include "shell/main_loop.h"
#include "text/helpers.h"
#include "ui/console.h"
#include "ui/machine.h"
#include "ui/toolkit.h"

namespace shell {

void StartUp() {
    ui::UiCreateTables();
    ui::UiMouseStart();
    ui::UiWindowsReset();
    ui::PlaceMousePointer(1, 1);
    ui::ClearScreen();
    app::RemapPalette();
    app::FillBackground();
    ShowTitleScreen();
    BuildMenuBar();
}

// The octal \202 is there because a hex escape would take the a that follows as another digit;
// both spell byte 0x82.
std::vector<std::string> TitleLines() {
    return {"",
            "",
            "TILBERON",
            "",
            std::string("version ") + platform::Version(),
            "",
            "Pr\x82pare votre site web de g\x82n\202alogie \x85 partir de GEDCOM.GED"};
}

void ShowTitleScreen() {
    int handle = ui::UiFreeWindowHandle();
    ui::UiOpenWindow(handle, ui::DialogWindow(5, 5, 18, 76));
    ui::UiWindowPrint(ui::PrintMode::kCentred, "");
    ui::UiWindowPrint(ui::PrintMode::kCentred, std::string(31, '-'));
    // What the program is, on the empty rows between the dashes and the rule.
    for (const std::string& line : TitleLines()) ui::UiWindowPrint(ui::PrintMode::kCentred, line);
    ui::UiWindowRule(13);
    ui::UiOpenButton(1, ui::ButtonState::kDefault, "OK", 14, 34, 0, 0, ui::ButtonType::kCommand);

    bool done = false;
    // Keys typed before the window appeared must not dismiss it.
    ui::FlushKeyboard();
    while (!done) {
        ui::MousePoll mouse = ui::UiMousePoll();
        std::string key = ui::ReadKeyNoWait();
        if (!key.empty() || mouse.left) {
            if (key == "\r") done = true;
            // The OK button in screen coordinates: row 14, column 34 of a window whose corner is
            // at 5, 5 gives row 18, column 38.
            if (mouse.row == 18 && mouse.col >= 38 && mouse.col <= 43) done = true;
        }
    }
    ui::UiCloseWindow(handle);
}

void BuildMenuBar() {
    ui::UiMenuReset();
    const struct {
        FilesItem item;
        const char* text;
    } entries[] = {
        {FilesItem::kTitle, "Fichiers"},
        {FilesItem::kCreateSite, "Cr\202ation du site"},
        {FilesItem::kSeparator, "-"},
        {FilesItem::kQuit, "Quitter"},
    };
    for (const auto& e : entries)
        ui::UiMenuSetItem(kFilesMenu, static_cast<int>(e.item), ui::EntryState::kEnabled, e.text, 1);
    ui::UiMenuLayout();
    ui::UiMenuDraw();

    app::WriteScreenTitleLine();
}

}  // namespace shell
