// The index of every person, cut into pages, and the search over the
// site's static search index, run through the site's own script.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <regex>
#include <set>

#include "gedcom/tree.h"
#include "pagegen/generator.h"
#include "pagegen/pages.h"
#include "pagegen/search_script.h"
#include "pagegen_fixture.h"

namespace {

using namespace pagegen_test;

// 400 AUBERT (one letter over a page), 100 BERNARD, one ZOLA.
std::string LongTree() {
    std::string g = "0 HEAD\r\n1 CHAR UTF-8\r\n";
    for (int i = 0; i < 400; ++i)
        g += "0 @A" + std::to_string(i) + "@ INDI\r\n1 NAME Jean" + std::to_string(1000 + i) +
             " /Aubert/\r\n1 DEAT Y\r\n";
    for (int i = 0; i < 100; ++i) g += "0 @B" + std::to_string(i) + "@ INDI\r\n1 NAME Paul /Bernard/\r\n1 DEAT Y\r\n";
    // 350 unions: each AUBERT with a BERNARD.
    for (int i = 0; i < 350; ++i)
        g += "0 @F" + std::to_string(i) + "@ FAM\r\n1 HUSB @A" + std::to_string(i) + "@\r\n1 WIFE @B" +
             std::to_string(i % 100) + "@\r\n";
    g += "0 @Z1@ INDI\r\n1 NAME \xC3\x89mile /Zola/\r\n1 BIRT\r\n2 DATE 1840\r\n1 DEAT\r\n2 DATE 1902\r\n0 TRLR\r\n";
    return g;
}

std::vector<std::string> Matches(const std::string& text, const std::string& pattern) {
    std::regex re(pattern);
    std::vector<std::string> out;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), re); it != std::sregex_iterator(); ++it)
        out.push_back((*it)[1]);
    return out;
}

TEST(AllPersons, LongIndexCutByLetterThenNumberAndLinkedBothWays) {
    TempDrive drive;
    drive.Prepare(LongTree());
    pagegen::GenerateSite(nullptr);
    fs::path dir = drive.site() / "personnes";
    std::string index = ReadFile(dir / "index.htm");
    EXPECT_THAT(index, testing::HasSubstr("501 individus."));
    // The index page names each part with its first and last entry.
    std::vector<std::string> parts = Matches(index, "<li><a href=\"([^\"]+)\">");
    EXPECT_EQ(parts, (std::vector<std::string>{"A.htm", "A-2.htm", "B.htm", "Z.htm"}));
    EXPECT_THAT(index, testing::HasSubstr("<a href=\"A.htm\">A (1)</a> : AUBERT Jean1000 – AUBERT Jean1199 (200)"));
    std::multiset<std::string> listed;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        std::string page = ReadFile(dir / parts[i]);
        // Back to the index, to every other part, to the previous and next.
        EXPECT_THAT(page, testing::HasSubstr("<a href=\"index.htm\">Sommaire</a>")) << parts[i];
        for (std::size_t j = 0; j < parts.size(); ++j)
            if (j != i) {
                EXPECT_THAT(page, testing::HasSubstr("<a href=\"" + parts[j] + "\">")) << parts[i] << " " << parts[j];
            }
        if (i > 0) {
            EXPECT_THAT(page, testing::HasSubstr("<a href=\"" + parts[i - 1] + "\" rel=\"prev\">")) << parts[i];
        }
        if (i + 1 < parts.size()) {
            EXPECT_THAT(page, testing::HasSubstr("<a href=\"" + parts[i + 1] + "\" rel=\"next\">")) << parts[i];
        }
        std::vector<std::string> people = Matches(page, "<li><a href=\"\\.\\./indiv/([^\"]+)\">");
        EXPECT_LE(people.size(), 300u) << parts[i];
        listed.insert(people.begin(), people.end());
        // Read left to right: one grid list, not columns read downwards.
        EXPECT_THAT(page, testing::HasSubstr("<ul class=\"colonnes\">"));
    }
    // Every person once, and in order within a part.
    EXPECT_EQ(listed.size(), 501u);
    EXPECT_EQ(std::set<std::string>(listed.begin(), listed.end()).size(), 501u);
    std::string z = ReadFile(dir / "Z.htm");
    EXPECT_THAT(z, testing::HasSubstr("ZOLA \xC3\x89mile</a> <span class=\"annees\">(° 1840)</span>"));
    std::string a2 = ReadFile(dir / "A-2.htm");
    EXPECT_LT(a2.find("Jean1200"), a2.find("Jean1399"));
    EXPECT_EQ(BrokenLinks(drive.site()), std::vector<std::string>{});
    // A tree that fits one page again: the parts go.
    WriteFile(drive.root() / "GEDCOM.GED", "0 HEAD\r\n0 @Z1@ INDI\r\n1 NAME Emile /Zola/\r\n1 DEAT Y\r\n0 TRLR\r\n");
    pagegen::GenerateSite(nullptr);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
}

