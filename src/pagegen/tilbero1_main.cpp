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
#include <vector>

#include "app/fatal_report.h"
#include "app/program_end.h"
#include "pagegen/generator.h"
#include "pagegen/progress_window.h"
#include "pagegen/summary_lines.h"
#include "platform/command_line.h"
#include "platform/dos_error.h"
#include "platform/terminal.h"
#include "ui/machine.h"
#include "ui/toolkit.h"

namespace {

const char kHelp[] =
    "Usage : tilbero1 [--help | --version]\n"
    "\n"
    "Le générateur de pages de TILBERON. Lancé par tilberon à la fin de\n"
    "« Création du site », il lit GEDCOM.GED dans le dossier courant et écrit les\n"
    "pages du site dans le dossier site (personnes, familles, patronymes, lieux,\n"
    "sources, images, recherche), puis ajoute ses liens à site/index.htm. Il peut\n"
    "être relancé seul dans le même dossier : seuls les fichiers dont le contenu\n"
    "change sont réécrits, et les pages qui n'ont plus lieu d'être sont retirées.\n"
    "Sur un terminal il montre sa progression, puis son bilan dans une fenêtre ;\n"
    "sans terminal, il écrit ce bilan sur la sortie standard.\n"
    "\n"
    "  --help     affiche cette aide\n"
    "  --version  affiche la version\n"
    "\n"
    "Code de sortie : 0 quand le site est écrit, 255 en cas d'échec (le message\n"
    "dit quel fichier ou quel dossier). Voir tilbero1(1).\n";

// Without a screen, what the closing alert would say, on standard output.
void PrintSummary(const pagegen::SiteSummary& summary) {
    std::size_t n = summary.unwritten.size();
    if (n == 0) std::printf("Site prêt : %s\n", summary.homePage.c_str());
    else
        std::printf("Site incomplet (%zu fichier%s non écrit%s) : %s\n", n, n > 1 ? "s" : "", n > 1 ? "s" : "",
                    summary.homePage.c_str());
    for (const std::string& line : pagegen::SummaryLines(summary)) std::printf("%s\n", line.c_str());
    if (!summary.missingPictureList.empty())
        std::printf("Images introuvables : %s\n", summary.missingPictureList.c_str());
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    // Answered before the terminal or any file is touched.
    if (std::optional<int> status = platform::AnswerHelpOrVersion(argc, argv, "tilbero1", kHelp)) return *status;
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
    // Lines for the user: on standard error at once, unless it is the
    // terminal the screen is on; then once the terminal is given back.
    std::vector<std::string> notes;
    const bool keepNotes = screen && isatty(STDERR_FILENO);
    auto tell = [&notes, keepNotes](const std::string& line) {
        if (keepNotes) {
            notes.push_back(line);
        } else {
            std::fprintf(stderr, "%s\n", line.c_str());
            std::fflush(stderr);
        }
    };
    int status = app::RunGuarded(
        [&device, screen, &failure, &tell] {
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
                    summary = pagegen::GenerateSite(&progress, true);
                    progress.Close();
                    pagegen::ShowSiteReady(summary);
                } else {
                    summary = pagegen::GenerateSite(nullptr, true);
                    PrintSummary(summary);
                }
                for (const std::string& line : summary.notes) tell(line);
                // The rest of the site is written; the run still ends as a failure.
                if (!summary.unwritten.empty()) {
                    for (const std::string& line : pagegen::UnwrittenLines(summary, 50))
                        tell("Fichier non écrit : " + line);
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
    for (const std::string& line : notes) std::fprintf(stderr, "%s\n", line.c_str());
    if (failure) app::ReportFatalError(*failure);
    return status;
}
