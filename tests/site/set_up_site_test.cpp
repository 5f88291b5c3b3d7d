// The whole set-up on the screen model and a temporary drive C:: dialog,
// folders, home page, and what is left when it returns.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "platform/dos_error.h"
#include "site/set_up_site.h"
#include "support/site_fixture.h"

namespace {

using namespace site_testing;

class SetUpSite : public SiteTest {
protected:
    void SetUp() override {
        SiteTest::SetUp();
        text::SetDateSource([] { return text::Date{5, 3, 2001}; });
    }
};

TEST_F(SetUpSite, FromTheAnswersToAnOpenHomePage) {
    const video::Screen before = screen();
    Type("  dupont\r\"jean, marie\"\rjd@x.fr\r");
    device().Mouse(20, 25, true).Idle().Mouse(20, 25, false);
    device().Keys("k");
    site::SetUpSite();

    EXPECT_TRUE(NoWindowOpen());
    EXPECT_TRUE(screen().pointerShown);
    EXPECT_EQ(screen().grid, before.grid);
    EXPECT_TRUE(device().finished());  // the key at the folder window was read
    for (const char* dir : {"site/patro", "site/indiv", "site/familles", "site/epoux", "site/epouses"})
        EXPECT_TRUE(fs::is_directory(root() / dir)) << dir;
    ASSERT_EQ(dos::OpenFiles().OpenCount(), 1);
    dos::OpenFiles().CloseAll();
    const std::string page = ReadFile(root() / "site" / "index.htm");
    EXPECT_THAT(page, testing::HasSubstr("CONTENT=\"05/03/2001\">\r\n"));
    EXPECT_THAT(page, testing::HasSubstr("\">de Jean, Marie DUPONT</P>\r\n"));
    EXPECT_THAT(page, testing::HasSubstr("mailto:jd@x.fr\""));
}

TEST_F(SetUpSite, ThePointerIsHiddenWhileTheFoldersAreHandled) {
    Type("a\rb\rc\r");
    device().Keys("c");  // chooses <Correct>; then no key for the folder window
    EXPECT_THROW(site::SetUpSite(), testing_support::ScriptEnded);
    EXPECT_FALSE(screen().pointerShown);
    EXPECT_TRUE(ui::UiWindowIsOpen(1));  // the folder window, the dialog closed
    EXPECT_FALSE(ui::UiWindowIsOpen(2));
    EXPECT_THAT(screen().Text(4), testing::HasSubstr("PERSONNALISATION"));
    EXPECT_EQ(dos::OpenFiles().OpenCount(), 0);
}

TEST_F(SetUpSite, ASitePathBlockedByAFileStopsBeforeThePage) {
    { std::ofstream(root() / "site") << "x"; }
    Type("a\rb\rc\r");
    device().Keys("c");
    try {
        site::SetUpSite();
        ADD_FAILURE() << "no error";
    } catch (const dos::DosError& e) {
        EXPECT_STREQ(e.what(), "Path/File access error");
    }
    EXPECT_EQ(dos::OpenFiles().OpenCount(), 0);
    EXPECT_EQ(ReadFile(root() / "site"), "x");
    EXPECT_EQ(std::distance(fs::directory_iterator(root()), fs::directory_iterator()), 1);
}

}  // namespace
