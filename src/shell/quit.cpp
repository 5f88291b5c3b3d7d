#include "shell/quit.h"

#include "app/fatal_report.h"
#include "app/program_end.h"
#include "platform/dos_error.h"
#include "rewrite/normalise_engine.h"
#include "ui/toolkit.h"

namespace shell {

int ConfirmQuit() {
    try {
        int choice = ui::UiAlertBox(ui::PrintMode::kCentred, "|Pas de regrets ?", 11, 25, 15, 56, "Non", "Si", "",
                                    "Fin de programme");
        if (choice != 1) return 0;
        app::RestoreDosScreen();
        return -1;
    } catch (const dos::DosError& e) {
        // A failure here is one of the general-tools unit.
        if (app::FatalUnitName(e.operation()) == "GENTOOLS") throw;
        throw dos::DosError(e.code(), "ConfirmQuit");
    }
}

void RunQuitSteps() {
    // Only what a rewrite cut short left behind, under names that no user's
    // file can have; entete.txt and every other file of the user stay.
    gedcom::RemoveLeftOverWorkFiles();
    app::EndProgram(0);
}

}  // namespace shell
