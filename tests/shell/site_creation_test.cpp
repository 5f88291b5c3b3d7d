// "Création du site" as a user does it, from the menu to the hand-off.
#include <gmock/gmock.h>
#include <sys/stat.h>

#include "shell/program_fixture.h"

namespace {

using program_test::AppInTerminal;
using program_test::ReadFile;
using program_test::WriteFile;
namespace fs = std::filesystem;
namespace keys = pty_harness::keys;

class SiteCreation : public AppInTerminal {
protected:
    void SetUp() override {
        AppInTerminal::SetUp();
        original_ = ReadFile(fs::path(TILBERON_SOURCE_DIR) / "examples" / "GEDCOM.GED");
        WriteFile(folder_ / "GEDCOM.GED", original_);
    }
    // A stand-in page generator installed beside the program: it records
    // that it ran, its arguments and its folder, and ends with status 7.
    void PlaceStubSibling() {
        InstallWithSibling("#!/bin/sh\necho \"args=$#\" > sibling.txt\npwd >> sibling.txt\nexit 7\n");
    }
    // From the menu through the dialog and the folder window up to the
    // verdict alert.
    void UpToTheVerdict() {
        pty_harness::PtySession& s = Start();
        PastTitle();
        s.Send(keys::kF10);
        ASSERT_TRUE(s.WaitForText("Quitter"));
        s.Send(keys::kEnter);
        ASSERT_TRUE(s.WaitForText("ENTREZ VOS COORDONNEES"));
        ASSERT_TRUE(s.WaitForText("Votre Nom :"));
        s.Send("  dupont-l\xC3\xA9ger  ");  // typed in UTF-8, as the terminal sends it
        s.Send(keys::kEnter);
        ASSERT_TRUE(s.WaitForText("Votre Pr\xC3\xA9nom :"));
        s.Send("h\xC3\xA9l\xC3\xA8ne & \"marie\"");
        s.Send(keys::kEnter);
        ASSERT_TRUE(s.WaitForText("Votre Email :"));
        s.Send("h.dupont@example.fr");
        s.Send(keys::kEnter);
        ASSERT_TRUE(s.WaitForText("<Correct>"));
        ASSERT_TRUE(s.WaitForText("DUPONT-L\xC3\xA9GER"));
        // The pointer onto "<Correct>", then a click there.
        s.Send(keys::MouseMove(20, 28));
        s.Send(keys::MousePress(20, 28));
        s.Send(keys::MouseRelease(20, 28));
        ASSERT_TRUE(s.WaitForText("PERSONNALISATION DE VOTRE SITE"));
        ASSERT_TRUE(s.WaitForText("< appuyer sur une touche >"));
        ASSERT_TRUE(s.WaitForText("EPOUSES ---> R\xC3\xA9ussie"));
        s.Send("x");
        ASSERT_TRUE(s.WaitForText("HEREDIS 98 PC 4.0"));
        ASSERT_TRUE(s.WaitForText("Abandonner"));
    }
    std::string original_;
};

TEST_F(SiteCreation, AcceptedTreatmentRewritesTheGedcomAndHandsOver) {
    PlaceStubSibling();
    UpToTheVerdict();
    pty_harness::PtySession& s = *session_;
    s.Send(keys::kEnter);  // "Continuer"
    std::optional<pty_harness::ExitResult> end = s.WaitExit();
    ASSERT_TRUE(end.has_value());
    EXPECT_FALSE(end->signalled);
    EXPECT_EQ(end->code, 7);  // the sibling's status is the program's

    EXPECT_EQ(ReadFile(folder_ / "sibling.txt"), "args=0\n" + fs::canonical(folder_).string() + "\n");
    for (const char* sub : {"", "/patro", "/indiv", "/familles", "/epoux", "/epouses"})
        EXPECT_TRUE(fs::is_directory(folder_.string() + "/site" + sub)) << sub;

    std::string page = ReadFile(folder_ / "site" / "index.htm");
    EXPECT_THAT(page, testing::HasSubstr("de H&#233;l&#232;ne &amp; &quot;marie&quot; DUPONT-L&#233;GER</P>\r\n"))
        << page;
    EXPECT_THAT(page, testing::HasSubstr("<A HREF=\"mailto:h.dupont@example.fr\">"));
    EXPECT_EQ(page.substr(page.size() - 4), "\r\n\r\n");

    std::string gedcom = ReadFile(folder_ / "GEDCOM.GED");
    EXPECT_NE(gedcom, original_);
    std::size_t i1 = gedcom.find("0 @I1@ INDI\r\n"), i7 = gedcom.find("0 @I7@ INDI\r\n");
    std::size_t f2 = gedcom.find("0 @F2@ FAM\r\n"), f3 = gedcom.find("0 @F3@ FAM\r\n");
    ASSERT_NE(i1, std::string::npos);
    ASSERT_NE(f3, std::string::npos);
    EXPECT_LT(gedcom.find("1 CHAR ANSI"), i1);
    EXPECT_LT(i1, i7);
    EXPECT_LT(i7, f2);
    EXPECT_LT(f2, f3);
    EXPECT_THAT(gedcom, testing::Not(testing::HasSubstr("forge   ")));  // trailing blanks gone
    // Nothing but the site, the GEDCOM, its original kept as GEDCOM.BAK and
    // what the sibling wrote is left in the folder.
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder_)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"GEDCOM.BAK", "GEDCOM.GED", "sibling.txt", "site"}));
}

