#include "shell/startup.h"

#include <string>

#include "gedcom/gedcom_state.h"
#include "text/helpers.h"
#include "ui/box_chars.h"
#include "ui/console.h"
#include "ui/machine.h"
#include "ui/toolkit.h"

namespace shell {

namespace {

// The four palette entries the program's colours stand on.
struct Remap {
    int attribute;
    int colour;
};
constexpr Remap kPaletteRemaps[] = {{8, 40}, {6, 25}, {9, 49}, {1, 8}};
constexpr int kBorderColour = 49;

}  // namespace

void RemapPalette() {
    for (const Remap& r : kPaletteRemaps) ui::SetPalette(r.attribute, r.colour);
    ui::SetBorderColour(kBorderColour);
}

void FillBackground() {
    ui::UiMouseHide();
    ui::Color(9, 7);
    const std::string fill(ui::kCols, static_cast<char>(ui::cp437::kMediumShade));
    for (int row = 1; row <= ui::kRows; ++row) {
        ui::Locate(row, 1);
        ui::Print(fill);
    }
    ui::UiMouseShow();
}

void WriteScreenTitleLine() {
    ui::UiMouseHide();
    ui::Color(0, 7);
    ui::Locate(25, 1);
    const std::string shade(1, static_cast<char>(ui::cp437::kDarkShade));
    ui::Print(shade + " " + text::CentreInField("GEDCOM => CREATION DE SITE", 76) + " " + shade);
    ui::UiMouseShow();
}

void StartUp() {
    ui::UiCreateTables();
    gedcom::GedcomStem = "gedcom";
    gedcom::NormaliseWanted = 0;
    ui::UiMouseStart();
    ui::UiWindowsReset();
    ui::PlaceMousePointer(1, 1);
    ui::ClearScreen();
    RemapPalette();
    FillBackground();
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

    WriteScreenTitleLine();
}

}  // namespace shell
