// The progress window of the normalisation on the screen model: its frame,
// lines and rules, the first pass's status lines, the second pass's labels,
// counters and bars, the spinner; and the whole NormaliseGedcom on a drive.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "platform/dos_drive.h"
#include "screen/screen.h"
#include "site/normalise_gedcom.h"
#include "support/scripted_device.h"
#include "ui/machine.h"
#include "ui/toolkit.h"

namespace {

using gedcom::Phase;
using gedcom::RecordKind;

constexpr std::uint8_t kText = video::MakeAttr(0, 7);
constexpr std::uint8_t kShade = video::MakeAttr(8, 7);
constexpr std::uint8_t kFill = video::MakeAttr(1, 7);

// Forwards to the window and lets the test look at the screen at chosen
// moments.
struct Probe : gedcom::ProgressObserver {
    site::ProgressWindow& w;
    std::function<void(const char*, std::string_view)> at;
    explicit Probe(site::ProgressWindow& window) : w(window) {}
    void PhaseStarted(Phase p, const gedcom::PhaseInfo& i) override { w.PhaseStarted(p, i); }
    void RecordSeen(RecordKind k, std::string_view r, std::uint64_t l) override { w.RecordSeen(k, r, l); }
    void RecordWritten(RecordKind k, std::string_view n, std::uint64_t l) override {
        w.RecordWritten(k, n, l);
        at(k == RecordKind::kIndividual ? "individual" : "family", n);
    }
    void Lines(std::uint64_t l) override { w.Lines(l); }
    void PhaseEnded(Phase p, std::uint64_t l) override {
        w.PhaseEnded(p, l);
        at(p == Phase::kReading ? "read" : p == Phase::kWritingFamilies ? "done" : "", "");
    }
};

class Window : public ::testing::Test {
protected:
    void SetUp() override {
        testing_support::InstallScriptedMachine();
        ui::UiCreateTables();
        for (int r = 1; r <= video::kRows; ++r)
            for (int c = 1; c <= video::kCols; ++c)
                S().at(r, c) = video::Cell{static_cast<std::uint8_t>('a' + (r * c) % 26), 0x1E};
    }
    static video::Screen& S() { return ui::M().screen(); }
    static std::string At(int row, int col, std::size_t n) { return S().Text(row, col, col + static_cast<int>(n) - 1); }
    // Cells row, first..last all show ch in attr.
    static void ExpectRun(int row, int first, int last, std::uint8_t ch, std::uint8_t attr) {
        for (int c = first; c <= last; ++c) {
            ASSERT_EQ(S().at(row, c).ch, ch) << row << "," << c;
            ASSERT_EQ(S().at(row, c).attr, attr) << row << "," << c;
        }
    }
};

TEST_F(Window, FrameLinesAndRules) {
    video::Screen before = S();
    site::ProgressWindow w("GEDCOM", std::chrono::nanoseconds(0));
    w.Open();
    EXPECT_EQ(S().at(4, 4).ch, 218);
    EXPECT_EQ(S().at(21, 77).ch, 217);
    EXPECT_THAT(S().Text(4), testing::HasSubstr(" CONVERSION DE VOTRE GEDCOM "));
    EXPECT_EQ(At(5, 5, 72), std::string(72, ' '));
    EXPECT_EQ(At(6, 32, 18), "Lecture GEDCOM.GED");
    for (int row : {7, 10, 15}) {
        EXPECT_EQ(S().at(row, 4).ch, 195) << row;
        EXPECT_EQ(S().at(row, 77).ch, 180) << row;
        ExpectRun(row, 5, 76, 196, kText);
    }
    EXPECT_EQ(At(8, 17, 48), "Convertion de votre GEDCOM en cours patience ...");
    EXPECT_EQ(S().at(8, 17).attr, kText);
    w.Close();
    EXPECT_TRUE(S().grid == before.grid) << "the screen under the window is back";
}

TEST_F(Window, BothPasses) {
    site::ProgressWindow w("GEDCOM", std::chrono::nanoseconds(0));
    w.Open();
    Probe probe(w);
    bool sawRead = false, sawFirst = false, sawDone = false;
    probe.at = [&](const char* what, std::string_view number) {
        std::string m = what;
        if (m == "read") {
            sawRead = true;
            // The last individual and family header of the input, five-column keys.
            EXPECT_EQ(At(14, 17, 24), "Individu N\xF8 2     trait\x82");
            EXPECT_EQ(At(18, 17, 24), "Famille N\xF8 2     trait\202e");
            EXPECT_EQ(S().at(14, 17).attr, kText);
            // 11 lines read: the spinner has made 11 steps.
            EXPECT_EQ(At(9, 39, 3), "\xC4\xC4\xC4");
        } else if (m == "individual" && number == "1") {
            sawFirst = true;
            EXPECT_EQ(At(12, 7, 31), "Ecriture des individus en cours");
            EXPECT_EQ(At(12, 39, 5), " 1/ 3");
            ExpectRun(14, 7, 29, 219, kFill);  // 68 / 3 = 22.67: 23 cells
            ExpectRun(14, 30, 74, 176, kShade);
            EXPECT_EQ(At(16, 7, 30), std::string(30, ' ')) << "no family label yet";
        } else if (m == "done") {
            sawDone = true;
            EXPECT_EQ(At(12, 39, 5), " 3/ 3");
            ExpectRun(14, 7, 74, 219, kFill);
            EXPECT_EQ(At(16, 7, 30), "Ecriture des familles en cours");
            EXPECT_EQ(At(16, 39, 5), " 7/ 7");
            ExpectRun(18, 7, 74, 219, kFill);
            // 11 read, 2 header lines, numbers 1 to 3 and 6 lines, numbers
            // 1 to 7 and 3 lines: 32 steps, the fourth symbol, drawn after a bar.
            EXPECT_EQ(At(9, 39, 3), " \\ ");
            EXPECT_EQ(S().at(9, 40).attr, kFill);
        }
    };
    std::string out;
    gedcom::StringSink sink(out);
    gedcom::NormaliseText(
        "0 HEAD\r\n1 CHAR ANSI\r\n0 @I3@ INDI\r\n1 NAME C\r\n0 @7@ FAM\r\n0 @I1@ INDI\r\n1 NAME A\r\n"
        "0 @I2@ INDI\r\n1 NAME B\r\n0 @F2@ FAM\r\n1 HUSB @I1@\r\n",
        sink, &probe);
    EXPECT_TRUE(sawRead && sawFirst && sawDone);
    w.Close();
}

TEST_F(Window, IndividualsWithoutFamilies) {
    site::ProgressWindow w("GEDCOM", std::chrono::nanoseconds(0));
    w.Open();
    std::string out;
    gedcom::StringSink sink(out);
    std::string in = "0 HEAD\r\n";
    for (int i = 1; i <= 8; ++i) in += "0 @I" + std::to_string(i) + "@ INDI\r\n";
    gedcom::NormaliseText(in, sink, &w);
    EXPECT_EQ(At(12, 39, 5), " 8/ 8");
    ExpectRun(14, 7, 74, 219, kFill);
    // The family label and its empty bar are there, nothing more.
    EXPECT_EQ(At(16, 7, 30), "Ecriture des familles en cours");
    EXPECT_EQ(At(16, 39, 5), std::string(5, ' '));
    ExpectRun(18, 7, 74, 176, kShade);
    w.Close();
}

TEST(BarWidth, RoundsHalfToEven) {
    using site::ProgressWindow;
    EXPECT_EQ(ProgressWindow::BarWidth("1", "8"), 8);   // 8.5
    EXPECT_EQ(ProgressWindow::BarWidth("3", "8"), 26);  // 25.5
    EXPECT_EQ(ProgressWindow::BarWidth("5", "8"), 42);  // 42.5
    EXPECT_EQ(ProgressWindow::BarWidth("8", "8"), 68);
    EXPECT_EQ(ProgressWindow::BarWidth("1", "3"), 23);
    EXPECT_EQ(ProgressWindow::BarWidth("0", "5"), 0);
    EXPECT_EQ(ProgressWindow::BarWidth("1", "32767"), 0);
    EXPECT_EQ(ProgressWindow::BarWidth("6000000047602801251", "9999999999999999999"), 41);
    EXPECT_EQ(ProgressWindow::BarWidth("500000000000000000000", "1000000000000000000000"), 34);
}

// The whole normalisation as the menu runs it: GEDCOM.GED of the DOS
// current folder replaced, its original kept as GEDCOM.BAK, nothing else
// there touched, the window gone.
TEST_F(Window, NormaliseGedcomOnTheDrive) {
    char tmpl[] = "/tmp/tilberon-norm-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    std::string dir = tmpl;
    dos::SetDriveRoot(dir);
    std::ofstream(dir + "/gedcom.ged", std::ios::binary) << "0 HEAD\n0 @2@ INDI\n0 @I1@ INDI\n1 NAME \xC9mile  \n";
    // Files that the old way of working would have overwritten or deleted.
    for (const char* name : {"entete.txt", "1.ind", "2.ind"}) std::ofstream(dir + "/" + name) << "mine\n";
    ui::UiMouseShow();
    video::Screen before = S();
    site::NormaliseGedcom("GEDCOM");
    std::ifstream f(dir + "/gedcom.ged", std::ios::binary);
    std::stringstream got;
    got << f.rdbuf();
    EXPECT_EQ(got.str(), "0 HEAD\r\n0 @I1@ INDI\r\n1 NAME Emile\r\n0 @I2@ INDI\r\n");
    for (const char* name : {"entete.txt", "1.ind", "2.ind"}) {
        std::ifstream u(dir + "/" + name);
        std::string line;
        std::getline(u, line);
        EXPECT_EQ(line, "mine") << name;
    }
    // The original kept once, beside it, named as DOS would (its stem's case).
    std::ifstream bak(dir + "/gedcom.bak", std::ios::binary);
    std::stringstream kept;
    kept << bak.rdbuf();
    EXPECT_EQ(kept.str(), "0 HEAD\n0 @2@ INDI\n0 @I1@ INDI\n1 NAME \xC9mile  \n");
    EXPECT_EQ(std::system(("test $(ls -A " + dir + " | wc -l) -eq 5").c_str()), 0) << "no file left behind";
    EXPECT_FALSE(S().pointerShown);
    EXPECT_TRUE(S().grid == before.grid);
    EXPECT_FALSE(ui::UiWindowIsOpen(1));
    std::system(("rm -rf " + dir).c_str());
}

}  // namespace
