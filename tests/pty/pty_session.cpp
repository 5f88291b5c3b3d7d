/*
 * Runs a child process on the slave side of a pseudo-terminal and plays the terminal's part on the
 * master side. Start and Fork differ only in what the child does; both go through Launch, which
 * forks and sets up the session. New output reaches the screen only while some call is pumping:
 * Pump records the bytes and their arrival times, feeds the emulator and sends its replies back to
 * the program. Once WaitExit has reaped the child it sets exit_, and from then on the pid is
 * neither signalled nor waited for.
 */
#include "pty_session.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

namespace pty_harness {

namespace {

// Of the caller's own environment only HOME is carried over, so a test sees the same variables on
// every machine. Changes apply in order: a later one for the same name wins.
std::vector<std::string> BuildEnvironment(const std::vector<std::string>& changes) {
    const char* home = std::getenv("HOME");
    std::vector<std::string> env = {
        "PATH=/usr/local/bin:/usr/bin:/bin",
        std::string("HOME=") + (home ? home : "/tmp"),
        "LANG=C.UTF-8",
        "TERM=xterm-256color",
        "COLORTERM=truecolor",
    };
    for (const std::string& change : changes) {
        std::string name = change.substr(0, change.find('='));
        // The "=" is part of the comparison, so removing "TERM" leaves an entry such as
        // "TERMINFO=x" alone.
        std::erase_if(env, [&](const std::string& e) { return e.compare(0, name.size() + 1, name + "=") == 0; });
        if (change.find('=') != std::string::npos) env.push_back(change);
    }
    return env;
}

// Runs in the child, so the caller's environment stays as it was. Each entry must hold a "="; the
// split is at the first one, so a value may contain more of them.
void ApplyEnvironment(const std::vector<std::string>& env) {
    clearenv();
    for (const std::string& e : env) {
        std::size_t eq = e.find('=');
        setenv(e.substr(0, eq).c_str(), e.substr(eq + 1).c_str(), 1);
    }
}

}  // namespace

std::unique_ptr<PtySession> PtySession::Launch(const std::function<void()>& child, const LaunchOptions& options,
                                               std::string* error) {
    std::unique_ptr<PtySession> session(new PtySession());
    struct winsize ws {};
    ws.ws_row = static_cast<unsigned short>(options.rows);
    ws.ws_col = static_cast<unsigned short>(options.cols);
    // Text still buffered at the fork would exist in both processes, and the child's copy would
    // show up in the terminal when it flushes.
    std::fflush(nullptr);
    session->start_ = std::chrono::steady_clock::now();
    // The size is given here rather than set later, so the program finds the right one at its
    // first query. In the child the slave side becomes stdin, stdout and stderr.
    pid_t pid = forkpty(&session->master_, nullptr, nullptr, &ws);
    if (pid < 0) {
        if (error) *error = std::string("forkpty: ") + std::strerror(errno);
        return nullptr;
    }
    if (pid == 0) {
        // The child: its terminal is the pseudo-terminal's slave side.
        signal(SIGPIPE, SIG_DFL);
        // The message goes to the child's terminal, so the test finds it in output(), together
        // with status 126.
        if (!options.workingDir.empty() && chdir(options.workingDir.c_str()) != 0) {
            std::fprintf(stderr, "chdir %s: %s\n", options.workingDir.c_str(), std::strerror(errno));
            _exit(126);
        }
        ApplyEnvironment(BuildEnvironment(options.env));
        child();
        // Reached only when child() returns, which for Start means that execv failed.
        _exit(127);
    }
    session->pid_ = pid;
    // Pump reads until EAGAIN and Send relies on it to notice a full input queue; on a blocking
    // descriptor both would hang.
    fcntl(session->master_, F_SETFL, fcntl(session->master_, F_GETFL) | O_NONBLOCK);
    // Keeps the master out of programs executed later by this process; a copy held there would
    // keep the terminal open after the destructor closes this one.
    fcntl(session->master_, F_SETFD, FD_CLOEXEC);
    session->screen_ = std::make_unique<VtScreen>(options.rows, options.cols);
    // FirstTimeShowing replays from the first byte, so it needs the size from before any Resize.
    session->startRows_ = options.rows;
    session->startCols_ = options.cols;
    return session;
}

std::unique_ptr<PtySession> PtySession::Start(const LaunchOptions& options, std::string* error) {
    return Launch(
        [&options] {
            std::vector<char*> argv;
            argv.push_back(const_cast<char*>(options.program.c_str()));
            for (const std::string& a : options.args) argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            // There is no PATH search: options.program has to be a path. On success this call does
            // not return.
            execv(options.program.c_str(), argv.data());
            std::fprintf(stderr, "exec %s: %s\n", options.program.c_str(), std::strerror(errno));
        },
        options, error);
}

std::unique_ptr<PtySession> PtySession::Fork(std::function<int()> body, const LaunchOptions& options,
                                             std::string* error) {
    return Launch(
        [&body] {
            // Stays 99 when body throws, so an escaped exception ends the child with that status.
            int status = 99;
            try {
                status = body();
            } catch (...) {
                std::fprintf(stderr, "uncaught exception in the child\n");
            }
            // _exit does not flush stdio, so output still buffered by body would be lost without
            // this.
            std::fflush(nullptr);
            _exit(status);
        },
        options, error);
}

PtySession::~PtySession() {
    // A reaped pid may already belong to another process, hence the check of exit_. After SIGKILL
    // the wait collects the child, so no zombie remains.
    if (pid_ > 0 && !exit_) {
        kill(pid_, SIGKILL);
        int status;
        while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {}
    }
    if (master_ >= 0) close(master_);
}

// Returns when all bytes are written, or drops the rest on an error other than EINTR and EAGAIN.
void PtySession::Send(std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t n = write(master_, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            if (errno == EAGAIN) {
                Pump(5);  // the program is busy: keep its output flowing meanwhile
                continue;
            }
            return;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
}

void PtySession::Pump(int waitMs) {
    struct pollfd p = {master_, POLLIN, 0};
    // waitMs bounds only the wait for the first bytes; after that the loop takes whatever is there
    // without waiting.
    if (poll(&p, 1, waitMs) <= 0) return;
    char buffer[65536];
    for (;;) {
        ssize_t n = read(master_, buffer, sizeof buffer);
        if (n > 0) {
            std::string_view chunk(buffer, static_cast<std::size_t>(n));
            output_.append(chunk);
            screen_->Feed(chunk);
            lastOutputMs_ = ElapsedMs();
            // The end is an offset into output_, so the append must come first. Reads of 100 and
            // 50 bytes give ends 100 and 150.
            chunks_.push_back({lastOutputMs_, output_.size()});
            // A program that asks the terminal something, such as the cursor position, may wait
            // for the answer before it goes on.
            std::string replies = screen_->TakeReplies();
            if (!replies.empty()) Send(replies);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        return;  // nothing more now (EAGAIN), or the program's side is closed (EIO)
    }
}

bool PtySession::WaitUntil(const std::function<bool()>& pred, int timeoutMs) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        // Output that has already arrived counts, and pred is tested at least once, even with a
        // timeout of 0.
        Pump(0);
        if (pred()) return true;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        Pump(2);
    }
}

bool PtySession::WaitForText(std::string_view utf8, int timeoutMs) {
    return WaitUntil([&] { return screen_->Contains(utf8); }, timeoutMs);
}

void PtySession::WaitQuiet(int quietMs, int timeoutMs) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    std::size_t seen = output_.size();
    // Quiet time counts from this call, not from the last output, so the wait lasts quietMs even
    // if the program has long been silent. With quietMs 50 and output at 30 ms, it returns at
    // about 80 ms.
    auto quietSince = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() < deadline) {
        Pump(2);
        auto now = std::chrono::steady_clock::now();
        if (output_.size() != seen) {
            seen = output_.size();
            quietSince = now;
        } else if (now - quietSince >= std::chrono::milliseconds(quietMs)) {
            return;
        }
    }
}

