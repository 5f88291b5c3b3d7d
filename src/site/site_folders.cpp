/*
 * Makes sure the site's folders exist and shows the outcome of each in a window. ShowSiteFolders
 * walks the kSiteFolders table, has EnsureFolder test or create each entry, and prints the
 * returned status on the row given by the table. The parent folder stands first there, since its
 * sub-folders cannot be made without it.
 */
#include "site/site_folders.h"

#include "platform/dos_drive.h"
#include "platform/dos_error.h"
#include "site/details_dialog.h"
#include "text/helpers.h"
#include "ui/console.h"
#include "ui/machine.h"
#include "ui/toolkit.h"

namespace site {

namespace {

constexpr int kStatusCol = 15;
constexpr int kStatusWidth = 50;

}  // namespace

std::string EnsureFolder(const std::string& path) {
    std::string status = path + " ---> existe d\x82j\x85 ";
    dos::Drive& drive = dos::CurrentDrive();
    // Entering the folder is the existence test, so the current folder is noted here and restored
    // before returning.
    std::string noted = drive.CurrentFolder();
    try {
        drive.ChangeFolder(path);
    } catch (const dos::DosError& e) {
        if (e.code() == dos::kPathNotFound) {
            drive.MakeFolder(text::LowerAscii(path));
            // The octal escape stops after three digits; a hexadecimal one would swallow the "a"
            // that follows.
            status = " Cr\202ation de " + path + " ---> R\x82ussie ";
        }
    }
    drive.ChangeFolder(noted);
    return status;
}

void ShowSiteFolders() {
    ui::UiMouseHide();
    int handle = ui::UiFreeWindowHandle();
    ui::UiOpenWindow(handle, SiteWindow("PERSONNALISATION DE VOTRE SITE"));

    for (const SiteFolder& folder : kSiteFolders) {
        std::string status = EnsureFolder(folder.path);
        ui::Color(4, 7);  // on the window's background
        ui::Locate(folder.statusRow, kStatusCol);
        ui::PrintLine(text::CentreInField(status, kStatusWidth));
        ui::M().Refresh();
    }
    ui::Color(0, 7);
    ui::Locate(19, kStatusCol);
    ui::PrintLine(text::CentreInField("< appuyer sur une touche >", kStatusWidth));

    ui::M().WaitKey();
    ui::UiCloseWindow(handle);
}

}  // namespace site
