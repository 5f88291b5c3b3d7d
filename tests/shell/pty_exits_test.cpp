// The ways out of the built program in a real (pseudo-)terminal, the screen
// read through libvterm: quitting, a signal while the quit alert is up, and
// a site creation ending in the hand-off to a stub sibling or, with none,
// in the fatal report.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>

#include "app/fatal_report.h"
#include "platform/dos_drive.h"
#include "platform/dos_error.h"
#include "pty/pty_session.h"
#include "support/child_process.h"

namespace {

namespace fs = std::filesystem;
using child_test::ReadFile;
using child_test::TempFolder;
using child_test::WriteFile;
using pty_harness::PtySession;
namespace keys = pty_harness::keys;

constexpr video::Rgb kBlack{0, 0, 0};
constexpr video::Rgb kLightGrey{0xAA, 0xAA, 0xAA};

const std::string kProgram = std::string(TILBERON_BINARY_DIR) + "/tilberon";

// Every mouse report mode the program turned on is off again, and the
// alternate screen was left, after the last time they were turned on.
void ExpectTerminalGivenBack(const PtySession& s) {
    const std::string& out = s.output();
    for (const char* mode : {"1000", "1002", "1003", "1006", "1049"}) {
        std::string on = std::string("\x1b[?") + mode + "h", off = std::string("\x1b[?") + mode + "l";
        std::size_t lastOn = out.rfind(on);
        if (lastOn == std::string::npos) {
            // The program took the screen and the mouse in the first place.
            EXPECT_TRUE(std::string(mode) != "1049" && std::string(mode) != "1003") << "mode " << mode << " never on";
            continue;
        }
        EXPECT_NE(out.find(off, lastOn), std::string::npos) << "mode " << mode << " left on";
    }
    EXPECT_FALSE(s.screen().altScreen());
    EXPECT_TRUE(s.screen().cursorVisible());
}

// The screen as the program last showed it, before it left the alternate
// screen: its output up to there, replayed into a terminal of the same size.
std::unique_ptr<pty_harness::VtScreen> LastProgramScreen(const PtySession& s, int rows, int cols) {
    const std::string& out = s.output();
    auto screen = std::make_unique<pty_harness::VtScreen>(rows, cols);
    screen->Feed(std::string_view(out).substr(0, out.rfind("\x1b[?1049l")));
    return screen;
}

struct Cells {
    std::vector<pty_harness::VtCell> cells;
    int rows, cols;
};
Cells Snapshot(const PtySession& s, int rows, int cols) {
    Cells c{{}, rows, cols};
    for (int r = 1; r <= rows; ++r)
        for (int col = 1; col <= cols; ++col) c.cells.push_back(s.Cell(r, col));
    return c;
}
bool Same(const pty_harness::VtCell& a, const pty_harness::VtCell& b) {
    return a.ch == b.ch && a.fore == b.fore && a.back == b.back && a.blink == b.blink;
}

class QuitInTerminal : public ::testing::Test {
protected:
    static constexpr int kRows = 27, kCols = 84;  // room for the border

    void SetUp() override {
        ASSERT_TRUE(fs::exists(kProgram)) << kProgram << " is not built";
        WriteFile(folder_ / "entete.txt", "0 HEAD\r\n");
        WriteFile(folder_ / "GEDCOM.GED", "0 HEAD\r\n1 SOUR HEREDIS\r\n0 TRLR\r\n");
        pty_harness::LaunchOptions o;
        o.program = kProgram;
        o.workingDir = folder_.path().string();
        o.rows = kRows;
        o.cols = kCols;
        std::string error;
        session_ = PtySession::Start(o, &error);
        ASSERT_TRUE(session_) << error;
        // The title window, closed with Enter, then the idle menu bar.
        ASSERT_TRUE(session_->WaitForText("◄ OK ►")) << session_->ScreenText();
        session_->WaitQuiet(200);
        session_->Send(keys::kEnter);
        ASSERT_TRUE(session_->WaitForText("Fichiers")) << session_->ScreenText();
        session_->WaitQuiet(300);
        idle_ = Snapshot(*session_, kRows, kCols);
    }

