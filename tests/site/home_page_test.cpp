// The home page's exact bytes, the dates read for it, and its file.
#include <gtest/gtest.h>

#include <string>

#include "platform/dos_error.h"
#include "site/home_page.h"
#include "support/site_fixture.h"

namespace {

using namespace site_testing;

// Gives each test a SITE folder to write into and a date that changes between readings, so that
// the page shows which reading went where.
class HomePage : public SiteTest {
protected:
    void SetUp() override {
        SiteTest::SetUp();
        fs::create_directory(root() / "SITE");
        // Midnight passes between the two readings of the date.
        text::SetDateSource([this] {
            ++dateCalls_;
            // The first reading gives 31/12/2001, and later ones give 01/01/2002 until the counter
            // is set back to 0.
            return dateCalls_ == 1 ? text::Date{31, 12, 2001} : text::Date{1, 1, 2002};
        });
    }
    std::string Written(const std::string& fileName = "index.htm") {
        // WriteHomePage returns with its file still open, so the file is closed before its bytes
        // are read back.
        dos::OpenFiles().CloseAll();
        return ReadFile(root() / "SITE" / fileName);
    }
    int dateCalls_ = 0;
};

// The page as it must be, the three answers already in their written form.
std::string Page(const std::string& firstName, const std::string& name, const std::string& email) {
    // The date in the head comes from the first reading and the "mise à jour" date from the
    // second. The arguments are inserted unchanged, so callers pass text that is already escaped.
    return "<HTML>\r\n"
           "<HEAD>\r\n"
           "<META NAME=\"Date\" CONTENT=\"31/12/2001\">\r\n"
           "<BODY LINK=\"#0000ff\" VLINK=\"#800080\" BACKGROUND=\"IMAGE1.JPG\">\r\n"
           "<B><FONT SIZE=6 COLOR=\"#000080\"><P ALIGN=\"CENTER\">La Page de G&eacute;n&eacute;alogie</P>\r\n"
           "<B><FONT SIZE=6 COLOR=\"#000080\"><P ALIGN=\"CENTER\">de " +
           firstName + " " + name +
           "</P>\r\n"
           "<B><FONT SIZE=4 COLOR=\"#000080\"><P ALIGN=\"CENTER\"><A HREF=\"mailto:" +
           email +
           "\"><B>Ecrivez-moi</B></A></P></BODY>\r\n"
           "<B><FONT SIZE=4 COLOR=\"#000080\"><P ALIGN=\"CENTER\">mise &agrave; jour le 01/01/2002</P>\r\n"
           "<B><FONT SIZE=3 COLOR=\"#000000\"><P ALIGN=\"CENTER\">Pour les respect des lois, les dates "
           "apr&egrave;s 1900 sont volontairement supprim&eacute;es</P>\r\n"
           "\r\n";
}

TEST_F(HomePage, ExactBytes) {
    const std::string longName(40, 'N');
    const struct {
        const char* name;
        // Mind the order: the details hold the surname first, while the expected strings below
        // start with the first name, as the page does.
        site::WebmasterDetails details;
        // The expected forms. Markup characters become named entities, the apostrophe stays, and
        // bytes above 127 become the Unicode number of their code page 437 character: \x82 gives
        // &#233;. An & is escaped even in front of an entity, so a typed &amp; becomes &amp;amp;.
        std::string firstName, surname, email;
    } cases[] = {
        {"plain answers",
         {"DUPONT", "Jean-Pierre", "jp.dupont@example.fr"},
         "Jean-Pierre",
         "DUPONT",
         "jp.dupont@example.fr"},
        {"empty answers", {"", "", ""}, "", "", ""},
        {"long answers in full", {longName, "Marie Claire", "m"}, "Marie Claire", longName, "m"},
        {"markup characters",
         {"A<B>&C", "Jean \"Le Grand\"", "a&b@x.fr\"><script>"},
         "Jean &quot;Le Grand&quot;",
         "A&lt;B&gt;&amp;C",
         "a&amp;b@x.fr&quot;&gt;&lt;script&gt;"},
        {"code page 437 characters",
         {"H\x82L\x8ANE", "\x90mile \xE1\xE0", "\x87\xC4\xFF@x.fr"},
         "&#201;mile &#223;&#945;",
         "H&#233;L&#232;NE",
         "&#231;&#9472;&#160;@x.fr"},
        {"entities already typed stay visible", {"&amp;", "'x'", "&#233;"}, "'x'", "&amp;amp;", "&amp;#233;"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Without the reset, every case after the first would get the 2002 date in both places.
        dateCalls_ = 0;
        site::WriteHomePage(c.details);
        EXPECT_EQ(dos::OpenFiles().OpenCount(), 1);
        // Exactly two readings: a single one used twice, or a third, would fail here.
        EXPECT_EQ(dateCalls_, 2);
        EXPECT_EQ(Written(), Page(c.firstName, c.surname, c.email));
    }
}

TEST_F(HomePage, ALongerExistingPageIsReplaced) {
    { std::ofstream(root() / "SITE" / "INDEX.HTM", std::ios::binary) << std::string(20000, 'z'); }
    // The 20000 bytes already there are longer than the page, so any tail left by overwriting in
    // place would show up in the comparison.
    site::WriteHomePage({"DUPONT", "Jean", "j@x.fr"});
    // DOS names do not tell case apart: the file of that name is the one replaced.
    EXPECT_EQ(Written("INDEX.HTM"), Page("Jean", "DUPONT", "j@x.fr"));
    // One entry in the folder: no second index.htm was created beside INDEX.HTM, even where the
    // host tells case apart.
    EXPECT_EQ(std::distance(fs::directory_iterator(root() / "SITE"), fs::directory_iterator()), 1);
}

TEST_F(HomePage, AReadOnlyPageIsAnAccessErrorAndStaysAsItWas) {
    const fs::path page = root() / "SITE" / "index.htm";
    { std::ofstream(page, std::ios::binary) << "old"; }
    fs::permissions(page, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    try {
        site::WriteHomePage({"DUPONT", "Jean", "j@x.fr"});
        // Reached only if the write returns without throwing.
        ADD_FAILURE() << "no error";
    } catch (const dos::DosError& e) {
        EXPECT_EQ(e.code(), dos::kPathFileAccessError);
    }
    // Unlike a successful write, a failed one leaves no file open.
    EXPECT_EQ(dos::OpenFiles().OpenCount(), 0);
    // The refusal comes before the old contents are cut off.
    EXPECT_EQ(ReadFile(page), "old");
}

}  // namespace
