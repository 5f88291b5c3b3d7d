#include "shell/main_loop.h"

#include "site/check_gedcom_source.h"
#include "site/gedcom_state.h"
#include "site/normalise_gedcom.h"
#include "shell/page_generator.h"
#include "shell/quit.h"
#include "site/set_up_site.h"
#include "ui/toolkit.h"

namespace shell {

void MainLoop() {
    for (;;) {
        ui::UiMenuPollKey();
        while (ui::UiMenuQuery(2)) HandleMenuChoice();
    }
}

void HandleMenuChoice() {
    int menu = ui::UiMenuQuery(0);
    int item = ui::UiMenuQuery(1);
    if (menu != 1) return;
    if (item == 1) {
        site::SetUpSite();
        site::CheckGedcomSource();
        if (site::NormaliseWanted == 1) site::NormaliseGedcom();
        StartPageGenerator();
    } else if (item == 3) {
        if (ConfirmQuit()) RunQuitSteps();
    }
}

}  // namespace shell
