// The terminal device in a real pseudo-terminal: a small program of the
// test's own (run in a child process) draws on the machine's screen and
// echoes keys and mouse states; the screen is read through libvterm.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "platform/terminal.h"
#include "pty/pty_session.h"
#include "screen/screen.h"
#include "ui/machine.h"

namespace {

using pty_harness::LaunchOptions;
using pty_harness::PtySession;
using video::Rgb;
namespace keys = pty_harness::keys;

// The colours expected from the palette, as the 24-bit values that libvterm reports for a cell.
constexpr Rgb kSlateBlue{0x55, 0x55, 0xAA};
constexpr Rgb kLightGrey{0xAA, 0xAA, 0xAA};
constexpr Rgb kBlue{0x00, 0x00, 0xAA};
constexpr Rgb kWhite{0xFF, 0xFF, 0xFF};
constexpr Rgb kYellow{0xFF, 0xFF, 0x55};

// The leave sequence: mouse reporting off, colours reset, main screen back.
constexpr const char* kLeaveParts[] = {"\x1b[?1003l", "\x1b[?1006l", "\x1b[?1000l",
                                       "\x1b[0m",     "\x1b[?1049l", "\x1b[?25h"};

// Writes CP437 bytes straight into the model, one cell a byte. Nothing reaches the terminal until
// the machine refreshes.
void Put(int row, int col, const std::string& text, std::uint8_t attr) {
    for (char ch : text) {
        // Text past the last column is dropped, not wrapped to the next row.
        if (col > video::kCols) break;
        ui::M().screen().at(row, col++) = video::Cell{static_cast<std::uint8_t>(ch), attr};
    }
}

// The fixed width wipes what a longer line left behind when a shorter one replaces it. It also
// puts a blank after the last value, which the tests wait for, so that "97 " cannot match the
// start of a longer number. Text over 40 characters is cut.
std::string Padded(std::string text) {
    text.resize(40, ' ');
    return text;
}

// The counting loop: the model updated as fast as it goes for 300 ms, each
// update followed by a refresh that is not forced; then only polls of the
// mouse until a key comes, so that the last frame must come from the polls.
void Burst() {
    ui::Machine& m = ui::M();
    auto start = std::chrono::steady_clock::now();
    auto elapsed = [&] {
        return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
    };
    int i = 0;
    while (elapsed() < 300) {
        // No padding is needed here, because the count only grows. The fill character therefore
        // stays right behind the last digit, and the test uses it to know that it has read the
        // whole number.
        Put(12, 1, "Compte " + std::to_string(++i), video::MakeAttr(15, 1));
        m.Refresh();
    }
    Put(13, 1, Padded("Fini: " + std::to_string(i) + " en " + std::to_string(elapsed()) + " ms."),
        video::MakeAttr(15, 1));
    m.Refresh();
    // KeyWaiting leaves the key in place, so the loop in Demo reads and echoes it after the
    // return.
    while (!m.KeyWaiting()) {
        m.PollMouse();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

// The test program.
int Demo() {
    // Demo runs in the child process. It draws a fixed picture, then loops: poll the mouse, take a
    // key if there is one, rewrite the status line on row 24 and echo the key on row 23. The keys
    // q, x, t and b also start an ending or the burst. When the terminal is refused, the reason
    // goes to stderr and the exit status is 1.
    std::string error;
    auto device = platform::OpenTerminal(&error);
    if (!device) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    // The machine takes over the device here; from now on it is reached through m.device().
    ui::InstallMachine(std::make_unique<ui::Machine>(std::move(device)));
    ui::Machine& m = ui::M();
    video::Screen& s = m.screen();
    // In the six-bit EGA form 49 is 110001: the weak bits of red and green, 0x55 each, and the
    // strong bit of blue, 0xAA. That is kSlateBlue.
    s.palette[9] = 49;  // slate blue
    s.border = 1;       // blue
    s.cursorVisible = false;
    // The whole screen is filled in attribute 9, so the remapped palette entry shows in every cell
    // that no text covers.
    for (int r = 1; r <= video::kRows; ++r)
        for (int c = 1; c <= video::kCols; ++c) s.at(r, c) = video::Cell{0xB0, video::MakeAttr(9, 7)};
    // The bytes below 0x20 stand for CP437 glyphs here, not for control codes, and must arrive as
    // ☺, ► and ◄.
    Put(1, 1, "TILBERON \x01\x10\x11\xB0\xB1\xB2\xDB\xC9\xCD\xBB \x82t\x82", video::MakeAttr(15, 1));
    Put(25, 1, "LIGNE 25", video::MakeAttr(16 + 14, 1));  // blinking yellow on blue
    // The last cell of the screen, which together with the T in the first cell tells the tests
    // that a frame is complete.
    s.at(25, 80) = video::Cell{'Z', video::MakeAttr(0, 7)};
    m.PollMouse();
    m.ShowPointer(true);
    m.Refresh(true);
    int count = 0;
    int clicks = 0;
    bool wasDown = false;
    for (;;) {
        platform::MouseState mouse = m.PollMouse();
        std::string key = m.ReadKeyNoWait();
        // Presses as a polling program sees them: the button found down
        // after it was found up.
        if (mouse.left && !wasDown) ++clicks;
        wasDown = mouse.left;
        // Until a first report arrives there is no position to show, so the line has a question
        // mark in place of row and column.
        std::string where = mouse.known ? std::to_string(mouse.row) + "," + std::to_string(mouse.col) : "?";
        Put(24, 1,
            Padded("Souris " + where + " g=" + std::to_string(mouse.left) + " d=" + std::to_string(mouse.right) +
                   (mouse.present ? "" : " absente") + " clics=" + std::to_string(clicks)),
            video::MakeAttr(15, 1));
        // An empty string means that no key was waiting. The status line above has been rewritten
        // all the same, so mouse changes show without any key.
        if (key.empty()) continue;
        std::string echo = "Touche " + std::to_string(++count) + ":";
        // The cast keeps bytes above 127 positive: é is 130, where a signed char would print -126.
        // An extended key gives two numbers, such as "0 68" for F10.
        for (char ch : key) echo += " " + std::to_string(static_cast<unsigned char>(ch));
        Put(23, 1, Padded(echo), video::MakeAttr(15, 1));
        if (key == "q") {
            // Forced, because an unforced refresh may be held back by the frame limit and no later
            // poll would make up for it.
            m.Refresh(true);
            m.device().Restore();
            return 0;
        }
        if (key == "x") std::exit(3);  // an end without giving the terminal back first
        if (key == "t") {
            // The terminal given back, then its modes told on the main screen.
            m.device().Restore();
            struct termios t;
            tcgetattr(STDIN_FILENO, &t);
            // Each mask is compared with 0 so that a set flag prints as 1, whatever its bit value;
            // the test compares the line as text.
            std::printf("modes: icanon=%d echo=%d isig=%d icrnl=%d opost=%d\n", (t.c_lflag & ICANON) != 0,
                        (t.c_lflag & ECHO) != 0, (t.c_lflag & ISIG) != 0, (t.c_iflag & ICRNL) != 0,
                        (t.c_oflag & OPOST) != 0);
            std::fflush(stdout);
            return 0;
        }
        if (key == "b") Burst();
    }
}

// Starts Demo in a pseudo-terminal of the given size. An env entry with "=" sets a variable; a
// bare name, such as "COLORTERM", takes it away.
std::unique_ptr<PtySession> StartDemo(int rows = 25, int cols = 80, std::vector<std::string> env = {}) {
    LaunchOptions options;
    options.rows = rows;
    options.cols = cols;
    options.env = std::move(env);
    std::string error;
    auto session = PtySession::Fork(Demo, options, &error);
    // EXPECT and not ASSERT, since a failing ASSERT returns without a value and so does not
    // compile in a function that returns the session.
    EXPECT_TRUE(session) << error;
    return session;
}

// Looks at the first and the last cell of the 80 × 25 screen, so a frame that is only partly drawn
// or a size message does not pass.
bool ShowsDemo(const PtySession& p) { return p.Cell(1, 1).ch == U'T' && p.Cell(25, 80).ch == U'Z'; }

// The output after its last frame ends with the whole leave sequence.
void ExpectTerminalGivenBack(const std::string& output) {
    std::size_t enter = output.rfind("\x1b[?1049h");
    ASSERT_NE(enter, std::string::npos);
    std::size_t leave = output.rfind("\x1b[?1049l");
    ASSERT_NE(leave, std::string::npos) << "alternate screen never left";
    // The last leave must come after the last enter, otherwise the program ended while still on
    // the alternate screen.
    EXPECT_GT(leave, enter);
    // The tail starts at the last "1006l", so the other parts have to come after it, in whatever
    // order. An earlier leave, as on a stop signal, does not count.
    std::string tail = output.substr(output.rfind("\x1b[?1006l"));
    for (const char* part : kLeaveParts)
        EXPECT_THAT(tail, testing::HasSubstr(part))
            << testing::PrintToString(std::string(part)) << " missing at the end";
}

TEST(TerminalDevice, ShowsTheScreenInExactColoursAndCp437Glyphs) {
    auto p = StartDemo();
    // The child draws in its own time, so the cells are read only after a wait has seen a whole
    // frame.
    ASSERT_TRUE(p->WaitUntil([&] { return ShowsDemo(*p); })) << p->ScreenText();
    // substr counts bytes, and these glyphs take several bytes each in UTF-8. The length therefore
    // comes from the same text and not from a number of columns.
    EXPECT_EQ(p->RowText(1).substr(0, std::string("TILBERON ☺►◄░▒▓█╔═╗ été").size()), "TILBERON ☺►◄░▒▓█╔═╗ été");
    EXPECT_EQ(p->Cell(1, 1).fore, kWhite);
    EXPECT_EQ(p->Cell(1, 1).back, kBlue);
    // The fill: attribute 9 remapped to slate blue, on light grey.
    EXPECT_EQ(p->Cell(10, 40).ch, U'░');
    EXPECT_EQ(p->Cell(10, 40).fore, kSlateBlue);
    EXPECT_EQ(p->Cell(10, 40).back, kLightGrey);
    EXPECT_EQ(p->Cell(25, 1).fore, kYellow);
    EXPECT_TRUE(p->Cell(25, 1).blink);
    EXPECT_FALSE(p->Cell(10, 40).blink);
    EXPECT_TRUE(p->screen().altScreen());
    EXPECT_FALSE(p->screen().cursorVisible());
    // The mouse reads as present before any report, its place unknown.
    EXPECT_TRUE(p->WaitForText("Souris ? g=0 d=0 ")) << p->RowText(24);
}

TEST(TerminalDevice, NearestColoursWhenTheTerminalHasNoTrueColour) {
    // xterm-256color without COLORTERM: 24-bit colour all the same; a
    // 16-colour terminal gets the nearest ANSI colours.
    auto p = StartDemo(25, 80, {"COLORTERM", "TERM=xterm"});
    ASSERT_TRUE(p->WaitUntil([&] { return ShowsDemo(*p); })) << p->ScreenText();
    EXPECT_THAT(p->output(), testing::HasSubstr("94;47m"));  // light blue on light grey
    // "38;2;" would open a 24-bit foreground colour, which a 16-colour terminal must not be sent.
    EXPECT_THAT(p->output(), testing::Not(testing::HasSubstr("38;2;")));
    auto q = StartDemo(25, 80, {"COLORTERM"});
    ASSERT_TRUE(q->WaitUntil([&] { return ShowsDemo(*q); })) << q->ScreenText();
    // The exact palette value here, against the nearest ANSI colour above.
    EXPECT_EQ(q->Cell(10, 40).fore, kSlateBlue);
}

TEST(TerminalDevice, BorderColourInALargerTerminal) {
    auto p = StartDemo(30, 100);
    ASSERT_TRUE(p->WaitUntil([&] { return ShowsDemo(*p); })) << p->ScreenText();
    // The first column right of the screen, the first row below it, and the outer edges of the 100
    // × 30 terminal.
    for (auto [r, c] : {std::pair{1, 81}, {12, 100}, {26, 1}, {30, 100}})
        EXPECT_EQ(p->Cell(r, c).back, kBlue) << r << "," << c;
    // The last cell stays at row 25, column 80: the screen sits at the top left and is not centred
    // in the larger terminal.
    EXPECT_EQ(p->Cell(25, 80).ch, U'Z');
}

TEST(TerminalDevice, MessageInASmallerTerminalAndTheScreenBackOnResize) {
    auto p = StartDemo(20, 70);
    ASSERT_TRUE(p->WaitForText("Agrandissez le terminal à 80 × 25 au moins")) << p->ScreenText();
    p->Resize(25, 80);
    ASSERT_TRUE(p->WaitUntil([&] { return ShowsDemo(*p); })) << p->ScreenText();
    EXPECT_EQ(p->Cell(10, 40).fore, kSlateBlue);
    // One row short is enough to bring the message back, and the old picture must be gone from
    // under it.
    p->Resize(24, 80);
    ASSERT_TRUE(p->WaitForText("Agrandissez le terminal")) << p->ScreenText();
    EXPECT_FALSE(p->screen().Contains("TILBERON"));
    // Larger than needed this time, so the redraw has to paint the border as well: one row below
    // and ten columns to the right.
    p->Resize(26, 90);
    ASSERT_TRUE(p->WaitUntil([&] { return ShowsDemo(*p) && p->Cell(26, 90).back == kBlue; })) << p->ScreenText();
    EXPECT_EQ(p->Cell(1, 85).back, kBlue);
    // Keys still reach the program meanwhile.
    p->Send("a");
    // The number 1 shows that the resizes themselves produced no key.
    EXPECT_TRUE(p->WaitForText("Touche 1: 97 "));
}

TEST(TerminalDevice, KeysArriveAsDosKeys) {
    auto p = StartDemo();
    ASSERT_TRUE(p->WaitUntil([&] { return ShowsDemo(*p); }));
    struct Case {
        std::string bytes;
        std::string echo;
    };
    // The echo is what a DOS program would read: a zero and the scan code for an extended key, or
    // one CP437 byte for a character. The two UTF-8 bytes of é thus arrive as the single value
    // 130.
    const Case cases[] = {
        {std::string(keys::kF10), "0 68"},
        {keys::Alt('f'), "0 33"},
        {std::string(keys::kUp), "0 72"},
        {std::string(keys::kShiftTab), "0 15"},
        {"\xC3\xA9", "130"},
        {std::string(keys::kEnter), "13"},
        {std::string(keys::kEscape), "27"},
        {std::string(keys::kBackspace), "8"},
        {keys::F(1), "0 59"},
        {std::string(keys::kDelete), "0 83"},
        {"\x1a", "26"},  // Ctrl+Z is a key, not a stop
    };
    int n = 0;
    for (const Case& c : cases) {
        p->Send(c.bytes);
        // The running number keeps the echo of an earlier key from satisfying the wait. Waiting
        // after each key also keeps a lone Escape apart from the next key's bytes, with which it
        // could be read as a sequence.
        std::string want = "Touche " + std::to_string(++n) + ": " + c.echo + " ";
        EXPECT_TRUE(p->WaitForText(want)) << testing::PrintToString(c.bytes) << "\n" << p->RowText(23);
    }
    // A character outside CP437 gives nothing: the next key is number n + 1.
    p->Send("€y");
    EXPECT_TRUE(p->WaitForText("Touche " + std::to_string(++n) + ": 121 ")) << p->RowText(23);
}

TEST(TerminalDevice, MouseMotionAndAHeldButton) {
    auto p = StartDemo();
    ASSERT_TRUE(p->WaitUntil([&] { return ShowsDemo(*p); }));
    p->Send(keys::MouseMove(10, 20));
    ASSERT_TRUE(p->WaitForText("Souris 10,20 g=0 d=0 ")) << p->RowText(24);
    // The pointer: the cell under it with its colours swapped.
    ASSERT_TRUE(p->WaitUntil([&] { return p->Cell(10, 20).fore == kLightGrey; }));
    // The fill is slate blue on light grey, so under the pointer the two change places while the
    // glyph stays.
    EXPECT_EQ(p->Cell(10, 20).back, kSlateBlue);
    EXPECT_EQ(p->Cell(10, 20).ch, U'░');
    p->Send(keys::MousePress(10, 20));
    EXPECT_TRUE(p->WaitForText("Souris 10,20 g=1 d=0 ")) << p->RowText(24);
    // The 0 makes this a motion with the left button held, so g must stay 1 while the position
    // changes.
    p->Send(keys::MouseMove(11, 22, 0));
    EXPECT_TRUE(p->WaitForText("Souris 11,22 g=1 d=0 ")) << p->RowText(24);
    // Both cells are checked: the one left behind gets its own colours back, and the new one is
    // swapped.
    EXPECT_TRUE(p->WaitUntil([&] { return p->Cell(10, 20).fore == kSlateBlue && p->Cell(11, 22).fore == kLightGrey; }));
    p->Send(keys::MouseRelease(11, 22));
    EXPECT_TRUE(p->WaitForText("Souris 11,22 g=0 d=0 ")) << p->RowText(24);
    // Button 2 is the right one and must show in d alone.
    p->Send(keys::MousePress(3, 4, 2));
    EXPECT_TRUE(p->WaitForText("Souris 3,4 g=0 d=1 ")) << p->RowText(24);
    p->Send(keys::MouseRelease(3, 4, 2));
    EXPECT_TRUE(p->WaitForText("Souris 3,4 g=0 d=0 ")) << p->RowText(24);
}

TEST(TerminalDevice, ClicksWhoseReportsComeTogetherAreSeenByThePolls) {
    auto p = StartDemo();
    ASSERT_TRUE(p->WaitUntil([&] { return ShowsDemo(*p); }));
    // Both reports are there before the program looks. The button is up again at the end, so the
    // count is the only trace of the press: it rises only if one poll still finds the button down.
    p->Send(keys::MousePress(7, 7) + keys::MouseRelease(7, 7));
    EXPECT_TRUE(p->WaitForText("Souris 7,7 g=0 d=0 clics=1 ")) << p->RowText(24);
    // A double click in one write.
    p->Send(keys::MousePress(7, 8) + keys::MouseRelease(7, 8) + keys::MousePress(7, 8) + keys::MouseRelease(7, 8));
    EXPECT_TRUE(p->WaitForText("Souris 7,8 g=0 d=0 clics=3 ")) << p->RowText(24);
}

TEST(TerminalDevice, MouseAbsentWhereTheTerminalReportsNone) {
    auto p = StartDemo(25, 80, {"TERM=vt220"});
    ASSERT_TRUE(p->WaitForText("Souris ? g=0 d=0 absente clics=0")) << p->ScreenText();
    // Nothing may ask for mouse reports from a terminal that is known to have none.
    EXPECT_THAT(p->output(), testing::Not(testing::HasSubstr("\x1b[?1003h")));
}

TEST(TerminalDevice, TerminalGivenBackAtEveryEnd) {
    struct Case {
        const char* name;
        std::string keys;  // sent
        int signal;        // or sent
        bool signalled;
        int result;  // exit status or signal
    };
    // Ctrl+C goes in as a key but has to end the program by SIGINT, so that its parent sees a
    // death by signal and not an ordinary exit. The case with exit(3) calls no Restore of its own,
    // so giving the terminal back falls to the end of the process.
    const Case cases[] = {
        {"quit", "q", 0, false, 0},
        {"exit() without Restore", "x", 0, false, 3},
        {"Ctrl+C", std::string(keys::kCtrlC), 0, true, SIGINT},
        {"SIGTERM", "", SIGTERM, true, SIGTERM},
        {"SIGHUP", "", SIGHUP, true, SIGHUP},
        {"SIGINT", "", SIGINT, true, SIGINT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto p = StartDemo();
        ASSERT_TRUE(p->WaitUntil([&] { return ShowsDemo(*p); }));
        // Seeing the position proves that mouse reporting is on before the end comes, so switching
        // it off is put to the test.
        p->Send(keys::MouseMove(5, 5));
        ASSERT_TRUE(p->WaitForText("Souris 5,5"));
        if (!c.keys.empty()) p->Send(c.keys);
        if (c.signal) p->Kill(c.signal);
        auto end = p->WaitExit();
        // The result is empty if no end was seen, and it is dereferenced from here on.
        ASSERT_TRUE(end.has_value());
        EXPECT_EQ(end->signalled, c.signalled);
        // For a death by signal the signal number is compared, otherwise the exit status.
        EXPECT_EQ(c.signalled ? end->signal : end->code, c.result);
        ExpectTerminalGivenBack(p->output());
        EXPECT_FALSE(p->screen().altScreen());
        EXPECT_TRUE(p->screen().cursorVisible());
    }
}

TEST(TerminalDevice, ModesRestoredAfterwards) {
    auto p = StartDemo();
    ASSERT_TRUE(p->WaitUntil([&] { return ShowsDemo(*p); }));
    // Demo gives the terminal back and then reads the modes itself, from inside the
    // pseudo-terminal.
    p->Send("t");
    EXPECT_TRUE(p->WaitForText("modes: icanon=1 echo=1 isig=1 icrnl=1 opost=1")) << p->ScreenText();
    auto end = p->WaitExit();
    ASSERT_TRUE(end.has_value());
    EXPECT_EQ(end->code, 0);
}

TEST(TerminalDevice, AfterAStopSignalTheScreenComesBack) {
    auto p = StartDemo();
    ASSERT_TRUE(p->WaitUntil([&] { return ShowsDemo(*p); }));
    // Searches start here, so output from before the signal cannot pass for the answer to it.
    std::size_t mark = p->output().size();
    p->Kill(SIGTSTP);
    // The leave sequence must have come before SIGCONT is sent; otherwise the program could be
    // continued before it has dealt with the stop.
    ASSERT_TRUE(p->WaitUntil([&] { return p->output().find("\x1b[?1049l", mark) != std::string::npos; }));
    p->Kill(SIGCONT);
    ASSERT_TRUE(p->WaitUntil([&] { return p->screen().altScreen() && ShowsDemo(*p); })) << p->ScreenText();
    // No newline follows the key. The echo shows that the terminal is back in the mode where
    // single keys arrive, since with line input the program would go on waiting.
    p->Send("a");
    EXPECT_TRUE(p->WaitForText("Touche 1: 97 "));
}

TEST(TerminalDevice, FramesAreLimitedAndTheLastOneStillComes) {
    auto p = StartDemo();
    ASSERT_TRUE(p->WaitUntil([&] { return ShowsDemo(*p); }));
    // The output of the start must be over before the mark is set, or it would count towards the
    // burst.
    p->WaitQuiet(100);
    std::size_t mark = p->output().size();
    p->Send("b");
    // The program now only polls: the last count must come all the same.
    ASSERT_TRUE(p->WaitForText("Fini: ")) << p->ScreenText();
    std::string row = p->RowText(13);
    // 6 is the length of "Fini: " and, below, 4 that of " en "; atoi stops at the first character
    // that is not a digit.
    int updates = std::atoi(row.substr(row.find("Fini: ") + 6).c_str());
    int ms = std::atoi(row.substr(row.find(" en ") + 4).c_str());
    // The fill glyph right behind the number proves that the last count is shown whole, and not
    // one of the frames before it.
    ASSERT_TRUE(p->WaitForText("Compte " + std::to_string(updates) + "░")) << p->RowText(12);
    std::string burst = p->output().substr(mark);
    int reads = 0;
    // The comparison adds 1 for each read that ended after the mark.
    for (const auto& chunk : p->chunks()) reads += chunk.end > mark;
    std::printf("%d updates in %d ms shown in %d reads of %zu bytes\n", updates, ms, reads, burst.size());
    // A frame changes at most the ten digits of the count (each placed,
    // coloured and written: under 40 bytes); at most one frame per 16 ms,
    // and the echo of the key and the closing line besides.
    EXPECT_LE(burst.size(), static_cast<std::size_t>(ms / 16 + 3) * 10 * 40 + 400);
    EXPECT_LE(reads, ms / 16 + 3);
    // This key ends the polling in Burst without being consumed there. It is number 2, after the
    // b.
    p->Send("c");
    EXPECT_TRUE(p->WaitForText("Touche 2: 99 "));
}

TEST(TerminalDevice, ATerminalThatCannotPlaceTheCursorIsRefused) {
    auto p = StartDemo(25, 80, {"TERM=dumb"});
    auto end = p->WaitExit();
    // The status 1 is the one Demo returns when the terminal could not be opened.
    ASSERT_TRUE(end.has_value());
    EXPECT_EQ(end->code, 1);
    EXPECT_TRUE(p->screen().Contains("Le terminal « dumb » ne sait pas placer le curseur")) << p->ScreenText();
    EXPECT_THAT(p->output(), testing::Not(testing::HasSubstr("\x1b[?1049h")));
}

TEST(TerminalDevice, NotATerminalSaysSoInOneLine) {
    int out[2];
    ASSERT_EQ(pipe(out), 0);
    // Text still buffered at the fork would be copied into the child and written twice.
    std::fflush(nullptr);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        int null = open("/dev/null", O_RDONLY);
        dup2(null, STDIN_FILENO);
        dup2(out[1], STDOUT_FILENO);
        // Errors go into the same pipe, so a stray message would show up in the text compared
        // below.
        dup2(out[1], STDERR_FILENO);
        std::string error;
        auto device = platform::OpenTerminal(&error);
        std::printf("%s|%s", device ? "device" : "none", error.c_str());
        // Needed because _exit below does not flush stdio. _exit itself keeps the child from
        // running the exit handlers and destructors it has inherited from the test program.
        std::fflush(stdout);
        _exit(0);
    }
    // The parent must close its own writing end, or the read loop would never see the end of the
    // pipe.
    close(out[1]);
    std::string text;
    char buffer[512];
    for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<std::size_t>(n));
    close(out[0]);
    waitpid(pid, nullptr, 0);
    EXPECT_EQ(text, "none|TILBERON doit être lancé dans un terminal (entrée et sortie standard).");
}

}  // namespace

namespace figures {

// CPU used over seconds of idling, as a share of one core; the output is
// kept flowing meanwhile.
double IdleCpuPercent(PtySession& p, int seconds) {
    p.WaitQuiet(300);
    long long before = p.CpuTimeNs();
    auto start = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() - start < std::chrono::seconds(seconds)) p.Pump(20);
    long long after = p.CpuTimeNs();
    // The time is measured again rather than taken from seconds, because the last Pump can run
    // past the limit.
    double wall = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
    return before < 0 || after < 0 ? -1 : 100.0 * static_cast<double>(after - before) / wall;
}

// Measured and printed, not held to a figure: a loaded machine would make
// such a test fail for nothing.
TEST(TerminalFigures, TestProgramStartAndIdle) {
    auto p = StartDemo();
    ASSERT_TRUE(p->WaitUntil([&] { return ShowsDemo(*p); }));
    // Asks when such a screen was first shown, not whether it is there now. The cell in row 24
    // lies right of the 40-column status line and so belongs to the fill.
    auto first = p->FirstTimeShowing([](const pty_harness::VtScreen& vt) {
        return vt.Cell(1, 1).ch == U'T' && vt.Cell(25, 80).ch == U'Z' && vt.Cell(24, 80).back == kLightGrey;
    });
    ASSERT_TRUE(first.has_value());
    double cpu = IdleCpuPercent(*p, 3);
    std::printf("test program (forked, no exec): first full frame %.1f ms after the fork; idle CPU over 3 s %.3f %%\n",
                *first, cpu);
    RecordProperty("first_frame_ms", std::to_string(*first));
    RecordProperty("idle_cpu_percent", std::to_string(cpu));
    // The one bound kept: it fails when the CPU time could not be read and the figure is -1.
    EXPECT_GE(cpu, 0.0);
}

TEST(TerminalFigures, ProgramStartAndIdleAtTheMenu) {
    namespace fs = std::filesystem;
    fs::path program = fs::path(TILBERON_BINARY_DIR) / "tilberon";
    ASSERT_TRUE(fs::exists(program)) << program;
    // mkdtemp writes the name it has chosen over the X's, so this must be an array that can be
    // written to. The program then works on a copy of the example in a folder of its own.
    char pattern[] = "/tmp/tilberon-figures-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    fs::path folder = pattern;
    fs::copy_file(fs::path(TILBERON_SOURCE_DIR) / "examples" / "GEDCOM.GED", folder / "GEDCOM.GED");
    LaunchOptions options;
    options.program = program.string();
    options.workingDir = folder.string();
    std::string error;
    auto p = PtySession::Start(options, &error);
    ASSERT_TRUE(p) << error;
    // Used twice, on the live screen to wait and then on the earlier screens to find the first
    // moment. The last cell is tested as well as the button, so that a half-drawn window does not
    // count.
    auto titleShown = [](const pty_harness::VtScreen& vt) {
        return vt.Contains("◄ OK ►") && vt.Cell(25, 80).ch == U'▒' && vt.Cell(25, 80).fore == kSlateBlue;
    };
    ASSERT_TRUE(p->WaitUntil([&] { return titleShown(p->screen()); })) << p->ScreenText();
    auto first = p->FirstTimeShowing(titleShown);
    ASSERT_TRUE(first.has_value());
    double titleCpu = IdleCpuPercent(*p, 3);
    p->Send(keys::kEnter);
    ASSERT_TRUE(p->WaitForText("GEDCOM => CREATION DE SITE")) << p->ScreenText();
    double menuCpu = IdleCpuPercent(*p, 3);
    std::printf(
        "tilberon: title window's first full frame %.1f ms after the start (exec included); "
        "idle CPU over 3 s: %.3f %% at the title window, %.3f %% at the menu\n",
        *first, titleCpu, menuCpu);
    RecordProperty("first_frame_ms", std::to_string(*first));
    RecordProperty("idle_cpu_percent_menu", std::to_string(menuCpu));
    p->Kill(SIGTERM);
    // The output is judged after the program has ended, when the leave sequence has had its chance
    // to arrive.
    p->WaitExit();
    ExpectTerminalGivenBack(p->output());
    std::error_code ec;
    // With the error code, a folder that cannot be removed raises no exception and does not fail
    // the test.
    fs::remove_all(folder, ec);
}

}  // namespace figures
