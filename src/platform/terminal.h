// The terminal as the DOS machine's display, keyboard and mouse.
#pragma once

#include <memory>
#include <string>

#include "platform/device.h"

namespace platform {

// Takes the terminal over (alternate screen, raw keys, mouse any-motion
// tracking with SGR coordinates, cursor hidden) and installs the handlers
// that give it back on SIGINT, SIGTERM and SIGHUP. Gives nullptr, with a
// one-line French message in error, when standard input or output is not a
// terminal.
std::unique_ptr<Device> OpenTerminal(std::string* error);

// Gives the terminal back as it was, whichever way the program ends; does
// nothing when it is not taken. Safe to call more than once.
void RestoreTerminal();

}  // namespace platform
