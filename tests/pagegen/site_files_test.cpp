// The site's files against a folder someone else prepared: links planted
// where a page or a folder goes, a second name of a page, a GEDCOM.GED that
// is a pipe or changes while it is read, a run killed while it writes, a
// page that cannot be written; and a second run that rewrites nothing.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <optional>

#include "app/site_layout.h"
#include "pagegen/generator.h"
#include "pagegen/site/page_folder.h"
#include "pagegen/site/pictures.h"
#include "pagegen_fixture.h"
#include "platform/dos_error.h"
#include "platform/host_file.h"
#include "support/dos_codes.h"

namespace {

using namespace pagegen_test;

const fs::path kFamily = fs::path(TILBERON_SOURCE_DIR) / "tests" / "pagegen" / "family";

std::string Family() { return ReadFile(kFamily / "GEDCOM.GED"); }

// count people, each with a parents' family.
std::string LargeTree(int count) {
    std::string g = "0 HEAD\n1 CHAR UTF-8\n";
    for (int i = 1; i <= count; ++i)
        g += "0 @I" + std::to_string(i) + "@ INDI\n1 NAME Jean" + std::to_string(i) + " /NOM" + std::to_string(i % 97) +
             "/\n1 SEX M\n1 BIRT\n2 DATE 1 JAN 1850\n2 PLAC Quelque part\n1 NOTE " + std::string(400, 'n') + "\n";
    return g + "0 TRLR\n";
}

using testing_support::DosCodeOf;

TEST(SiteFiles, LinksInTheSiteAreReplacedNeverWrittenThrough) {
    TempDrive drive;
    drive.Prepare(Family());
    WriteFile(drive.root() / "outside.css", "theirs");
    WriteFile(drive.root() / "backup-I1.htm", "backup");
    fs::remove(drive.site() / "indiv" / "I1.htm");
    // A hard link (a cp -al backup) and a symbolic link where pages go.
    ASSERT_EQ(link((drive.root() / "backup-I1.htm").c_str(), (drive.site() / "indiv" / "I1.htm").c_str()), 0);
    ASSERT_EQ(symlink((drive.root() / "outside.css").c_str(), (drive.site() / "genealogie.css").c_str()), 0);
    pagegen::SiteSummary summary = pagegen::GenerateSite(nullptr);
    EXPECT_TRUE(summary.unwritten.empty());
    EXPECT_EQ(ReadFile(drive.root() / "backup-I1.htm"), "backup");
    EXPECT_EQ(ReadFile(drive.root() / "outside.css"), "theirs");
    EXPECT_THAT(ReadFile(drive.site() / "indiv" / "I1.htm"), testing::HasSubstr("</html>"));
    // The link was an existing style sheet: it stays the user's.
    EXPECT_TRUE(fs::is_symlink(drive.site() / "genealogie.css"));
}

// A home page that is a link out of the site: never read, never written
// through, and no longer a link once the run is done.
TEST(SiteFiles, AHomePageThatIsALinkIsReplacedNotFollowed) {
    TempDrive drive, elsewhere;
    drive.Prepare(Family());
    WriteFile(elsewhere.root() / "secret", "mot de passe");
    dos::SetDriveRoot(drive.root().string());
    fs::remove(drive.site() / "index.htm");
    ASSERT_EQ(symlink((elsewhere.root() / "secret").c_str(), (drive.site() / "index.htm").c_str()), 0);
    pagegen::SiteSummary summary = pagegen::GenerateSite(nullptr);
    const std::vector<std::string>& notes = summary.notes;
    EXPECT_TRUE(summary.unwritten.empty());
    EXPECT_EQ(ReadFile(elsewhere.root() / "secret"), "mot de passe");
    ASSERT_FALSE(fs::is_symlink(drive.site() / "index.htm"));
    std::string home = ReadFile(drive.site() / "index.htm");
    EXPECT_EQ(home.rfind(pagegen::kHomeMarker, 0), 0u) << home;
    EXPECT_THAT(home, testing::Not(testing::HasSubstr("mot de passe")));
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0], "La page d'accueil C:\\SITE\\index.htm \u00e9tait un lien vers " +
                            (elsewhere.root() / "secret").string() +
                            " : il n'a pas \u00e9t\u00e9 suivi ; elle est remplac\u00e9e par une page qui ne tient que "
                            "les liens du site.");
    // The pages are written all the same.
    EXPECT_TRUE(fs::exists(drive.site() / "indiv" / "I1.htm"));

    // The program says so and ends well.
    fs::remove(drive.site() / "index.htm");
    ASSERT_EQ(symlink((elsewhere.root() / "secret").c_str(), (drive.site() / "index.htm").c_str()), 0);
    ChildRun r = RunGenerator(drive.root());
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_THAT(r.err, testing::HasSubstr("La page d'accueil C:\\SITE\\index.htm \u00e9tait un lien"));
    EXPECT_FALSE(fs::is_symlink(drive.site() / "index.htm"));
    EXPECT_EQ(ReadFile(elsewhere.root() / "secret"), "mot de passe");
}