void PtySession::Resize(int rows, int cols) {
    // Output written for the old size has to be interpreted at that size. The emulator is then
    // resized before the kernel is told, so the redraw that follows SIGWINCH meets the new size.
    Pump(0);
    struct winsize ws {};
    ws.ws_row = static_cast<unsigned short>(rows);
    ws.ws_col = static_cast<unsigned short>(cols);
    screen_->Resize(rows, cols);
    ioctl(master_, TIOCSWINSZ, &ws);  // the kernel signals the program's group
}

void PtySession::Drain(int quietMs) {
    // After the end, the rest of the output, until the side is closed.
    auto quietSince = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() - quietSince < std::chrono::milliseconds(quietMs)) {
        // Polls here as well because Pump does not report a hang-up. Where another process keeps
        // the slave side open no hang-up comes, and quietMs ends the loop.
        struct pollfd p = {master_, POLLIN, 0};
        int r = poll(&p, 1, 5);
        if (r <= 0) continue;
        std::size_t before = output_.size();
        Pump(0);
        // A hang-up can be signalled while bytes are still unread, so it ends the loop only when a
        // read brought nothing new.
        if (output_.size() != before) {
            quietSince = std::chrono::steady_clock::now();
        } else if (p.revents & (POLLHUP | POLLERR)) {
            return;
        }
    }
}

