/*
 * Polls the menu without end and acts on its choices one at a time, until one of them ends or
 * replaces the program.
 */
#include "shell/main_loop.h"

#include "shell/page_generator.h"
#include "shell/quit.h"
#include "site/check_gedcom_source.h"
#include "site/normalise_gedcom.h"
#include "site/set_up_site.h"
#include "ui/toolkit.h"

namespace shell {

void MainLoop() {
    for (;;) {
        ui::UiMenuPollKey();
        while (ui::UiMenuQuery(ui::MenuQuery::kPending)) HandleMenuChoice();
    }
}

void HandleMenuChoice() {
    int menu = ui::UiMenuQuery(ui::MenuQuery::kTakeMenu);
    int item = ui::UiMenuQuery(ui::MenuQuery::kTakenItem);
    if (menu != kFilesMenu) return;
    if (item == static_cast<int>(FilesItem::kCreateSite)) {
        site::SetUpSite();
        const site::SourceDecision decision = site::CheckGedcomSource();
        if (decision.normalise) site::NormaliseGedcom(decision.stem);
        // Does not return: the generator takes over the process or the program ends, so creating a
        // site never leads back to the menu.
        StartPageGenerator();
    } else if (item == static_cast<int>(FilesItem::kQuit)) {
        if (ConfirmQuit()) RunQuitSteps();
    }
}

}  // namespace shell