TEST(SiteFiles, AFolderLeadingOutOfTheStartFolderIsRefused) {
    struct Case {
        const char* link;  // in the site, to a folder outside
        const char* dos;
    };
    for (const Case& c : {Case{"site", "C:\\site"}, Case{"site/indiv", "C:\\site\\indiv"}}) {
        TempDrive drive, elsewhere;
        drive.Prepare(Family());
        fs::create_directories(elsewhere.root() / "target");
        fs::remove_all(drive.root() / c.link);
        ASSERT_EQ(symlink((elsewhere.root() / "target").c_str(), (drive.root() / c.link).c_str()), 0);
        dos::SetDriveRoot(drive.root().string());
        EXPECT_EQ(DosCodeOf([] { pagegen::GenerateSite(nullptr); }), dos::kPathFileAccessError) << c.link;
        EXPECT_TRUE(fs::is_empty(elsewhere.root() / "target")) << c.link;

        ChildRun r = RunGenerator(drive.root());
        EXPECT_EQ(r.status, 255);
        EXPECT_THAT(r.err,
                    testing::HasSubstr(std::string("Le dossier ") + c.dos + " est un lien vers " +
                                       (elsewhere.root() / "target").string() + ", hors du dossier de d\u00e9part"))
            << r.err;
        EXPECT_THAT(r.err, testing::HasSubstr("Path/File access error in module TILBERON"));
        EXPECT_TRUE(fs::is_empty(elsewhere.root() / "target")) << c.link;
    }
}

TEST(SiteFiles, LinksInsideTheStartFolderAreFollowed) {
    // The start folder reached through a link, a page folder linked to
    // another folder of it.
    TempDrive drive;
    drive.Prepare(Family());
    fs::create_directories(drive.root() / "ailleurs");
    fs::remove_all(drive.site() / "indiv");
    ASSERT_EQ(symlink("../ailleurs", (drive.site() / "indiv").c_str()), 0);
    TempDrive links;
    ASSERT_EQ(symlink(drive.root().c_str(), (links.root() / "depart").c_str()), 0);
    dos::SetDriveRoot((links.root() / "depart").string());
    pagegen::SiteSummary summary = pagegen::GenerateSite(nullptr);
    EXPECT_TRUE(summary.unwritten.empty());
    EXPECT_TRUE(fs::exists(drive.root() / "ailleurs" / "I1.htm"));
}

