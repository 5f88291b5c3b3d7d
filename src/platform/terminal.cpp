/*
 * Runs a DOS-style screen, keyboard and mouse on a POSIX terminal. OpenTerminal checks the
 * terminal, prepares its raw modes, installs the signal handlers and then switches it over. From
 * then on Pump waits for input, passes the bytes through the decoder into the key queue and mouse
 * state, and draws a frame still owed, while Present keeps the newest screen and draws it at once
 * only if forced or if a frame interval has passed. Device and handlers share g_taken, which says
 * whether there is a terminal to give back. Resizing and continuing raise flags that CheckSignals
 * acts on in the normal flow.
 */
#include "platform/terminal.h"

#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>

#include "platform/signal_cleanup.h"
#include "platform/terminal_caps.h"
#include "platform/terminal_input.h"
#include "platform/terminal_output.h"
#include "screen/screen.h"

namespace platform {

namespace {

// Alternate screen, cursor hidden, no automatic wrap; then, when the
// terminal reports the mouse, every motion in SGR coordinates (1000 and
// 1002 first, for terminals that know no more).
constexpr char kEnterScreen[] = "\x1b[?1049h\x1b[?25l\x1b[?7l";
constexpr char kEnterMouse[] = "\x1b[?1000h\x1b[?1002h\x1b[?1003h\x1b[?1006h";
// Mouse reporting off, colours reset, wrap on, main screen back, cursor.
constexpr char kLeave[] = "\x1b[?1006l\x1b[?1003l\x1b[?1002l\x1b[?1000l\x1b[0m\x1b[?7h\x1b[?1049l\x1b[?25h";

// 16666 microseconds after integer division: the least time between two draws that are not forced.
constexpr long long kFrameUs = 1000000 / 60;

// Shared with the signal handlers, set before they are installed.
volatile sig_atomic_t g_taken = 0;
volatile sig_atomic_t g_resized = 0;
volatile sig_atomic_t g_continued = 0;
struct termios g_saved;
struct termios g_raw;
// Built once by OpenTerminal, so that the stop handler can write it again without composing
// anything.
char g_enter[sizeof kEnterScreen + sizeof kEnterMouse];
std::size_t g_enterLength = 0;

// Async-signal-safe.
void WriteAll(const char* data, std::size_t length) {
    while (length > 0) {
        ssize_t n = write(STDOUT_FILENO, data, length);
        if (n < 0) {
            if (errno == EINTR) continue;
            // A non-blocking output that is full gets up to 100 ms to make room before the rest is
            // given up.
            if (errno == EAGAIN) {
                struct pollfd p = {STDOUT_FILENO, POLLOUT, 0};
                if (poll(&p, 1, 100) > 0) continue;
            }
            return;  // the terminal is gone: nothing more to show
        }
        data += n;
        length -= static_cast<std::size_t>(n);
    }
}

// Async-signal-safe.
void GiveBack() {
    if (!g_taken) return;
    // Lowered first, so that a later call from the destructor, atexit or a handler finds nothing
    // left to do.
    g_taken = 0;
    WriteAll(kLeave, sizeof kLeave - 1);
    // TCSAFLUSH waits until the leaving sequence has been sent, then discards unread input, such
    // as mouse reports the shell would otherwise receive as typing.
    tcsetattr(STDIN_FILENO, TCSAFLUSH, &g_saved);
}

// Async-signal-safe.
void TakeAgain() {
    tcsetattr(STDIN_FILENO, TCSAFLUSH, &g_raw);
    WriteAll(g_enter, g_enterLength);
    g_taken = 1;
}

void SetHandler(int sig, void (*handler)(int)) {
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    // No SA_RESTART: a signal ends a blocked call with EINTR, which the read and write loops
    // handle themselves.
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    sigaction(sig, &action, nullptr);
}

// Ends with the signal's own default action, after the cleanup and with the
// terminal given back.
void RaiseDefault(int sig) {
    SetHandler(sig, SIG_DFL);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, sig);
    // A signal is blocked while its own handler runs, so without this the raise would stay pending
    // until the handler returned, and OnStop would take the terminal back before stopping.
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
    raise(sig);
}

void OnEndSignal(int sig) {
    int saved = errno;
    RunSignalCleanup();
    GiveBack();
    RaiseDefault(sig);
    errno = saved;
}

void OnStop(int sig) {
    int saved = errno;
    bool taken = g_taken;
    GiveBack();
    RaiseDefault(sig);  // stops here until continued
    // RaiseDefault left the default action in place; without this line the next SIGTSTP would stop
    // the program with the terminal still taken.
    SetHandler(sig, OnStop);
    if (taken) TakeAgain();
    g_continued = 1;
    errno = saved;
}

void OnContinue(int) { g_continued = 1; }
void OnResize(int) { g_resized = 1; }

void InstallHandlers() {
    static bool installed = false;
    // A terminal can be opened again after being restored; the handlers and the atexit call are
    // still in place then.
    if (installed) return;
    installed = true;
    for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGABRT, SIGSEGV, SIGBUS, SIGFPE, SIGILL})
        SetHandler(sig, OnEndSignal);
    SetHandler(SIGTSTP, OnStop);
    SetHandler(SIGCONT, OnContinue);
    SetHandler(SIGWINCH, OnResize);
    std::atexit(RestoreTerminal);
}

