// Every file of the corpus of real GEDCOM files, normalised: the
// reference's result, the properties of any normalised file, what other
// readers rely on, and nothing changed by a second normalisation when the
// character-set line is in the header part. Skipped when the corpus folder
// is absent.
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "corpus_fixture.h"
#include "gedcom_reference.h"
#include "rewrite/normalise_engine.h"

namespace {

std::vector<std::string> CorpusFiles() {
    std::vector<std::string> files;
    if (DIR* d = opendir(TILBERON_CORPUS_DIR)) {
        while (dirent* e = readdir(d)) {
            std::string name = e->d_name;
            std::string lower = name;
            std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
            if (lower.size() > 4 && lower.compare(lower.size() - 4, 4, ".ged") == 0) files.push_back(name);
        }
        closedir(d);
    }
    std::sort(files.begin(), files.end());
    return files;
}

std::string Read(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

// The pointers of a text's lines that name an identifier of one of its
// records, and the trailing blanks of the lines that a CONC line continues.
struct Links {
    long resolved = 0, dangling = 0, blanksBeforeConc = 0;
};
Links LinksOf(const std::vector<std::string>& lines) {
    std::set<std::string> ids;
    for (const std::string& l : lines)
        if (!reference::Xref(l).empty()) ids.insert(reference::Xref(text::TrimTrailingBlanks(l)));
    Links links;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        std::string id = reference::Pointer(text::TrimTrailingBlanks(lines[i]));
        if (!id.empty()) ++(ids.count(id) ? links.resolved : links.dangling);
        if (i + 1 < lines.size() && reference::IsConc(lines[i + 1]))
            links.blanksBeforeConc += static_cast<long>(lines[i].size() - text::TrimTrailingBlanks(lines[i]).size());
    }
    return links;
}

// What a reader of the rewritten file relies on: the trailer last, every
// pointer that found its record still finding it, the text of CONC lines
// whole, and a second rewrite changing nothing.
TEST_F(Corpus, RewrittenFilesStayWholeGedcom) {
    std::vector<std::string> files = CorpusFiles();
    ASSERT_GE(files.size(), 50u);
    for (const std::string& name : files) {
        SCOPED_TRACE(name);
        const std::string in = Read(std::string(TILBERON_CORPUS_DIR) + "/" + name);
        const std::string out = gedcom::NormaliseToString(in);
        const std::vector<std::string> before = reference::TextLines(in, reference::Decide(in));
        const std::vector<std::string> after = reference::Lines(out);
        const bool trailer = std::any_of(before.begin(), before.end(),
                                         [](const std::string& l) { return text::TrimTrailingBlanks(l) == "0 TRLR"; });
        if (trailer) {
            EXPECT_TRUE(!after.empty() && after.back() == "0 TRLR") << "the trailer is not last";
        }
        const Links a = LinksOf(before), b = LinksOf(after);
        EXPECT_GE(b.resolved, a.resolved) << "pointers left dangling: " << b.dangling << " against " << a.dangling;
        EXPECT_EQ(b.blanksBeforeConc, a.blanksBeforeConc) << "blanks before CONC lines lost";
        if (reference::IdempotenceExpected(in)) {
            EXPECT_TRUE(gedcom::NormaliseToString(out) == out) << "second rewrite";
        }
    }
}

// The files whose words ran together at a CONC line (after a level-0 line,
// after a line with several blanks past its level) keep every such blank.
TEST_F(Corpus, BlanksBeforeConcKeptWhereTheyWereLost) {
    for (const char* name : {"paf5-english-tudor.ged", "willis-ansel.ged", "libgedcom-perl-royal.ged"}) {
        SCOPED_TRACE(name);
        const std::string in = Read(std::string(TILBERON_CORPUS_DIR) + "/" + name);
        ASSERT_FALSE(in.empty()) << "missing from the corpus";
        const long before = LinksOf(reference::Lines(in)).blanksBeforeConc;
        EXPECT_GT(before, 0);
        EXPECT_EQ(LinksOf(reference::Lines(gedcom::NormaliseToString(in))).blanksBeforeConc, before);
    }
}

// g7-xref.ged: an individual @1@ beside @I1@, and identifiers of every
// shape: after the rewrite no identifier heads two records.
TEST_F(Corpus, NoIdentifierTwiceInTheXrefFile) {
    const std::string path = std::string(TILBERON_CORPUS_DIR) + "/g7-xref.ged";
    struct stat st;
    if (stat(path.c_str(), &st) != 0) GTEST_SKIP() << "no " << path;
    const std::string out = gedcom::NormaliseToString(Read(path));
    std::set<std::string> ids;
    long records = 0;
    for (const std::string& l : reference::Lines(out)) {
        const std::string id = reference::Xref(l);
        if (id.empty()) continue;
        ++records;
        EXPECT_TRUE(ids.insert(id).second) << "@" << id << "@ twice";
    }
    EXPECT_EQ(records, 6);
    EXPECT_TRUE(ids.count("I1") && ids.count("I1_2"));
    EXPECT_EQ(LinksOf(reference::Lines(out)).dangling, 0);
}

TEST_F(Corpus, EveryFileNormalises) {
    std::vector<std::string> files = CorpusFiles();
    ASSERT_GE(files.size(), 50u) << "corpus not found in " << TILBERON_CORPUS_DIR;
    int idempotent = 0;
    for (const std::string& name : files) {
        SCOPED_TRACE(name);
        const std::string in = Read(std::string(TILBERON_CORPUS_DIR) + "/" + name);
        const std::string out = gedcom::NormaliseToString(in);
        // (Compared whole, without printing megabytes when they differ.)
        EXPECT_TRUE(out == reference::Normalise(in)) << "differs from the reference";
        EXPECT_EQ(reference::Violations(in, out), "");
        gedcom::EngineOptions many;
        many.threads = 3;
        many.chunkBytes = 4096;
        many.sliceBytes = 1000;
        EXPECT_TRUE(gedcom::NormaliseToString(in, many) == out) << "in chunks";
        gedcom::EngineOptions windows;
        windows.windowBytes = 20000;
        EXPECT_TRUE(gedcom::NormaliseToString(in, windows) == out) << "in windows";
        if (reference::IdempotenceExpected(in)) {
            ++idempotent;
            EXPECT_TRUE(gedcom::NormaliseToString(out) == out) << "second normalisation changed it";
        }
    }
    // Most files have their character-set line in the header.
    EXPECT_GE(idempotent, 40);
}

}  // namespace
