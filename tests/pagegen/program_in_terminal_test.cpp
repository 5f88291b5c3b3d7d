// The built tilbero1 in a pseudo-terminal, as TILBERON's hand-off leaves
// it: the progress window, then the alert "Votre site est prêt" with the
// path of the home page; Enter ends it with status 0 and the terminal
// given back. A missing GEDCOM.GED shows the fatal report and ends with 255.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "pagegen_fixture.h"
#include "pty/pty_session.h"

namespace {

using namespace pagegen_test;
using pty_harness::LaunchOptions;
using pty_harness::PtySession;

const fs::path kFamily = fs::path(TILBERON_SOURCE_DIR) / "tests" / "pagegen" / "family";

std::unique_ptr<PtySession> StartGenerator(const fs::path& folder) {
    LaunchOptions options;
    options.program = std::string(TILBERON_BINARY_DIR) + "/tilbero1";
    options.workingDir = folder.string();
    std::string error;
    auto session = PtySession::Start(options, &error);
    EXPECT_NE(session, nullptr) << error;
    return session;
}

TEST(Terminal, ProgressThenTheAlertThenStatusZero) {
    TempDrive drive;
    drive.Prepare(ReadFile(kFamily / "GEDCOM.GED"));
    auto session = StartGenerator(drive.root());
    ASSERT_NE(session, nullptr);
    ASSERT_TRUE(session->WaitForText("Votre site est prêt")) << session->ScreenText();
    std::string screen = session->ScreenText();
    EXPECT_THAT(screen, testing::HasSubstr("C:\\SITE\\index.htm"));
    EXPECT_THAT(screen, testing::HasSubstr((drive.site() / "index.htm").string()));
    EXPECT_THAT(screen, testing::HasSubstr("◄ OK ►"));
    EXPECT_TRUE(session->screen().altScreen());
    // The progress window came before the alert.
    EXPECT_TRUE(session->FirstTimeShowing(
        [](const pty_harness::VtScreen& s) { return s.Contains("CREATION DES PAGES DE VOTRE SITE"); }));
    // The pages are all there before the alert is up.
    EXPECT_TRUE(fs::exists(drive.site() / "epouses" / "index.htm"));
    EXPECT_THAT(ReadFile(drive.site() / "index.htm"), testing::HasSubstr("patro/index.htm"));

    session->Send(pty_harness::keys::kEnter);
    auto exit = session->WaitExit();
    ASSERT_TRUE(exit.has_value());
    EXPECT_FALSE(exit->signalled);
    EXPECT_EQ(exit->code, 0);
    EXPECT_FALSE(session->screen().altScreen());
    EXPECT_TRUE(session->screen().cursorVisible());
}

TEST(Terminal, ProgressWindowCountsThePages) {
    std::string gedcom = "0 HEAD\r\n1 CHAR UTF-8\r\n";
    for (int i = 1; i <= 3000; ++i)
        gedcom += "0 @I" + std::to_string(i) + "@ INDI\r\n1 NAME Jean /Nom" + std::to_string(i % 300) +
                  "/\r\n1 BIRT\r\n2 DATE " + std::to_string(1700 + i % 250) + "\r\n";
    gedcom += "0 TRLR\r\n";
    TempDrive drive;
    drive.Prepare(gedcom);
    auto session = StartGenerator(drive.root());
    ASSERT_NE(session, nullptr);
    ASSERT_TRUE(session->WaitForText("Votre site est prêt")) << session->ScreenText();
    auto showing = [](const char* text) {
        return [text](const pty_harness::VtScreen& s) {
            return s.Contains("CREATION DES PAGES DE VOTRE SITE") && s.Contains(text);
        };
    };
    // Each counter is shown from its start to its end.
    auto started = session->FirstTimeShowing(showing("0 / 3000"));
    auto finished = session->FirstTimeShowing(showing("3000 / 3000"));
    auto surnames = session->FirstTimeShowing(showing("301 / 301"));
    ASSERT_TRUE(started && finished && surnames);
    EXPECT_LE(*started, *finished);
    EXPECT_LE(*finished, *surnames);
    session->Send(pty_harness::keys::kEnter);
    auto exit = session->WaitExit();
    ASSERT_TRUE(exit.has_value());
    EXPECT_EQ(exit->code, 0);
}

// A key after the fatal report ends the run with status 255 and gives the
// terminal back. A key typed during the report's short pause is thrown
// away: wait first.
void ExpectReportEndsTheRun(pty_harness::PtySession& session) {
    session.WaitQuiet(600);
    session.Send(" ");
    auto exit = session.WaitExit();
    ASSERT_TRUE(exit.has_value());
    EXPECT_EQ(exit->code, 255);
    EXPECT_FALSE(session.screen().altScreen());
}

TEST(Terminal, MissingGedcomGivesTheFatalReport) {
    TempDrive drive;
    fs::create_directories(drive.site());
    auto session = StartGenerator(drive.root());
    ASSERT_NE(session, nullptr);
    ASSERT_TRUE(session->WaitForText("Hit any key to return to system")) << session->ScreenText();
    EXPECT_TRUE(session->screen().Contains("File not found in module TILBERON at address "));
    ExpectReportEndsTheRun(*session);
}

TEST(Terminal, AnUnwrittenPageIsNamedOnTheAlertThenTheReport) {
    TempDrive drive;
    drive.Prepare(ReadFile(kFamily / "GEDCOM.GED"));
    fs::create_directories(drive.site() / "indiv" / "I2.htm");  // a folder where the page goes
    auto session = StartGenerator(drive.root());
    ASSERT_NE(session, nullptr);
    ASSERT_TRUE(session->WaitForText("Site incomplet, 1 fichier non écrit")) << session->ScreenText();
    EXPECT_TRUE(session->screen().Contains("/indiv/I2.htm")) << session->ScreenText();
    EXPECT_TRUE(session->screen().Contains("accès refusé")) << session->ScreenText();
    EXPECT_TRUE(fs::exists(drive.site() / "indiv" / "I1.htm"));
    session->Send(pty_harness::keys::kEnter);
    ASSERT_TRUE(session->WaitForText("Hit any key to return to system")) << session->ScreenText();
    EXPECT_TRUE(session->screen().Contains("Path/File access error in module TILBERON at address "));
    ExpectReportEndsTheRun(*session);
    // Once the terminal is given back, the file is named there too.
    EXPECT_TRUE(session->screen().Contains("Fichier non écrit : " + (drive.site() / "indiv").string()))
        << session->ScreenText();
}

}  // namespace
