// The terminal as the DOS machine's display, keyboard and mouse.
#pragma once

#include <memory>
#include <string>

#include "platform/device.h"

namespace platform {

// Takes the terminal over (alternate screen, raw keys, mouse any-motion
// tracking with SGR coordinates, cursor hidden) and installs the handlers
// that give it back on SIGINT, SIGTERM and SIGHUP (and on the crash
// signals, and around a stop by SIGTSTP). Gives nullptr, with a one-line
// French message in error, when standard input or output is not a terminal.
//
// Colours are exact 24-bit RGB unless the terminal is known to show fewer
// (then the nearest of 16); TILBERON_COLOURS=truecolor, 256 or 16 chooses.
// ESCDELAY (milliseconds, 50 by default) is how long a lone Esc waits for
// the rest of a key sequence.
std::unique_ptr<Device> OpenTerminal(std::string* error);

// Gives the terminal back as it was, whichever way the program ends; does
// nothing when it is not taken. Safe to call more than once.
void RestoreTerminal();

}  // namespace platform