// The pages of a cut list, each with the entries it holds, checked to be
// linked to every other page of the list (and to the previous and next).
std::vector<std::vector<std::string>> CheckParts(const fs::path& dir, const std::vector<std::string>& parts,
                                                 const std::string& entry) {
    std::vector<std::vector<std::string>> entries;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        std::string page = ReadFile(dir / parts[i]);
        for (std::size_t j = 0; j < parts.size(); ++j)
            if (j != i) {
                EXPECT_THAT(page, testing::HasSubstr("<a href=\"" + parts[j] + "\">")) << parts[i] << " " << parts[j];
            }
        if (i > 0) {
            EXPECT_THAT(page, testing::HasSubstr("<a href=\"" + parts[i - 1] + "\" rel=\"prev\">")) << parts[i];
        }
        if (i + 1 < parts.size()) {
            EXPECT_THAT(page, testing::HasSubstr("<a href=\"" + parts[i + 1] + "\" rel=\"next\">")) << parts[i];
        }
        entries.push_back(Matches(page, entry));
        EXPECT_LE(entries.back().size(), 300u) << parts[i];
    }
    return entries;
}

TEST(LongLists, SurnamePagesAndSpouseListsCutIntoLinkedParts) {
    TempDrive drive;
    drive.Prepare(LongTree());
    pagegen::GenerateSite(nullptr);
    // 400 AUBERT: two pages of 200, in order of the given names.
    auto surname =
        CheckParts(drive.site() / "patro", {"AUBERT.htm", "AUBERT__p2.htm"}, "<li><a href=\"\\.\\./indiv/([^\"]+)\">");
    ASSERT_EQ(surname.size(), 2u);
    EXPECT_EQ(surname[0].size(), 200u);
    EXPECT_EQ(surname[1].size(), 200u);
    EXPECT_EQ(surname[0].front(), "A0.htm");
    EXPECT_EQ(surname[1].back(), "A399.htm");
    EXPECT_THAT(ReadFile(drive.site() / "patro" / "AUBERT__p2.htm"), testing::HasSubstr("<h1>AUBERT (2)</h1>"));
    // 100 BERNARD: one page, no part links.
    EXPECT_THAT(ReadFile(drive.site() / "patro" / "BERNARD.htm"), testing::Not(testing::HasSubstr("class=\"pages\"")));
    // 350 husbands, all under A: the index names two pages of 175.
    std::string husbands = ReadFile(drive.site() / "epoux" / "index.htm");
    EXPECT_EQ(Matches(husbands, "<li><a href=\"([^\"]+)\">"), (std::vector<std::string>{"A.htm", "A-2.htm"}));
    auto lines = CheckParts(drive.site() / "epoux", {"A.htm", "A-2.htm"}, "<li><a href=\"\\.\\./familles/([^\"]+)\">");
    EXPECT_EQ(lines[0].size() + lines[1].size(), 350u);
    EXPECT_THAT(ReadFile(drive.site() / "epouses" / "index.htm"),
                testing::HasSubstr("<a href=\"B-2.htm\">B (2)</a> : BERNARD Paul"));
    EXPECT_TRUE(fs::exists(drive.site() / "epouses" / "B-2.htm"));
    // Every page, the lists' included, in columns read left to right.
    EXPECT_THAT(ReadFile(drive.site() / "genealogie.css"), testing::HasSubstr("ul.liste { display: grid;"));
    EXPECT_EQ(BrokenLinks(drive.site()), std::vector<std::string>{});
}