// A picture is opened once, by its name: a folder on its way swapped for a
// link out of the drive after its name was resolved (the seam stands
// between the two) leads to nothing copied into the site.
TEST(SiteFiles, APictureFolderSwappedForALinkOutIsNotCopiedFrom) {
    const std::string jpeg = std::string("\xFF\xD8\xFF\xE0", 4) + std::string(100, 'j');
    for (bool swap : {false, true}) {
        SCOPED_TRACE(swap ? "swapped" : "as it was");
        TempDrive drive, elsewhere;
        fs::create_directories(drive.root() / "photos");
        WriteFile(drive.root() / "photos" / "jean.jpg", jpeg);
        WriteFile(elsewhere.root() / "jean.jpg", jpeg + "hors du disque");
        dos::SetDriveRoot(drive.root().string());
        gedcom::Tree tree =
            gedcom::ReadTree("0 HEAD\n0 @I1@ INDI\n1 NAME Jean /Martin/\n1 OBJE\n2 FILE photos\\jean.jpg\n0 TRLR\n");
        ASSERT_EQ(tree.people.size(), 1u);
        std::map<std::string, std::string> copied;
        pagegen::PictureSink sink;
        sink.write = [&](const std::string& name, std::string_view bytes) { copied[name] = std::string(bytes); };
        sink.opening = [&](const std::string& resolved) {
            EXPECT_EQ(resolved, (drive.root() / "photos" / "jean.jpg").string());
            if (!swap) return;
            fs::rename(drive.root() / "photos", drive.root() / "photos-avant");
            ASSERT_EQ(symlink(elsewhere.root().c_str(), (drive.root() / "photos").c_str()), 0);
        };
        pagegen::PublicTree published = pagegen::MakePublicTree(std::move(tree), 2026);
        published.people[0].living = false;  // no date: shown all the same
        std::size_t missing = pagegen::GatherPictures(published, sink);
        if (swap) {
            EXPECT_EQ(missing, 1u);
            EXPECT_TRUE(copied.empty());
        } else {
            EXPECT_EQ(missing, 0u);
            EXPECT_EQ(copied["jean.jpg"], jpeg);
        }
    }
}

// A drive that cannot be written: the message names the folder and says
// why, also when the first file to write is a picture. The drive is made
// read-only in a mount space of the run's own.
TEST(SiteFiles, AReadOnlyDriveIsNamedInTheMessage) {
    struct Case {
        bool folders;  // every folder of the site there already
        bool picture;  // a tree with a picture to copy
        const char* said;
    };
    const char* kList = "Liste des pages C:\\SITE.PAG : impossible de l'\u00e9crire (le disque est en lecture seule).";
    for (Case c : {Case{false, false,
                        "Dossier C:\\SITE\\personnes : impossible de le cr\u00e9er (le disque est en lecture seule)."},
                   Case{true, false, kList}, Case{true, true, kList}}) {
        SCOPED_TRACE(c.said);
        TempDrive drive;
        if (c.picture) {
            WriteFile(drive.root() / "jean.jpg", std::string("\xFF\xD8\xFF\xE0", 4) + std::string(100, 'j'));
            drive.Prepare("0 HEAD\n0 @I1@ INDI\n1 NAME Jean /Martin/\n1 DEAT Y\n1 OBJE\n2 FILE jean.jpg\n0 TRLR\n");
        } else {
            drive.Prepare(Family());
        }
        if (c.folders)
            for (const app::SiteFolder& f : app::kSiteFolders) fs::create_directories(drive.site() / f.name);
        const std::string root = drive.root().string();
        ChildRun r = RunGenerator(drive.root(), [&] {
            if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
                mount(root.c_str(), root.c_str(), nullptr, MS_BIND, nullptr) != 0 ||
                mount(nullptr, root.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0)
                _exit(77);
        });
        if (r.status == 77) GTEST_SKIP() << "no mount space of its own here";
        EXPECT_EQ(r.status, 255);
        EXPECT_THAT(r.err, testing::HasSubstr(c.said));
        EXPECT_THAT(r.err, testing::HasSubstr("Permission denied in module TILBERON"));
    }
}

TEST(SiteFiles, OnlyARegularFileIsReadAsGedcom) {
    TempDrive drive;
    drive.Prepare(Family());
    fs::remove(drive.root() / "GEDCOM.GED");
    ASSERT_EQ(mkfifo((drive.root() / "GEDCOM.GED").c_str(), 0644), 0);
    auto start = std::chrono::steady_clock::now();
    ChildRun r = RunGenerator(drive.root());  // would wait for a writer for ever
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(r.err.rfind("Path/File access error in module TILBERON", 0), 0u) << r.err;
    fs::remove(drive.root() / "GEDCOM.GED");
    fs::create_directory(drive.root() / "GEDCOM.GED");
    EXPECT_EQ(DosCodeOf([] { pagegen::GenerateSite(nullptr); }), dos::kPathFileAccessError);
}

