// The pictures of events, families, sources and notes on the pages that
// show them, those named by a path of another machine found by their name,
// and the gallery of them all.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <regex>

#include "pagegen/pages.h"
#include "pagegen/site/missing_pictures.h"
#include "pictured_family.h"
#include "site_of_tree.h"

namespace {

using namespace pagegen_test;

class PicturesEverywhere : public SiteOfTree {
protected:
    PicturesEverywhere() : SiteOfTree(kPictured, PicturedDrive()) {}

    static std::size_t Count(const std::string& page, const std::string& text) {
        std::size_t n = 0;
        for (std::size_t at = page.find(text); at != std::string::npos; at = page.find(text, at + 1)) ++n;
        return n;
    }
};

TEST_F(PicturesEverywhere, ShownWithTheEventFamilySourceAndNoteTheyBelongTo) {
    const std::string& jean = Page("indiv/I1.htm");
    // The baptism's row, then its pictures under it: the one named by a
    // path of Jean's computer, the register's scan.
    static const std::regex baptism(
        "<th scope=\"row\">Naissance</th>.*\n<tr><td></td><td colspan=\"2\" class=\"images\"><figure class=\"image\">"
        "<a href=\"\\.\\./images/Bapteme\\.jpg\"><img src=\"\\.\\./images/Bapteme-vignette-[0-9a-f]{8}\\.jpg\" "
        "width=\"240\" height=\"150\" alt=\"Acte de baptême\" loading=\"lazy\"></a><figcaption>Acte de baptême"
        "</figcaption></figure>\n<figure class=\"image\"><a href=\"\\.\\./images/Registre-1850\\.jpg\">");
    EXPECT_TRUE(std::regex_search(jean, baptism)) << jean;
    EXPECT_THAT(jean, testing::HasSubstr("alt=\"La tombe\""));
    // The note's portrait, after its text.
    EXPECT_THAT(jean, testing::HasSubstr("<p class=\"note\">Portrait peint vers 1880</p>\n<figure class=\"image\">"
                                         "<a href=\"../images/portrait.jpg\">"));
    // The union's wedding, on his page and on the family's.
    EXPECT_THAT(jean, testing::HasSubstr("<figcaption>Les noces</figcaption>"));
    const std::string& family = Page("familles/F1.htm");
    EXPECT_THAT(family,
                testing::HasSubstr("<h2>Images</h2>\n<figure class=\"image\"><a href=\"../images/famille.jpg\">"));
    EXPECT_THAT(family, testing::HasSubstr("<figcaption>Les noces</figcaption>"));
    EXPECT_TRUE(Before(family, "La famille Le Gall", "<h2>Événements</h2>")) << family;
    // The source's scan.
    const std::string& source = Page("sources/S1.htm");
    EXPECT_THAT(source, testing::HasSubstr(
                            "<h2>Images</h2>\n<figure class=\"image\"><a href=\"../images/Registre-1850.jpg\">"));
    EXPECT_THAT(source, testing::HasSubstr("<figcaption>Registre, folio 12</figcaption>"));
    // No broken link, no image that is not on the site.
    EXPECT_EQ(BrokenLinks(drive_.site()), std::vector<std::string>{});
    static const std::regex src("src=\"\\.\\./([^\"]+)\"");
    for (const auto& [name, content] : files_)
        for (auto it = std::sregex_iterator(content.begin(), content.end(), src); it != std::sregex_iterator(); ++it)
            EXPECT_EQ(files_.count((*it)[1]), 1u) << name << " -> " << (*it)[1];
}

TEST_F(PicturesEverywhere, TheLivingAndTheirUnionKeepTheirPictures) {
    std::vector<std::string> copied;
    for (const auto& [name, bytes] : files_)
        if (name.rfind("images/", 0) == 0 && name.find("-vignette-") == std::string::npos) copied.push_back(name);
    // Named as the tree names them.
    EXPECT_EQ(copied, (std::vector<std::string>{"images/Bapteme.jpg", "images/Registre-1850.jpg", "images/famille.jpg",
                                                "images/noces.jpg", "images/portrait.jpg", "images/tombe.jpg"}));
    for (const char* page : {"indiv/I3.htm", "indiv/I4.htm", "familles/F2.htm"})
        EXPECT_THAT(Page(page), testing::Not(testing::HasSubstr("<img"))) << page;
}

// A path of another machine is looked for by its file name: used when one
// file of drive C: bears it, named at the end of the run when two or none do.
TEST_F(PicturesEverywhere, APathOfAnotherMachineIsTheOneFileOfItsNameOnTheDrive) {
    EXPECT_EQ(summary_.missingPictures, 2u);
    EXPECT_EQ(ReadFile(drive_.root() / "IMAGES-INTROUVABLES.TXT"),
              pagegen::MissingPicturesText({"D:\\double.jpg", "/mnt/photos/absente.jpg"}));
    EXPECT_THAT(pagegen::MissingPicturesText({}), testing::HasSubstr("sous son seul nom"));
    // Again: the copies the first run put in the site are not taken for
    // second files of those names.
    pagegen::SiteSummary again = pagegen::GenerateSite(nullptr);
    EXPECT_EQ(again.missingPictures, 2u);
    EXPECT_EQ(again.picturesCopied, 6u);
}

TEST_F(PicturesEverywhere, TheGalleryShowsEachPictureOnceWithThePagesItIsOn) {
    const std::string& gallery = Page("galerie/index.htm");
    EXPECT_THAT(gallery, testing::HasSubstr(
                             "<h1>Galerie d&#39;images</h1>\n<p>6 images, chacune avec les pages où elle paraît.</p>"));
    EXPECT_EQ(Count(gallery, "<li><figure class=\"image\">"), 6u) << gallery;
    // In the order of their titles; the register with both its pages.
    EXPECT_TRUE(Before(gallery, "alt=\"Acte de baptême\"", "alt=\"La famille Le Gall\""));
    EXPECT_TRUE(Before(gallery, "alt=\"Portrait\"", "alt=\"Registre, folio 12\""));
    EXPECT_THAT(gallery,
                testing::HasSubstr("<figcaption>Registre, folio 12<br>\n<a href=\"../indiv/I1.htm\">Jean LE GALL</a>, "
                                   "<a href=\"../sources/S1.htm\">Source Registre de Quimper</a></figcaption>"));
    EXPECT_THAT(gallery, testing::HasSubstr("<figcaption>Les noces<br>\n<a href=\"../familles/F1.htm\">Famille Jean "
                                            "LE GALL et Marie KERVELLA</a></figcaption>"));
    EXPECT_EQ(files_.count("galerie/index__p2.htm"), 0u);
    EXPECT_THAT(Page("index.html"), testing::HasSubstr("<a href=\"galerie/index.htm\">Galerie d'images</a>"));
}

// More pictures than a page holds: the gallery is cut into numbered pages
// that lead to each other; a tree without any has no gallery.
TEST(Gallery, CutIntoPagesLinkedToEachOther) {
    for (std::size_t people : {std::size_t{0}, pagegen::kPicturesPerPage + 1}) {
        SCOPED_TRACE(people);
        TempDrive drive;
        std::string gedcom = "0 HEAD\n1 CHAR UTF-8\n";
        fs::create_directories(drive.root() / "photos");
        for (std::size_t i = 1; i <= people; ++i) {
            std::string n = std::to_string(i);
            gedcom += "0 @I" + n + "@ INDI\n1 NAME Jean" + n + " /Martin/\n1 DEAT Y\n1 OBJE\n2 FILE photos/p" + n +
                      ".png\n2 TITL Photo " + (i < 10 ? "0" : "") + n + "\n";
            WriteFile(drive.root() / "photos" / ("p" + n + ".png"), std::string("\x89PNG\r\n\x1A\n", 8) + n);
        }
        drive.Prepare(gedcom + "0 TRLR\n");
        pagegen::GenerateSite(nullptr);
        auto files = drive.SiteFiles();
        std::string door = files["index.html"];
        if (people == 0) {
            EXPECT_EQ(files.count("galerie/index.htm"), 0u);
            EXPECT_THAT(door, testing::Not(testing::HasSubstr("galerie")));
            continue;
        }
        EXPECT_THAT(door, testing::HasSubstr("61 images de l'arbre"));
        const std::string first = files["galerie/index.htm"], second = files["galerie/index__p2.htm"];
        EXPECT_EQ(files.count("galerie/index__p3.htm"), 0u);
        EXPECT_THAT(first, testing::HasSubstr("<a href=\"index__p2.htm\" rel=\"next\">Suivante »</a>"));
        EXPECT_THAT(second, testing::HasSubstr("<a href=\"index.htm\" rel=\"prev\">« Précédente</a>"));
        EXPECT_THAT(second, testing::HasSubstr("<title>Galerie d&#39;images (2)</title>"));
        // Each picture once, on the page of its place in the order, linked to its person.
        EXPECT_THAT(first, testing::HasSubstr("alt=\"Photo 01\""));
        EXPECT_THAT(first, testing::HasSubstr("Photo 30<br>\n<a href=\"../indiv/I30.htm\">Jean30 MARTIN</a>"));
        EXPECT_THAT(second, testing::HasSubstr("Photo 31<br>\n<a href=\"../indiv/I31.htm\">Jean31 MARTIN</a>"));
        EXPECT_THAT(second, testing::HasSubstr("alt=\"Photo 61\""));
        EXPECT_THAT(first, testing::Not(testing::HasSubstr("alt=\"Photo 31\"")));
        EXPECT_EQ(BrokenLinks(drive.site()), std::vector<std::string>{});
    }
}

}  // namespace