TEST(AllPersons, ReachedFromTheHomePageAndEveryPage) {
    TempDrive drive;
    drive.Prepare(
        "0 HEAD\r\n0 @I1@ INDI\r\n1 NAME Jean /Dupont/\r\n1 DEAT Y\r\n1 FAMS @F1@\r\n"
        "0 @I2@ INDI\r\n1 NAME Anne /Roux/\r\n1 DEAT Y\r\n1 FAMS @F1@\r\n"
        "0 @F1@ FAM\r\n1 HUSB @I1@\r\n1 WIFE @I2@\r\n0 TRLR\r\n");
    pagegen::GenerateSite(nullptr);
    std::string home = ReadFile(drive.site() / "index.htm");
    EXPECT_THAT(home, testing::HasSubstr("<A HREF=\"personnes/index.htm\">Index des individus</A>"));
    EXPECT_THAT(home, testing::HasSubstr("<script src=\"recherche.js\" data-index=\"recherche/\" defer></script>"));
    for (const auto& [name, page] : drive.SiteFiles()) {
        if (name.size() < 4 || name.substr(name.size() - 4) != ".htm" || name == "index.htm") continue;
        // The pages of the site folder itself lead from there.
        const std::string base = name.find('/') == std::string::npos ? "" : "../";
        EXPECT_THAT(page, testing::HasSubstr("<a href=\"" + base + "personnes/index.htm\">Individus</a>")) << name;
        EXPECT_THAT(page, testing::HasSubstr("<input type=\"search\" id=\"recherche\"")) << name;
        EXPECT_THAT(page, testing::HasSubstr("<script src=\"" + base +
                                             "recherche.js\" data-index=\"recherche/\" defer></script>"))
            << name;
    }
    // A short list stays on one page, under letter headings.
    std::string index = ReadFile(drive.site() / "personnes" / "index.htm");
    EXPECT_THAT(index, testing::HasSubstr("<h2 id=\"lettre-1\">D</h2>"));
    EXPECT_THAT(index, testing::HasSubstr("<h2 id=\"lettre-2\">R</h2>"));
    EXPECT_EQ(std::distance(fs::directory_iterator(drive.site() / "personnes"), fs::directory_iterator()), 1);
    EXPECT_EQ(BrokenLinks(drive.site()), std::vector<std::string>{});
}

// What the site's search script shows for each query, one line per result.
std::string Search(const fs::path& site, const std::vector<std::string>& queries) {
    std::string cmd = "node " + (fs::path(TILBERON_SOURCE_DIR) / "tests/pagegen/search/harness.js").string() + " '" +
                      site.string() + "'";
    for (const std::string& q : queries) cmd += " '" + q + "'";
    std::string out;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return "node could not be started";
    char buf[4096];
    while (std::size_t n = fread(buf, 1, sizeof buf, p)) out.append(buf, n);
    int status = pclose(p);
    if (status != 0) out += "exit status " + std::to_string(status);
    return out;
}

