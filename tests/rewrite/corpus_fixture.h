// The tests that read the corpus of real GEDCOM files: skipped, saying
// where they looked, when its folder is absent.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "support/files.h"

class Corpus : public ::testing::Test {
protected:
    void SetUp() override {
        struct stat st;
        if (stat(TILBERON_CORPUS_DIR, &st) != 0 || !S_ISDIR(st.st_mode))
            GTEST_SKIP() << "no GEDCOM corpus in " << TILBERON_CORPUS_DIR << " (set TILBERON_CORPUS_DIR)";
    }
    // The bytes of one of its files, "" when it has none of that name.
    static std::string CorpusFile(const std::string& name) {
        return testing_support::ReadFile(std::string(TILBERON_CORPUS_DIR) + "/" + name);
    }
};
