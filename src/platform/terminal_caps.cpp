// Kept apart: <term.h> defines a macro for every capability name.
#include "platform/terminal_caps.h"

#include <curses.h>
#include <term.h>
#include <unistd.h>

#include "platform/device.h"

namespace platform {

namespace {

// tigetflag answers -1 for a name that is not a boolean capability, so only a positive value
// counts.
bool Flag(const char* name) { return tigetflag(const_cast<char*>(name)) > 0; }

// tigetstr has two failure values, null for an absent capability and -1 for a name that is not a
// string one; both become null here.
const char* String(const char* name) {
    char* s = tigetstr(const_cast<char*>(name));
    return (s == nullptr || s == reinterpret_cast<char*>(-1)) ? nullptr : s;
}

}  // namespace

TerminalCaps ReadTerminalCaps() {
    TerminalCaps caps;
    int status = 0;
    // Given a status pointer, setupterm returns its error instead of printing it and exiting. The
    // defaults then stand: not described, but addressable.
    if (setupterm(nullptr, STDOUT_FILENO, &status) != OK) return caps;
    caps.described = true;
    caps.addressable = String("cup") != nullptr;
    caps.colours = tigetnum(const_cast<char*>("colors"));
    // Terminfo entries may give RGB as a flag or as a number, so it is asked for both ways.
    caps.rgb = Flag("RGB") || Flag("Tc") || tigetnum(const_cast<char*>("RGB")) > 0;
    caps.mouse = String("kmous") != nullptr;
    static constexpr std::pair<const char*, std::uint8_t> kKeys[] = {
        {"kcuu1", scan::kUp},     {"kcud1", scan::kDown},   {"kcub1", scan::kLeft},    {"kcuf1", scan::kRight},
        {"khome", scan::kHome},   {"kend", scan::kEnd},     {"kpp", scan::kPgUp},      {"knp", scan::kPgDn},
        {"kich1", scan::kInsert}, {"kdch1", scan::kDelete}, {"kcbt", scan::kShiftTab}, {"kf1", scan::kF1},
        {"kf2", scan::kF1 + 1},   {"kf3", scan::kF1 + 2},   {"kf4", scan::kF1 + 3},    {"kf5", scan::kF1 + 4},
        {"kf6", scan::kF1 + 5},   {"kf7", scan::kF1 + 6},   {"kf8", scan::kF1 + 7},    {"kf9", scan::kF1 + 8},
        {"kf10", scan::kF10},     {"kf11", scan::kF11},     {"kf12", scan::kF12},
    };
    for (auto [name, code] : kKeys)
        if (const char* s = String(name)) caps.keys.emplace_back(s, code);
    // This frees the strings tigetstr returned; caps.keys holds its own copies by now.
    del_curterm(cur_term);
    return caps;
}

}  // namespace platform
