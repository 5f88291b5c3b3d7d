// Running a way out of the program in a forked child: the child's standard
// output and error go to files (or, for a console, its standard input and
// output are a pseudo-terminal), the parent waits and reads what it left.
#pragma once

#include <fcntl.h>
#include <pty.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>

#include "support/files.h"
#include "support/scripted_device.h"
#include "ui/machine.h"

namespace child_test {

using testing_support::ReadFile;
using testing_support::WriteFile;

// A fresh folder, removed again with everything in it.
class TempFolder {
public:
    TempFolder() {
        char tmpl[] = "/tmp/tilberon-exits-XXXXXX";
        path_ = mkdtemp(tmpl);
    }
    ~TempFolder() {
        std::error_code ec;
        std::filesystem::permissions(path_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ec);
        std::filesystem::remove_all(path_, ec);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

struct ChildResult {
    bool exited = false;
    int status = -1;  // exit status when exited
    std::string out;  // standard output (empty on a terminal)
    std::string err;  // standard error
};

// Runs body in a forked child. Without console, standard input is
// /dev/null and standard output and error go to files; with console,
// standard input and output are a pseudo-terminal and standard error a
// file. A body that returns ends the child with status 100, an exception
// with 101: neither is a way out of the program.
inline ChildResult RunInChild(const std::function<void()>& body, bool console = false) {
    TempFolder io;
    const std::string outPath = io / "stdout", errPath = io / "stderr";
    int master = -1;
    pid_t pid = console ? forkpty(&master, nullptr, nullptr, nullptr) : fork();
    if (pid == 0) {
        int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(err, STDERR_FILENO);
        if (!console) {
            int in = open("/dev/null", O_RDONLY);
            int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            dup2(in, STDIN_FILENO);
            dup2(out, STDOUT_FILENO);
        }
        try {
            body();
        } catch (...) {
            _exit(101);
        }
        _exit(100);
    }
    ChildResult r;
    int status = 0;
    if (console) {
        // Keep the terminal drained so that the child never blocks on it.
        char buf[4096];
        while (read(master, buf, sizeof buf) > 0) {}
    }
    waitpid(pid, &status, 0);
    if (master >= 0) close(master);
    r.exited = WIFEXITED(status);
    if (r.exited) r.status = WEXITSTATUS(status);
    r.out = ReadFile(outPath);
    r.err = ReadFile(errPath);
    return r;
}

// A scripted device that, when the program gives the terminal back, writes
// the screen model as it then stands (25 lines of text) to a file, so the
// parent sees what the report showed and that the terminal was given back.
class RecordingDevice : public testing_support::ScriptedDevice {
public:
    explicit RecordingDevice(std::string dumpPath) : ScriptedDevice(true), dumpPath_(std::move(dumpPath)) {}
    void Restore() override {
        std::ostringstream text;
        for (int r = 1; r <= video::kRows; ++r) text << ui::M().screen().Text(r) << '\n';
        text << "script played: " << (finished() ? "yes" : "no") << '\n';
        WriteFile(dumpPath_, text.str());
    }

private:
    std::string dumpPath_;
};

inline RecordingDevice& InstallRecordingMachine(const std::string& dumpPath) {
    auto device = std::make_unique<RecordingDevice>(dumpPath);
    RecordingDevice& ref = *device;
    ui::InstallMachine(std::make_unique<ui::Machine>(std::move(device)));
    return ref;
}

}  // namespace child_test