// A read that shortens or lengthens the file after its first piece.
fs::path gChanging;
bool gGrow = false;
ssize_t ChangingRead(int fd, void* data, std::size_t size, off_t offset) {
    if (offset > 0) {
        if (gGrow) WriteFile(gChanging, ReadFile(gChanging) + "1 NOTE plus\n");
        else if (truncate(gChanging.c_str(), 10) != 0) return -1;
    }
    return pread(fd, data, size < 100 ? size : 100, offset);
}

TEST(SiteFiles, AGedcomFileThatChangesWhileReadIsADeviceError) {
    TempDrive drive;
    for (bool grow : {false, true}) {
        gChanging = drive.root() / "GEDCOM.GED";
        gGrow = grow;
        WriteFile(gChanging, Family());
        platform::FileDescriptor fd = platform::OpenRegularFile(gChanging.string(), "ReadGedcom");
        EXPECT_EQ(DosCodeOf([&] { platform::ReadWholeFile(fd.get(), "ReadGedcom", ChangingRead); }),
                  dos::kDeviceIoError)
            << (grow ? "grown" : "shrunk");
    }
    WriteFile(gChanging, Family());
    platform::FileDescriptor fd = platform::OpenRegularFile(gChanging.string(), "ReadGedcom");
    EXPECT_EQ(platform::ReadWholeFile(fd.get(), "ReadGedcom"), Family());
}

TEST(SiteFiles, APageThatCannotBeWrittenIsNamedAndTheOthersAreWritten) {
    TempDrive drive;
    drive.Prepare(Family());
    fs::create_directories(drive.site() / "indiv" / "I2.htm");  // a folder where the page goes
    pagegen::SiteSummary summary = pagegen::GenerateSite(nullptr);
    ASSERT_EQ(summary.unwritten.size(), 1u);
    EXPECT_EQ(summary.unwritten[0].path, (drive.site() / "indiv" / "I2.htm").string());
    EXPECT_TRUE(fs::exists(drive.site() / "indiv" / "I1.htm"));
    EXPECT_TRUE(fs::exists(drive.site() / "epouses" / "index.htm"));
    EXPECT_THAT(ReadFile(drive.site() / "index.htm"), testing::HasSubstr(pagegen::kHomeMarker));
    std::vector<std::string> lines = pagegen::UnwrittenLines(summary, 5);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_THAT(lines[0], testing::HasSubstr("I2.htm : acc\u00e8s refus\u00e9"));

    ChildRun r = RunGenerator(drive.root());
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(r.err.rfind("Fichier non \u00e9crit : " + (drive.site() / "indiv" / "I2.htm").string(), 0), 0u) << r.err;
    EXPECT_THAT(r.err, testing::HasSubstr("\nPath/File access error in module TILBERON at address "));
}

// A killed run leaves every page whole but those it was writing (one a
// thread at most), each named in the page list; the next run makes them
// whole and clears what was left under a temporary name.
TEST(SiteFiles, AKilledRunLeavesEveryPageWholeButThoseItWasWriting) {
    TempDrive drive;
    drive.Prepare(LargeTree(4000));
    for (int delayMs : {30, 80, 160, 320}) {
        pid_t pid = fork();
        if (pid == 0) {
            if (chdir(drive.root().c_str()) != 0) _exit(120);
            std::string program = std::string(TILBERON_BINARY_DIR) + "/tilbero1";
            char* argv[] = {program.data(), nullptr};
            freopen("/dev/null", "r", stdin);
            execv(program.c_str(), argv);
            _exit(121);
        }
        usleep(delayMs * 1000);
        kill(pid, SIGKILL);
        int st;
        waitpid(pid, &st, 0);
        std::string list = ReadFile(drive.root() / pagegen::kPageList);
        int cut = 0;
        for (const auto& e : fs::recursive_directory_iterator(drive.site())) {
            if (!e.is_regular_file() || e.path().extension() != ".htm" || e.path().filename() == "index.htm") continue;
            std::string page = ReadFile(e.path());
            if (page.size() > 7 && page.ends_with("</html>\n")) continue;
            ++cut;
            EXPECT_THAT(list, testing::HasSubstr("/" + e.path().filename().string() + " "))
                << e.path() << " after " << delayMs << " ms";
        }
        EXPECT_LE(cut, 2) << "after " << delayMs << " ms";
    }
    ChildRun r = RunGenerator(drive.root());
    EXPECT_EQ(r.status, 0) << r.err;
    for (const auto& e : fs::recursive_directory_iterator(drive.site())) {
        if (e.path().filename() != pagegen::kPageList) {
            EXPECT_NE(e.path().filename().string()[0], '.') << e.path();
        }
        if (e.is_regular_file() && e.path().extension() == ".htm" && e.path().filename() != "index.htm") {
            EXPECT_TRUE(ReadFile(e.path()).ends_with("</html>\n")) << e.path();
        }
    }
}

