/*
 * Runs start-up, then the endless main loop, under a guard that supplies the exit status.
 */
#include "shell/program.h"

#include "app/program_end.h"
#include "shell/main_loop.h"
#include "shell/startup.h"

namespace shell {

int RunProgram() {
    return app::RunGuarded(
        [] {
            StartUp();
            MainLoop();
        },
        "Program");
}

}  // namespace shell
