// The site's own pages beside the home page: the front door (what it reads
// back from the home page, what it leads to), the statistics' figures on a
// family made for them, the relationship finder's rules (under node) and
// data, and the three pages through the Nu HTML checker and axe.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <regex>

#include "pagegen/front_door.h"
#include "pagegen/generator.h"
#include "pagegen/kinship_script.h"
#include "pagegen/pages.h"
#include "pagegen_fixture.h"

namespace {

using namespace pagegen_test;
using testing::HasSubstr;
using testing::Not;

// Dead people of two centuries, one living grandson, one man whose dates
// are all after 1900; a marriage, a baptism without a birth, an approximate
// birth, a burial without a death.
const char kFamily[] =
    "0 HEAD\n1 CHAR UTF-8\n"
    "0 @I1@ INDI\n1 NAME Jean /MARTIN/\n1 SEX M\n1 BIRT\n2 DATE 12 MAR 1801\n2 PLAC Paris\n"
    "1 DEAT\n2 DATE 5 JAN 1860\n2 PLAC Paris\n1 FAMS @F1@\n"
    "0 @I2@ INDI\n1 NAME Marie /DURAND/\n1 SEX F\n1 BIRT\n2 DATE 3 MAR 1805\n2 PLAC Lyon\n"
    "1 DEAT\n2 DATE 10 APR 1880\n1 FAMS @F1@\n"
    "0 @I3@ INDI\n1 NAME Jean /MARTIN/\n1 SEX M\n1 BIRT\n2 DATE 20 MAR 1830\n2 PLAC Paris\n"
    "1 DEAT\n2 DATE 1 JAN 1831\n1 FAMC @F1@\n"
    "0 @I4@ INDI\n1 NAME Pierre /MARTIN/\n1 SEX M\n1 BIRT\n2 DATE ABT 1835\n1 DEAT\n2 DATE 1890\n1 FAMC @F1@\n"
    "1 FAMS @F2@\n"
    "0 @I5@ INDI\n1 NAME Louise /MARTIN/\n1 SEX F\n1 CHR\n2 DATE 15 JUN 1790\n1 BURI\n2 DATE 1850\n"
    "0 @I6@ INDI\n1 NAME Paul /MARTIN/\n1 SEX M\n1 BIRT\n2 DATE 1990\n2 PLAC Marseille\n1 FAMC @F2@\n"
    "0 @I7@ INDI\n1 NAME Jacques /MARTIN/\n1 SEX M\n1 BIRT\n2 DATE 1905\n1 DEAT\n2 DATE 1950\n1 FAMC @F2@\n"
    "0 @F1@ FAM\n1 HUSB @I1@\n1 WIFE @I2@\n1 CHIL @I3@\n1 CHIL @I4@\n1 MARR\n2 DATE 1828\n"
    "0 @F2@ FAM\n1 HUSB @I4@\n1 CHIL @I6@\n1 CHIL @I7@\n"
    "0 TRLR\n";

// The rows of the table of a chart: "label=count", the label without its link.
std::vector<std::string> Rows(const std::string& page, const std::string& chart) {
    std::size_t from = page.find("<figure class=\"graphique\" id=\"" + chart + "\">");
    if (from == std::string::npos) return {"no chart " + chart};
    std::string figure = page.substr(from, page.find("</figure>", from) - from);
    static const std::regex row("<tr><td>(?:<a href=\"[^\"]*\">)?([^<]*)(?:</a>)?</td><td>([^<]*)</td></tr>");
    std::vector<std::string> rows;
    for (auto it = std::sregex_iterator(figure.begin(), figure.end(), row); it != std::sregex_iterator(); ++it)
        rows.push_back((*it)[1].str() + "=" + (*it)[2].str());
    return rows;
}

TEST(Statistics, FiguresOfThePublishedPeopleAndShownDatesOnly) {
    TempDrive drive;
    drive.Prepare(kFamily);
    pagegen::GenerateSite(nullptr);
    std::string page = ReadFile(drive.site() / "statistiques" / "index.htm");
    EXPECT_THAT(page, HasSubstr("ne comptent que les 6 personnes publiées"));
    EXPECT_THAT(page, HasSubstr("Les dates vont de 1790 à 1890."));
    // The baptism stands for the birth; the approximate birth counts for its
    // century; 1905 is not shown, so counts nowhere.
    EXPECT_EQ(Rows(page, "siecles"), (std::vector<std::string>{"XVIIIe siècle=1", "XIXe siècle=4"}));
    // Ages from two dates given as such: 58 (a day before his birthday), 75,
    // 0, and 60 from a baptism to a burial of a year alone.
    std::vector<std::string> ages = Rows(page, "ages");
    ASSERT_EQ(ages.size(), 11u);
    EXPECT_EQ(ages[0], "0 à 9 ans=1");
    EXPECT_EQ(ages[5], "50 à 59 ans=1");
    EXPECT_EQ(ages[6], "60 à 69 ans=1");
    EXPECT_EQ(ages[7], "70 à 79 ans=1");
    EXPECT_EQ(ages[10], "100 ans et plus=0");
    EXPECT_THAT(
        page,
        HasSubstr("Âge médian : 58 ans ; la moitié des personnes sont mortes entre 0 et 60 ans (sur 4 personnes"));
    // Births by month: the three of March (not the approximate one, nor the baptism).
    std::vector<std::string> months = Rows(page, "mois");
    ASSERT_EQ(months.size(), 12u);
    EXPECT_EQ(months[2], "mars=3");
    EXPECT_EQ(months[5], "juin=0");
    // The living grandson counts in none of them.
    EXPECT_EQ(Rows(page, "patronymes"), (std::vector<std::string>{"MARTIN=5", "DURAND=1"}));
    EXPECT_EQ(Rows(page, "prenoms-hommes"), (std::vector<std::string>{"Jean=2", "Pierre=1", "Jacques=1"}));
    EXPECT_EQ(Rows(page, "prenoms-femmes"), (std::vector<std::string>{"Marie=1", "Louise=1"}));
    EXPECT_EQ(Rows(page, "lieux"), (std::vector<std::string>{"Paris=3", "Lyon=1"}));
    EXPECT_THAT(page, Not(HasSubstr("Paul")));
    EXPECT_THAT(page, Not(HasSubstr("Marseille")));
    // Each chart is a picture with its text alternative.
    EXPECT_THAT(page, HasSubstr("<svg viewBox=\"0 0 320 54\" role=\"img\"><title>Les lieux les plus cités : Paris, 3 ; "
                                "Lyon, 1.</title>"));
    EXPECT_EQ(BrokenLinks(drive.site()), std::vector<std::string>{});
}

TEST(FrontDoor, SaysWhatTheHomePageSaysAndLeadsEverywhere) {
    TempDrive drive;
    drive.Prepare(kFamily);
    pagegen::GenerateSite(nullptr);
    std::string door = ReadFile(drive.site() / "index.html");
    EXPECT_THAT(door, HasSubstr("<html lang=\"fr\">"));
    EXPECT_THAT(door, HasSubstr("<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">"));
    EXPECT_THAT(door, HasSubstr("<title>La Page de Généalogie</title>"));
    EXPECT_THAT(door, HasSubstr("<link rel=\"stylesheet\" href=\"genealogie.css\">"));
    EXPECT_THAT(door, HasSubstr("<h1>La Page de Généalogie</h1>"));
    EXPECT_THAT(door, HasSubstr("de Jean Martin · <a href=\"mailto:jm@example.org\">Écrivez-moi</a>"));
    EXPECT_THAT(door, HasSubstr("Mise à jour le 22/12/2026"));
    EXPECT_THAT(door, HasSubstr("Pour le respect des lois, les dates après 1900 sont volontairement supprimées."));
    // One search box, in the page rather than in the bar.
    EXPECT_THAT(door, HasSubstr("<div class=\"accueil-recherche\"><form class=\"recherche\" role=\"search\" "
                                "action=\"personnes/index.htm\">"));
    EXPECT_EQ(door.find("id=\"recherche\""), door.rfind("id=\"recherche\""));
    // Every person and family, as the home page counts them; the surnames; the years shown.
    EXPECT_THAT(door, HasSubstr("<li><strong>7</strong> individus</li>"));
    EXPECT_THAT(door, HasSubstr("<li><strong>2</strong> familles</li>"));
    EXPECT_THAT(door, HasSubstr("<li><strong>2</strong> patronymes</li>"));
    EXPECT_THAT(door, HasSubstr("de <strong>1790</strong> à <strong>1890</strong>"));
    for (const char* link :
         {"patro/index.htm", "personnes/index.htm", "epoux/index.htm", "epouses/index.htm", "sources/index.htm",
          "lieux/index.htm", "statistiques/index.htm", "parente/index.htm", "index.htm"})
        EXPECT_THAT(door, HasSubstr(std::string("<a href=\"") + link + "\">")) << link;
    // The home page keeps its bytes; every page's bar leads to the front door.
    EXPECT_EQ(ReadFile(drive.site() / "index.htm").rfind(TenLineHomePage(), 0), 0u);
    EXPECT_THAT(ReadFile(drive.site() / "indiv" / "I1.htm"), HasSubstr("<nav><a href=\"../index.html\">Accueil</a>"));
    EXPECT_THAT(door, HasSubstr("<nav><a href=\"index.html\">Accueil</a>"));
    EXPECT_EQ(BrokenLinks(drive.site()), std::vector<std::string>{});
}

TEST(FrontDoor, ReadsTheHomePageAsWrittenOrAsTheUserLeftIt) {
    struct Case {
        std::string page;
        pagegen::HomeDetails expected;
    };
    const std::string home = TenLineHomePage();
    const Case cases[] = {
        {home, {"La Page de Généalogie", "Jean Martin", "jm@example.org", "22/12/2026"}},
        // What an older program wrote: the answers in the screen's code page.
        {"<P ALIGN=\"CENTER\">La Page de G&eacute;n&eacute;alogie</P>\r\n<P ALIGN=\"CENTER\">de Ren\x82 "
         "Dupr\x82</P>\r\n"
         "<A HREF=\"mailto:rd@exemple.fr\">",
         {"La Page de Généalogie", "René Dupré", "rd@exemple.fr", ""}},
        // Answers as this program writes them, references and all.
        {"<P>Ma famille</P><P>de Zo&#235; &lt;Ana&gt;</P><P>mise &agrave; jour le 01/02/2003</P>",
         {"Ma famille", "Zoë <Ana>", "", "01/02/2003"}},
        // The generator's own block is not read.
        {std::string("<P>Titre</P>\r\n") + pagegen::kHomeMarker + "\r\n<P>de Quelqu'un</P>", {"Titre", "", "", ""}},
        {"rien", {"", "", "", ""}},
    };
    for (const Case& c : cases) {
        pagegen::HomeDetails got = pagegen::ReadHomeDetails(c.page);
        EXPECT_EQ(got.title, c.expected.title) << c.page;
        EXPECT_EQ(got.webmaster, c.expected.webmaster) << c.page;
        EXPECT_EQ(got.email, c.expected.email) << c.page;
        EXPECT_EQ(got.updated, c.expected.updated) << c.page;
    }
    // A page of one's own gives a title of ours, and text of the page is
    // written escaped.
    TempDrive drive;
    drive.Prepare(kFamily);
    WriteFile(drive.site() / "index.htm", "<p>de <b>\"Moi\"</b> & co</p><a href=\"mailto:a\"b@c\">");
    pagegen::GenerateSite(nullptr);
    std::string door = ReadFile(drive.site() / "index.html");
    EXPECT_THAT(door, HasSubstr("<h1>de &quot;Moi&quot; &amp; co</h1>"));
    EXPECT_THAT(door, HasSubstr("<a href=\"mailto:a\">"));
}

// Runs a command; its output, and its exit status after it.
std::string RunCommand(const std::string& command, int& status) {
    std::string out;
    FILE* p = popen(command.c_str(), "r");
    if (!p) {
        status = -1;
        return "could not start: " + command;
    }
    char buf[4096];
    while (std::size_t n = fread(buf, 1, sizeof buf, p)) out.append(buf, n);
    status = pclose(p);
    return out;
}

bool HasNode() { return std::system("node --version >/dev/null 2>&1") == 0; }

TEST(Kinship, RulesGiveTheFrenchWordsAndTheChain) {
    if (!HasNode()) GTEST_SKIP() << "node is absent (Debian's nodejs): the kinship rules are not run";
    TempDrive drive;
    fs::path script = drive.root() / "parente.js";
    WriteFile(script, std::string(pagegen::KinshipScript()));
    int status = 0;
    std::string out =
        RunCommand("node '" + (fs::path(TILBERON_SOURCE_DIR) / "tests/pagegen/kinship/cases.js").string() + "' '" +
                       script.string() + "' 2>&1",
                   status);
    EXPECT_EQ(status, 0) << out;
    EXPECT_THAT(out, HasSubstr("kinship: 52 of 52 as expected"));
}

// The page as a visitor uses it, in jsdom: two people picked by name, and
// an answer given again from its address (the first person is number 0).
TEST(Kinship, FinderPageAnswersFromTheNamesPickedOrItsAddress) {
    fs::path jsdom = fs::path(TILBERON_SOURCE_DIR) / "tools" / "site-check" / "node_modules" / "jsdom";
    if (!HasNode() || !fs::exists(jsdom))
        GTEST_SKIP() << "node or " << jsdom << " is absent: tools/ensure-packages.sh installs them";
    TempDrive drive;
    drive.Prepare(kFamily);
    pagegen::GenerateSite(nullptr);
    const std::string finder = (fs::path(TILBERON_SOURCE_DIR) / "tests/pagegen/kinship/finder.js").string();
    int status = 0;
    std::string out =
        RunCommand("node '" + finder + "' '" + drive.site().string() + "' 'jacques' 'durand mar' 2>&1", status);
    EXPECT_EQ(status, 0) << out;
    EXPECT_EQ(out,
              "grand-mère\nMarie DURAND est la grand-mère de Jacques MARTIN.\n"
              "Jacques MARTIN\tindiv/I7.htm\nPierre MARTIN\tindiv/I4.htm\nMarie DURAND\tindiv/I2.htm\n");
    out = RunCommand("node '" + finder + "' '" + drive.site().string() + "' '?p1=0&p2=6' 2>&1", status);
    EXPECT_EQ(status, 0) << out;
    EXPECT_THAT(out, HasSubstr("Jacques MARTIN est le petit-fils de Jean MARTIN.\n"));
}

TEST(Kinship, DataHoldThePublishedPeopleOnlyInFilesCutBySize) {
    TempDrive drive;
    drive.Prepare(kFamily);
    pagegen::GenerateSite(nullptr);
    std::string links = ReadFile(drive.site() / "parente" / "g0.js");
    std::string names = ReadFile(drive.site() / "parente" / "n0.js");
    // In the order of the file: the living grandson (the sixth) is 0, and
    // is no one's child nor parent; his father's other son is there.
    EXPECT_EQ(links,
              "parenteGraphe(0,[\n[1,-1,-1,1],\n[2,-1,-1,0],\n[1,0,1],\n[1,0,1],\n[2,-1,-1],\n0,\n[1,3,-1]\n]);\n");
    EXPECT_THAT(names, HasSubstr("[\"Jacques MARTIN\",\"\",\"I7\"]"));
    EXPECT_THAT(names, Not(HasSubstr("Paul")));
    // The search index gives each person's number in them.
    EXPECT_THAT(ReadFile(drive.site() / "recherche" / "ja.js"), HasSubstr("[\"MARTIN Jacques\",\"\",\"I7\",6]"));
    std::string page = ReadFile(drive.site() / "parente" / "index.htm");
    EXPECT_THAT(page, HasSubstr("<script src=\"parente.js\" data-indiv=\"../indiv/\" data-graphe=\"0\" data-noms=\"0\" "
                                "defer></script>"));

    // Many people: each file stays under its size, and the starts name them all.
    std::string gedcom = "0 HEAD\n1 CHAR UTF-8\n";
    for (int i = 0; i < 3000; ++i)
        gedcom += "0 @I" + std::to_string(i) + "@ INDI\n1 NAME Personne" + std::to_string(i) +
                  " /NOM-ASSEZ-LONG-POUR-REMPLIR/\n1 DEAT Y\n";
    gedcom += "0 TRLR\n";
    TempDrive many;
    many.Prepare(gedcom);
    pagegen::GenerateSite(nullptr);
    std::string finder = ReadFile(many.site() / "parente" / "index.htm");
    std::smatch starts;
    ASSERT_TRUE(std::regex_search(finder, starts, std::regex("data-noms=\"([0-9 ]*)\"")));
    std::vector<int> first;
    std::istringstream in(starts[1].str());
    for (int n; in >> n;) first.push_back(n);
    ASSERT_GT(first.size(), 1u);
    for (std::size_t k = 0; k < first.size(); ++k) {
        std::string file = ReadFile(many.site() / "parente" / ("n" + std::to_string(k) + ".js"));
        EXPECT_LE(file.size(), 64u * 1024u) << k;
        int entries =
            static_cast<int>(std::count(file.begin(), file.end(), '\n')) - 2;  // the opening and closing lines
        int next = k + 1 < first.size() ? first[k + 1] : 3000;
        EXPECT_EQ(entries, next - first[k]) << k;
    }
}

// A spouse is named once however many unions they share, in the order
// first met, and a living one not at all.
TEST(Kinship, DataNameEachPublishedSpouseOnce) {
    std::string gedcom = "0 HEAD\n1 CHAR UTF-8\n";
    for (const char* who : {"I1@ INDI\n1 SEX M", "I2@ INDI\n1 SEX F", "I3@ INDI\n1 SEX F"})
        gedcom += std::string("0 @") + who + "\n1 DEAT Y\n";
    gedcom += "0 @I4@ INDI\n1 SEX F\n1 BIRT\n2 DATE 2000\n";
    for (const char* wife : {"I3", "I2", "I4", "I3", "I2"})
        gedcom += std::string("0 @F") + std::to_string(gedcom.size()) + "@ FAM\n1 HUSB @I1@\n1 WIFE @" + wife + "@\n";
    gedcom += "0 TRLR\n";
    TempDrive drive;
    drive.Prepare(gedcom);
    pagegen::GenerateSite(nullptr);
    EXPECT_EQ(ReadFile(drive.site() / "parente" / "g0.js"),
              "parenteGraphe(0,[\n[1,-1,-1,2,1],\n[2,-1,-1,0],\n[2,-1,-1,0],\n0\n]);\n");
}

// The Nu HTML checker and axe (tools/site-check, which ensure-packages.sh
// installs) on the pages given; their report, empty when they find nothing.
TEST(OwnPages, ValidAndAccessible) {
    fs::path check = fs::path(TILBERON_SOURCE_DIR) / "tools" / "site-check";
    if (!HasNode() || std::system("java -version >/dev/null 2>&1") != 0 || !fs::exists(check / "node_modules"))
        GTEST_SKIP() << "node, java or " << (check / "node_modules")
                     << " is absent: tools/ensure-packages.sh installs them";
    TempDrive drive;
    drive.Prepare(kFamily);
    pagegen::GenerateSite(nullptr);
    int status = 0;
    std::string out = RunCommand("cd '" + drive.site().string() + "' && node '" + (check / "check.js").string() +
                                     "' index.html statistiques/index.htm parente/index.htm indiv/I1.htm 2>&1",
                                 status);
    EXPECT_EQ(out, "");
    EXPECT_EQ(status, 0);
    // The check finds what is wrong: the home page TILBERON writes is the old HTML it is.
    out = RunCommand(
        "cd '" + drive.site().string() + "' && node '" + (check / "check.js").string() + "' index.htm 2>&1", status);
    EXPECT_THAT(out, HasSubstr("index.htm: nu: error: Start tag seen without seeing a doctype first."));
    EXPECT_THAT(out, HasSubstr("index.htm: axe: html-has-lang"));
    EXPECT_NE(status, 0);
}

}  // namespace