// Each way a page reaches its name: a new name made straight, by the
// writer or ahead on the second thread; a name held on opening replaced
// whole, also when held in other letters (renamed first, so that on a
// file system that ignores case nothing is removed that is the page); a
// name that appears meanwhile, a link among them, replaced and never
// written through; a page cut short by a killed run written again.
TEST(SiteFiles, EachWayAPageReachesItsName) {
    TempDrive drive;
    fs::create_directories(drive.site());
    WriteFile(drive.site() / "old.htm", "old");
    WriteFile(drive.site() / "short.htm", "<html>half a pa");
    WriteFile(drive.site() / "Spelt.htm", "in other letters");
    WriteFile(drive.root() / "outside.htm", "theirs");
    auto names = [&] {
        std::vector<std::string> out;
        for (const auto& e : fs::directory_iterator(drive.site())) out.push_back(e.path().filename().string());
        std::sort(out.begin(), out.end());
        return out;
    };
    auto inodeOf = [&](const std::string& name) {
        struct stat st;
        return lstat((drive.site() / name).c_str(), &st) == 0 ? static_cast<std::uint64_t>(st.st_ino) : 0;
    };
    pagegen::PageFolder folder(drive.site().string());
    std::uint64_t oldInode = inodeOf("old.htm");
    // Appeared after the opening: a link out, and a file.
    ASSERT_EQ(symlink((drive.root() / "outside.htm").c_str(), (drive.site() / "late.htm").c_str()), 0);
    WriteFile(drive.site() / "later.htm", "someone's");

    // Ahead: only a name the opening did not find, and that nobody made since.
    for (const char* held : {"OLD.HTM", "short.htm", "late.htm", "later.htm", "SPELT.HTM"}) {
        SCOPED_TRACE(held);
        EXPECT_FALSE(folder.MadeAhead(held, "ahead").has_value());
    }
    EXPECT_EQ(names(), (std::vector<std::string>{"Spelt.htm", "late.htm", "later.htm", "old.htm", "short.htm"}));
    std::optional<std::uint64_t> made = folder.MadeAhead("new.htm", "made ahead");
    ASSERT_TRUE(made.has_value());
    EXPECT_EQ(*made, inodeOf("new.htm"));

    struct Case {
        const char* name;
        const char* content;
        std::optional<std::uint64_t> made;
    };
    const Case cases[] = {
        {"new.htm", "made ahead", made},          // made ahead: only counted
        {"fresh.htm", "straight", {}},            // new: made straight
        {"old.htm", "replaced", {}},              // held on opening
        {"short.htm", "<html>whole</html>", {}},  // cut short by a killed run
        {"SPELT.HTM", "respelt", {}},             // held in other letters
        {"late.htm", "not through", {}},          // a link that came meanwhile
        {"later.htm", "came meanwhile", {}},      // a file that came meanwhile
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::uint64_t inode = 0;
        EXPECT_TRUE(folder.Write(c.name, c.content, c.made, &inode));
        EXPECT_FALSE(fs::is_symlink(drive.site() / c.name));
        EXPECT_EQ(ReadFile(drive.site() / c.name), c.content);
        EXPECT_EQ(inode, inodeOf(c.name));
    }
    EXPECT_NE(inodeOf("old.htm"), oldInode);
    EXPECT_EQ(ReadFile(drive.root() / "outside.htm"), "theirs");
    // The same page again is left as it is.
    EXPECT_FALSE(folder.Write("fresh.htm", "straight"));
    // The same name again in this run, in other letters, made ahead: the
    // page written first goes.
    std::optional<std::uint64_t> again = folder.MadeAhead("NEW.HTM", "second");
    ASSERT_TRUE(again.has_value());
    EXPECT_TRUE(folder.Write("NEW.HTM", "second", again));
    EXPECT_EQ(names(), (std::vector<std::string>{"NEW.HTM", "SPELT.HTM", "fresh.htm", "late.htm", "later.htm",
                                                 "old.htm", "short.htm"}));
    EXPECT_EQ(ReadFile(drive.site() / "NEW.HTM"), "second");
}

