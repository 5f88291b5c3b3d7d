// What the rewrite does with the character set decided for a file, read
// back by the page generator's reader: UTF-8 that no CHAR line declares
// keeps every byte and gets its CHAR line; a file that is not the ANSEL it
// declares keeps its bytes. The corpus files are skipped, saying where they
// were looked for, when the corpus folder is absent.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "corpus_fixture.h"
#include "gedcom/tree.h"
#include "rewrite/normalise_engine.h"

namespace {

long HighBytes(const std::string& text) {
    return std::count_if(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) >= 128; });
}

// A note without the blanks at the end of its lines (the rewrite removes
// them from every line that no CONC line continues).
std::string Untrailed(const std::string& note) {
    std::string out;
    for (char c : note) {
        if (c == '\n')
            while (!out.empty() && out.back() == ' ') out.pop_back();
        out += c;
    }
    while (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
}

// What the reader makes of the people of a file, in an order that does not
// depend on the order of the records.
std::vector<std::string> People(const std::string& file, gedcom::Charset expected) {
    const gedcom::Tree tree = gedcom::ReadTree(file);
    EXPECT_EQ(tree.charset, expected);
    std::vector<std::string> people;
    for (const gedcom::Person& p : tree.people) {
        std::string s = p.given + "/" + p.surname;
        for (const gedcom::Event& e : p.events) s += "|" + std::string(e.tag()) + " " + e.date + " " + e.place;
        for (gedcom::NoteIndex n : p.notes) s += "|" + Untrailed(tree.notes[n]);
        people.push_back(s);
    }
    std::sort(people.begin(), people.end());
    return people;
}

// The same people, read from two files; the first that differs, if any.
void ExpectSamePeople(const std::vector<std::string>& a, const std::vector<std::string>& b) {
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i]) {
            ADD_FAILURE() << "read as\n" << a[i] << "\ninstead of\n" << b[i];
            return;
        }
}

// The output's lines.
std::vector<std::string> Lines(const std::string& out) {
    std::vector<std::string> lines;
    for (std::size_t p = 0, e; (e = out.find("\r\n", p)) != std::string::npos; p = e + 2)
        lines.push_back(out.substr(p, e - p));
    return lines;
}

// "1 CHAR UTF-8" is the last line of the header record: after "0 HEAD" and
// its lines, just before the next level-0 line.
void ExpectCharLineEndsTheHeader(const std::string& out) {
    const std::vector<std::string> lines = Lines(out);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], "0 HEAD");
    std::size_t k = 1;
    while (k < lines.size() && lines[k][0] != '0') ++k;
    ASSERT_GE(k, 2u);
    EXPECT_EQ(lines[k - 1], "1 CHAR UTF-8");
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "1 CHAR UTF-8"), 1);
}

TEST(RewriteCharsets, UndeclaredUtf8KeepsEveryByte) {
    const std::string in =
        "0 HEAD\r\n1 SOUR X\r\n0 @I2@ INDI\r\n1 NAME Zo\xC3\xA9 /\xC3\x89tienne-M\xC3\xBCller/\r\n"
        "1 BIRT\r\n2 PLAC Saint-\xC3\x89tienne\r\n0 @I1@ INDI\r\n1 NAME Ann /B/\r\n0 TRLR\r\n";
    const std::string out = gedcom::NormaliseToString(in);
    EXPECT_EQ(HighBytes(out), HighBytes(in));
    ExpectCharLineEndsTheHeader(out);
    const std::vector<std::string> people = People(in, gedcom::Charset::kUtf8);
    ExpectSamePeople(People(out, gedcom::Charset::kUtf8), people);
    EXPECT_NE(std::find(people.begin(), people.end(), "Zoé/Étienne-Müller|BIRT  Saint-Étienne"), people.end());
}

TEST_F(Corpus, UndeclaredUtf8KeepsEveryByte) {
    const std::string in = CorpusFile("internet-wikipedia-gods.ged");
    ASSERT_EQ(HighBytes(in), 155);
    gedcom::NormaliseSummary summary;
    std::string out;
    gedcom::StringSink sink(out);
    summary = gedcom::NormaliseText(in, sink);
    EXPECT_EQ(summary.charset, gedcom::SourceCharset::kUtf8);
    EXPECT_TRUE(summary.charLineAdded);
    EXPECT_EQ(HighBytes(out), 155);
    EXPECT_THAT(out, testing::HasSubstr("CIMETI\xC3\x88RE"));
    ExpectCharLineEndsTheHeader(out);
    ExpectSamePeople(People(out, gedcom::Charset::kUtf8), People(in, gedcom::Charset::kUtf8));
}

TEST_F(Corpus, AnselThatIsWindows1251KeepsItsBytes) {
    const std::string in = CorpusFile("altree-ansel-actually-win1251.ged");
    // OVECHKIN, in Windows-1251.
    const std::string word = "\xCE\xC2\xC5\xD7\xCA\xC8\xCD";
    ASSERT_THAT(in, testing::HasSubstr(word));
    std::string out;
    gedcom::StringSink sink(out);
    const gedcom::NormaliseSummary summary = gedcom::NormaliseText(in, sink);
    EXPECT_EQ(summary.charset, gedcom::SourceCharset::kNotAnsel);
    EXPECT_THAT(summary.charsetReason, testing::HasSubstr("ANSEL leaves unassigned"));
    EXPECT_EQ(HighBytes(out), HighBytes(in));
    EXPECT_THAT(out, testing::HasSubstr(word));
    ExpectSamePeople(People(out, gedcom::Charset::kWindows1252), People(in, gedcom::Charset::kWindows1252));
}

}  // namespace
