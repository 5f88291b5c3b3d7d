#include "shell/page_generator.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "app/fatal_report.h"
#include "platform/dos_drive.h"
#include "platform/dos_error.h"
#include "platform/dos_files.h"
#include "text/helpers.h"
#include "ui/machine.h"

namespace shell {

namespace {

constexpr const char* kOperation = "StartPageGenerator";
constexpr int kNoMemoryStatus = 8;

// The names the sibling goes by, in the order they are tried in a folder.
constexpr const char* kNames[] = {"TILBERO1.EXE", "tilbero1"};

std::string FindIn(const std::string& folder) {
    if (folder.empty()) return std::string();
    // A drive rooted at the folder matches the name without regard to case.
    dos::Drive there(folder);
    for (const char* name : kNames) {
        std::string path = there.Resolve(std::string("\\") + name);
        struct stat st;
        if (lstat(path.c_str(), &st) == 0) return path;
    }
    return std::string();
}

std::string Absolute(const std::string& path) {
    if (!path.empty() && path[0] == '/') return path;
    char buf[4096];
    if (!getcwd(buf, sizeof buf)) return path;
    return std::string(buf) + "/" + path;
}

// A missing file or a missing folder on the way are both "File not found".
int MissingOr(int err) {
    if (err == ENOENT || err == ENOTDIR || err == ELOOP) return dos::kFileNotFound;
    return dos::ErrorFromErrno(err);
}

}  // namespace

std::string PageGeneratorName() {
    std::string name = dos::CurrentDrive().CurrentFolder();
    if (name.back() != '\\') name += '\\';
    return name + text::UpperAscii("Tilbero1") + ".EXE";
}

std::string ProgramFolder() {
    char buf[4096];
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return std::string();
    std::string path(buf, static_cast<std::size_t>(n));
    std::string::size_type slash = path.rfind('/');
    if (slash == std::string::npos) return std::string();
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

std::string FindPageGenerator(const std::string& programFolder) { return FindIn(programFolder); }

int CheckPageGenerator(const std::string& hostPath) {
    if (hostPath.empty()) return dos::kFileNotFound;
    // O_NONBLOCK: a pipe under that name must not hold the program here.
    int fd = open(hostPath.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return MissingOr(errno);
    struct stat st;
    int statResult = fstat(fd, &st);
    int statErr = errno;
    close(fd);
    if (statResult != 0) return dos::ErrorFromErrno(statErr);
    if (!S_ISREG(st.st_mode)) return dos::kPathFileAccessError;
    if ((st.st_mode & 0444) == 0) return dos::kPathFileAccessError;
    if ((st.st_mode & 0111) == 0 || access(hostPath.c_str(), X_OK) != 0) return dos::kPathFileAccessError;
    return 0;
}

void StartPageGenerator(const std::string& programFolder) {
    std::string name;
    std::string folder;
    try {
        name = PageGeneratorName();
        dos::Drive& drive = dos::CurrentDrive();
        folder = Absolute(drive.Resolve(drive.CurrentFolder()));
    } catch (const dos::DosError& e) {
        app::ReportFatalErrorCode(e.code(), kOperation);
    }
    std::string path = FindPageGenerator(programFolder);
    if (int code = CheckPageGenerator(path)) app::ReportFatalErrorCode(code, kOperation);
    if (chdir(folder.c_str()) != 0) app::ReportFatalErrorCode(MissingOr(errno), kOperation);
    try {
        dos::OpenFiles().CloseAll();
    } catch (const dos::DosError& e) {
        app::ReportFatalError(e);
    }

    // From here until the sibling has taken the terminal, the terminal is in
    // its normal mode: Ctrl+\ and Ctrl+Z typed then must neither kill nor
    // stop the sibling. Ignored signals stay ignored across the start; the
    // sibling sets its own handling once it is up.
    signal(SIGQUIT, SIG_IGN);
    signal(SIGTSTP, SIG_IGN);
    if (ui::HasMachine()) {
        try {
            ui::M().device().Restore();
        } catch (...) {}
    }
    std::fflush(stdout);
    std::fflush(stderr);
    char* argv[] = {name.data(), nullptr};
    execv(path.c_str(), argv);

    int err = errno;
    if (err == ENOMEM || err == E2BIG) std::_Exit(kNoMemoryStatus);
    // The terminal is already given back: the line goes to standard error
    // alone.
    std::fprintf(stderr, "%s\n", app::FatalMessageLine(dos::DosError(dos::ErrorFromErrno(err), kOperation)).c_str());
    std::fflush(stderr);
    std::_Exit(255);
}

}  // namespace shell