// Over the same tree, the run stops at the record of the last one (the
// pages made again as they were: Rerun.APageMadeAgainAsItWasIsNotWrittenAgain).
TEST(SiteFiles, ASecondRunOverTheSameTreeTouchesNoFile) {
    TempDrive drive;
    drive.Prepare(Family());
    pagegen::SiteSummary first = pagegen::GenerateSite(nullptr);
    EXPECT_EQ(first.unchanged, 0u);
    // Every file dated an hour ago, then the same tree again.
    std::map<std::string, fs::file_time_type> dates;
    for (const auto& e : fs::recursive_directory_iterator(drive.site())) {
        fs::last_write_time(e.path(), fs::file_time_type::clock::now() - std::chrono::hours(1));
        dates[e.path().string()] = fs::last_write_time(e.path());
    }
    pagegen::SiteSummary second = pagegen::GenerateSite(nullptr);
    EXPECT_EQ(second.written, 0u);
    EXPECT_EQ(second.unchanged, first.written);
    for (const auto& [path, date] : dates) EXPECT_EQ(fs::last_write_time(path), date) << path;
}

TEST(SiteFiles, APersonGoneFromTheTreeTakesOnlyItsOwnPagesAlong) {
    TempDrive drive;
    std::string gedcom = Family();
    drive.Prepare(gedcom);
    WriteFile(drive.site() / "indiv" / "notes.htm", "mine");
    pagegen::GenerateSite(nullptr);
    ASSERT_TRUE(fs::exists(drive.site() / "indiv" / "I8.htm"));
    // index.html, the front door for plain web servers, leads to the home page too.
    EXPECT_THAT(ReadFile(drive.site() / "index.html"), testing::HasSubstr("<a href=\"index.htm\">"));

    std::size_t from = gedcom.find("0 @I8@ INDI");
    ASSERT_NE(from, std::string::npos);
    std::size_t to = gedcom.find("\n0 ", from);
    WriteFile(drive.root() / "GEDCOM.GED", gedcom.substr(0, from) + gedcom.substr(to + 1));
    pagegen::SiteSummary summary = pagegen::GenerateSite(nullptr);
    EXPECT_EQ(summary.people, 7u);
    // Its page and the page of the people without a surname, of whom it
    // was the only one.
    EXPECT_EQ(summary.removed, 2u);
    EXPECT_FALSE(fs::exists(drive.site() / "indiv" / "I8.htm"));
    EXPECT_FALSE(fs::exists(drive.site() / "patro" / "__0.htm"));
    EXPECT_EQ(ReadFile(drive.site() / "indiv" / "notes.htm"), "mine");
    EXPECT_TRUE(fs::exists(drive.site() / "genealogie.css"));
    EXPECT_TRUE(fs::exists(drive.site() / "index.html"));
    EXPECT_TRUE(BrokenLinks(drive.site()).empty());

    // An index.html of the user's own stays as it is.
    TempDrive other;
    other.Prepare(gedcom);
    WriteFile(other.site() / "index.html", "mon index");
    pagegen::GenerateSite(nullptr);
    EXPECT_EQ(ReadFile(other.site() / "index.html"), "mon index");
}