TEST(Search, ResultsAsTypedFromEveryWordAccentsIgnored) {
    ASSERT_EQ(std::system("node --version >/dev/null 2>&1"), 0) << "Debian's nodejs is needed: apt-get install nodejs";
    TempDrive drive;
    drive.Prepare(LongTree());
    pagegen::GenerateSite(nullptr);
    std::string out = Search(drive.site(), {"emile", "ZOL ém", "jean13", "paul bern", "xyz", "\"<", "é"});
    EXPECT_EQ(
        out,
        "? emile\nZOLA \xC3\x89mile\t (° 1840)\tindiv/Z1.htm\n"
        "? ZOL ém\nZOLA \xC3\x89mile\t (° 1840)\tindiv/Z1.htm\n"
        "? jean13\n"
            // 100 matches: the first 50 shown, and how many there are.
            +
            [] {
                std::string s;
                for (int i = 1300; i < 1350; ++i)
                    s += "AUBERT Jean" + std::to_string(i) + "\t\tindiv/A" + std::to_string(i - 1000) + ".htm\n";
                return s;
            }() +
            "! 100 individus trouvés ; les 50 premiers sont affichés.\n"
            "? paul bern\n" +
            [] {
                std::string s;
                for (int i = 0; i < 50; ++i) s += "BERNARD Paul\t\tindiv/B" + std::to_string(i) + ".htm\n";
                return s;
            }() +
            "! 100 individus trouvés ; les 50 premiers sont affichés.\n"
            "? xyz\n! Aucun individu trouvé.\n"
            "? \"<\n"
            "? é\n! Tapez au moins deux lettres.\n");
    // Each name is in the file of each of its words' first two letters
    // only, and only those files are written.
    std::vector<std::string> written;
    for (const auto& [name, content] : drive.SiteFiles()) {
        if (name.rfind("recherche/", 0) != 0) continue;
        written.push_back(name.substr(10));
        std::string key = name.substr(10, 2);
        EXPECT_EQ(content.find("ZOLA") != std::string::npos, key == "zo" || key == "em") << name;
        EXPECT_EQ(content.find("AUBERT") != std::string::npos, key == "au" || key == "je") << name;
        // ASCII only: read alike by a page in any encoding (the home page says none).
        EXPECT_TRUE(std::all_of(content.begin(), content.end(), [](char c) {
            return static_cast<unsigned char>(c) < 0x80;
        })) << name;
    }
    EXPECT_EQ(written, (std::vector<std::string>{"au.js", "be.js", "em.js", "je.js", "pa.js", "zo.js"}));
}

// A start of names too crowded for one light file: cut by the third
// letter, each part found as typed.
TEST(Search, ACrowdedStartIsCutByTheThirdLetter) {
    ASSERT_EQ(std::system("node --version >/dev/null 2>&1"), 0) << "Debian's nodejs is needed: apt-get install nodejs";
    std::string gedcom = "0 HEAD\n1 CHAR UTF-8\n";
    // Each given name a word of its own: "Thomas Bcd".
    auto letters = [](int i) {
        return std::string{static_cast<char>('B' + i / 400), static_cast<char>('a' + i / 20 % 20),
                           static_cast<char>('a' + i % 20)};
    };
    for (int i = 0; i < 12000; ++i)
        gedcom += "0 @I" + std::to_string(i) + "@ INDI\n1 NAME " + (i % 2 ? "Thomas " : "Thibault ") + letters(i) +
                  " /Martin/\n1 DEAT Y\n";
    TempDrive drive;
    drive.Prepare(gedcom + "0 TRLR\n");
    pagegen::GenerateSite(nullptr);
    std::string cut = ReadFile(drive.site() / "recherche" / "th.js");
    EXPECT_EQ(cut, "rechercheDonnees(\"th\",\"indiv/\",[],1);\n");
    for (const char* part : {"tho.js", "thi.js"}) {
        std::uintmax_t size = fs::file_size(drive.site() / "recherche" / part);
        EXPECT_LT(size, pagegen::kSearchFileMost) << part;
        EXPECT_GT(size, 100u * 1024) << part;
    }
    std::string out = Search(drive.site(), {"th", "thomas " + letters(4999), "thibault " + letters(4998) + " mar",
                                            "martin thomas " + letters(5999)});
    // Typed alone, "th" finds the names with a word that ends there
    // ("[th" is one), and tells how to find the others.
    EXPECT_EQ(out,
              "? th\nMARTIN Thomas th\t\tindiv/I11987.htm\nMARTIN Thomas [th\t\tindiv/I10387.htm\n"
              "MARTIN Thomas \\th\t\tindiv/I10787.htm\nMARTIN Thomas ]th\t\tindiv/I11187.htm\n"
              "MARTIN Thomas ^th\t\tindiv/I11587.htm\n! Tapez une lettre de plus pour les noms plus longs.\n"
              "? thomas " +
                  letters(4999) + "\nMARTIN Thomas " + letters(4999) +
                  "\t\tindiv/I4999.htm\n"
                  "? thibault " +
                  letters(4998) + " mar\nMARTIN Thibault " + letters(4998) +
                  "\t\tindiv/I4998.htm\n"
                  "? martin thomas " +
                  letters(5999) + "\nMARTIN Thomas " + letters(5999) + "\t\tindiv/I5999.htm\n");
}

// Three letters from a to t for each number under 8,000: "abc".
std::string ThreeLetters(int i) {
    return {static_cast<char>('a' + i / 400 % 20), static_cast<char>('a' + i / 20 % 20),
            static_cast<char>('a' + i % 20)};
}

