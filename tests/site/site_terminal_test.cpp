// The site set-up in a pseudo-terminal, the way a user runs it: the line
// editing keys as the terminal sends them, a refused line, the choice made
// from the keyboard, the folder window's colours, and the files on disk; and
// a site path that cannot be written, ending in the fatal report.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <string>

#include "pty/pty_session.h"
#include "screen/cp437.h"
#include "screen/screen.h"
#include "text/helpers.h"

namespace {

namespace fs = std::filesystem;
namespace keys = pty_harness::keys;

std::string Read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::set<std::string> Tree(const fs::path& root) {
    std::set<std::string> out;
    for (const auto& e : fs::recursive_directory_iterator(root)) out.insert(fs::relative(e.path(), root).string());
    return out;
}

constexpr video::Rgb kLightGrey{0xAA, 0xAA, 0xAA};
constexpr video::Rgb kRed{0xAA, 0x00, 0x00};
constexpr video::Rgb kBlack{0x00, 0x00, 0x00};

class SiteInTerminal : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/tilberon-siteterm-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder_ = pattern;
        gedcom_ = Read(fs::path(TILBERON_SOURCE_DIR) / "examples" / "GEDCOM.GED");
        ASSERT_FALSE(gedcom_.empty());
        std::ofstream(folder_ / "GEDCOM.GED", std::ios::binary) << gedcom_;
    }
    void TearDown() override {
        session_.reset();
        std::error_code ec;
        fs::remove_all(folder_, ec);
    }

    // The program started in the test's folder, up to the details dialog.
    pty_harness::PtySession& OpenDialog() {
        pty_harness::LaunchOptions options;
        options.program = std::string(TILBERON_BINARY_DIR) + "/tilberon";
        options.workingDir = folder_.string();
        std::string error;
        session_ = pty_harness::PtySession::Start(options, &error);
        if (!session_) throw std::runtime_error(error);
        pty_harness::PtySession& s = *session_;
        EXPECT_TRUE(s.WaitForText("\xE2\x97\x84 OK \xE2\x96\xBA"));  // the title window's "◄ OK ►"
        s.Send(keys::kEnter);
        EXPECT_TRUE(s.WaitForText("GEDCOM => CREATION DE SITE"));
        s.Send(keys::kF10);
        EXPECT_TRUE(s.WaitForText("Quitter"));
        s.Send(keys::kEnter);  // "Création du site"
        EXPECT_TRUE(s.WaitForText("Votre Nom :"));
        return s;
    }
    // Whether row holds text (code page 437, one byte a column) from column col on.
    bool RowHas(int row, int col, const std::string& text) {
        return video::Utf8ToCp437(session_->RowText(row))
                   .compare(static_cast<std::size_t>(col - 1), text.size(), text) == 0;
    }

    fs::path folder_;
    std::string gedcom_;
    std::unique_ptr<pty_harness::PtySession> session_;
};