std::optional<ExitResult> PtySession::WaitExit(int timeoutMs) {
    if (exit_) return exit_;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        // Without reading here, a program blocked on a full terminal would never get to its end.
        Pump(2);
        int status = 0;
        pid_t r = waitpid(pid_, &status, WNOHANG);
        if (r == pid_) {
            ExitResult result;
            if (WIFSIGNALED(status)) {
                result.signalled = true;
                result.signal = WTERMSIG(status);
            } else {
                // waitpid is not asked for stopped children, so a child that was not signalled has
                // exited.
                result.code = WEXITSTATUS(status);
            }
            exit_ = result;
            Drain(200);
            return exit_;
        }
        if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
    }
}

void PtySession::Kill(int signal) {
    if (pid_ > 0 && !exit_) kill(pid_, signal);
}

std::optional<double> PtySession::FirstTimeShowing(const std::function<bool(const VtScreen&)>& pred) const {
    VtScreen replay(startRows_, startCols_);
    std::size_t done = 0;
    // Frame by frame, where one read brought several: each ends a
    // synchronized update.
    constexpr std::string_view kEnd = "\x1b[?2026l";
    for (const Chunk& chunk : chunks_) {
        std::string_view bytes = std::string_view(output_).substr(done, chunk.end - done);
        done = chunk.end;
        while (!bytes.empty()) {
            std::size_t end = bytes.find(kEnd);
            // Each piece runs up to and including the marker, so pred sees every frame of a read
            // that brought several, not just the last. Bytes without a marker are fed whole, and
            // all pieces of a chunk share its time.
            std::size_t n = end == std::string_view::npos ? bytes.size() : end + kEnd.size();
            replay.Feed(bytes.substr(0, n));
            bytes.remove_prefix(n);
            if (pred(replay)) return chunk.ms;
        }
    }
    return std::nullopt;
}

double PtySession::ElapsedMs() const {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start_).count();
}

long long PtySession::CpuTimeNs() const {
    if (exit_) return -1;
    // Nanoseconds on the processor, where the kernel keeps them.
    {
        std::ifstream schedstat("/proc/" + std::to_string(pid_) + "/schedstat");
        long long ns = -1;
        if (schedstat >> ns && ns >= 0) return ns;
    }
    // Clock ticks of user and system time otherwise (fields 14 and 15).
    std::ifstream stat("/proc/" + std::to_string(pid_) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // Field 2 is the program's name in parentheses and may itself hold spaces or ")", so counting
    // starts after the last one, at field 3.
    std::size_t close = text.rfind(')');
    if (close == std::string::npos) return -1;
    std::istringstream rest(text.substr(close + 2));
    std::string field;
    long long utime = 0, stime = 0;
    for (int i = 3; i <= 15 && rest >> field; ++i) {
        if (i == 14) utime = std::atoll(field.c_str());
        if (i == 15) stime = std::atoll(field.c_str());
    }
    // At 100 ticks a second a tick is 10,000,000 ns, so 3 ticks give 30,000,000.
    return (utime + stime) * (1000000000LL / sysconf(_SC_CLK_TCK));
}

namespace keys {

// A number outside 1 to 12 gives an empty string.
std::string F(int n) {
    static const char* const kF[12] = {"\x1bOP",   "\x1bOQ",   "\x1bOR",   "\x1bOS",   "\x1b[15~", "\x1b[17~",
                                       "\x1b[18~", "\x1b[19~", "\x1b[20~", "\x1b[21~", "\x1b[23~", "\x1b[24~"};
    return (n >= 1 && n <= 12) ? kF[n - 1] : "";
}

std::string Alt(char key) { return std::string("\x1b") + key; }

namespace {
// SGR reports put the column before the row: button 0 at row 5, column 10 with 'M' gives Esc, then
// "[<0;10;5M".
std::string Report(int code, int row, int col, char final) {
    return "\x1b[<" + std::to_string(code) + ";" + std::to_string(col) + ";" + std::to_string(row) + final;
}
}  // namespace

std::string MousePress(int row, int col, int button) { return Report(button, row, col, 'M'); }
std::string MouseRelease(int row, int col, int button) { return Report(button, row, col, 'm'); }
std::string MouseMove(int row, int col, int heldButton) {
    // 32 marks motion and 3 stands for no button: a left drag sends 32, a right drag 34, a plain
    // move 35.
    return Report(32 + (heldButton < 0 ? 3 : heldButton), row, col, 'M');
}

}  // namespace keys

}  // namespace pty_harness