// A person named so, born in 1850, dead in 1899.
std::string DeadIn1899(int i, const std::string& name) {
    return "0 @I" + std::to_string(i) + "@ INDI\n1 NAME " + name + "\n1 BIRT\n2 DATE 1850\n1 DEAT\n2 DATE 1899\n";
}

// The search files that are cut, each with how (1: by the next letter, 2:
// by another word), every file checked to be light.
std::map<std::string, std::string> CutSearchFiles(const TempDrive& drive) {
    std::map<std::string, std::string> cut;
    for (const auto& [name, content] : drive.SiteFiles()) {
        if (name.rfind("recherche/", 0) != 0) continue;
        EXPECT_LT(content.size(), pagegen::kSearchFileMost + 100) << name;
        std::size_t at = content.find(",[],");
        if (at != std::string::npos) cut[name.substr(10)] = content.substr(at + 4, 1);
    }
    return cut;
}

// A start still too crowded once cut is cut again, letter after letter,
// until each file is light; the names found as typed, those whose word
// ends where a file is cut too.
TEST(Search, ACrowdedStartIsCutAgainUntilEachFileIsLight) {
    ASSERT_EQ(std::system("node --version >/dev/null 2>&1"), 0) << "Debian's nodejs is needed: apt-get install nodejs";
    std::string gedcom = "0 HEAD\n1 CHAR UTF-8\n";
    // One given name each, "Thom" and three letters: "Thomabc".
    for (int i = 0; i < 8005; ++i)
        gedcom += DeadIn1899(
            i, (i < 8000 ? "Thom" + ThreeLetters(i) : std::string("Thom")) + (i % 2 ? " /Martin/" : " /Dupont/"));
    TempDrive drive;
    drive.Prepare(gedcom + "0 TRLR\n");
    pagegen::GenerateSite(nullptr);
    EXPECT_EQ(CutSearchFiles(drive),
              (std::map<std::string, std::string>{{"th.js", "1"}, {"tho.js", "1"}, {"thom.js", "1"}}));
    EXPECT_THAT(ReadFile(drive.site() / "recherche" / "thomc.js"), testing::HasSubstr("DUPONT Thomcaa"));
    std::string out =
        Search(drive.site(), {"thomcba dupont", "dupont thomcba", "martin thomcba", "thom", "th", "thomz"});
    std::string thom;
    for (int i : {8000, 8002, 8004, 8001, 8003})
        thom += std::string(i % 2 ? "MARTIN" : "DUPONT") + " Thom\t (° 1850, † 1899)\tindiv/I" + std::to_string(i) +
                ".htm\n";
    const std::string found = "DUPONT Thomcba\t (° 1850, † 1899)\tindiv/I820.htm\n";
    EXPECT_EQ(out, "? thomcba dupont\n" + found + "? dupont thomcba\n" + found +
                       "? martin thomcba\n! Aucun individu trouvé.\n"
                       "? thom\n" +
                       thom +
                       "! Tapez une lettre de plus pour les noms plus longs.\n"
                       "? th\n! Tapez au moins trois lettres.\n"
                       "? thomz\n! Aucun individu trouvé.\n");
}