// A page list planted in the site, or beside GEDCOM.GED, naming the home
// page, the user's own files and a page of this run, in other letters:
// nothing of it is removed, and the run says what it left and why.
TEST(SiteFiles, APlantedPageListRemovesNothingTheGeneratorDidNotWrite) {
    const char* const names[] = {"/Index.HTM", "/MES-NOTES.TXT", "IMAGES/PHOTO-PERSO.JPG", "INDIV/Ma-Page.htm",
                                 "INDIV/i1.htm"};
    struct Case {
        const char* name;
        bool old;  // in the site, as older runs kept it; else beside GEDCOM.GED
    };
    for (Case c : {Case{"an older list in the site", true}, Case{"a list beside GEDCOM.GED", false}}) {
        SCOPED_TRACE(c.name);
        TempDrive drive;
        drive.Prepare(Family());
        fs::create_directories(drive.site() / "images");
        WriteFile(drive.site() / "mes-notes.txt", "mes notes");
        WriteFile(drive.site() / "images" / "photo-perso.jpg", "ma photo");
        WriteFile(drive.site() / "indiv" / "ma-page.htm", "ma page");
        std::string list;
        for (const char* n : names) list += std::string(n) + (c.old ? "\n" : " 0123456789abcdef 7 42\n");
        WriteFile(c.old ? drive.site() / ".pages-du-site" : drive.root() / "SITE.PAG", list);

        pagegen::SiteSummary summary = pagegen::GenerateSite(nullptr);
        EXPECT_TRUE(summary.unwritten.empty());
        EXPECT_EQ(summary.removed, 0u);
        EXPECT_EQ(ReadFile(drive.site() / "mes-notes.txt"), "mes notes");
        EXPECT_EQ(ReadFile(drive.site() / "images" / "photo-perso.jpg"), "ma photo");
        EXPECT_EQ(ReadFile(drive.site() / "indiv" / "ma-page.htm"), "ma page");
        EXPECT_EQ(ReadFile(drive.site() / "index.htm").rfind(TenLineHomePage(), 0), 0u);
        EXPECT_THAT(ReadFile(drive.site() / "indiv" / "I1.htm"), testing::HasSubstr("</html>"));
        // The three files of the user's, each for its reason.
        EXPECT_EQ(summary.keptUnrecorded, c.old ? 3u : 0u);
        EXPECT_EQ(summary.keptChanged, c.old ? 0u : 3u);
        EXPECT_EQ(summary.keptNotFile, 0u);
        EXPECT_EQ(
            pagegen::KeptLine(summary),
            c.old
                ? "3 fichiers qu'une liste ancienne nomme sans dire ce qui y fut \u00e9crit sont laiss\u00e9s en place."
                : "3 fichiers qui ne sont plus tels que le g\u00e9n\u00e9rateur les a \u00e9crits sont laiss\u00e9s en "
                  "place.");
        // The list is kept beside GEDCOM.GED, never in the site; the older
        // one is gone once read.
        EXPECT_FALSE(fs::exists(drive.site() / ".pages-du-site"));
        EXPECT_TRUE(fs::is_regular_file(drive.root() / "SITE.PAG"));
        // Nor are they taken for the generator's own by the next run.
        pagegen::SiteSummary again = pagegen::GenerateSite(nullptr);
        EXPECT_EQ(again.removed, 0u);
        EXPECT_EQ(pagegen::KeptLine(again), "");
        EXPECT_TRUE(fs::exists(drive.site() / "mes-notes.txt"));
    }
}

// A page of an earlier run that is no longer the generator's, because the
// user changed it or put something else in its place, stays.
TEST(SiteFiles, AStalePageTheUserChangedOrReplacedStays) {
    TempDrive drive;
    std::string gedcom = Family();
    drive.Prepare(gedcom);
    pagegen::GenerateSite(nullptr);
    WriteFile(drive.site() / "indiv" / "I8.htm", ReadFile(drive.site() / "indiv" / "I8.htm") + "<!-- ma note -->");
    fs::remove(drive.site() / "patro" / "__0.htm");
    WriteFile(drive.root() / "ailleurs.htm", "ailleurs");
    ASSERT_EQ(symlink((drive.root() / "ailleurs.htm").c_str(), (drive.site() / "patro" / "__0.htm").c_str()), 0);
    std::size_t from = gedcom.find("0 @I8@ INDI");
    ASSERT_NE(from, std::string::npos);
    WriteFile(drive.root() / "GEDCOM.GED", gedcom.substr(0, from) + gedcom.substr(gedcom.find("\n0 ", from) + 1));
    pagegen::SiteSummary summary = pagegen::GenerateSite(nullptr);
    EXPECT_EQ(summary.removed, 0u);
    EXPECT_EQ(summary.keptChanged, 1u);
    EXPECT_EQ(summary.keptNotFile, 1u);
    EXPECT_THAT(ReadFile(drive.site() / "indiv" / "I8.htm"), testing::HasSubstr("<!-- ma note -->"));
    EXPECT_TRUE(fs::is_symlink(drive.site() / "patro" / "__0.htm"));
    EXPECT_EQ(pagegen::KeptLine(summary),
              "2 fichiers d'une g\u00e9n\u00e9ration pr\u00e9c\u00e9dente sont laiss\u00e9s en place : "
              "1 ne l'est plus tel que le g\u00e9n\u00e9rateur l'a \u00e9crit, 1 n'est plus un fichier ordinaire.");
}

