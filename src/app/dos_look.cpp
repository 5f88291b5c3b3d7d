/*
 * Draws the fixed parts of the screen through the console layer. The title line must be written
 * after the background fill, which covers its row too, and both hide the mouse pointer while they
 * print.
 */
#include "app/dos_look.h"

#include <string>

#include "text/helpers.h"
#include "ui/console.h"
#include "ui/machine.h"
#include "ui/toolkit.h"

namespace app {

namespace {

// The four palette entries the program's colours stand on.
struct Remap {
    int attribute;
    int colour;
};
constexpr Remap kPaletteRemaps[] = {{8, 40}, {6, 25}, {9, 49}, {1, 8}};
// The same colour that attribute 9 is remapped to.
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
    // A shade and a space on each side of the 76-column field make 80 columns.
    ui::Print(shade + " " + text::CentreInField("GEDCOM => CREATION DE SITE", 76) + " " + shade);
    ui::UiMouseShow();
}

}  // namespace app
