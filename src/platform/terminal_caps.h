// What terminfo says about the terminal named by TERM.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace platform {

struct TerminalCaps {
    bool described = false;   // TERM has a terminfo entry
    bool addressable = true;  // the cursor can be placed (cup)
    int colours = -1;         // -1 when not said
    bool rgb = false;         // 24-bit colour (RGB or Tc)
    bool mouse = false;       // xterm mouse reports (kmous)
    // The terminal's own sequences of the extended keys, with their scan codes.
    std::vector<std::pair<std::string, std::uint8_t>> keys;
};

TerminalCaps ReadTerminalCaps();

}  // namespace platform
