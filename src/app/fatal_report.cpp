#include "app/fatal_report.h"

#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "platform/dos_files.h"
#include "platform/signal_cleanup.h"
#include "ui/console.h"
#include "ui/machine.h"

namespace app {

namespace {

constexpr std::array<const char*, 7> kGeneralTools = {
    "ConfirmQuit",   "SetBorderColour", "PlaceMousePointer", "CentreInField",
    "FlushKeyboard", "RemoveChars",     "LeftInField",
};

// Long enough for the prompt to be seen before a key typed ahead is thrown
// away, short enough not to feel like a hang.
constexpr auto kPromptPause = std::chrono::milliseconds(300);

// FNV-1a over the operation's name: stable from run to run and from build
// to build, and different for the operations of the program.
std::uint32_t LocationOf(const std::string& operation) {
    std::uint32_t h = 2166136261u;
    for (unsigned char c : operation) {
        h ^= c;
        h *= 16777619u;
    }
    return h;
}

}  // namespace

std::string FatalUnitName(const std::string& operation) {
    for (const char* name : kGeneralTools)
        if (operation == name) return "GENTOOLS";
    return "TILBERON";
}

std::string FatalAddress(const std::string& operation) {
    std::uint32_t at = LocationOf(operation);
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04X:%04X", static_cast<unsigned>(at >> 16), static_cast<unsigned>(at & 0xFFFF));
    return buf;
}

std::string FatalMessageLine(const dos::DosError& e) {
    // The program's units keep no line table, so the "line N of " part is
    // never written.
    return std::string(dos::ErrorMessage(e.code())) + " in module " + FatalUnitName(e.operation()) + " at address " +
           FatalAddress(e.operation());
}

void WriteFatalReport(const dos::DosError& e, bool console) {
    ui::PrintLine();
    ui::PrintLine(FatalMessageLine(e));
    if (console) {
        ui::PrintLine();
        ui::Print("Hit any key to return to system");
        ui::M().Refresh(true);
        std::this_thread::sleep_for(kPromptPause);
        ui::M().DiscardKeys();
        ui::M().WaitKey();
        ui::M().DiscardKeys();
        ui::PrintLine();
    }
    ui::M().Refresh(true);
}

void ReportFatalError(const dos::DosError& e) {
    const std::string line = FatalMessageLine(e);
    // A rewrite cut short leaves no half-written file beside the user's.
    platform::RunSignalCleanup();
    // What was written to files that are still open reaches the disk; a
    // second failure here changes nothing in what is reported.
    try {
        dos::OpenFiles().CloseAll();
    } catch (...) {}
    if (ui::HasMachine()) {
        try {
            WriteFatalReport(e, isatty(STDIN_FILENO) && isatty(STDOUT_FILENO));
        } catch (...) {
            // The screen or the keyboard failed in turn: the report still
            // reaches standard error below.
        }
        try {
            ui::M().device().Restore();
        } catch (...) {}
    }
    std::fflush(stdout);
    std::fprintf(stderr, "%s\n", line.c_str());
    if (!e.detail().empty()) std::fprintf(stderr, "%s\n", e.detail().c_str());
    std::fflush(stderr);
    std::_Exit(255);
}

void ReportFatalErrorCode(int code, const std::string& operation) { ReportFatalError(dos::DosError(code, operation)); }

std::string FailureReason(int code) {
    switch (code) {
        case dos::kDiskFull: return "disque plein";
        case dos::kPermissionDenied: return "permission refusée";
        case dos::kPathFileAccessError: return "accès refusé (fichier protégé, dossier ou périphérique)";
        case dos::kPathNotFound: return "dossier introuvable";
        case dos::kDeviceIoError: return "erreur d'entrée-sortie";
        case dos::kDiskNotReady: return "disque non prêt";
        case dos::kTooManyFiles: return "trop de fichiers ouverts";
        default: return dos::ErrorMessage(code);
    }
}

std::string InputFileDetail(const std::string& name, const std::string& hostFolder, int code) {
    switch (code) {
        case dos::kFileNotFound:
        case dos::kPathNotFound:
            return name + " introuvable dans le dossier " + hostFolder +
                   " : le programme le cherche dans le dossier où il est lancé (sous ce nom, en majuscules ou "
                   "en minuscules).";
        case dos::kPathFileAccessError:
            return name + " dans le dossier " + hostFolder +
                   " ne peut pas être lu : ce n'est pas un fichier ordinaire, ou il est protégé.";
        default: return name + " dans le dossier " + hostFolder + " ne peut pas être lu : " + FailureReason(code) + ".";
    }
}

dos::DosError WithInputFileDetail(const dos::DosError& e, const std::string& name, const std::string& hostFolder) {
    if (!e.detail().empty()) return e;
    return dos::DosError(e.code(), e.operation(), InputFileDetail(name, hostFolder, e.code()));
}

}  // namespace app
