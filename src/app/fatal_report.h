// The fatal error report: the one way in which a failure that is not
// handled where it happens ends the program, from any state. It is written
// at the cursor on the current screen, scrolling as needed; when the console
// is not redirected the user is asked for a key; then the terminal is given
// back, the message line goes to standard error as well, and the program
// ends with status 255.
#pragma once

#include <string>

#include "platform/dos_error.h"

namespace app {

// "GENTOOLS" for the operations of the general-tools unit, "TILBERON" for
// every other operation.
std::string FatalUnitName(const std::string& operation);

// The code location of an operation: two groups of four upper-case
// hexadecimal digits joined by ":", the same for every run.
std::string FatalAddress(const std::string& operation);

// The report's text line: "File not found in module TILBERON at address
// 1234:ABCD" (without its line ends).
std::string FatalMessageLine(const dos::DosError& e);

// Writes the report on the current machine's screen and shows it. With
// console (neither standard input nor standard output redirected) it then
// prompts, pauses, empties the key buffer, waits for one key and empties the
// buffer again. Ends nothing.
void WriteFatalReport(const dos::DosError& e, bool console);

// The whole report and the end of the program with status 255. Works also
// when no machine is installed: then only standard error gets the line.
[[noreturn]] void ReportFatalError(const dos::DosError& e);
[[noreturn]] void ReportFatalErrorCode(int code, const std::string& operation);

// Why an operation on a file failed, in French, from its DOS error ("disque
// plein").
std::string FailureReason(int code);

// The detail line of a failure to read one of the inputs the user provides
// (name, "GEDCOM.GED"), which must lie in hostFolder, the folder the
// program was started in: which file, where it was looked for, and why.
std::string InputFileDetail(const std::string& name, const std::string& hostFolder, int code);

// The same failure with that detail line, unless it already carries one.
dos::DosError WithInputFileDetail(const dos::DosError& e, const std::string& name, const std::string& hostFolder);

}  // namespace app