// What a killed run left of the pages it was writing: a page still in the
// tree is written whole again; one of a person gone goes when it is empty,
// and stays, told, when it holds bytes that are not the ones recorded.
TEST(SiteFiles, APageCutShortByAKilledRunIsWrittenAgainOrRemoved) {
    TempDrive drive;
    drive.Prepare(LargeTree(40));
    pagegen::GenerateSite(nullptr);
    const fs::path indiv = drive.site() / "indiv";
    std::string whole = ReadFile(indiv / "I5.htm");
    WriteFile(indiv / "I5.htm", whole.substr(0, whole.size() / 2));
    WriteFile(indiv / "I35.htm", "");
    WriteFile(indiv / "I36.htm", ReadFile(indiv / "I36.htm").substr(0, 100));
    WriteFile(drive.root() / "GEDCOM.GED", LargeTree(30));
    pagegen::SiteSummary summary = pagegen::GenerateSite(nullptr);
    EXPECT_EQ(ReadFile(indiv / "I5.htm"), whole);
    EXPECT_FALSE(fs::exists(indiv / "I35.htm"));
    EXPECT_TRUE(fs::exists(indiv / "I36.htm"));
    EXPECT_FALSE(fs::exists(indiv / "I37.htm"));
    EXPECT_EQ(summary.keptChanged, 1u);
    EXPECT_EQ(summary.keptNotFile + summary.keptUnrecorded, 0u);
}

// A run killed half-way through a larger tree, then a run of the smaller
// one: the pages the killed run made of people no longer in the tree go.
TEST(SiteFiles, AKilledRunIsNotForgotten) {
    TempDrive drive;
    drive.Prepare(LargeTree(300));
    pagegen::GenerateSite(nullptr);
    WriteFile(drive.root() / "GEDCOM.GED", LargeTree(8000));
    pid_t pid = fork();
    if (pid == 0) {
        if (chdir(drive.root().c_str()) != 0) _exit(120);
        std::string program = std::string(TILBERON_BINARY_DIR) + "/tilbero1";
        char* argv[] = {program.data(), nullptr};
        if (!freopen("/dev/null", "r", stdin) || !freopen("/dev/null", "w", stderr)) _exit(122);
        execv(program.c_str(), argv);
        _exit(121);
    }
    // Killed once it has written pages of people beyond the first 300.
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!fs::exists(drive.site() / "indiv" / "I2000.htm") && std::chrono::steady_clock::now() < until) usleep(500);
    kill(pid, SIGKILL);
    int st;
    waitpid(pid, &st, 0);
    ASSERT_TRUE(WIFSIGNALED(st)) << "the run ended before it could be killed";
    ASSERT_TRUE(fs::exists(drive.site() / "indiv" / "I2000.htm"));
    // The pages of a batch are not all made in their order.
    auto beyond = [&] {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(drive.site() / "indiv")) {
            std::string name = e.path().filename().string();
            if (name.size() > 5 && std::stoi(name.substr(1)) > 300) names.push_back(name);
        }
        return names;
    };
    std::size_t made = beyond().size();
    ASSERT_GE(made, 1500u);

    WriteFile(drive.root() / "GEDCOM.GED", LargeTree(300));
    pagegen::SiteSummary summary = pagegen::GenerateSite(nullptr);
    EXPECT_GE(summary.removed, made);
    std::vector<std::string> left = beyond();
    EXPECT_TRUE(left.empty()) << left.size() << " pages left, " << left.front();
    EXPECT_EQ(pagegen::KeptLine(summary), "");
}

}  // namespace