// The steady clock keeps frame and escape timing unaffected by changes to the system time.
long long NowUs() {
    using namespace std::chrono;
    return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

int EscapeDelayMs() {
    if (const char* v = std::getenv("ESCDELAY")) {
        // Text that is not a number gives 0, which is out of range like 2000 is, so both fall back
        // to 50.
        int ms = std::atoi(v);
        if (ms >= 1 && ms <= 1000) return ms;
    }
    return 50;
}

// The link between Present and Pump is last_ and dirty_: the newest screen, and whether it still
// has to be drawn. Screens presented faster than the frame rate replace one another, and only the
// latest reaches the terminal.
class TerminalDevice final : public Device {
public:
    TerminalDevice(ColourMode mode, bool mouse, const TerminalCaps& caps)
        : writer_(mode), decoder_(EscapeDelayMs()), mouse_(mouse) {
        for (const auto& [sequence, code] : caps.keys) decoder_.AddKeySequence(sequence, code);
        UpdateSize();
    }
    ~TerminalDevice() override { RestoreTerminal(); }

    void Pump(std::deque<std::uint8_t>& keys, MouseState& mouse, int waitMs) override {
        mouse.present = mouse_;
        CheckSignals();
        // With the terminal given back there is nothing to read, but the wait is still kept so
        // that a polling caller does not spin. A signal may end it early.
        if (!g_taken) {
            if (waitMs > 0) poll(nullptr, 0, waitMs);
            return;
        }
        long long now = NowUs();
        int timeout = std::max(waitMs, 0);
        // The wait is cut to the earliest thing due. The two Ms functions answer -1 when nothing
        // is waiting, and poll takes a negative timeout as endless, hence the checks before
        // calling them.
        if (decoder_.MousePending()) timeout = std::min(timeout, decoder_.MsUntilMouse(now / 1000));
        if (decoder_.Pending()) timeout = std::min(timeout, decoder_.MsUntilFlush(now / 1000));
        // Rounded up to whole milliseconds, so that poll does not wake just before the frame is
        // due: 4200 microseconds left give (4200 + 999) / 1000 = 5 ms.
        if (dirty_)
            timeout = std::min(timeout, static_cast<int>(std::max(0LL, (lastFrameUs_ + kFrameUs - now + 999) / 1000)));
        ReadInput(timeout, keys);
        // Comes after the read, so that the rest of a sequence that has just arrived is joined to
        // its start before the timeout is judged. The clock is read again because ReadInput may
        // have waited.
        decoder_.Flush(NowUs() / 1000, keys);
        decoder_.ApplyMouse(mouse, NowUs() / 1000);
        // Checked again because a signal may have cut the wait short; the draw below then already
        // uses the new size.
        CheckSignals();
        if (dirty_ && NowUs() - lastFrameUs_ >= kFrameUs) Draw(last_);
    }

    void Present(const video::Screen& screen, bool force) override {
        CheckSignals();
        // Copied even when it cannot be drawn now, since Pump may need it later: when the frame
        // interval is over, after a resize or after a stop.
        last_ = screen;
        haveLast_ = true;
        if (!g_taken) return;
        if (force || NowUs() - lastFrameUs_ >= kFrameUs) {
            Draw(last_);
        } else {
            dirty_ = true;
        }
    }

    void Beep() override {
        if (g_taken) WriteAll("\a", 1);
    }

    void Restore() override { RestoreTerminal(); }

private:
    void UpdateSize() {
        struct winsize ws;
        if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0) {
            rows_ = ws.ws_row;
            cols_ = ws.ws_col;
        } else {
            // Output without a usable size, or one reported as zero, is treated as a screen of the
            // standard dimensions.
            rows_ = video::kRows;
            cols_ = video::kCols;
        }
    }

    void CheckSignals() {
        if (g_continued) {
            // Lowered before the work is done, so that a signal arriving meanwhile raises it again
            // and is not lost.
            g_continued = 0;
            // The shell may have changed the modes while the program was stopped.
            if (g_taken) TakeAgain();
            UpdateSize();
            writer_.Invalidate();
            // Before the first Present there is no screen to repeat, so nothing becomes due.
            dirty_ = haveLast_;
        }
        if (g_resized) {
            g_resized = 0;
            UpdateSize();
            writer_.Invalidate();
            dirty_ = haveLast_;
        }
    }

    void ReadInput(int timeout, std::deque<std::uint8_t>& keys) {
        // A closed input would make poll return at once every time; sleeping instead keeps the
        // caller's pace.
        if (inputClosed_) {
            if (timeout > 0) poll(nullptr, 0, timeout);
            return;
        }
        struct pollfd p = {STDIN_FILENO, POLLIN, 0};
        if (poll(&p, 1, timeout) <= 0) return;  // nothing, or a signal
        if (!(p.revents & POLLIN)) {
            inputClosed_ = true;  // hung up
            return;
        }
        char buffer[4096];
        // At most 16 reads of 4096 bytes, 65536 in all, so that a flood of input cannot keep Pump
        // from drawing. A short read means the input is drained. With VMIN and VTIME at 0 an empty
        // read also returns 0, so only in the first round, just after poll reported data, does it
        // count as the end of the terminal.
        for (int round = 0; round < 16; ++round) {
            ssize_t n = read(STDIN_FILENO, buffer, sizeof buffer);
            if (n > 0) {
                decoder_.Feed(std::string_view(buffer, static_cast<std::size_t>(n)), NowUs() / 1000, keys);
                if (static_cast<std::size_t>(n) < sizeof buffer) return;
                continue;
            }
            if (n < 0 && errno == EINTR) continue;
            if (n < 0 && errno == EAGAIN) return;
            // Readable but nothing to read: the terminal is gone.
            if (round == 0) inputClosed_ = true;
            return;
        }
    }

    void Draw(const video::Screen& screen) {
        // A frame with nothing to send counts too: comparing the screen
        // with what is shown is itself work not to do at every poll.
        dirty_ = false;
        // Taken before rendering, so the time spent rendering and writing counts towards the
        // interval.
        lastFrameUs_ = NowUs();
        std::string bytes = writer_.Render(screen, rows_, cols_);
        if (!bytes.empty()) WriteAll(bytes.data(), bytes.size());
    }

    FrameWriter writer_;
    InputDecoder decoder_;
    bool mouse_;
    int rows_ = video::kRows, cols_ = video::kCols;
    video::Screen last_;
    bool haveLast_ = false;
    bool dirty_ = false;
    // One interval in the past, so that the first Present draws at once whatever the clock says.
    long long lastFrameUs_ = -kFrameUs;
    bool inputClosed_ = false;
};