TEST_F(SiteCreation, RefusalEndsWithStatusZeroAndTheGedcomAsItWas) {
    PlaceStubSibling();
    UpToTheVerdict();
    pty_harness::PtySession& s = *session_;
    s.Send(keys::kTab);  // "Abandonner"
    s.Send(keys::kEnter);
    std::optional<pty_harness::ExitResult> end = s.WaitExit();
    ASSERT_TRUE(end.has_value());
    EXPECT_EQ(end->code, 0);
    EXPECT_EQ(ReadFile(folder_ / "GEDCOM.GED"), original_);
    EXPECT_FALSE(fs::exists(folder_ / "sibling.txt"));
    EXPECT_THAT(s.output(), testing::HasSubstr("\x1b[?1049l"));  // the alternate screen left
}

TEST_F(SiteCreation, TheWholeChainEndsWithTheSiteReady) {
    // No sibling in the folder: the page generator beside the program runs.
    UpToTheVerdict();
    pty_harness::PtySession& s = *session_;
    s.Send(keys::kEnter);
    ASSERT_TRUE(s.WaitForText("Votre site est pr\xC3\xAAt", 30000));
    s.Send(keys::kEnter);
    std::optional<pty_harness::ExitResult> end = s.WaitExit(30000);
    ASSERT_TRUE(end.has_value());
    EXPECT_EQ(end->code, 0);
    int pages = 0;
    for (const auto& e : fs::recursive_directory_iterator(folder_ / "site"))
        if (e.path().extension() == ".htm") ++pages;
    EXPECT_GE(pages, 7 + 2 + 3);  // individuals, families, lists and more
    std::string page = ReadFile(folder_ / "site" / "index.htm");
    EXPECT_EQ(page.rfind("<HTML>\r\n<HEAD>\r\n", 0), 0u);
    // Every link between the pages leads to a file that exists, with the
    // names as they are on disk (a browser on this system tells case apart).
    int links = 0;
    for (const auto& e : fs::recursive_directory_iterator(folder_ / "site")) {
        if (e.path().extension() != ".htm") continue;
        std::string html = ReadFile(e.path());
        for (const char* attr : {"href=\"", "HREF=\""}) {
            for (std::size_t at = html.find(attr); at != std::string::npos; at = html.find(attr, at + 1)) {
                std::size_t start = at + 6, end = html.find('"', start);
                std::string target = html.substr(start, end - start);
                if (target.rfind("mailto:", 0) == 0 || target.rfind("http", 0) == 0) continue;
                target = target.substr(0, target.find('#'));
                if (target.empty()) continue;
                ++links;
                EXPECT_TRUE(fs::exists(e.path().parent_path() / target)) << e.path() << " -> " << target;
            }
        }
    }
    EXPECT_GT(links, 20);
}

}  // namespace
