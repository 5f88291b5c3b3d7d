// A re-run of the generator over its own site: nothing made again when
// nothing changed, everything made again when anything did; the style sheet
// it left brought up to date, the one the user changed kept.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdint>
#include <ctime>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <ostream>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/site_layout.h"
#include "pagegen/generator.h"
#include "pagegen/site/background_image.h"
#include "pagegen/site/site_record.h"
#include "pagegen/site/style_sheet.h"
#include "pagegen_fixture.h"
#include "platform/host_file.h"

namespace {

using namespace pagegen_test;

const fs::path kFamily = fs::path(TILBERON_SOURCE_DIR) / "tests" / "pagegen" / "family";

// The stages a run went through: any but the reading makes pages.
struct Stages : pagegen::ProgressSink {
    std::vector<pagegen::Stage> begun;
    void Begin(pagegen::Stage stage, std::size_t) override { begun.push_back(stage); }
    void Advance(pagegen::Stage, std::size_t) override {}
    bool MadePages() const {
        for (pagegen::Stage s : begun)
            if (s != pagegen::Stage::kReading) return true;
        return false;
    }
};

Stages RunOnce() {
    Stages stages;
    pagegen::GenerateSite(&stages);
    return stages;
}

TEST(Rerun, NothingChangedIsNothingToMakeAndAnyChangeMakesEverythingAgain) {
    TempDrive drive;
    const std::string gedcom = ReadFile(kFamily / "GEDCOM.GED");
    drive.Prepare(gedcom);
    EXPECT_TRUE(RunOnce().MadePages());
    const auto site = drive.SiteFiles();

    Stages same;
    pagegen::SiteSummary summary = pagegen::GenerateSite(&same);
    EXPECT_FALSE(same.MadePages());
    EXPECT_EQ(summary.people, 8u);
    EXPECT_EQ(summary.families, 3u);
    EXPECT_EQ(summary.surnames, 4u);
    EXPECT_EQ(summary.written, 0u);
    EXPECT_EQ(summary.homePage, (drive.site() / "index.htm").string());
    EXPECT_EQ(drive.SiteFiles(), site);

    struct Change {
        const char* what;
        std::function<void()> make;
    };
    const Change changes[] = {
        {"a page deleted", [&] { fs::remove(drive.site() / "indiv" / "I3.htm"); }},
        {"a page given a second name",
         [&] { fs::create_hard_link(drive.site() / "indiv" / "I3.htm", drive.root() / "I3-copie.htm"); }},
        {"a page rewritten in place to another size",
         [&] { std::ofstream(drive.site() / "indiv" / "I2.htm", std::ios::binary | std::ios::app) << "<!-- -->"; }},
        {"the home page written again by TILBERON",
         [&] { WriteFile(drive.site() / "index.htm", "<HTML><BODY>accueil</BODY></HTML>\r\n"); }},
        {"the tree changed", [&] { WriteFile(drive.root() / "GEDCOM.GED", gedcom + "\r\n"); }},
        {"the page list lost", [&] { fs::remove(drive.root() / pagegen::kPageList); }},
        {"the site's address given", [&] { WriteFile(drive.root() / "ADRESSE-DU-SITE.TXT", "https://exemple.fr/\n"); }},
    };
    for (const Change& c : changes) {
        SCOPED_TRACE(c.what);
        c.make();
        EXPECT_TRUE(RunOnce().MadePages());
        EXPECT_TRUE(fs::exists(drive.site() / "indiv" / "I3.htm"));
        EXPECT_THAT(ReadFile(drive.site() / "index.htm"), testing::HasSubstr(app::kHomeMarker));
        // And then, again, nothing to do.
        EXPECT_FALSE(RunOnce().MadePages());
    }
}

TEST(Rerun, TheStyleSheetLeftByAnEarlierRunIsBroughtUpToDateAndTheUsersKept) {
    TempDrive drive;
    const std::string gedcom = ReadFile(kFamily / "GEDCOM.GED");
    drive.Prepare(gedcom);
    RunOnce();
    // The sheet an older generator left, as its page list records it.
    const std::string older = "body { color: black; }\n";
    WriteFile(drive.site() / "genealogie.css", older);
    std::string list = ReadFile(drive.root() / pagegen::kPageList);
    std::size_t end = list.find('\n');
    std::optional<pagegen::SiteRecord> record = pagegen::ParseRecordLine(list.substr(0, end));
    ASSERT_TRUE(record.has_value());
    record->sheet = pagegen::Digest(older);
    WriteFile(drive.root() / pagegen::kPageList, pagegen::RecordLine(*record) + list.substr(end));
    WriteFile(drive.root() / "GEDCOM.GED", gedcom + "\r\n");  // a run that makes the pages
    RunOnce();
    EXPECT_EQ(ReadFile(drive.site() / "genealogie.css"), pagegen::StyleSheet());

    // One the user changed stays, run after run.
    const std::string mine = pagegen::StyleSheet().data() + std::string("nav { background: green; }\n");
    WriteFile(drive.site() / "genealogie.css", mine);
    WriteFile(drive.root() / "GEDCOM.GED", gedcom);
    RunOnce();
    EXPECT_EQ(ReadFile(drive.site() / "genealogie.css"), mine);
    WriteFile(drive.root() / "GEDCOM.GED", gedcom + "\r\n");
    RunOnce();
    EXPECT_EQ(ReadFile(drive.site() / "genealogie.css"), mine);
}

// What tells a file that was left as it was from one written again: its
// inode (a page written again is a new file renamed over the old) and its
// date to the nanosecond.
struct FileState {
    ino_t inode;
    std::int64_t modified;
    bool operator==(const FileState&) const = default;
    friend void PrintTo(const FileState& s, std::ostream* os) {
        *os << "inode " << s.inode << ", dated " << s.modified << " ns";
    }
};

// Every file of the site but the page list, which every run that makes the
// pages writes again.
std::map<std::string, FileState> States(const fs::path& site) {
    std::map<std::string, FileState> states;
    for (const auto& e : fs::recursive_directory_iterator(site)) {
        struct stat st;
        if (!e.is_regular_file() || e.path().filename() == pagegen::kPageList || stat(e.path().c_str(), &st) != 0)
            continue;
        states[fs::relative(e.path(), site).string()] =
            FileState{st.st_ino, static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
    }
    return states;
}

// A run that makes every page again (the tree is not the one the site was
// made from) compares each page with the file that holds it, and leaves a
// file that already holds its page as it is: same file, same date.
TEST(Rerun, APageMadeAgainAsItWasIsNotWrittenAgain) {
    TempDrive drive;
    const std::string gedcom = ReadFile(kFamily / "GEDCOM.GED");
    drive.Prepare(gedcom);
    pagegen::SiteSummary first = pagegen::GenerateSite(nullptr);
    // Every file dated an hour ago, so that a file written again shows it.
    for (const auto& e : fs::recursive_directory_iterator(drive.site()))
        fs::last_write_time(e.path(), fs::file_time_type::clock::now() - std::chrono::hours(1));
    const std::map<std::string, FileState> before = States(drive.site());
    ASSERT_EQ(before.size(), first.written);

    // A line end more: another tree to the record, the same pages.
    WriteFile(drive.root() / "GEDCOM.GED", gedcom + "\r\n");
    Stages same;
    pagegen::SiteSummary again = pagegen::GenerateSite(&same);
    EXPECT_TRUE(same.MadePages());
    EXPECT_EQ(again.written, 0u);
    EXPECT_EQ(again.unchanged, first.written);
    std::map<std::string, FileState> after = States(drive.site());
    for (const auto& [name, state] : before) EXPECT_EQ(after[name], state) << name << " written again";

    // One person's note changed: their page alone is written again.
    std::string changed = gedcom;
    changed.replace(changed.find("il tenait la forge"), 18, "il tenait la grande forge");
    WriteFile(drive.root() / "GEDCOM.GED", changed);
    pagegen::SiteSummary one = pagegen::GenerateSite(nullptr);
    EXPECT_EQ(one.written, 1u);
    EXPECT_EQ(one.unchanged, first.written - 1);
    after = States(drive.site());
    std::vector<std::string> rewritten;
    for (const auto& [name, state] : before)
        if (!(after[name] == state)) rewritten.push_back(name);
    EXPECT_EQ(rewritten, std::vector<std::string>{"indiv/I1.htm"});
    EXPECT_THAT(ReadFile(drive.site() / "indiv" / "I1.htm"), testing::HasSubstr("la grande forge"));
}

// The family with a picture of its first person, photos\forge.jpg, made
// on drive: the tree's text.
std::string PreparePicturedFamily(TempDrive& drive) {
    std::string gedcom = ReadFile(kFamily / "GEDCOM.GED");
    gedcom.replace(gedcom.find("1 FAMS @1@"), 0, "1 OBJE\r\n2 FILE photos\\forge.jpg\r\n");
    drive.Prepare(gedcom);
    fs::create_directories(drive.root() / "photos");
    WriteFile(drive.root() / "photos" / "forge.jpg", Jpeg(Halves(600, 300), 600, 300));
    return gedcom;
}

// The pictures are files of their own: a re-run sees whether each is as the
// last run read it.
TEST(Rerun, APictureChangedOrReplacedMakesTheSiteAgain) {
    TempDrive drive;
    PreparePicturedFamily(drive);
    const fs::path photo = drive.root() / "photos" / "forge.jpg";
    EXPECT_TRUE(RunOnce().MadePages());
    EXPECT_FALSE(RunOnce().MadePages());
    // The page list names no folder of this machine, only the picture's
    // place in the start folder, which may be moved.
    const std::string list = ReadFile(drive.root() / pagegen::kPageList);
    EXPECT_THAT(list, testing::HasSubstr(" photos/forge.jpg photos/forge.jpg\n"));
    EXPECT_THAT(list, testing::Not(testing::HasSubstr(drive.root().string())));

    struct Change {
        const char* what;
        std::function<void()> make;
    };
    const Change changes[] = {
        {"written again", [&] { WriteFile(photo, Jpeg(Halves(700, 300), 700, 300)); }},
        {"replaced by another file of the same size and date",
         [&] {
             const fs::path other = drive.root() / "photos" / "autre.jpg";
             fs::copy_file(photo, other);
             fs::last_write_time(other, fs::last_write_time(photo));
             fs::rename(other, photo);
         }},
        {"gone", [&] { fs::remove(photo); }},
    };
    for (const Change& c : changes) {
        SCOPED_TRACE(c.what);
        c.make();
        EXPECT_TRUE(RunOnce().MadePages());
        if (fs::exists(photo)) {
            EXPECT_EQ(ReadFile(drive.site() / "images" / "forge.jpg"), ReadFile(photo));
            EXPECT_FALSE(RunOnce().MadePages());
        }
    }
    EXPECT_FALSE(fs::exists(drive.site() / "images" / "forge.jpg"));
}

// A file of the site as its page list names it, in capitals: "INDIV/I1.HTM",
// and "/IMAGE1.JPG" for one of the site folder itself.
std::string ListName(std::string path) {
    std::transform(path.begin(), path.end(), path.begin(), [](unsigned char c) { return std::toupper(c); });
    return path.find('/') == std::string::npos ? "/" + path : path;
}

// The files the page list names as the generator's.
std::set<std::string> ListedFiles(const fs::path& root) {
    std::set<std::string> names;
    for (const pagegen::WrittenFile& f : pagegen::ParsePageList(ReadFile(root / pagegen::kPageList)).files)
        if (f.known) names.insert(ListName(f.key + "/" + f.name));
    return names;
}

// The page list with the line of the site folder's file name replaced by
// line, or left out when line is empty.
void ReplaceListLine(const fs::path& root, const std::string& name, const std::string& line) {
    std::istringstream in(ReadFile(root / pagegen::kPageList));
    std::string list;
    for (std::string l; std::getline(in, l);)
        if (l.rfind("/" + name + " ", 0) != 0) list += l + "\n";
        else if (!line.empty()) list += line + "\n";
    WriteFile(root / pagegen::kPageList, list);
}

// A run that makes the pages again over files all left as they were keeps
// each of them listed as its own: the background, the style sheet, the
// pictures and their thumbnails, the scripts and the pages; so the next
// run counts them all as unchanged, and updates the background it left.
TEST(Rerun, EveryFileARunLeavesAsItWasStaysListedAsTheGenerators) {
    TempDrive drive;
    const std::string gedcom = PreparePicturedFamily(drive);
    RunOnce();
    // Each run after this one makes the pages again: the tree is another.
    bool longer = false;
    auto runOverAnotherTree = [&] {
        longer = !longer;
        WriteFile(drive.root() / "GEDCOM.GED", longer ? gedcom + "\r\n" : gedcom);
        return RunOnce();
    };
    runOverAnotherTree();
    std::set<std::string> onDisk;
    for (const auto& [path, bytes] : drive.SiteFiles())
        if (path != "index.htm") onDisk.insert(ListName(path));
    ASSERT_THAT(onDisk, testing::IsSupersetOf({"/IMAGE1.JPG", "/GENEALOGIE.CSS", "/RECHERCHE.JS", "IMAGES/FORGE.JPG"}));
    ASSERT_THAT(onDisk, testing::Contains(testing::HasSubstr("-VIGNETTE-")));
    EXPECT_EQ(ListedFiles(drive.root()), onDisk);
    Stages same;
    pagegen::SiteSummary unchanged = pagegen::GenerateSite(&same);
    EXPECT_FALSE(same.MadePages());
    EXPECT_EQ(unchanged.unchanged, onDisk.size() + 1);  // and the home page

    const fs::path image = drive.site() / app::kBackgroundImage;
    const std::string older = "une image plus ancienne";
    const std::string mine = "mon image";
    struct Case {
        const char* what;
        std::function<void()> make;
        const std::string& left;  // the image once the pages are made again
        bool listed;
    };
    const Case cases[] = {
        {"the image an older generator left, as listed",
         [&] {
             WriteFile(image, older);
             struct stat st;
             ASSERT_EQ(stat(image.c_str(), &st), 0);
             pagegen::WrittenFile f{"",  app::kBackgroundImage, pagegen::Digest(older), older.size(), st.st_ino, 0,
                                    true};
             ReplaceListLine(drive.root(), app::kBackgroundImage, pagegen::FileLine(f));
         },
         pagegen::BackgroundImage(), true},
        {"its own image, its line lost by an earlier run",
         [&] { ReplaceListLine(drive.root(), app::kBackgroundImage, ""); }, pagegen::BackgroundImage(), true},
        {"the user's own image", [&] { WriteFile(image, mine); }, mine, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.make();
        for (int run = 0; run < 2; ++run) {
            runOverAnotherTree();
            EXPECT_TRUE(ReadFile(image) == c.left) << "the image is not the one expected";
            EXPECT_EQ(ListedFiles(drive.root()).count("/IMAGE1.JPG"), c.listed ? 1u : 0u);
        }
    }
}

TEST(SiteRecord, ReadsBackWhatItWritesAndNothingElse) {
    pagegen::SiteRecord r{"00ff", 100000, 40000, 2500, 3, 99999, 0x1234, 0, {0xfeed, 0xd16e57}};
    std::optional<pagegen::SiteRecord> back = pagegen::ParseRecordLine(pagegen::RecordLine(r));
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->program.file, 0xfeedu);
    EXPECT_EQ(back->program.digest, 0xd16e57u);
    // A record without the program's mark (an older list's) reads without
    // one.
    r.program = {};
    back = pagegen::ParseRecordLine(pagegen::RecordLine(r));
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->program.file, 0u);
    EXPECT_EQ(pagegen::RecordLine(*back), pagegen::RecordLine(r));
    EXPECT_EQ(back->fingerprint, "00ff");
    EXPECT_EQ(back->people, 100000u);
    EXPECT_EQ(back->families, 40000u);
    EXPECT_EQ(back->surnames, 2500u);
    EXPECT_EQ(back->missingPictures, 3u);
    EXPECT_EQ(back->living, 99999u);
    EXPECT_EQ(back->home, 0x1234u);
    EXPECT_EQ(back->sheet, 0u);
    for (const char* line : {"", "/INDEX.HTML", "#empreinte", "#empreinte ab 1 2 3", "#empreinte ab 1 2 3 4 zz 0"})
        EXPECT_FALSE(pagegen::ParseRecordLine(line).has_value()) << line;
    pagegen::PictureSource picture{"photos/Jean 100%\n.jpg", "album/jean.jpg",      0x803, 123456, 65536,
                                   1700000000123456789ull,   1700000000987654321ull};
    std::optional<pagegen::PictureSource> same = pagegen::ParsePictureLine(pagegen::PictureLine(picture));
    ASSERT_TRUE(same.has_value());
    EXPECT_EQ(same->resolved, picture.resolved);
    EXPECT_EQ(same->real, picture.real);
    EXPECT_EQ(same->device, picture.device);
    EXPECT_EQ(same->inode, picture.inode);
    EXPECT_EQ(same->size, picture.size);
    EXPECT_EQ(same->modified, picture.modified);
    EXPECT_EQ(same->changed, picture.changed);
    EXPECT_EQ(pagegen::PictureLine(picture).find('\n'), std::string::npos);
    for (const char* line : {"#image", "#image 1 2 3 4 5 /a", "#image 1 2 3 4 5 /a /b /c", "#image 1 2 3 4 5 /a%2 /b",
                             "#images 1 2 3 4 5 /a /b", "#empreinte ab 1 2 3 4 0 0"})
        EXPECT_FALSE(pagegen::ParsePictureLine(line).has_value()) << line;
    EXPECT_NE(pagegen::Digest("a"), pagegen::Digest("b"));
    EXPECT_NE(pagegen::Digest(std::string(9, '\0')), pagegen::Digest(std::string(10, '\0')));
}

// The program's mark: its digest taken from an earlier run's only when the
// file is that very one, and never for a file changed within the minute.
TEST(SiteRecord, AProgramFileIsReadAgainWhenItIsRewrittenOrMadeAgain) {
    TempDrive drive;
    const fs::path program = drive.root() / "tilbero1";
    WriteFile(program, "programme A");
    auto markOf = [&](const pagegen::ProgramMark& known, std::int64_t later) {
        platform::FileDescriptor fd(::open(program.c_str(), O_RDONLY | O_CLOEXEC));
        return pagegen::MarkOfFile(fd.get(), known, std::time(nullptr) + later);
    };
    // Just made: its digest read, its mark not told.
    pagegen::ProgramMark fresh = markOf({}, 0);
    EXPECT_EQ(fresh.file, 0u);
    EXPECT_EQ(fresh.digest, pagegen::Digest("programme A"));
    // An hour later: told, and an earlier run's digest of it taken as it is.
    const pagegen::ProgramMark a = markOf({}, 3600);
    ASSERT_NE(a.file, 0u);
    EXPECT_EQ(a.digest, pagegen::Digest("programme A"));
    EXPECT_EQ(markOf({a.file, 42}, 3600).digest, 42u);
    EXPECT_EQ(markOf({a.file + 1, 42}, 3600).digest, a.digest);

    struct Change {
        const char* what;
        std::function<void()> make;
    };
    const Change changes[] = {
        {"rewritten in place, the same size", [&] { std::ofstream(program, std::ios::binary) << "programme B"; }},
        {"made again under its name",
         [&] {
             fs::remove(program);
             WriteFile(program, "programme C");
         }},
        {"replaced by another file",
         [&] {
             WriteFile(drive.root() / "nouveau", "programme D");
             fs::rename(drive.root() / "nouveau", program);
         }},
    };
    pagegen::ProgramMark known = a;
    for (const Change& c : changes) {
        SCOPED_TRACE(c.what);
        // Past the clock's step, so that the file's times may change.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        c.make();
        const std::string bytes = ReadFile(program);
        pagegen::ProgramMark now = markOf({known.file, 42}, 3600);
        EXPECT_NE(now.file, known.file);
        EXPECT_EQ(now.digest, pagegen::Digest(bytes));
        known = now;
    }
}

TEST(SiteRecord, AFileLineGivesWhatThePageWasMadeFromWhenItIsKnown) {
    pagegen::WrittenFile page{"INDIV", "Jean 100%.htm", 0xabc, 42, 7, 0x1234567890abcdefull, true};
    std::optional<pagegen::WrittenFile> back = pagegen::ParseFileLine(pagegen::FileLine(page));
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->key, "INDIV");
    EXPECT_EQ(back->name, page.name);
    EXPECT_EQ(back->inputs, page.inputs);
    struct Case {
        const char* line;
        bool read, known;
        std::uint64_t inputs;
    };
    for (const Case& c :
         {Case{"INDIV/I1.htm 1f 20 30 ab", true, true, 0xab}, Case{"INDIV/I1.htm 1f 20 30", true, true, 0},
          Case{"INDIV/I1.htm", true, false, 0}, Case{"INDIV/I1.htm 1f 20 30 ab cd", false, false, 0},
          Case{"INDIV/I1.htm 1f 20 30 zz", false, false, 0}}) {
        std::optional<pagegen::WrittenFile> f = pagegen::ParseFileLine(c.line);
        ASSERT_EQ(f.has_value(), c.read) << c.line;
        if (!f) continue;
        EXPECT_EQ(f->known, c.known) << c.line;
        EXPECT_EQ(f->inputs, c.inputs) << c.line;
    }
}

