// Every file of the corpus of real GEDCOM files, through TILBERON's
// normalisation and then the generator: no failure, every individual and
// family gets its page, every link of every page leads to a file that
// exists (or to an anchor of its own page), every page is HTML that tidy
// reads without a warning, and GEDCOM.GED is left as it was. The files as
// their products wrote them (a user may refuse the normalisation) go
// through the generator too, and the example export's pictures are shown
// where the tree puts them.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <map>
#include <regex>
#include <set>

#include "pagegen/generator.h"
#include "pagegen_fixture.h"

namespace {

using namespace pagegen_test;

std::vector<fs::path> CorpusFiles() {
    std::vector<fs::path> files;
    if (!fs::is_directory(TILBERON_CORPUS_DIR)) return files;
    for (const auto& e : fs::directory_iterator(TILBERON_CORPUS_DIR)) {
        std::string ext = e.path().extension().string();
        if (ext == ".ged" || ext == ".GED") files.push_back(e.path());
    }
    std::sort(files.begin(), files.end());
    return files;
}

// The records of a kind, with or without an identifier: a GEDCOM 7 record
// that nothing points to may have none, and it is a person all the same.
std::size_t CountRecords(const std::string& text, const char* tag) {
    std::regex header(std::string("(^|[\\r\\n])0 (@[^@\\r\\n]+@ )?") + tag + "[ \\t]*(?=[\\r\\n]|$)");
    return static_cast<std::size_t>(
        std::distance(std::sregex_iterator(text.begin(), text.end(), header), std::sregex_iterator()));
}

// tidy's report on the pages; empty when it has nothing to say.
std::string TidyReport(const std::vector<fs::path>& pages, int& status) {
    status = 0;
    std::string report;
    for (std::size_t from = 0; from < pages.size(); from += 400) {
        std::string cmd = "tidy -q -e -utf8 --gnu-emacs yes";
        for (std::size_t i = from; i < std::min(pages.size(), from + 400); ++i) cmd += " '" + pages[i].string() + "'";
        cmd += " 2>&1";
        FILE* p = popen(cmd.c_str(), "r");
        if (!p) {
            status = 127;
            return "tidy could not be started";
        }
        char buf[4096];
        std::size_t n;
        while ((n = fread(buf, 1, sizeof buf, p)) > 0) report.append(buf, n);
        int rc = pclose(p);
        status = std::max(status, WIFEXITED(rc) ? WEXITSTATUS(rc) : 127);
    }
    return report;
}

// What a page's text (its tags dropped) holds that the site must never
// publish: a year after 1900 or an e-mail address; empty when none.
std::string Unpublishable(const std::string& page) {
    static const std::regex tag("<[^>]*>");
    static const std::regex leak(
        "(^|[^0-9])(19[0-9][1-9]|19[1-9]0|2[01][0-9][0-9])($|[^0-9])|[A-Za-z0-9._-]@[A-Za-z0-9-]+\\.[A-Za-z]");
    // Neither an identifier ("individu @I1950@ (absent du fichier)"), nor a
    // year before the era, nor a count of the indexes, nor a place's
    // coordinates is one of those.
    static const std::regex allowed(
        "@[^@ \\n]+@|[0-9]+ (individus?|personnes? vivantes?|lieux|sources?|citations?|événements?)[ ,.)]|"
        "[0-9]+(/[0-9]+)? av\\. J\\.-C\\.|-?[0-9]+\\.[0-9]+, -?[0-9]+\\.[0-9]+");
    std::string text = std::regex_replace(std::regex_replace(page, tag, " "), allowed, " ");
    std::smatch m;
    if (!std::regex_search(text, m, leak)) return std::string();
    std::size_t at = static_cast<std::size_t>(m.position(0));
    return text.substr(at < 40 ? 0 : at - 40, 100);
}

void CheckSite(const TempDrive& drive, const std::string& gedcom, const std::string& what) {
    std::vector<std::string> broken = BrokenLinks(drive.site());
    EXPECT_TRUE(broken.empty()) << what << ": " << broken.size() << " broken links, first " << broken.front();
    for (const auto& e : fs::recursive_directory_iterator(drive.site())) {
        if (e.path().extension() != ".htm" || e.path().parent_path() == drive.site()) continue;
        std::string leak = Unpublishable(ReadFile(e.path()));
        EXPECT_EQ(leak, "") << what << ": " << e.path().filename();
    }
    EXPECT_EQ(ReadFile(drive.root() / "GEDCOM.GED"), gedcom) << what;
}

// The file as the rewrite leaves it: the page generator takes what
// tilberon-normalise writes, as TILBERON hands it over.
std::string Normalised(const fs::path& file) {
    std::string pattern = (fs::temp_directory_path() / "normalised-XXXXXX").string();
    const int fd = mkstemp(pattern.data());
    EXPECT_GE(fd, 0);
    if (fd >= 0) close(fd);
    const fs::path written = pattern;
    const std::string command = std::string("'") + TILBERON_BINARY_DIR + "/tilberon-normalise' '" + file.string() +
                                "' -o '" + written.string() + "' >/dev/null 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    std::string text = ReadFile(written);
    fs::remove(written);
    return text;
}

class Corpus : public ::testing::Test {
protected:
    void SetUp() override {
        if (!fs::is_directory(TILBERON_CORPUS_DIR))
            GTEST_SKIP() << "no corpus in " << TILBERON_CORPUS_DIR << " (see README: The corpus)";
    }
    static void SetUpTestSuite() {
        ASSERT_EQ(std::system("tidy -v >/dev/null 2>&1"), 0) << "Debian's tidy is needed: apt-get install tidy";
    }
};

TEST_F(Corpus, NormalisedFilesGiveWholeSitesOfValidLinkedPages) {
    std::vector<fs::path> files = CorpusFiles();
    ASSERT_GE(files.size(), 50u);
    for (const fs::path& file : files) {
        SCOPED_TRACE(file.filename().string());
        std::string normalised = Normalised(file);
        TempDrive drive;
        drive.Prepare(normalised);
        pagegen::SiteSummary summary;
        ASSERT_NO_THROW(summary = pagegen::GenerateSite(nullptr));
        EXPECT_EQ(summary.people, CountRecords(normalised, "INDI"));
        EXPECT_EQ(summary.families, CountRecords(normalised, "FAM"));
        std::size_t indiv = 0, familles = 0;
        for (const auto& e : fs::directory_iterator(drive.site() / "indiv")) indiv += e.is_regular_file();
        for (const auto& e : fs::directory_iterator(drive.site() / "familles")) familles += e.is_regular_file();
        EXPECT_EQ(indiv, summary.people);
        EXPECT_EQ(familles, summary.families);
        CheckSite(drive, normalised, "normalised");

        std::vector<fs::path> pages;
        for (const auto& e : fs::recursive_directory_iterator(drive.site()))
            if (e.path().extension() == ".htm" && e.path().parent_path() != drive.site()) pages.push_back(e.path());
        int status;
        std::string report = TidyReport(pages, status);
        EXPECT_EQ(status, 0) << report.substr(0, 2000);
        // The home page is TILBERON's old-style HTML: warnings, but no error.
        TidyReport({drive.site() / "index.htm"}, status);
        EXPECT_LT(status, 2);
    }
}

TEST_F(Corpus, FilesAsTheirProductsWroteThemToo) {
    for (const fs::path& file : CorpusFiles()) {
        SCOPED_TRACE(file.filename().string());
        std::string raw = ReadFile(file);
        TempDrive drive;
        drive.Prepare(raw);
        pagegen::SiteSummary summary;
        ASSERT_NO_THROW(summary = pagegen::GenerateSite(nullptr));
        // The normalisation keeps every record: the same count either way.
        EXPECT_EQ(summary.people, CountRecords(Normalised(file), "INDI"));
        CheckSite(drive, raw, "as written");
    }
}

// The example export names its pictures by where they were on the machine
// that wrote it; put on the drive under their names, every link is shown:
// those of people, of their events, of a family and of a source.
TEST_F(Corpus, EveryPictureOfTheExampleExportIsShownWhereTheTreePutsIt) {
    const fs::path file = fs::path(TILBERON_CORPUS_DIR) / "gramps-example-export.ged";
    if (!fs::exists(file)) GTEST_SKIP() << "no " << file;
    TempDrive drive;
    drive.Prepare(ReadFile(file));
    fs::create_directories(drive.root() / "media");
    const std::string jpeg = std::string("\xFF\xD8\xFF\xE0", 4) + "jpeg",
                      png = std::string("\x89PNG\r\n\x1A\n", 8) + "png";
    for (const char* name :
         {"scanned_microfilm.png", "Alimehemet.jpg", "E_W_Dahlgren.jpg", "654px-Aksel_Andersson.jpg",
          "Gunnlaugur_Larusson_-_Yawn.jpg", "1897_expeditionsmannschaft_rio_a.jpg", "AntoineClaudet.png"})
        WriteFile(drive.root() / "media" / name, fs::path(name).extension() == ".png" ? png : jpeg);
    pagegen::SiteSummary summary = pagegen::GenerateSite(nullptr);
    EXPECT_EQ(summary.missingPictures, 0u);
    EXPECT_EQ(summary.picturesCopied, 7u);
    // Each OBJE line once on the page of what holds it (fourteen, one of
    // them twice on I0044's: his death and his burial show the same picture).
    std::map<std::string, std::size_t> shown;
    std::size_t all = 0;
    for (const char* folder : {"indiv", "familles", "sources"})
        for (const auto& e : fs::directory_iterator(drive.site() / folder)) {
            std::string page = ReadFile(e.path());
            for (std::size_t at = page.find("src=\"../images/"); at != std::string::npos;
                 at = page.find("src=\"../images/", at + 1)) {
                ++shown[std::string(folder) + "/" + e.path().filename().string()];
                ++all;
            }
        }
    EXPECT_EQ(all, 14u);
    EXPECT_EQ(shown["indiv/I0044.htm"], 5u);  // his own two, his birth's scan, his death's and burial's
    EXPECT_EQ(shown["familles/F0017.htm"], 1u);
    EXPECT_EQ(shown["sources/S0000.htm"], 1u);
    std::string gallery = ReadFile(drive.site() / "galerie" / "index.htm");
    std::size_t entries = 0;
    for (std::size_t at = gallery.find("<li><figure"); at != std::string::npos;
         at = gallery.find("<li><figure", at + 1))
        ++entries;
    EXPECT_EQ(entries, 7u);
}

}  // namespace
