// tilberon-normalise: the GEDCOM normalisation and the source check for
// scripts, on the same engine as the program's menu.
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>

#include "gedcom/charset.h"
#include "gedcom/source_charset.h"
#include "gedcom/source_products.h"
#include "platform/command_line.h"
#include "platform/dos_error.h"
#include "platform/signal_cleanup.h"
#include "rewrite/normalise_engine.h"

namespace {

// Turns a command line into one engine call and its outcome into an exit status: 0 for success, 1
// for a failure while working on a file, 2 for a wrong command line. main reads the arguments,
// installs the signal handlers and then either goes to Check, which scans and reports, or has the
// engine write the new file. Exceptions from both paths end in main's handlers, where the variable
// current decides which file the message names. Reports and help go to stdout, while problems and
// timings go to stderr.
const char kUsage[] =
    "usage: tilberon-normalise FILE            normalise FILE in place\n"
    "       tilberon-normalise FILE -o OUT     write the normalised FILE to OUT, FILE untouched\n"
    "       tilberon-normalise --check FILE    print the source product and the verdict\n"
    "       tilberon-normalise --timing FILE [-o OUT]   the same, with the time of each phase on stderr\n"
    "       tilberon-normalise --help\n"
    "       tilberon-normalise --version\n"
    "\n"
    "The normalised file has the header lines first, then the individual records\n"
    "by increasing number, then the family records; record headers begin with\n"
    "\"0 @I\" or \"0 @F\"; no trailing blanks but on a line that a CONC line\n"
    "continues; CR LF line ends. The new file is written beside the target under\n"
    "a temporary name, flushed to disk and then renamed over it: on any failure\n"
    "the target is left as it was.\n"
    "\n"
    "The character set is decided once, from the header and the bytes. UTF-8\n"
    "(declared, a byte-order mark, GEDCOM 7, or bytes that are all UTF-8, some\n"
    "from 128 up, under no CHAR line, then \"1 CHAR UTF-8\" ends the header\n"
    "record, or under a CHAR line that names no one-byte set, such as UNICODE)\n"
    "and UTF-16 (written as UTF-8) are never folded, nor a file declared ANSEL\n"
    "that holds codes ANSEL leaves unassigned: its bytes are kept as they are.\n"
    "In ANSEL files the letters are folded to plain ones by what they mean, in\n"
    "all others (ANSI, IBMPC, ASCII, none declared) accented capitals are folded\n"
    "and the other codes from 126 up removed; both only in the lines before a\n"
    "\"1 CHAR IBMPC\", \"1 CHAR UTF-8\" or \"1 CHAR ANSI\" line.\n"
    "\n"
    "--check prints two lines: the product text (as UTF-8) and the verdict,\n"
    "Untested, Compatible, NotWorking or NeedsTreatment, or NoVersionLine when\n"
    "the header names no version; then what the rewrite would change: the\n"
    "character set decided and how lines are folded, the records renamed, the\n"
    "pointers renamed with them, each record whose new name is taken (it gets a\n"
    "suffix: @I1_2@), each renaming whose pointers are kept because several\n"
    "records had its identifier, and where the trailer goes.\n"
    "\n"
    "A file rewritten in place is first kept beside it as its stem and .BAK\n"
    "(GEDCOM.BAK), unless that file exists already.\n";

// Prints when each phase ends, in seconds from the start.
class Timing : public gedcom::ProgressObserver {
public:
    Timing() : start_(std::chrono::steady_clock::now()) {}
    void PhaseEnded(gedcom::Phase phase, std::uint64_t) override { Mark(kNames[static_cast<int>(phase)]); }
    // The times are cumulative: a read phase ending at 1.2 s and a header phase taking 0.1 s print
    // 1.200 and 1.300.
    void Mark(const char* what) {
        double t = std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
        std::fprintf(stderr, "%-22s %.3f s\n", what, t);
    }

private:
    // Indexed by the numeric value of Phase, so the order must follow that enum, and a phase added
    // there needs its name here.
    static constexpr const char* kNames[] = {"read", "header written", "individuals written", "families written",
                                             "flushed and renamed"};
    // A steady clock, so that setting the system time during a run does not distort the figures.
    std::chrono::steady_clock::time_point start_;
};

// Sending the signal again lets the parent process see a death by signal instead of an ordinary
// exit status. The cleanup runs inside a handler, so what it does must be async-signal-safe.
void OnSignal(int sig) {
    platform::RunSignalCleanup();
    // The handler was reset on entry: the signal ends the process on return.
    raise(sig);
}

void InstallSignalHandlers() {
    struct sigaction sa;
    std::memset(&sa, 0, sizeof sa);
    sa.sa_handler = OnSignal;
    // Without the reset to the default action, the raise in OnSignal would lead back into OnSignal
    // instead of ending the process.
    sa.sa_flags = SA_RESETHAND;
    sigemptyset(&sa.sa_mask);
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) sigaction(sig, &sa, nullptr);
}

int Fail(const std::string& file, const std::string& message) {
    std::fprintf(stderr, "tilberon-normalise: %s: %s\n", file.c_str(), message.c_str());
    return 1;
}

// Status 2 lets a script tell a wrong call from a file that failed, which gives 1.
int Usage(const char* problem) {
    std::fprintf(stderr, "tilberon-normalise: %s\n%s", problem, kUsage);
    return 2;
}

