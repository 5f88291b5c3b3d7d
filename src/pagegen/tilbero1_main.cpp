// The page generator: started by TILBERON at the end of a site creation,
// with no arguments, in the folder that holds GEDCOM.GED and SITE. On a
// terminal it shows its progress and ends with an alert saying where the
// site is; otherwise it writes nothing but errors. Exit status 0, or 255
// after the fatal error report.
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "pagegen/generator.h"
#include "pagegen/progress_window.h"
#include "platform/dos_error.h"
#include "platform/terminal.h"
#include "app/fatal_report.h"
#include "app/program_end.h"
#include "ui/machine.h"
#include "ui/toolkit.h"

int main() {
    std::unique_ptr<platform::Device> device;
    if (isatty(STDOUT_FILENO) && isatty(STDIN_FILENO)) {
        std::string error;
        device = platform::OpenTerminal(&error);
        // A terminal that cannot show the screen: said once, and the pages
        // are written all the same.
        if (!device && !error.empty()) std::fprintf(stderr, "%s\n", error.c_str());
    }
    bool screen = device != nullptr;
    // TILBERON hands over with Ctrl+\ and Ctrl+Z ignored, so that neither
    // typed while the terminal changes hands ends or stops this program. The
    // terminal device has put its own handling in place; without it, they
    // act as usual again.
    if (!screen) {
        signal(SIGQUIT, SIG_DFL);
        signal(SIGTSTP, SIG_DFL);
    }
    // A failure met while the screen is up: reported on it, then, once the
    // terminal is given back, on standard error after the lines that say
    // which folder or file it was.
    std::optional<dos::DosError> failure;
    int status = app::RunGuarded(
        [&device, screen, &failure] {
            if (screen) {
                ui::InstallMachine(std::make_unique<ui::Machine>(std::move(device)));
                ui::UiCreateTables();
                ui::UiMouseStart();
                ui::UiWindowsReset();
                pagegen::DrawBackground();
            }
            try {
                pagegen::SiteSummary summary;
                if (screen) {
                    pagegen::ProgressWindow progress;
                    summary = pagegen::GenerateSite(&progress);
                    progress.Close();
                    pagegen::ShowSiteReady(summary);
                } else {
                    summary = pagegen::GenerateSite(nullptr);
                }
                // The rest of the site is written; the run still ends as a failure.
                if (!summary.unwritten.empty()) {
                    for (const std::string& line : pagegen::UnwrittenLines(summary, 50))
                        pagegen::TellUser("Fichier non écrit : " + line);
                    throw dos::DosError(summary.unwritten.front().code, "WritePage");
                }
            } catch (const dos::DosError& e) {
                if (!screen) throw;
                app::WriteFatalReport(e, true);
                failure = e;
            }
        },
        "GenerateSite");
    if (screen) {
        ui::M().device().Restore();
        ui::InstallMachine(nullptr);
    }
    for (const std::string& line : pagegen::TakeNotes())
        if (screen && isatty(STDERR_FILENO)) std::fprintf(stderr, "%s\n", line.c_str());
    if (failure) app::ReportFatalError(*failure);
    return status;
}
