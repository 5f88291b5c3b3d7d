// TILBERON: prepares a personal genealogy web site from GEDCOM.GED.
#include <cstdio>
#include <memory>
#include <string>

#include "platform/terminal.h"
#include "shell/program.h"
#include "ui/machine.h"

int main() {
    std::string error;
    std::unique_ptr<platform::Device> terminal = platform::OpenTerminal(&error);
    if (!terminal) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    ui::InstallMachine(std::make_unique<ui::Machine>(std::move(terminal)));
    return shell::RunProgram();
}