// What the rewrite would do to the file, line by line.
void PrintChanges(const gedcom::NormaliseSummary& s) {
    using gedcom::SourceCharset;
    const char* name = gedcom::CharsetName(s.charset);
    // There is no default case, so a compiler that checks enum switches can point out a value that
    // has no text here.
    switch (s.charset) {
        case SourceCharset::kUtf8:
            std::printf("charset: UTF-8 (%s), nothing folded%s\n", s.charsetReason.c_str(),
                        s.charLineAdded ? ", 1 CHAR UTF-8 added at the end of the header record" : "");
            break;
        case SourceCharset::kNotAnsel:
            std::printf("charset: %s (%s), nothing folded: the bytes are kept as they are\n", name,
                        s.charsetReason.c_str());
            break;
        case SourceCharset::kUtf16Le:
        case SourceCharset::kUtf16Be:
            std::printf("charset: %s (%s), written as UTF-8 with 1 CHAR UTF-8, nothing folded\n", name,
                        s.charsetReason.c_str());
            break;
        case SourceCharset::kAnsel:
        case SourceCharset::kOther:
            std::printf("charset: %s (%s), folded as %s %s\n", name, s.charsetReason.c_str(),
                        s.charset == SourceCharset::kAnsel ? "ANSEL" : "Windows ANSI",
                        s.charsetDeclared ? "up to the first 1 CHAR ANSI, IBMPC or UTF-8 line" : "in every line");
            break;
    }
    // The casts match %llu on platforms where std::uint64_t is unsigned long.
    std::printf("records renamed: %llu\n", static_cast<unsigned long long>(s.renamedRecords));
    std::printf("pointers renamed: %llu\n", static_cast<unsigned long long>(s.renamedPointers));
    // The names are held without their "@". If an individual @1@ meets an existing @I1@, id is 1,
    // name is I1_2 and taken is I1.
    for (const auto& r : s.suffixed)
        std::printf("record renamed: @%s@ becomes @%s@ (@%s@ is taken)\n", r.id.c_str(), r.name.c_str(),
                    r.taken.c_str());
    // With two individuals @1@, one becomes @I1@ and the other @I1_2@; a pointer @1@ could mean
    // either, so it is left alone.
    for (const std::string& id : s.pointersKept)
        std::printf("pointers kept: @%s@ (more than one record has that identifier)\n", id.c_str());
    // With several trailers only their count is shown; trailerMoved matters only when there is
    // exactly one.
    if (s.trailers == 0) std::printf("trailer: none\n");
    else if (s.trailers > 1)
        std::printf("trailer: %llu found, written once at the end\n", static_cast<unsigned long long>(s.trailers));
    else std::printf("trailer: %s\n", s.trailerMoved ? "moved to the end" : "last already");
}

// Both scans finish before the first output, so a file that makes either throw leaves stdout
// empty. The verdict does not affect the exit status: NotWorking also gives 0.
int Check(const std::string& file) {
    const gedcom::HeaderScan scan = gedcom::ScanGedcomHeader(file);
    const gedcom::NormaliseSummary changes = gedcom::CheckFile(file);
    std::printf("%s\n%s\n", gedcom::Decoder(gedcom::Charset::kCp437).Decode(scan.product).c_str(),
                scan.versionFound ? gedcom::VerdictName(scan.verdict) : "NoVersionLine");
    PrintChanges(changes);
    // Output to a pipe or file is buffered, so a failed write may only show at this flush.
    return std::fflush(stdout) == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    std::string input, output;
    bool check = false, haveOutput = false, timing = false;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        } else if (arg == "--version") {
            std::printf("%s\n", platform::VersionLine("tilberon-normalise").c_str());
            return 0;
        } else if (arg == "--check") {
            check = true;
        } else if (arg == "--timing") {
            timing = true;
        } else if (arg == "-o") {
            // The next argument is taken whatever it looks like, even one beginning with "-"; a
            // repeated -o replaces the earlier name.
            if (++i >= argc) return Usage("-o needs a file name");
            output = argv[i];
            haveOutput = true;
        } else if (arg == "--") {
            // Lets a FILE begin with "-". Only that one argument is exempt: options after it are
            // still recognised.
            if (i + 1 < argc && input.empty()) input = argv[++i];
        } else if (!arg.empty() && arg[0] == '-') {
            // A lone "-" ends here too, as it does not stand for standard input.
            return Usage(("unknown option " + arg).c_str());
        } else if (input.empty()) {
            input = arg;
        } else {
            return Usage("only one FILE may be given");
        }
    }
    if (input.empty()) return Usage("no FILE given");
    if (check && haveOutput) return Usage("--check writes nothing: no -o with it");

    // Must come before the engine starts, since a signal's default action would end the process
    // without the cleanup.
    InstallSignalHandlers();
    std::string current = input;
    try {
        if (check) return Check(input);
        // From here on a failure is put down to the target unless its operation shows that the
        // input was at fault.
        current = haveOutput ? output : input;
        Timing observer;
        gedcom::NormaliseFile(input, haveOutput ? output : input, timing ? &observer : nullptr);
        return 0;
    } catch (const dos::DosError& e) {
        // A failure to open or read the input names the input.
        if (e.operation() == gedcom::kInputChanged) return Fail(input, "input changed while being read");
        // For "a.ged -o b.ged" with a.ged missing, the message would otherwise name b.ged.
        if (e.operation() == "OpenForInput") current = input;
        return Fail(current, e.what());
    } catch (const std::exception& e) {
        // Other standard exceptions, such as std::bad_alloc, also end in a message and status 1
        // rather than in std::terminate.
        return Fail(current, e.what());
    }
}