// A null string matches nothing, which covers an unset TERM.
bool StartsWith(const char* s, const char* prefix) { return s && std::strncmp(s, prefix, std::strlen(prefix)) == 0; }

}  // namespace

std::unique_ptr<Device> OpenTerminal(std::string* error) {
    auto fail = [error](std::string message) -> std::unique_ptr<Device> {
        if (error) *error = std::move(message);
        return nullptr;
    };
    if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO))
        return fail("TILBERON doit être lancé dans un terminal (entrée et sortie standard).");
    if (g_taken) return fail("Le terminal est déjà pris par TILBERON.");
    const char* term = std::getenv("TERM");
    TerminalCaps caps = ReadTerminalCaps();
    // Only a described terminal can be refused here; one without a terminfo entry is tried all the
    // same.
    if (caps.described && !caps.addressable)
        return fail(std::string("Le terminal « ") + (term ? term : "") +
                    " » ne sait pas placer le curseur : TILBERON a besoin d'un terminal plein écran.");
    if (tcgetattr(STDIN_FILENO, &g_saved) != 0)
        return fail(std::string("Le terminal ne peut pas être réglé : ") + std::strerror(errno) + ".");

    g_raw = g_saved;
    // Without ICRNL, Enter arrives as 13 rather than 10; without IXON, Ctrl+S and Ctrl+Q arrive as
    // keys instead of holding the output.
    g_raw.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
    g_raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    // ISIG stays: Ctrl+C is SIGINT and gives the terminal back. Ctrl+Z and
    // Ctrl+\ arrive as keys (26 and 28, as on DOS) instead of stopping the
    // program or ending it with a core.
    g_raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | IEXTEN);
    g_raw.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
    g_raw.c_cflag |= CS8;
    // With both at 0 a read returns at once; all waiting is done by poll, which can follow several
    // deadlines.
    g_raw.c_cc[VMIN] = 0;
    g_raw.c_cc[VTIME] = 0;
    g_raw.c_cc[VSUSP] = _POSIX_VDISABLE;
    g_raw.c_cc[VQUIT] = _POSIX_VDISABLE;
