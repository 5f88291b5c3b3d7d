// The whole program on the installed machine: start-up, main loop, and
// every way it ends. Gives the exit status.
#pragma once

namespace shell {

int RunProgram();

}  // namespace shell
