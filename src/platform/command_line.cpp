/*
 * Scans the arguments in order and answers the first --help or --version found, passing over
 * others; nullopt tells the caller to carry on.
 */
#include "platform/command_line.h"

#include <cstdio>
#include <string_view>

namespace platform {

const char* Version() { return TILBERON_VERSION; }

std::string VersionLine(const char* name) { return std::string(name) + " " + Version(); }

std::optional<int> AnswerHelpOrVersion(int argc, char** argv, const char* name, const char* help) {
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        // After "--", even --help is left to the program.
        if (arg == "--") break;
        if (arg != "--help" && arg != "--version") continue;
        std::string out = arg == "--help" ? std::string(help) : VersionLine(name) + "\n";
        bool ok = std::fputs(out.c_str(), stdout) >= 0;
        // Output is buffered, so a write error may only show at the flush.
        ok = std::fflush(stdout) == 0 && ok;
        return ok ? 0 : 1;
    }
    return std::nullopt;
}

}  // namespace platform
