#include "shell/program.h"

#include <new>

#include "platform/dos_error.h"
#include "shell/fatal_report.h"
#include "shell/main_loop.h"
#include "shell/startup.h"
#include "ui/machine.h"
#include "ui/program_end.h"

namespace shell {

int RunProgram() {
    try {
        StartUp();
        MainLoop();
    } catch (const ui::ProgramEnd& end) {
        ui::M().Refresh(true);
        ui::M().device().Restore();
        return end.status;
    } catch (const dos::DosError& e) {
        ReportFatalError(e);
    } catch (const std::bad_alloc&) {
        ReportFatalErrorCode(dos::kOutOfMemory, "Program");
    } catch (const std::length_error&) {
        ReportFatalErrorCode(dos::kOutOfStringSpace, "Program");
    } catch (const std::exception&) {
        ReportFatalErrorCode(dos::kIllegalFunctionCall, "Program");
    }
}

}  // namespace shell
