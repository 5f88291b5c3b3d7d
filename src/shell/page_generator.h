// The hand-off at the end of a site creation: the page generator Tilbero1
// is started in this program's place, in the same current folder, with no
// arguments, so that its exit status is the one the user's shell sees.
#pragma once

#include <string>

namespace shell {

// The sibling's full name as DOS spells it: the current drive and folder,
// then "TILBERO1.EXE" ("C:\TILBERO1.EXE").
std::string PageGeneratorName();

// The host folder of the running program, where an install puts the sibling.
std::string ProgramFolder();

// The host path of the sibling: an entry named TILBERO1.EXE or tilbero1, in
// any letter case, in the program's own folder (may be empty). The current
// folder holds the user's data and is never searched: it counts only when it
// is the program's folder. Whatever the entry is (a folder too) it is the
// one found. Empty when there is none.
std::string FindPageGenerator(const std::string& programFolder);

// 0 when the file at hostPath can be opened for reading and started, else
// the DOS error number: "File not found" (missing, also an empty path),
// "Path/File access error" (a folder, unreadable or not executable, judged
// by the mode bits too so that it holds also for root), "Too many files".
int CheckPageGenerator(const std::string& hostPath);

// Checks the sibling (a failure ends in the fatal error report over the
// last screen), closes the open files, gives the terminal back and starts
// the sibling. Too little memory to start it: status 8, no message; any
// other failure of the start: the report's line on standard error, status
// 255.
// The sibling is looked for in programFolder.
[[noreturn]] void StartPageGenerator(const std::string& programFolder = ProgramFolder());

}  // namespace shell