// A word too many names have is cut by the start of their other words:
// found with the start of one of them, the names of that word alone found
// with it alone.
TEST(Search, AWordOfTooManyNamesIsCutByTheirOtherWords) {
    ASSERT_EQ(std::system("node --version >/dev/null 2>&1"), 0) << "Debian's nodejs is needed: apt-get install nodejs";
    std::string gedcom = "0 HEAD\n1 CHAR UTF-8\n";
    // "Jean /Babc/": the surname "B" and three letters; three "Jean" alone.
    for (int i = 0; i < 8003; ++i) gedcom += DeadIn1899(i, i < 8000 ? "Jean /B" + ThreeLetters(i) + "/" : "Jean");
    TempDrive drive;
    drive.Prepare(gedcom + "0 TRLR\n");
    pagegen::GenerateSite(nullptr);
    EXPECT_EQ(CutSearchFiles(drive),
              (std::map<std::string, std::string>{{"je.js", "1"}, {"jea.js", "1"}, {"jean.js", "2"}}));
    EXPECT_THAT(ReadFile(drive.site() / "recherche" / "jean-bc.js"), testing::HasSubstr("BCAA Jean"));
    std::string out = Search(drive.site(), {"jean bcba", "bcba jean", "jean", "jean b", "jean zz"});
    const std::string found = "BCBA Jean\t (° 1850, † 1899)\tindiv/I820.htm\n";
    std::string alone;
    for (int i = 8000; i < 8003; ++i) alone += "Jean\t (° 1850, † 1899)\tindiv/I" + std::to_string(i) + ".htm\n";
    EXPECT_EQ(out, "? jean bcba\n" + found + "? bcba jean\n" + found + "? jean\n" + alone +
                       "! Tapez aussi le début d'un autre de ses noms.\n"
                       "? jean b\n! Tapez aussi le début d'un autre de ses noms.\n"
                       "? jean zz\n! Aucun individu trouvé.\n");
}

// The site's search script and the search index of a tree cut at most
// bytes, written in folder as the site writer writes them.
void WriteSearchIndex(const std::string& gedcom, std::size_t most, const fs::path& folder) {
    pagegen::PublicTree tree = pagegen::MakePublicTree(gedcom::ReadTree(gedcom), 2026);
    pagegen::SiteNames names;
    for (const app::SiteFolder& f : app::kSiteFolders) names[f.id] = f.name;
    pagegen::PageRenderer pages(tree, names);
    pagegen::SearchFiles files = pages.SearchIndex(most);
    fs::create_directories(folder / "recherche");
    WriteFile(folder / "recherche.js", std::string(pagegen::SearchScript()));
    for (std::size_t i = 0; i < files.files.size(); ++i) {
        std::string content;
        pages.SearchFile(content, files, i);
        WriteFile(folder / "recherche" / (files.files[i].key + ".js"), content);
    }
}

