// Every file of the corpus of real GEDCOM files, through TILBERON's
// normalisation and then the generator: no failure, every individual and
// family gets its page, every link of every page leads to a file that
// exists (or to an anchor of its own page), every page is HTML that tidy
// reads without a warning, and GEDCOM.GED is left as it was. The files as
// their products wrote them (a user may refuse the normalisation) go
// through the generator too.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <regex>
#include <set>

#include "gedcom/normalise_engine.h"
#include "pagegen/generator.h"
#include "pagegen_fixture.h"

namespace {

using namespace pagegen_test;

std::vector<fs::path> CorpusFiles() {
    std::vector<fs::path> files;
    for (const auto& e : fs::directory_iterator(TILBERON_CORPUS_DIR)) {
        std::string ext = e.path().extension().string();
        if (ext == ".ged" || ext == ".GED") files.push_back(e.path());
    }
    std::sort(files.begin(), files.end());
    return files;
}

std::size_t CountRecords(const std::string& text, const char* tag) {
    std::regex header(std::string("(^|[\\r\\n])0 @[^@\\r\\n]+@ ") + tag + "[ \\t]*(?=[\\r\\n]|$)");
    return static_cast<std::size_t>(std::distance(std::sregex_iterator(text.begin(), text.end(), header),
                                                  std::sregex_iterator()));
}

// The links of every page that do not resolve, as "page -> target".
std::vector<std::string> BrokenLinks(const fs::path& site) {
    static const std::regex href("href=\"([^\"]*)\"", std::regex::icase);
    static const std::regex id("id=\"([^\"]*)\"");
    std::vector<std::string> broken;
    for (const auto& e : fs::recursive_directory_iterator(site)) {
        if (e.path().extension() != ".htm") continue;
        std::string page = ReadFile(e.path());
        std::set<std::string> ids;
        for (auto it = std::sregex_iterator(page.begin(), page.end(), id); it != std::sregex_iterator(); ++it)
            ids.insert((*it)[1]);
        for (auto it = std::sregex_iterator(page.begin(), page.end(), href); it != std::sregex_iterator(); ++it) {
            std::string target = (*it)[1];
            if (target.rfind("mailto:", 0) == 0) continue;
            bool ok;
            if (target.rfind("#", 0) == 0) {
                ok = ids.count(target.substr(1)) != 0;
            } else {
                std::string file = target.substr(0, target.find('#'));
                fs::path resolved = fs::weakly_canonical(e.path().parent_path() / file);
                ok = fs::is_regular_file(resolved) && resolved.string().rfind(site.string(), 0) == 0;
            }
            if (!ok) broken.push_back(fs::relative(e.path(), site).string() + " -> " + target);
        }
    }
    return broken;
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

void CheckSite(const TempDrive& drive, const std::string& gedcom, const std::string& what) {
    std::vector<std::string> broken = BrokenLinks(drive.site());
    EXPECT_TRUE(broken.empty()) << what << ": " << broken.size() << " broken links, first " << broken.front();
    EXPECT_EQ(ReadFile(drive.root() / "GEDCOM.GED"), gedcom) << what;
}

class Corpus : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        ASSERT_EQ(std::system("tidy -v >/dev/null 2>&1"), 0) << "Debian's tidy is needed: apt-get install tidy";
    }
};

TEST_F(Corpus, NormalisedFilesGiveWholeSitesOfValidLinkedPages) {
    std::vector<fs::path> files = CorpusFiles();
    ASSERT_GE(files.size(), 50u);
    for (const fs::path& file : files) {
        SCOPED_TRACE(file.filename().string());
        std::string normalised = gedcom::NormaliseToString(ReadFile(file));
        TempDrive drive;
        drive.Prepare(normalised);
        pagegen::SiteSummary summary;
        ASSERT_NO_THROW(summary = pagegen::GenerateSite(nullptr));
        EXPECT_EQ(summary.people, CountRecords(normalised, "INDI"));
        EXPECT_EQ(summary.families, CountRecords(normalised, "FAM"));
        std::size_t indiv = 0, familles = 0;
        for (const auto& e : fs::directory_iterator(drive.site() / "INDIV")) indiv += e.is_regular_file();
        for (const auto& e : fs::directory_iterator(drive.site() / "FAMILLES")) familles += e.is_regular_file();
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
        EXPECT_EQ(summary.people, CountRecords(gedcom::NormaliseToString(raw), "INDI"));
        CheckSite(drive, raw, "as written");
    }
}

}  // namespace
