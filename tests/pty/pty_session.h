// A program run in a pseudo-terminal as a user's terminal would run it: what
// it writes is read into a VtScreen, keys and mouse reports are sent to it,
// the terminal can be resized and the program signalled.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vterm_screen.h"

namespace pty_harness {

// Waits are generous: a loaded machine must not fail a test.
constexpr int kTimeoutMs = 10000;

struct LaunchOptions {
    std::string program;            // path of the program (Start)
    std::vector<std::string> args;  // arguments after the program's name
    std::string workingDir;         // empty: the current folder
    // On top of the defaults (PATH, HOME, LANG=C.UTF-8, TERM=xterm-256color,
    // COLORTERM=truecolor): "NAME=value" sets, "NAME" alone removes.
    std::vector<std::string> env;
    int rows = 25;
    int cols = 80;
};

struct ExitResult {
    bool signalled = false;
    int code = 0;    // the exit status, when not signalled
    int signal = 0;  // the signal, when signalled
};

class PtySession {
public:
    // Starts options.program in a new pseudo-terminal; nullptr (and error)
    // when the terminal cannot be made. A program that cannot be run ends
    // with status 127.
    static std::unique_ptr<PtySession> Start(const LaunchOptions& options, std::string* error = nullptr);
    // Runs body in a child process inside a new pseudo-terminal (the
    // options' environment and folder applied first); what it returns is the
    // child's exit status. The child ends with _exit: no atexit handler of
    // the parent runs, unless body calls exit itself.
    static std::unique_ptr<PtySession> Fork(std::function<int()> body, const LaunchOptions& options,
                                            std::string* error = nullptr);
    ~PtySession();  // a program still running is killed

    pid_t pid() const { return pid_; }

    void Send(std::string_view bytes);
    // Reads what the program wrote, waiting at most waitMs for some.
    void Pump(int waitMs = 0);
    // Pumps until pred holds (true) or timeoutMs passed (false).
    bool WaitUntil(const std::function<bool()>& pred, int timeoutMs = kTimeoutMs);
    bool WaitForText(std::string_view utf8, int timeoutMs = kTimeoutMs);
    // Pumps until nothing more arrives for quietMs (at most timeoutMs).
    void WaitQuiet(int quietMs, int timeoutMs = kTimeoutMs);

    const VtScreen& screen() const { return *screen_; }
    VtCell Cell(int row, int col) const { return screen_->Cell(row, col); }
    std::string RowText(int row) const { return screen_->RowText(row); }
    std::string ScreenText() const { return screen_->Text(); }

    // Changes the terminal's size (the program gets SIGWINCH).
    void Resize(int rows, int cols);

    // Waits for the program's end, reading its output meanwhile, then reads
    // what is left. nullopt when it still runs after timeoutMs.
    std::optional<ExitResult> WaitExit(int timeoutMs = kTimeoutMs);
    bool exited() const { return exit_.has_value(); }
    void Kill(int signal);

    // Every byte the program wrote so far, and the reads it came in: when
    // each arrived (ms since the start) and where it ends in output().
    const std::string& output() const { return output_; }
    struct Chunk {
        double ms;
        std::size_t end;
    };
    const std::vector<Chunk>& chunks() const { return chunks_; }
    // When the screen first satisfied pred: the output replayed frame by
    // frame on a terminal of the starting size (ms since the start of the
    // read that brought that frame).
    std::optional<double> FirstTimeShowing(const std::function<bool(const VtScreen&)>& pred) const;
    // Milliseconds since the start, and when the last output arrived.
    double ElapsedMs() const;
    double LastOutputMs() const { return lastOutputMs_; }
    // CPU time the program has used (user + system), in nanoseconds; -1
    // once it has ended.
    long long CpuTimeNs() const;

private:
    PtySession() = default;
    static std::unique_ptr<PtySession> Launch(const std::function<void()>& child, const LaunchOptions& options,
                                              std::string* error);
    void Drain(int quietMs);

    int master_ = -1;
    pid_t pid_ = -1;
    std::unique_ptr<VtScreen> screen_;
    int startRows_ = 25, startCols_ = 80;
    std::string output_;
    std::vector<Chunk> chunks_;
    std::optional<ExitResult> exit_;
    std::chrono::steady_clock::time_point start_;
    double lastOutputMs_ = 0;
};

// What a user's keys and mouse send (xterm sequences, SGR mouse reports).
namespace keys {
inline constexpr std::string_view kEnter = "\r";
inline constexpr std::string_view kEscape = "\x1b";
inline constexpr std::string_view kTab = "\t";
inline constexpr std::string_view kShiftTab = "\x1b[Z";
inline constexpr std::string_view kBackspace = "\x7f";
inline constexpr std::string_view kUp = "\x1b[A";
inline constexpr std::string_view kDown = "\x1b[B";
inline constexpr std::string_view kRight = "\x1b[C";
inline constexpr std::string_view kLeft = "\x1b[D";
inline constexpr std::string_view kHome = "\x1b[H";
inline constexpr std::string_view kEnd = "\x1b[F";
inline constexpr std::string_view kPgUp = "\x1b[5~";
inline constexpr std::string_view kPgDn = "\x1b[6~";
inline constexpr std::string_view kInsert = "\x1b[2~";
inline constexpr std::string_view kDelete = "\x1b[3~";
inline constexpr std::string_view kF10 = "\x1b[21~";
inline constexpr std::string_view kCtrlC = "\x03";
// F1 to F12.
std::string F(int n);
// Alt+key as terminals send it: Esc, then the key.
std::string Alt(char key);
// Mouse at a 1-based cell; button 0 left, 1 middle, 2 right.
std::string MousePress(int row, int col, int button = 0);
std::string MouseRelease(int row, int col, int button = 0);
// Motion with a button held (0 or 2), or none (-1).
std::string MouseMove(int row, int col, int heldButton = -1);
}  // namespace keys

}  // namespace pty_harness