// A list read a piece at a time, its lines cut anywhere, reads as it reads
// whole, its files given one by one or added to a table straight; those
// held in the table give back their lines as they were.
TEST(SiteRecord, AListReadInPiecesReadsAsWholeAndItsTableGivesItsLinesBack) {
    const std::string text =
        "#empreinte ab 3 1 2 0 1f 2e 1\r\n"
        "#image 1 2 3 4 5 /a /b\n"
        "INDIV/I1.htm 1f 20 30 ab\n"
        "\n"
        "AILLEURS/x.htm\n"
        "/index.html 1 2 3\r\n"
        "INDIV/I2.htm 0123456789abcdef 0000000000000400 00000000000f4240 fedcba9876543210\n"
        "AILLEURS/y.htm 0123456789ABCDEF 0000000000000400 00000000000f4240\r\n"
        "INDIV/I3.htm 0123456789abcdef 0000000000000400 00000000000f4240 fedcba987654321x\n"
        "INDIV/I4.htm 0123456789abcdef 0000000000000400 00000000000f4240  fedcba9876543210\n"
        "INDIV/I5.htm 0123456789abcdef 0000000000000400 00000000000f4240 fedcba9876543210 1\n"
        "INDIV/I7.htm 0123456789abcdef-0000000000000400 00000000000f4240\n"
        "INDIV/ 0123456789abcdef 0000000000000400 00000000000f4240\n"
        "#INDIV/I6.htm 0123456789abcdef 0000000000000400 00000000000f4240\n"
        "FAMILLES/F%202.htm 0123456789abcdef 0000000000000400 00000000000f4240\n"
        "FAMILLES/F%201.htm 4 5 6 7";
    const pagegen::PageList whole = pagegen::ParsePageList(text);
    ASSERT_TRUE(whole.record.has_value());
    ASSERT_EQ(whole.pictures.size(), 1u);
    ASSERT_EQ(whole.files.size(), 9u);
    for (std::size_t piece : {1, 2, 3, 7, 40, 1000})
        for (bool straight : {false, true}) {
            SCOPED_TRACE(testing::Message()
                         << piece << (straight ? " bytes a piece, into the table" : " bytes a piece"));
            pagegen::FileTable table;
            pagegen::PageListReader given([&](const pagegen::WrittenFile& f) { return table.Add(f); });
            pagegen::PageListReader added(table);
            pagegen::PageListReader& reader = straight ? added : given;
            for (std::size_t at = 0; at < text.size(); at += piece)
                reader.Feed(std::string_view(text).substr(at, piece));
            pagegen::PageList list = reader.End();
            ASSERT_TRUE(list.record.has_value());
            EXPECT_EQ(list.record->fingerprint, whole.record->fingerprint);
            ASSERT_EQ(list.pictures.size(), 1u);
            EXPECT_EQ(list.pictures[0].real, whole.pictures[0].real);
            ASSERT_EQ(table.size(), whole.files.size());
            for (std::size_t i = 0; i < table.size(); ++i) {
                std::string line;
                table.AppendLine(line, table[i]);
                EXPECT_EQ(line, pagegen::FileLine(whole.files[i]) + "\n");
                EXPECT_EQ(table.File(table[i]).known, whole.files[i].known);
            }
        }
    // Stopped by its files, it reads no further.
    std::size_t seen = 0;
    pagegen::PageListReader first([&](const pagegen::WrittenFile&) { return ++seen < 2; });
    for (std::size_t at = 0; at < text.size(); at += 5) first.Feed(std::string_view(text).substr(at, 5));
    first.End();
    EXPECT_EQ(seen, 2u);
}

