// Every file of the corpus of real GEDCOM files, normalised: the
// reference's result, the properties of any normalised file, and nothing
// changed by a second normalisation when the character-set line is in the
// header part.
#include <dirent.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "gedcom/normalise_engine.h"
#include "gedcom_reference.h"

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

TEST(Corpus, EveryFileNormalises) {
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