// Many names of one word whose other words have long starts in common:
// each file cut, by letter and then by another word, as deep as it takes
// to be light, or until all its people have the same names; each person
// found by their names typed in either order, through the cuts.
TEST(Search, AFileIsCutWordAfterWordUntilLightOrOfOneName) {
    ASSERT_EQ(std::system("node --version >/dev/null 2>&1"), 0) << "Debian's nodejs is needed: apt-get install nodejs";
    std::string gedcom = "0 HEAD\n1 CHAR UTF-8\n";
    // Each person's given names and surname, as typed in a search.
    std::vector<std::pair<std::string, std::string>> people;
    auto add = [&](const std::string& given, const std::string& surname) {
        gedcom += DeadIn1899(static_cast<int>(people.size()), given + " /" + surname + "/");
        people.emplace_back(given, surname);
    };
    auto letter = [](int i) { return std::string(1, static_cast<char>('a' + i)); };
    // A second given name alike in its first sixteen letters.
    for (int i = 0; i < 240; ++i) add("Jean Baptistinearmand" + letter(i % 3), "Mar" + letter(i / 12) + letter(i % 12));
    for (int i = 0; i < 80; ++i) add("Jean Baptistinearmand Louisiane" + letter(i / 20) + letter(i % 20), "Dupont");
    // The same name for 45: one file too heavy that no cut makes lighter.
    for (int i = 0; i < 45; ++i) add("Jean Baptistinearmand", "Dupont");
    TempDrive drive;
    const std::size_t most = 3000;
    WriteSearchIndex(gedcom + "0 TRLR\n", most, drive.site());

    std::map<std::string, std::string> cut;
    std::set<std::string> heavy;
    for (const auto& [name, content] : drive.SiteFiles()) {
        if (name.rfind("recherche/", 0) != 0) continue;
        std::string key = name.substr(10);
        std::size_t at = content.find(",[],");
        if (at != std::string::npos) cut[key] = content.substr(at + 4, 1);
        if (content.size() <= most + 100) continue;
        // Over the cap: only a file whose people all have the same name.
        heavy.insert(key);
        std::set<std::string> names;
        for (const std::string& n : Matches(content, "\n\\[\"([^\"]*)\"")) names.insert(n);
        EXPECT_EQ(names, std::set<std::string>{"DUPONT Jean Baptistinearmand"}) << key;
    }
    // That name's three words, in each order.
    EXPECT_EQ(heavy,
              (std::set<std::string>{"jean-baptistinearmand-dupont-00.js", "jean-dupont-baptistinearmand-00.js",
                                     "baptistinearmand-jean-dupont-00.js", "baptistinearmand-dupont-jean-00.js",
                                     "dupont-jean-baptistinearmand-00.js", "dupont-baptistinearmand-jean-00.js"}));
    // Cut by another word at the third and fourth word.
    for (const char* key : {"jean.js", "jean-baptistinearmand.js", "jean-baptistinearmand-dupont.js",
                            "dupont-jean-baptistinearmand.js", "jean-baptistinearmand-lo.js"})
        EXPECT_EQ(cut[key], std::string(key).find("-lo") == std::string::npos ? "2" : "1") << key;

    std::vector<std::string> queries;
    for (const auto& [given, surname] : people) {
        queries.push_back(given + " " + surname);
        queries.push_back(surname + " " + given);
    }
    queries.push_back("jean baptistinearmand dupont");
    queries.push_back("jean baptistinearmand");
    std::string out = Search(drive.site(), queries);
    // The pages found for each query.
    std::map<std::string, std::set<std::string>> found;
    std::map<std::string, std::vector<std::string>> told;
    std::string query;
    for (std::size_t from = 0; from < out.size();) {
        std::size_t nl = out.find('\n', from);
        std::string line = out.substr(from, nl - from);
        from = nl == std::string::npos ? out.size() : nl + 1;
        if (line.rfind("? ", 0) == 0) query = line.substr(2);
        else if (line.rfind("! ", 0) == 0) told[query].push_back(line.substr(2));
        else found[query].insert(line.substr(line.rfind('\t') + 1));
    }
    for (std::size_t i = 0; i < people.size(); ++i) {
        const std::string page = "indiv/I" + std::to_string(i) + ".htm";
        const auto& [given, surname] = people[i];
        EXPECT_EQ(found[given + " " + surname].count(page), 1u) << given << " " << surname;
        EXPECT_EQ(found[surname + " " + given].count(page), 1u) << surname << " " << given;
    }
    // The name all 45 have, typed whole: they alone, and how to find the others.
    std::set<std::string> same;
    for (int i = 320; i < 365; ++i) same.insert("indiv/I" + std::to_string(i) + ".htm");
    EXPECT_EQ(found["jean baptistinearmand dupont"], same);
    EXPECT_EQ(told["jean baptistinearmand dupont"],
              std::vector<std::string>{"Tapez aussi le début d'un autre de ses noms."});
    EXPECT_EQ(found["jean baptistinearmand"], std::set<std::string>{});
    EXPECT_EQ(told["jean baptistinearmand"], std::vector<std::string>{"Tapez aussi le début d'un autre de ses noms."});
}

// A re-run makes again only the search files whose people changed: one
// changed in place (same size) stays as it is where nobody in it changed.
TEST(Search, AReRunMakesOnlyTheFilesOfTheNamesThatChanged) {
    TempDrive drive;
    std::string gedcom = LongTree();
    drive.Prepare(gedcom);
    pagegen::GenerateSite(nullptr);
    const fs::path zola = drive.site() / "recherche" / "zo.js";
    std::string tampered = ReadFile(zola);
    tampered[0] = '#';
    {
        std::fstream f(zola, std::ios::in | std::ios::out | std::ios::binary);
        f.put('#');
    }
    const std::string paul = "1 NAME Paul /Bernard/\r\n";
    gedcom.replace(gedcom.find(paul), paul.size(), "1 NAME Pierre /Bernard/\r\n");
    WriteFile(drive.root() / "GEDCOM.GED", gedcom);
    pagegen::GenerateSite(nullptr);
    EXPECT_EQ(ReadFile(zola), tampered);
    EXPECT_THAT(ReadFile(drive.site() / "recherche" / "pi.js"), testing::HasSubstr("\"BERNARD Pierre\""));
    std::string pa = ReadFile(drive.site() / "recherche" / "pa.js");
    EXPECT_EQ(Matches(pa, "(BERNARD Paul)").size(), 99u);
}

}  // namespace