#ifdef VDSUSP
    g_raw.c_cc[VDSUSP] = _POSIX_VDISABLE;
#endif

    bool mouse = caps.mouse || !caps.described || StartsWith(term, "xterm");
    g_enterLength = 0;
    std::memcpy(g_enter, kEnterScreen, sizeof kEnterScreen - 1);
    g_enterLength = sizeof kEnterScreen - 1;
    if (mouse) {
        std::memcpy(g_enter + g_enterLength, kEnterMouse, sizeof kEnterMouse - 1);
        g_enterLength += sizeof kEnterMouse - 1;
    }

    ColourMode mode =
        ChooseColourMode(std::getenv("TILBERON_COLOURS"), std::getenv("COLORTERM"), caps.colours, caps.rgb);
    auto device = std::make_unique<TerminalDevice>(mode, mouse, caps);
    InstallHandlers();
    // On failure g_taken is still 0, so destroying the device writes nothing to the terminal.
    if (tcsetattr(STDIN_FILENO, TCSAFLUSH, &g_raw) != 0)
        return fail(std::string("Le terminal ne peut pas être réglé : ") + std::strerror(errno) + ".");
    // Set before the sequence is written, so that a signal in the middle of the write still gives
    // the terminal back.
    g_taken = 1;
    WriteAll(g_enter, g_enterLength);
    return device;
}

void RestoreTerminal() { GiveBack(); }

}  // namespace platform
