// What every program of TILBERON answers on its command line before it
// touches a terminal or a file: --help and --version.
#pragma once

#include <optional>
#include <string>

namespace platform {

// The version of TILBERON, the same for its three programs.
const char* Version();

// "NAME VERSION", the line --version prints.
std::string VersionLine(const char* name);

// When one of the arguments is --help or --version: prints the help text or
// the version line on standard output and gives the exit status (0, or 1
// when standard output cannot be written). Otherwise nothing, and the
// program goes on with its arguments.
std::optional<int> AnswerHelpOrVersion(int argc, char** argv, const char* name, const char* help);

}  // namespace platform