    // F10 drops "Fichiers" down with its first entry highlighted; Down,
    // skipping the separator, reaches "Quitter"; Enter chooses it.
    void OpenQuitAlert() {
        session_->Send(keys::kF10);
        ASSERT_TRUE(session_->WaitForText("Quitter")) << session_->ScreenText();
        session_->WaitQuiet(100);
        session_->Send(keys::kDown);
        session_->WaitQuiet(100);
        session_->Send(keys::kEnter);
        ASSERT_TRUE(session_->WaitForText("Pas de regrets ?")) << session_->ScreenText();
        session_->WaitQuiet(200);
    }

    TempFolder folder_;
    std::unique_ptr<PtySession> session_;
    Cells idle_;
};

TEST_F(QuitInTerminal, EnterQuitsWithStatusZeroOnAPlainScreen) {
    OpenQuitAlert();
    session_->Send(keys::kEnter);
    auto end = session_->WaitExit();
    ASSERT_TRUE(end.has_value()) << "still running";
    EXPECT_FALSE(end->signalled);
    EXPECT_EQ(end->code, 0);
    ExpectTerminalGivenBack(*session_);
    // The last screen: every cell blank in light grey on black, the border
    // around the 80 x 25 screen black too.
    auto last = LastProgramScreen(*session_, kRows, kCols);
    for (int r = 1; r <= kRows; ++r)
        for (int c = 1; c <= kCols; ++c) {
            pty_harness::VtCell cell = last->Cell(r, c);
            ASSERT_EQ(cell.ch, U' ') << r << "," << c;
            ASSERT_EQ(cell.back, kBlack) << r << "," << c;
            if (r <= 25 && c <= 80) {
                ASSERT_EQ(cell.fore, kLightGrey) << r << "," << c;
            }
        }
    // A user's file is never deleted.
    EXPECT_TRUE(fs::exists(folder_ / "entete.txt"));
    EXPECT_TRUE(fs::exists(folder_ / "GEDCOM.GED"));
}

TEST_F(QuitInTerminal, EscapeLeavesTheProgramRunningWithTheMenuIdle) {
    OpenQuitAlert();
    session_->Send(keys::kEscape);
    session_->WaitQuiet(400);
    ASSERT_FALSE(session_->WaitExit(300).has_value()) << "the program ended";
    Cells now = Snapshot(*session_, kRows, kCols);
    for (std::size_t i = 0; i < now.cells.size(); ++i)
        ASSERT_TRUE(Same(now.cells[i], idle_.cells[i])) << "cell " << i / kCols + 1 << "," << i % kCols + 1 << "\n"
                                                        << session_->ScreenText();
    // The menu still answers, and the program still quits.
    OpenQuitAlert();
    session_->Send(keys::kEnter);
    auto end = session_->WaitExit();
    ASSERT_TRUE(end.has_value());
    EXPECT_EQ(end->code, 0);
}

TEST_F(QuitInTerminal, SignalWhileTheAlertIsUpGivesTheTerminalBack) {
    OpenQuitAlert();
    session_->Kill(SIGTERM);
    auto end = session_->WaitExit();
    ASSERT_TRUE(end.has_value());
    EXPECT_TRUE(end->signalled);
    EXPECT_EQ(end->signal, SIGTERM);
    ExpectTerminalGivenBack(*session_);
}

// A site creation run to its end in the built program at path, started in
// folder: the details typed, the folder window acknowledged; GEDCOM.GED has
// no version line, so no verdict is asked and the hand-off follows.
std::unique_ptr<PtySession> CreateSite(const std::string& program, const TempFolder& folder) {
    WriteFile(folder / "GEDCOM.GED", "0 HEAD\r\n1 SOUR INCONNU\r\n0 TRLR\r\n");
    pty_harness::LaunchOptions o;
    o.program = program;
    o.workingDir = folder.path().string();
    std::string error;
    auto s = PtySession::Start(o, &error);
    EXPECT_TRUE(s) << error;
    if (!s) return s;
    auto step = [&](const char* waitFor, std::string_view send) {
        EXPECT_TRUE(s->WaitForText(waitFor)) << waitFor << "\n" << s->ScreenText();
        s->WaitQuiet(150);
        s->Send(send);
    };
    step("◄ OK ►", keys::kEnter);
    step("Fichiers", keys::kF10);
    step("Création du site", keys::kEnter);
    step("Votre Nom :", "Dupont\r");
    step("Votre Prénom :", "jean\r");
    step("Votre Email :", "jean@exemple.fr\r");
    step("<Correct>", "C");
    step("< appuyer sur une touche >", " ");
    return s;
}

TEST(HandOffInTerminal, SiteCreationEndsInTheSiblingWhoseStatusIsTheProgramsOwn) {
    ASSERT_TRUE(fs::exists(kProgram)) << kProgram << " is not built";
    // Installed: the program and its sibling in a folder of their own.
    TempFolder bin, folder;
    fs::copy_file(kProgram, bin / "tilberon");
    // The sibling starts with Ctrl+\\ and Ctrl+Z still ignored, so that
    // neither typed during the hand-off can end or stop it.
    WriteFile(bin / "tilbero1",
              "#!/bin/sh\n"
              "kill -QUIT $$; kill -TSTP $$\n"
              "{ echo \"$#\"; pwd -P; stty -a | tr ' ' '\\n' | grep -x -e icanon -e -icanon -e echo -e -echo; } "
              "> sibling-ran.txt\n"
              "echo 'Tilbero1 au travail'\n"
              "exit 42\n");
    chmod((bin / "tilbero1").c_str(), 0755);
    auto s = CreateSite((bin / "tilberon").string(), folder);
    ASSERT_TRUE(s);
    auto end = s->WaitExit();
    ASSERT_TRUE(end.has_value()) << s->ScreenText();
    EXPECT_FALSE(end->signalled);
    EXPECT_EQ(end->code, 42);
    // No arguments, the same folder, and a terminal in its ordinary modes.
    EXPECT_EQ(ReadFile(folder / "sibling-ran.txt"), "0\n" + folder.path().string() + "\nicanon\necho\n");
    ExpectTerminalGivenBack(*s);
    EXPECT_TRUE(s->screen().Contains("Tilbero1 au travail")) << s->ScreenText();
    // Given back before the sibling wrote anything.
    EXPECT_LT(s->output().rfind("\x1b[?1049l"), s->output().find("Tilbero1 au travail"));
    // What the run made is there for the sibling.
    EXPECT_TRUE(fs::exists(folder / "site" / "index.htm"));
    EXPECT_EQ(ReadFile(folder / "GEDCOM.GED"), "0 HEAD\r\n1 SOUR INCONNU\r\n0 TRLR\r\n");
}

TEST(HandOffInTerminal, NoSiblingAnywhereEndsInFileNotFound) {
    ASSERT_TRUE(fs::exists(kProgram)) << kProgram << " is not built";
    // The program alone in a folder of its own: nothing beside it either.
    TempFolder bin, folder;
    fs::copy_file(kProgram, bin / "tilberon");
    // One planted beside the data is never run.
    WriteFile(folder / "tilbero1", "#!/bin/sh\ntouch planted-ran.txt\nexit 0\n");
    chmod((folder / "tilbero1").c_str(), 0755);
    auto s = CreateSite((bin / "tilberon").string(), folder);
    ASSERT_TRUE(s);
    const std::string line = app::FatalMessageLine(dos::DosError(dos::kFileNotFound, "StartPageGenerator"));
    // Over the last screen (its title line stays), with the prompt, since
    // nothing is redirected.
    ASSERT_TRUE(s->WaitForText("Hit any key to return to system")) << s->ScreenText();
    EXPECT_TRUE(s->screen().Contains(line)) << s->ScreenText();
    EXPECT_TRUE(s->screen().Contains("GEDCOM => CREATION DE SITE")) << s->ScreenText();
    EXPECT_FALSE(s->WaitExit(500).has_value()) << "ended without the key";
    s->Send("x");
    auto end = s->WaitExit();
    ASSERT_TRUE(end.has_value());
    EXPECT_EQ(end->code, 255);
    ExpectTerminalGivenBack(*s);
    // The same line stays in the shell's screen, from standard error.
    EXPECT_TRUE(s->screen().Contains(line)) << s->ScreenText();
    // Nothing the run made is lost.
    EXPECT_TRUE(fs::exists(folder / "site" / "index.htm"));
    EXPECT_TRUE(fs::exists(folder / "GEDCOM.GED"));
    EXPECT_FALSE(fs::exists(folder / "planted-ran.txt"));
}

}  // namespace
