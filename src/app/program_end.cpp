/*
 * Ends the program by exception: EndProgram throws ProgramEnd, which unwinds the stack up to
 * RunGuarded and there becomes an exit status. Calls of EndProgram and RefusalExit must therefore
 * run inside the body given to RunGuarded. Other standard exceptions become a fatal report, which
 * does not return.
 */
#include "app/program_end.h"

#include <new>
#include <stdexcept>
#include <system_error>

#include "app/fatal_report.h"
#include "platform/dos_error.h"
#include "ui/console.h"
#include "ui/machine.h"
#include "ui/toolkit.h"

namespace app {

void EndProgram(int status) { throw ProgramEnd{status}; }

void RestoreDosScreen() {
    ui::UiMenuDisable();
    ui::UiMouseHide();
    ui::SetBorderColour(0);
    ui::Color(7, 0);
    ui::ClearScreen();
    ui::M().Refresh(true);
}

void RefusalExit() {
    RestoreDosScreen();
    EndProgram(0);
}

namespace {

dos::DosError OutOfMemory(const char* operation) {
    return dos::DosError(dos::kOutOfMemory, operation,
                         "Pas assez de mémoire pour continuer : fermez d'autres programmes, puis recommencez.");
}

}  // namespace

int RunGuarded(const std::function<void()>& body, const char* operation) {
    try {
        body();
        return 0;
    } catch (const ProgramEnd& end) {
        // The end can come before a machine is installed. The last picture is drawn before the
        // device is given back.
        if (ui::HasMachine()) {
            ui::M().Refresh(true);
            ui::M().device().Restore();
        }
        return end.status;
    } catch (const dos::DosError& e) {
        ReportFatalError(e);
    } catch (const std::bad_alloc&) {
        // bad_alloc, system_error and length_error all derive from std::exception, so their
        // handlers must stay above the general one to be reached.
        ReportFatalError(OutOfMemory(operation));
    } catch (const std::system_error& e) {
        // A thread or a lock the system had no room for.
        if (e.code() == std::errc::not_enough_memory || e.code() == std::errc::resource_unavailable_try_again)
            ReportFatalError(OutOfMemory(operation));
        ReportFatalErrorCode(dos::kIllegalFunctionCall, operation);
    } catch (const std::length_error&) {
        ReportFatalErrorCode(dos::kOutOfStringSpace, operation);
    } catch (const std::exception&) {
        ReportFatalErrorCode(dos::kIllegalFunctionCall, operation);
    }
}

}  // namespace app
