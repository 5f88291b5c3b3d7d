// One crafted family with sources, citations, places and a deep pedigree:
// what the reader makes of them, and the pages that show them, linked both
// ways.
#include <gtest/gtest.h>

#include "gedcom/tree.h"
#include "pagegen/generator.h"
#include "pagegen_fixture.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <regex>
#include <set>

namespace {

using namespace pagegen_test;

// Five generations of fathers (I1 the youngest), a mother, sources of
// every kind of citation.
const char kRich[] =
    "0 HEAD\r\n1 CHAR UTF-8\r\n"
    "0 @R1@ REPO\r\n1 NAME Archives de l'Eure\r\n"
    "0 @S1@ SOUR\r\n1 TITL Registre paroissial\r\n2 CONC  d'\xC3\x89vreux\r\n1 AUTH Curé Martin\r\n1 PUBL Microfilm 5 Mi 12\r\n"
    "1 REPO @R1@\r\n2 CALN 3 E 12\r\n1 TEXT Baptêmes, mariages\r\n2 CONT et sépultures\r\n1 NOTE Lacunes <1790>\r\n"
    "0 @S2@ SOUR\r\n1 ABBR Recensement\r\n"
    "0 @I1@ INDI\r\n1 NAME Jean /Dupont/\r\n2 SOUR @S2@\r\n1 SEX M\r\n"
    "1 BIRT\r\n2 DATE 1 MAY 1850\r\n2 PLAC ,Évreux,,27229,Eure, \r\n3 MAP\r\n4 LATI N49.0241\r\n4 LONG E1.1508\r\n"
    "2 SOUR @S1@\r\n3 PAGE folio 12\r\n3 QUAY 3\r\n3 DATA\r\n4 TEXT Jean, fils de Pierre\r\n"
    "1 DEAT\r\n2 DATE 1880\r\n2 PLAC Rouen,Seine-Maritime\r\n2 SOUR Souvenir de famille\r\n2 SOUR @S9@\r\n"
    "1 SOUR @S1@\r\n2 PAGE folio 40\r\n2 QUAY 1\r\n1 FAMC @F1@\r\n1 FAMS @F5@\r\n"
    // Pictures: a DOS path, a record with a "/" path, and five that cannot be used.
    "1 OBJE\r\n2 FORM jpeg\r\n2 FILE photos\\jean.jpg\r\n2 TITL Jean vers 1870\r\n1 OBJE @O1@\r\n"
    "1 OBJE\r\n2 FILE C:\\photos\\absent.jpg\r\n1 OBJE\r\n2 FILE photos/notes.txt\r\n1 OBJE\r\n2 FILE D:\\jean.jpg\r\n"
    "1 OBJE\r\n2 FILE ..\\..\\..\\etc\\hostname\r\n1 OBJE\r\n2 FILE photos/lien.jpg\r\n"
    "0 @I2@ INDI\r\n1 NAME Pierre /Dupont/\r\n1 SEX M\r\n1 BIRT\r\n2 DATE 1820\r\n2 PLAC Évreux, 27229, Eure\r\n1 DEAT Y\r\n1 FAMS @F1@\r\n1 FAMC @F2@\r\n"
    "0 @I3@ INDI\r\n1 NAME Marie /Roux/\r\n1 SEX F\r\n1 BIRT\r\n2 DATE 1825\r\n1 DEAT Y\r\n1 FAMS @F1@\r\n"
    "0 @I4@ INDI\r\n1 NAME Paul /Dupont/\r\n1 SEX M\r\n1 BIRT\r\n2 DATE 1790\r\n1 DEAT Y\r\n1 FAMS @F2@\r\n1 FAMC @F3@\r\n"
    "0 @I5@ INDI\r\n1 NAME Luc /Dupont/\r\n1 SEX M\r\n1 BIRT\r\n2 DATE 1760\r\n1 DEAT Y\r\n1 FAMS @F3@\r\n1 FAMC @F4@\r\n"
    "0 @I6@ INDI\r\n1 NAME Marc /Dupont/\r\n1 SEX M\r\n1 BIRT\r\n2 DATE 1730\r\n1 DEAT Y\r\n1 FAMS @F4@\r\n"
    "0 @F1@ FAM\r\n1 HUSB @I2@\r\n1 WIFE @I3@\r\n1 CHIL @I1@\r\n1 MARR\r\n2 DATE 1848\r\n2 PLAC Évreux,27229,Eure\r\n"
    "2 SOUR @S1@\r\n3 PAGE folio 9\r\n"
    "0 @F2@ FAM\r\n1 HUSB @I4@\r\n1 CHIL @I2@\r\n"
    "0 @F3@ FAM\r\n1 HUSB @I5@\r\n1 CHIL @I4@\r\n"
    "0 @F4@ FAM\r\n1 HUSB @I6@\r\n1 CHIL @I5@\r\n"
    // A living granddaughter of Pierre: named nowhere (her surname may
    // count in the surname index).
    "0 @I7@ INDI\r\n1 NAME Léa /Vivant/\r\n1 SEX F\r\n1 BIRT\r\n2 DATE 2010\r\n2 PLAC Nantes\r\n2 SOUR @S1@\r\n3 PAGE folio 99\r\n"
    "1 FAMC @F5@\r\n1 OBJE\r\n2 FILE photos\\jean.jpg\r\n"
    "0 @F5@ FAM\r\n1 HUSB @I1@\r\n1 CHIL @I7@\r\n"
    "0 @O1@ OBJE\r\n1 FILE photos/mariage.png\r\n2 FORM png\r\n2 TITL Le mariage <1848>\r\n"
    "0 TRLR\r\n";

TEST(Sources, ReadWithTheirRepositoryAndEveryCitation) {
    gedcom::Tree tree = gedcom::ReadTree(kRich);
    ASSERT_EQ(tree.sources.size(), 2u);
    const gedcom::Source& s = tree.sources[0];
    EXPECT_EQ(s.title, "Registre paroissial d'\xC3\x89vreux");
    EXPECT_EQ(s.author, "Curé Martin");
    EXPECT_EQ(s.publication, "Microfilm 5 Mi 12");
    EXPECT_EQ(s.repository, "Archives de l'Eure, cote 3 E 12");
    EXPECT_EQ(s.text, "Baptêmes, mariages\net sépultures");
    ASSERT_EQ(s.notes.size(), 1u);
    const gedcom::Person& jean = tree.people[0];
    // The name's citation and the person's own.
    ASSERT_EQ(jean.citations.size(), 2u);
    EXPECT_EQ(jean.citations[0].source, 1);
    EXPECT_EQ(jean.citations[1].source, 0);
    EXPECT_EQ(jean.citations[1].page, "folio 40");
    EXPECT_EQ(jean.citations[1].quality, 1);
    const gedcom::Event& birth = jean.events[0];
    ASSERT_EQ(birth.citations.size(), 1u);
    EXPECT_EQ(birth.citations[0].page, "folio 12");
    EXPECT_EQ(birth.citations[0].quality, 3);
    EXPECT_EQ(birth.citations[0].text, "Jean, fils de Pierre");
    EXPECT_EQ(birth.latitude, "N49.0241");
    EXPECT_EQ(birth.longitude, "E1.1508");
    const gedcom::Event& death = jean.events[1];
    ASSERT_EQ(death.citations.size(), 2u);
    EXPECT_EQ(death.citations[0].source, gedcom::kNone);
    EXPECT_EQ(death.citations[0].text, "Souvenir de famille");
    EXPECT_EQ(death.citations[1].source, gedcom::kNone);
    EXPECT_EQ(death.citations[1].ref, "S9");
    ASSERT_EQ(tree.families[0].events[0].citations.size(), 1u);
    EXPECT_EQ(tree.families[0].events[0].citations[0].source, 0);
}

TEST(Sources, APagePerSourceLinkedBothWaysWithPageAndQuality) {
    TempDrive drive;
    drive.Prepare(kRich);
    pagegen::GenerateSite(nullptr);
    fs::path dir = drive.site() / "sources";
    std::string index = ReadFile(dir / "index.htm");
    EXPECT_NE(index.find("<a href=\"S1.htm\">Registre paroissial d&#39;Évreux</a>, Curé Martin"), std::string::npos);
    EXPECT_NE(index.find("<a href=\"S2.htm\">Recensement</a>"), std::string::npos);
    EXPECT_LT(index.find("S2.htm"), index.find("S1.htm"));  // in the order of their titles
    std::string s1 = ReadFile(dir / "S1.htm");
    for (const char* shown : {"<th scope=\"row\">Dépôt</th><td>Archives de l&#39;Eure, cote 3 E 12</td>",
                              "Baptêmes, mariages<br>\net sépultures", "Lacunes &lt;1790&gt;",
                              "<a href=\"index.htm\">Toutes les sources</a>"})
        EXPECT_NE(s1.find(shown), std::string::npos) << shown;
    // Who cites it: the birth, the person, the marriage; each page back.
    EXPECT_NE(s1.find("<a href=\"../indiv/I1.htm\">Jean DUPONT</a> <span class=\"annees\">(° 1850, † 1880)</span> : "
                      "Naissance, folio 12, fiabilité : directe</li>"),
              std::string::npos);
    EXPECT_NE(s1.find("(° 1850, † 1880)</span>, folio 40, fiabilité : douteuse</li>"), std::string::npos);
    EXPECT_NE(s1.find("<a href=\"../familles/F1.htm\">Famille DUPONT Pierre et ROUX Marie</a> : Mariage, folio 9</li>"),
              std::string::npos);
    std::string jean = ReadFile(drive.site() / "indiv" / "I1.htm");
    EXPECT_NE(jean.find("Source : <a href=\"../sources/S1.htm\">Registre paroissial d&#39;Évreux</a>, folio 12, "
                        "fiabilité : directe : « Jean, fils de Pierre »"),
              std::string::npos);
    EXPECT_NE(jean.find("Source : Souvenir de famille</span>"), std::string::npos);
    EXPECT_NE(jean.find("<span class=\"absent\">source @S9@ (absent du fichier)</span>"), std::string::npos);
    EXPECT_NE(jean.find("<h2>Sources</h2>\n<p class=\"sources\"><span class=\"citation\">Source : <a href=\"../sources/S2.htm\">"),
              std::string::npos);
    std::string family = ReadFile(drive.site() / "familles" / "F1.htm");
    EXPECT_NE(family.find("<a href=\"../sources/S1.htm\">"), std::string::npos);
    EXPECT_EQ(BrokenLinks(drive.site()), std::vector<std::string>{});
}

TEST(Places, ShownWithABlankAfterEachCommaAndNoEmptyPart) {
    const std::pair<const char*, const char*> cases[] = {
        {",Évreux,,27229,Eure, ", "Évreux, 27229, Eure"},
        {"Rouen,Seine-Maritime", "Rouen, Seine-Maritime"},
        {"Paris", "Paris"},
        {" , ,", ""},
        {"", ""},
    };
    for (auto [written, shown] : cases) EXPECT_EQ(gedcom::TidyPlace(written), shown) << written;
}

TEST(Places, AnIndexAndAPagePerPlaceLinkedBothWaysWithTheMap) {
    TempDrive drive;
    drive.Prepare(kRich);
    pagegen::GenerateSite(nullptr);
    fs::path dir = drive.site() / "lieux";
    std::string index = ReadFile(dir / "index.htm");
    // Three spellings of Évreux are one place; Rouen the other.
    EXPECT_NE(index.find("<p>2 lieux.</p>"), std::string::npos);
    EXPECT_NE(index.find("<li><a href=\"EVREUX-27229-EURE.htm\">Évreux, 27229, Eure</a> <span class=\"annees\">(3 événements)</span></li>"),
              std::string::npos) << index;
    EXPECT_NE(index.find("<a href=\"ROUEN-SEINE-MARITIME.htm\">Rouen, Seine-Maritime</a>"), std::string::npos);
    std::string evreux = ReadFile(dir / "EVREUX-27229-EURE.htm");
    EXPECT_NE(evreux.find("<h1>Évreux, 27229, Eure</h1>"), std::string::npos);
    EXPECT_NE(evreux.find("coordonnées : <a class=\"carte\" href=\"https://www.openstreetmap.org/?mlat=49.0241&amp;mlon=1.1508#map=13/49.0241/1.1508\""),
              std::string::npos);
    // The events there in date order, each linked to its page.
    std::size_t pierre = evreux.find("<li>Naissance 1820 : <a href=\"../indiv/I2.htm\">Pierre DUPONT</a>");
    std::size_t marriage = evreux.find("<li>Mariage 1848 : <a href=\"../familles/F1.htm\">DUPONT Pierre et ROUX Marie</a>");
    std::size_t jean = evreux.find("<li>Naissance 1850 : <a href=\"../indiv/I1.htm\">Jean DUPONT</a>");
    ASSERT_NE(jean, std::string::npos) << evreux;
    EXPECT_LT(pierre, marriage);
    EXPECT_LT(marriage, jean);
    // And back from the events' rows.
    std::string page = ReadFile(drive.site() / "indiv" / "I1.htm");
    EXPECT_NE(page.find("<td><a href=\"../lieux/EVREUX-27229-EURE.htm\">Évreux, 27229, Eure</a> <span class=\"coordonnees\">"
                        "(<a class=\"carte\" href=\"https://www.openstreetmap.org/?mlat=49.0241&amp;mlon=1.1508"),
              std::string::npos);
    EXPECT_NE(page.find("<a href=\"../lieux/ROUEN-SEINE-MARITIME.htm\">Rouen, Seine-Maritime</a></td>"), std::string::npos);
    EXPECT_NE(ReadFile(drive.site() / "familles" / "F1.htm").find("<a href=\"../lieux/EVREUX-27229-EURE.htm\">"), std::string::npos);
    EXPECT_EQ(BrokenLinks(drive.site()), std::vector<std::string>{});
}

std::size_t Count(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

TEST(Charts, FourGenerationsUpAndThreeDown) {
    TempDrive drive;
    drive.Prepare(kRich);
    pagegen::GenerateSite(nullptr);
    std::string jean = ReadFile(drive.site() / "indiv" / "I1.htm");
    std::string chart = jean.substr(jean.find("<h2>Ascendance</h2>"));
    chart = chart.substr(0, chart.find("</section>"));
    EXPECT_EQ(Count(chart, "<div class=\"case\">"), 15u);
    EXPECT_EQ(Count(chart, "<span class=\"inconnu\">?</span>"), 10u);
    EXPECT_NE(chart.find("<div class=\"case\"><strong>Jean DUPONT</strong><br><span class=\"annees\">° 1850, † 1880</span>"),
              std::string::npos);
    // Father and mother, then the father's line up to the great-grandfather.
    std::size_t at = 0;
    for (const char* id : {"I2", "I3", "I4", "I5"}) {
        std::size_t next = chart.find(std::string("href=\"../indiv/") + id + ".htm\"", at);
        EXPECT_NE(next, std::string::npos) << id;
        at = next;
    }
    EXPECT_EQ(chart.find("I6.htm"), std::string::npos);  // a fifth generation
    EXPECT_NE(chart.find("<h3>Arrière-grands-parents</h3>"), std::string::npos);

    std::string marc = ReadFile(drive.site() / "indiv" / "I6.htm");
    std::string down = marc.substr(marc.find("<h2>Descendance</h2>"));
    down = down.substr(0, down.find("</section>"));
    std::size_t luc = down.find("I5.htm"), paul = down.find("I4.htm"), pierre = down.find("I2.htm");
    ASSERT_NE(pierre, std::string::npos) << down;
    EXPECT_LT(luc, paul);
    EXPECT_LT(paul, pierre);
    EXPECT_EQ(Count(down, "<ul>"), 3u);  // nested, one list a generation
    EXPECT_EQ(down.find("I1.htm"), std::string::npos);  // a fourth generation
}

TEST(Living, NamedInNoIndexSearchPlaceSourceOrChart) {
    TempDrive drive;
    drive.Prepare(kRich);
    pagegen::GenerateSite(nullptr);
    for (const auto& [name, content] : drive.SiteFiles()) {
        if (name == "GEDCOM.GED") continue;
        EXPECT_EQ(content.find("Léa"), std::string::npos) << name;
        EXPECT_EQ(content.find("Nantes"), std::string::npos) << name;
        EXPECT_EQ(content.find("folio 99"), std::string::npos) << name;
        if (name.rfind("indiv/", 0) != 0) {
            EXPECT_EQ(content.find("I7.htm"), std::string::npos) << name;
        }
    }
    // Her father's descendants say she is there, and no more.
    std::string jean = ReadFile(drive.site() / "indiv" / "I1.htm");
    EXPECT_NE(jean.find("<h2>Descendance</h2>\n<div class=\"descendance\">\n<ul>\n<li><span class=\"vivant\">Personne vivante</span></li>"),
              std::string::npos);
    std::string index = ReadFile(drive.site() / "personnes" / "index.htm");
    EXPECT_NE(index.find("6 individus. 1 personne vivante n'est pas listée."), std::string::npos) << index;
}

TEST(Pictures, CopiedWhenTheyAreImagesOnTheDriveAndCountedWhenNot) {
    TempDrive drive;
    drive.Prepare(kRich);
    const std::string jpeg = std::string("\xFF\xD8\xFF\xE0", 4) + std::string(100, 'j');
    const std::string png = std::string("\x89PNG\r\n\x1A\n", 8) + std::string(100, 'p');
    fs::create_directories(drive.root() / "photos");
    WriteFile(drive.root() / "photos" / "jean.jpg", jpeg);
    WriteFile(drive.root() / "photos" / "MARIAGE.PNG", png);  // DOS names match in any case
    WriteFile(drive.root() / "photos" / "notes.txt", "pas une image");
    ASSERT_EQ(symlink("/etc/hostname", (drive.root() / "photos" / "lien.jpg").c_str()), 0);
    pagegen::SiteSummary summary = pagegen::GenerateSite(nullptr);
    // absent.jpg, notes.txt, drive D:, out of the drive, a link out of it.
    EXPECT_EQ(summary.missingPictures, 5u);
    auto files = drive.SiteFiles();
    std::vector<std::string> pictures;
    for (const auto& [name, bytes] : files)
        if (name.rfind("images/", 0) == 0) pictures.push_back(name);
    EXPECT_EQ(pictures, (std::vector<std::string>{"images/jean.jpg", "images/mariage.png"}));
    EXPECT_EQ(files["images/jean.jpg"], jpeg);
    EXPECT_EQ(files["images/mariage.png"], png);
    std::string page = files["indiv/I1.htm"];
    EXPECT_NE(page.find("<figure class=\"image\"><img src=\"../images/jean.jpg\" alt=\"Jean vers 1870\" loading=\"lazy\">"
                        "<figcaption>Jean vers 1870</figcaption></figure>"),
              std::string::npos);
    EXPECT_NE(page.find("<img src=\"../images/mariage.png\" alt=\"Le mariage &lt;1848&gt;\""), std::string::npos);
    // Every picture shown is in the site: no broken image anywhere.
    static const std::regex src("src=\"\\.\\./([^\"]+)\"");
    for (const auto& [name, content] : files)
        for (auto it = std::sregex_iterator(content.begin(), content.end(), src); it != std::sregex_iterator(); ++it)
            EXPECT_EQ(files.count((*it)[1]), 1u) << name << " -> " << (*it)[1];
    EXPECT_EQ(page.find("<img", page.find("mariage.png") + 1), std::string::npos);

    // A picture changed on the drive, the tree not: the next run copies it.
    WriteFile(drive.root() / "photos" / "jean.jpg", jpeg + "retouchée");
    pagegen::GenerateSite(nullptr);
    EXPECT_EQ(ReadFile(drive.site() / "images" / "jean.jpg"), jpeg + "retouchée");

    // A photograph larger than a thumbnail: the page shows its thumbnail,
    // which leads to it. Changed again, it gets a new thumbnail, and the old
    // one goes.
    static const std::regex shown(
        "<figure class=\"image\"><a href=\"\\.\\./images/jean\\.jpg\"><img src=\"\\.\\./images/"
        "(jean-vignette-[0-9a-f]{8}\\.jpg)\" width=\"240\" height=\"120\" alt=\"Jean vers 1870\" loading=\"lazy\"></a>");
    std::string thumbnail;
    for (int size : {1000, 1200}) {
        SCOPED_TRACE(size);
        WriteFile(drive.root() / "photos" / "jean.jpg", Jpeg(Halves(size, size / 2), size, size / 2));
        pagegen::GenerateSite(nullptr);
        std::smatch m;
        std::string person = ReadFile(drive.site() / "indiv" / "I1.htm");
        ASSERT_TRUE(std::regex_search(person, m, shown)) << person;
        EXPECT_NE(m[1].str(), thumbnail);
        EXPECT_TRUE(fs::exists(drive.site() / "images" / m[1].str()));
        if (!thumbnail.empty()) {
            EXPECT_FALSE(fs::exists(drive.site() / "images" / thumbnail));
        }
        thumbnail = m[1];
    }
}

// The site map: with the site's address given beside GEDCOM.GED, every
// public page and nothing else; without it, none.
TEST(Sitemap, EveryPublicPageAtTheSitesAddressAndOnlyWhenItIsGiven) {
    TempDrive drive;
    drive.Prepare(kRich);
    WriteFile(drive.root() / "adresse-du-site.txt", "https://exemple.fr/famille\r\n");
    EXPECT_FALSE(pagegen::GenerateSite(nullptr).siteAddressRefused);
    auto files = drive.SiteFiles();
    ASSERT_EQ(files.count("sitemap.xml"), 1u);
    const std::string& map = files["sitemap.xml"];
    EXPECT_TRUE(map.starts_with("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                "<urlset xmlns=\"http://www.sitemaps.org/schemas/sitemap/0.9\">\n"
                                "<url><loc>https://exemple.fr/famille/index.htm</loc><lastmod>"))
        << map;
    std::set<std::string> mapped, pages;
    static const std::regex loc("<loc>https://exemple\\.fr/famille/([^<]+)</loc>");
    for (auto it = std::sregex_iterator(map.begin(), map.end(), loc); it != std::sregex_iterator(); ++it)
        mapped.insert((*it)[1]);
    for (const auto& [name, content] : files)
        if (name.ends_with(".htm")) pages.insert(name);
    // Every page but that of the living granddaughter.
    pages.erase("indiv/I7.htm");
    EXPECT_EQ(mapped, pages);

    // A page left as it was keeps its date, and the map tells it.
    const fs::path page = drive.site() / "indiv" / "I1.htm";
    const struct timespec noon[2] = {{1577880000, 0}, {1577880000, 0}};  // 1 January 2020, 12:00 UTC
    ASSERT_EQ(utimensat(AT_FDCWD, page.c_str(), noon, 0), 0);
    WriteFile(drive.root() / "adresse-du-site.txt", "https://exemple.org/\n");
    pagegen::GenerateSite(nullptr);
    EXPECT_NE(ReadFile(drive.site() / "sitemap.xml").find("<url><loc>https://exemple.org/indiv/I1.htm</loc><lastmod>2020-01-01</lastmod></url>\n"),
              std::string::npos);

    // An address that is not one: no map, and the user is told why.
    pagegen::TakeNotes();
    WriteFile(drive.root() / "adresse-du-site.txt", "exemple.fr/famille\n");
    EXPECT_TRUE(pagegen::GenerateSite(nullptr).siteAddressRefused);
    EXPECT_FALSE(fs::exists(drive.site() / "sitemap.xml"));
    std::vector<std::string> notes = pagegen::TakeNotes();
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0], "Adresse du site ignorée (ADRESSE-DU-SITE.TXT) : l'adresse doit commencer par https:// ou "
                        "http:// ; sitemap.xml n'est pas écrit.");
}

}  // namespace
