// display_overhead: what the screen costs the GEDCOM rewrite. The same file
// is normalised, in turns, by the whole program in a pseudo-terminal (from
// the verdict's "Continuer" to the hand-off) and by tilberon-normalise in
// place; the medians and their ratio are printed (goal: at most 1.20).
//
//   display_overhead BUILD_DIR GEDCOM_FILE [ROUNDS]
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "pty/pty_session.h"

namespace fs = std::filesystem;
namespace keys = pty_harness::keys;
using Clock = std::chrono::steady_clock;

namespace {

void Fail(const std::string& what) {
    std::fprintf(stderr, "display_overhead: %s\n", what.c_str());
    std::exit(1);
}

void Expect(pty_harness::PtySession& s, const char* text) {
    if (!s.WaitForText(text, 60000)) Fail(std::string("the screen never showed \"") + text + "\"");
}

// The whole program (a copy installed beside a page generator that ends at
// once), answered as a user would; the time from "Continuer" to the hand-off.
double ThroughTheProgram(const fs::path& install, const fs::path& folder) {
    pty_harness::LaunchOptions options;
    options.program = (install / "tilberon").string();
    options.workingDir = folder.string();
    std::string error;
    auto s = pty_harness::PtySession::Start(options, &error);
    if (!s) Fail(error);
    Expect(*s, "OK");
    s->Send(keys::kEnter);
    Expect(*s, "CREATION DE SITE");
    s->Send(keys::kF10);
    Expect(*s, "Quitter");
    s->Send(keys::kEnter);
    for (const char* label : {"Votre Nom :", "Votre Pr\xC3\xA9nom :", "Votre Email :"}) {
        Expect(*s, label);
        s->Send(keys::kEnter);
    }
    Expect(*s, "<Correct>");
    s->Send("c");
    Expect(*s, "< appuyer sur une touche >");
    s->Send("x");
    Expect(*s, "Abandonner");
    s->WaitQuiet(50);
    auto start = Clock::now();
    s->Send(keys::kEnter);
    auto end = s->WaitExit(600000);
    if (!end || end->signalled || end->code != 0) Fail("the program did not end with status 0");
    return std::chrono::duration<double>(Clock::now() - start).count();
}

double ThroughTheCommand(const std::string& build, const fs::path& file) {
    auto start = Clock::now();
    pid_t pid = fork();
    if (pid == 0) {
        execl((build + "/tilberon-normalise").c_str(), "tilberon-normalise", file.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) Fail("tilberon-normalise failed");
    return std::chrono::duration<double>(Clock::now() - start).count();
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: display_overhead BUILD_DIR GEDCOM_FILE [ROUNDS]\n");
        return 2;
    }
    std::string build = fs::absolute(argv[1]).string();
    fs::path source = fs::absolute(argv[2]);
    int rounds = argc > 3 ? std::atoi(argv[3]) : 3;
    fs::path folder = fs::temp_directory_path() / ("tilberon-display-" + std::to_string(getpid()));
    fs::create_directories(folder);
    // The program runs the page generator installed beside it, never one of
    // the data folder: a copy of it gets a stub there.
    fs::path install = folder.string() + "-bin";
    fs::create_directories(install);
    fs::copy_file(build + "/tilberon", install / "tilberon", fs::copy_options::overwrite_existing);
    {
        std::ofstream stub(install / "tilbero1");
        stub << "#!/bin/sh\nexit 0\n";
    }
    chmod((install / "tilbero1").c_str(), 0755);

    std::vector<double> program, command;
    for (int r = 1; r <= rounds; ++r) {
        fs::copy_file(source, folder / "GEDCOM.GED", fs::copy_options::overwrite_existing);
        fs::remove_all(folder / "site");
        sync();
        program.push_back(ThroughTheProgram(install, folder));
        fs::copy_file(source, folder / "GEDCOM.GED", fs::copy_options::overwrite_existing);
        sync();
        command.push_back(ThroughTheCommand(build, folder / "GEDCOM.GED"));
        std::printf("round %d: program %.2f s, tilberon-normalise %.2f s\n", r, program.back(), command.back());
        std::fflush(stdout);
    }
    fs::remove_all(folder);
    fs::remove_all(install);
    double p = Median(program), c = Median(command);
    std::printf("median: program %.2f s, tilberon-normalise %.2f s, ratio %.3f (goal: at most 1.20)\n", p, c, p / c);
    return 0;
}