// A run's list begun from the one an earlier run left: that file itself,
// its record's line blanked, when it is still the file read and has no
// other name; a new one holding the earlier files otherwise. Either way no
// record, every earlier file, then those the run adds.
TEST(SiteRecord, AJournalGoesOnInTheListAsReadOrElseInANewOne) {
    TempDrive drive;
    const fs::path path = drive.root() / pagegen::kPageList;
    const fs::path other = drive.root() / "autre-nom.pag";
    pagegen::SiteRecord record;
    record.fingerprint = "00ff";
    const pagegen::WrittenFile earlier[] = {{"INDIV", "I1.htm", 1, 2, 3, 4, true},
                                            {"", "index.html", 5, 6, 7, 0, true}};
    const std::string files = pagegen::FileLine(earlier[0]) + "\n" + pagegen::FileLine(earlier[1]);
    const pagegen::WrittenFile added{"FAMILLES", "F1.htm", 8, 9, 10, 11, true};
    struct Case {
        const char* what;
        std::string list;
        std::function<void()> change;  // after the list is read
        bool inPlace;
    };
    const Case cases[] = {
        {"as read", pagegen::RecordLine(record) + "\r\n" + files + "\n", nullptr, true},
        {"its last line not ended", pagegen::RecordLine(record) + "\n" + files, nullptr, true},
        {"left by a killed run, without record", files + "\n", nullptr, true},
        {"with a second name", pagegen::RecordLine(record) + "\n" + files + "\n",
         [&] { fs::create_hard_link(path, other); }, false},
        {"grown since it was read", pagegen::RecordLine(record) + "\n" + files + "\n",
         [&] { std::ofstream(path, std::ios::app) << "INDIV/I9.htm\n"; }, false},
        {"made read-only", pagegen::RecordLine(record) + "\n" + files + "\n",
         [&] { fs::permissions(path, fs::perms::owner_read | fs::perms::group_read); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove(path);
        fs::remove(other);
        WriteFile(path, c.list);
        pagegen::FileTable table;
        std::optional<pagegen::ListAsRead> read;
        {
            platform::FileDescriptor fd(open(path.c_str(), O_RDONLY | O_CLOEXEC));
            pagegen::PageListReader reader(table);
            pagegen::ReadPageListFile(fd.get(), reader);
            read = pagegen::ListOfFile(fd.get());
        }
        ASSERT_TRUE(read.has_value());
        ASSERT_EQ(table.size(), 2u);
        if (c.change) c.change();
        struct stat before;
        ASSERT_EQ(stat(path.c_str(), &before), 0);
        pagegen::PageJournal journal(path.string(), table, read);
        journal.Add(added);
        journal.Flush();
        struct stat after;
        ASSERT_EQ(stat(path.c_str(), &after), 0);
        EXPECT_EQ(after.st_ino == before.st_ino, c.inPlace);
        const std::string text = ReadFile(path);
        const pagegen::PageList list = pagegen::ParsePageList(text);
        EXPECT_FALSE(list.record.has_value()) << text;
        std::vector<std::string> lines;
        for (const pagegen::WrittenFile& f : list.files) lines.push_back(pagegen::FileLine(f));
        EXPECT_THAT(lines, testing::ElementsAre(pagegen::FileLine(earlier[0]), pagegen::FileLine(earlier[1]),
                                                pagegen::FileLine(added)));
        // Grown by the added line alone; the other name of the list as it was.
        if (c.inPlace) {
            EXPECT_EQ(text.size(), c.list.size() + !c.list.ends_with('\n') + FileLine(added).size() + 1);
        }
        if (fs::exists(other)) {
            EXPECT_EQ(ReadFile(other), c.list);
        }
    }
}

// The table sorted by a number first, then by its order: as a stable
// sort by that order, those equal in the order they were added.
TEST(SiteRecord, ATableSortsByItsOrderAndKeepsTheOrderOfTheSame) {
    pagegen::FileTable table;
    std::vector<pagegen::WrittenFile> files;
    std::uint64_t seed = 12345;
    const std::string letters = "aAbBzZ1\xC3\xA9.";
    for (std::uint64_t i = 0; i < 3000; ++i) {
        std::string name;
        for (int k = 0; k < 1 + static_cast<int>(seed % 4); ++k) {
            seed = seed * 6364136223846793005ull + 1442695040888963407ull;
            name += letters[(seed >> 33) % letters.size()];
        }
        pagegen::WrittenFile f{i % 3 ? "INDIV" : "", name, i, 0, 0, 0, true};
        ASSERT_TRUE(table.Add(f));
        files.push_back(f);
    }
    auto up = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; };
    auto order = [&](std::string_view aKey, std::string_view a, std::string_view bKey, std::string_view b) {
        if (aKey != bKey) return aKey < bKey ? -1 : 1;
        for (std::size_t i = 0; i < a.size() && i < b.size(); ++i)
            if (up(a[i]) != up(b[i])) return up(a[i]) < up(b[i]) ? -1 : 1;
        return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
    };
    table.Sort(
        [&](const pagegen::FileTable& t, const pagegen::FileTable::Row& a, const pagegen::FileTable::Row& b) {
            return order(t.Key(a), t.NameView(a), t.Key(b), t.NameView(b));
        },
        // The folder alone: most rows are told apart by the order.
        [](const pagegen::FileTable& t, const pagegen::FileTable::Row& row) {
            return static_cast<std::uint64_t>(!t.Key(row).empty());
        });
    std::stable_sort(files.begin(), files.end(), [&](const pagegen::WrittenFile& a, const pagegen::WrittenFile& b) {
        return order(a.key, a.name, b.key, b.name) < 0;
    });
    ASSERT_EQ(table.size(), files.size());
    for (std::size_t i = 0; i < files.size(); ++i) {
        EXPECT_EQ(table.Key(table[i]), files[i].key) << i;
        EXPECT_EQ(table.NameView(table[i]), files[i].name) << i;
        EXPECT_EQ(table[i].digest, files[i].digest) << i;
    }
}

}  // namespace
