// The site folders on a temporary drive C:, and the folder window.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "platform/dos_error.h"
#include "site/site_folders.h"
#include "support/site_fixture.h"
#include "text/helpers.h"

namespace {

using namespace site_testing;

class SiteFolders : public SiteTest {
protected:
    // Every entry under the drive's root, as relative host paths.
    std::set<std::string> Tree() const {
        // A set, because the order in which a directory is walked is not fixed. Folders get a
        // trailing slash, so a file in place of a folder does not compare equal.
        std::set<std::string> out;
        for (const auto& e : fs::recursive_directory_iterator(root()))
            out.insert(fs::relative(e.path(), root()).string() + (e.is_directory() ? "/" : ""));
        return out;
    }
    void MakeDirs(const std::vector<std::string>& dirs) {
        // Missing parents are made too, and a folder that already exists is no error, so the lists
        // may name SITE/PATRO without SITE.
        for (const std::string& d : dirs) fs::create_directories(root() / d);
    }
    // Starts from a folder other than the root, so that a change is seen.
    void StartIn(const std::string& folder) {
        // The folder has to be on the disk before the drive can change into it.
        MakeDirs({folder});
        dos::CurrentDrive().ChangeFolder("C:\\" + folder);
    }
};

// The expected status texts, before centring. Only the one for a created folder starts with a
// blank, and that shifts its centring.
std::string Existing(const std::string& path) { return path + " ---> existe d\x82j\x85 "; }
// The accented letter is written \202 in front of "ation" because a hexadecimal escape would take
// the following a as another digit; \x82 is the same byte.
std::string Created(const std::string& path) { return " Cr\202ation de " + path + " ---> R\x82ussie "; }

TEST_F(SiteFolders, StatusLinesAndFoldersOnDisk) {
    const struct {
        const char* name;
        std::vector<std::string> before;
        // The first entry is for the site folder itself, followed by patro, indiv, familles, epoux
        // and epouses. With Site/indiv and Site/EPOUX present, that gives true, false, true,
        // false, true, false.
        std::vector<bool> existed;  // per site folder, in order
        std::set<std::string> after;
    } cases[] = {
        {"none exists",
         {},
         {false, false, false, false, false, false},
         {"WORK/", "site/", "site/patro/", "site/indiv/", "site/familles/", "site/epoux/", "site/epouses/"}},
        {"all exist",
         {"SITE/PATRO", "SITE/INDIV", "SITE/FAMILLES", "SITE/EPOUX", "SITE/EPOUSES"},
         {true, true, true, true, true, true},
         {"WORK/", "SITE/", "SITE/PATRO/", "SITE/INDIV/", "SITE/FAMILLES/", "SITE/EPOUX/", "SITE/EPOUSES/"}},
        {"some exist, in any case",
         {"Site/indiv", "Site/EPOUX"},
         {true, false, true, false, true, false},
         {"WORK/", "Site/", "Site/patro/", "Site/indiv/", "Site/familles/", "Site/EPOUX/", "Site/epouses/"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The whole drive is emptied between cases; folders created by one case would otherwise
        // count as existing in the next.
        fs::remove_all(root());
        fs::create_directory(root());
        Install(true);
        MakeDirs(c.before);
        StartIn("WORK");
        // No key: the script ends while the window waits, so it can be read.
        EXPECT_THROW(site::ShowSiteFolders(), testing_support::ScriptEnded);
        for (std::size_t i = 0; i < site::kSiteFolders.size(); ++i) {
            const site::SiteFolder& f = site::kSiteFolders[i];
            std::string status = c.existed[i] ? Existing(f.path) : Created(f.path);
            // Columns 15 to 64 are the 50 of the centred field. The path is shown as the table
            // spells it, even when the folder on disk has other capitals.
            EXPECT_EQ(screen().Text(f.statusRow, 15, 64), text::CentreInField(status, 50)) << f.path;
            EXPECT_EQ(screen().at(f.statusRow, 15).attr, video::MakeAttr(4, 7));
            EXPECT_EQ(screen().at(f.statusRow, 64).attr, video::MakeAttr(4, 7));
        }
        EXPECT_EQ(Tree(), c.after);
        // Looking for the folders must not leave the program in one of them: the current folder is
        // the one it started from.
        EXPECT_EQ(dos::CurrentDrive().CurrentFolder(), "C:\\WORK");
    }
}

TEST_F(SiteFolders, WindowTitleAndKeyPrompt) {
    EXPECT_THROW(site::ShowSiteFolders(), testing_support::ScriptEnded);
    EXPECT_THAT(screen().Text(4), testing::HasSubstr(" PERSONNALISATION DE VOTRE SITE "));
    EXPECT_EQ(screen().Text(19, 15, 64), text::CentreInField("< appuyer sur une touche >", 50));
    // The prompt is 26 characters long, so centring in 50 puts (50 - 26) / 2 = 12 blanks before
    // it, and it covers columns 27 to 52.
    EXPECT_EQ(screen().Text(19, 27, 52), "< appuyer sur une touche >");
    EXPECT_EQ(screen().at(19, 27).attr, video::MakeAttr(0, 7));
    EXPECT_FALSE(screen().pointerShown);
}

TEST_F(SiteFolders, AKeyTypedEarlierEndsTheWaitAndTheWindowCloses) {
    const video::Screen before = screen();
    // The key is in the buffer before the window opens. It is not thrown away here, so the window
    // closes without a further key.
    device().Preload("q").Idle();
    site::ShowSiteFolders();
    EXPECT_TRUE(NoWindowOpen());
    EXPECT_EQ(screen().grid, before.grid);
    EXPECT_FALSE(ui::M().KeyWaiting());  // the one key was read
}

TEST_F(SiteFolders, AClickDoesNotEndTheWait) {
    // One click on the prompt itself and one elsewhere in the window; neither counts as a key.
    device().Click(19, 40).Click(12, 30).Idle();
    EXPECT_THROW(site::ShowSiteFolders(), testing_support::ScriptEnded);
    EXPECT_TRUE(ui::UiWindowIsOpen(1));
}

TEST_F(SiteFolders, AFileInTheWayIsAFatalAccessError) {
    const struct {
        const char* name;
        // Folders made beforehand. In the second case the first three subfolders exist, so the
        // work gets as far as EPOUX before it meets the file.
        std::vector<std::string> dirs;
        std::string file;
    } cases[] = {
        {"a file named SITE", {}, "SITE"},
        {"a file named site\\EPOUX", {"SITE/PATRO", "SITE/INDIV", "SITE/FAMILLES"}, "SITE/epoux"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(root());
        fs::create_directory(root());
        Install(true);
        MakeDirs(c.dirs);
        { std::ofstream(root() / c.file) << "x"; }
        const std::set<std::string> before = Tree();
        try {
            site::ShowSiteFolders();
            ADD_FAILURE() << "no error";
        } catch (const dos::DosError& e) {
            EXPECT_EQ(e.code(), dos::kPathFileAccessError);
            EXPECT_STREQ(e.what(), "Path/File access error");
        }
        // Nothing was added: in the second case EPOUSES, which comes after the blocked folder, is
        // still missing, so the error ended the work there.
        EXPECT_EQ(Tree(), before);
        EXPECT_EQ(dos::CurrentDrive().CurrentFolder(), "C:\\");
    }
}

// A folder is created only when entering it fails because the path is missing. Any other failure
// gives the same "existe" status as a folder that is there, and nothing is made on the disk.
TEST_F(SiteFolders, AFolderThatCannotBeEnteredForAnotherReasonIsLeftAlone) {
    // Not a missing path: a name DOS refuses, another drive.
    for (const std::string path : {"c:\\SITE/X", "d:\\SITE"}) {
        SCOPED_TRACE(path);
        EXPECT_EQ(site::EnsureFolder(path), Existing(path));
        EXPECT_TRUE(Tree().empty());
        EXPECT_EQ(dos::CurrentDrive().CurrentFolder(), "C:\\");
    }
}

}  // namespace