TEST_F(SiteInTerminal, AnswersEditedAndChosenFromTheKeyboard) {
    pty_harness::PtySession& s = OpenDialog();
    // Surname: typed, then edited with the keys as the terminal sends them.
    s.Send("xdupond");
    s.Send(keys::kBackspace);
    s.Send("t");
    s.Send(keys::kHome);
    s.Send(keys::kDelete);
    s.Send(keys::kEnd);
    s.Send(" l\xC3\xA9");  // "é" in UTF-8
    s.Send(keys::kEnter);
    ASSERT_TRUE(s.WaitUntil([&] { return RowHas(10, 22, "DUPONT L\x82" + std::string(21, ' ')); })) << s.ScreenText();
    EXPECT_EQ(s.Cell(10, 22).back, kLightGrey);
    EXPECT_NE(s.Cell(10, 22).fore, s.Cell(10, 10).fore);  // shown back in colour 6, the label in 0

    // First name: a text cleared with Escape, a comma refused, then quoted.
    ASSERT_TRUE(s.WaitForText("Votre Pr\xC3\xA9nom :"));
    s.Send("abc");
    ASSERT_TRUE(s.WaitUntil([&] { return RowHas(12, 25, "? abc"); }));
    s.Send(keys::kEscape);
    ASSERT_TRUE(s.WaitUntil([&] { return RowHas(12, 25, "?    "); }));
    s.Send("jean, paul");
    s.Send(keys::kEnter);
    ASSERT_TRUE(s.WaitUntil([&] { return RowHas(13, 1, "Redo from start"); }));
    s.Send("\"jean, paul\"");
    s.Send(keys::kEnter);
    ASSERT_TRUE(s.WaitForText("Votre Email :"));
    EXPECT_TRUE(RowHas(12, 25, "Jean, Paul" + std::string(20, ' ')));
    s.Send("jp@example.fr");
    s.Send(keys::kEnter);
    ASSERT_TRUE(s.WaitForText("<Refaire>"));

    // No click: the key C takes "<Correct>".
    s.Send("c");
    ASSERT_TRUE(s.WaitForText("< appuyer sur une touche >"));
    const char* paths[] = {"c:\\SITE",           "c:\\SITE\\PATRO", "c:\\SITE\\INDIV",
                           "c:\\SITE\\FAMILLES", "c:\\SITE\\EPOUX", "c:\\SITE\\EPOUSES"};
    for (int i = 0; i < 6; ++i) {
        std::string status = " Cr\202ation de " + std::string(paths[i]) + " ---> R\x82ussie ";
        std::string field = text::CentreInField(status, 50);
        EXPECT_TRUE(RowHas(11 + i, 15, field)) << s.RowText(11 + i);
        int first = 15 + static_cast<int>(field.find('C'));
        EXPECT_EQ(s.Cell(11 + i, first).fore, kRed);
        EXPECT_EQ(s.Cell(11 + i, first).back, kLightGrey);
    }
    EXPECT_EQ(s.Cell(19, 27).fore, kBlack);
    s.Send("x");
    ASSERT_TRUE(s.WaitForText("Abandonner"));  // the verdict on GEDCOM.GED
    s.Send(keys::kTab);
    s.Send(keys::kEnter);
    std::optional<pty_harness::ExitResult> end = s.WaitExit();
    ASSERT_TRUE(end.has_value());
    EXPECT_EQ(end->code, 0);

    // The site stays after a refusal; the GEDCOM file is as it was.
    EXPECT_EQ(Tree(folder_), (std::set<std::string>{"GEDCOM.GED", "site", "site/patro", "site/indiv", "site/familles",
                                                    "site/epoux", "site/epouses", "site/index.htm"}));
    std::string page = Read(folder_ / "site" / "index.htm");
    EXPECT_THAT(page, testing::HasSubstr("\">de Jean, Paul DUPONT L&#233;</P>\r\n"));
    EXPECT_THAT(page, testing::HasSubstr("\"mailto:jp@example.fr\""));
    EXPECT_EQ(Read(folder_ / "GEDCOM.GED"), gedcom_);
}

TEST_F(SiteInTerminal, ASitePathThatCannotBeWrittenEndsInTheFatalReport) {
    const struct {
        const char* name;
        void (*prepare)(const fs::path& folder);
    } cases[] = {
        {"a file named SITE", [](const fs::path& f) { std::ofstream(f / "SITE") << "x"; }},
        {"a read-only index.htm",
         [](const fs::path& f) {
             for (const char* d : {"PATRO", "INDIV", "FAMILLES", "EPOUX", "EPOUSES"})
                 fs::create_directories(f / "SITE" / d);
             std::ofstream(f / "SITE" / "index.htm") << "ancienne page";
             chmod((f / "SITE" / "index.htm").c_str(), 0444);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(folder_);
        fs::create_directory(folder_);
        std::ofstream(folder_ / "GEDCOM.GED", std::ios::binary) << gedcom_;
        c.prepare(folder_);
        std::map<std::string, std::string> before;
        for (const auto& e : fs::recursive_directory_iterator(folder_))
            before[fs::relative(e.path(), folder_).string()] = e.is_regular_file() ? Read(e.path()) : "<dir>";

        pty_harness::PtySession& s = OpenDialog();
        s.Send("a\rb\rc\r");
        ASSERT_TRUE(s.WaitForText("<Refaire>"));
        s.Send("c");
        const std::string error = "Path/File access error", prompt = "< appuyer sur une touche >";
        ASSERT_TRUE(s.WaitUntil([&] { return s.screen().Contains(error) || s.screen().Contains(prompt); }));
        if (!s.screen().Contains(error)) s.Send("x");  // the folders were all there
        ASSERT_TRUE(s.WaitForText(error));
        ASSERT_TRUE(s.WaitForText("Hit any key to return to system"));
        // The report empties the key buffer around its pause: press until it ends.
        std::optional<pty_harness::ExitResult> end;
        for (int i = 0; i < 30 && !end; ++i) {
            s.Send("x");
            end = s.WaitExit(300);
        }
        ASSERT_TRUE(end.has_value()) << s.ScreenText();
        EXPECT_EQ(end->code, 255);
        EXPECT_THAT(s.output(), testing::HasSubstr("\x1b[?1049l"));  // the terminal given back

        std::map<std::string, std::string> after;
        for (const auto& e : fs::recursive_directory_iterator(folder_))
            after[fs::relative(e.path(), folder_).string()] = e.is_regular_file() ? Read(e.path()) : "<dir>";
        EXPECT_EQ(after, before);
        session_.reset();
    }
}

}  // namespace
