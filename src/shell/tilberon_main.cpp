// TILBERON: prepares a personal genealogy web site from GEDCOM.GED.
#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "platform/command_line.h"
#include "platform/terminal.h"
#include "shell/program.h"
#include "ui/machine.h"

namespace {

// Accents are typed directly here, unlike the CP437 escapes in the texts drawn on the 80 x 25
// screen: this text is needed before any screen exists.
const char kHelp[] =
    "Usage : tilberon [--help | --version]\n"
    "\n"
    "TILBERON prépare un site web de généalogie personnelle à partir du fichier\n"
    "GEDCOM.GED du dossier où il est lancé. C'est un programme plein écran\n"
    "(80 × 25, clavier et souris) : le menu « Fichiers », « Création du site »\n"
    "demande le nom, le prénom et l'adresse électronique du webmestre, crée le\n"
    "dossier site et ses sous-dossiers, écrit site/index.htm, vérifie quel\n"
    "logiciel a écrit GEDCOM.GED et le réécrit si vous l'acceptez, puis passe\n"
    "la main au générateur de pages tilbero1, qui écrit le reste du site.\n"
    "\n"
    "  --help     affiche cette aide\n"
    "  --version  affiche la version\n"
    "\n"
    "Tout autre argument est ignoré. Il faut un terminal UTF-8 d'au moins\n"
    "80 × 25. Voir tilberon(1), tilbero1(1) et tilberon-normalise(1).\n";

}  // namespace

// Sets up the one machine the program draws on, then runs the program; the exit status comes from
// the help answer, a terminal failure or RunProgram.
int main(int argc, char** argv) {
    // Answered before the terminal or any file is touched.
    if (std::optional<int> status = platform::AnswerHelpOrVersion(argc, argv, "tilberon", kHelp)) return *status;
    std::string error;
    std::unique_ptr<platform::Device> terminal = platform::OpenTerminal(&error);
    if (!terminal) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    // Ownership of the terminal passes to the machine, and the local pointer is empty afterwards.
    // This has to come before RunProgram, whose start-up draws at once.
    ui::InstallMachine(std::make_unique<ui::Machine>(std::move(terminal)));
    return shell::RunProgram();
}
