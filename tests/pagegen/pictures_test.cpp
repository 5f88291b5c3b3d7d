// The crafted family's pictures: copied into the site when they are
// images on the drive, counted when not, and shown by their thumbnails.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "pagegen/generator.h"
#include "pagegen/site/missing_pictures.h"
#include "pagegen_fixture.h"
#include "rich_family.h"

#include <unistd.h>

#include <regex>

namespace {

using namespace pagegen_test;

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
    // absent.jpg, notes.txt, out of the drive, a link out of it; D:\jean.jpg
    // is the one jean.jpg of drive C:.
    EXPECT_EQ(summary.missingPictures, 4u);
    EXPECT_EQ(summary.picturesCopied, 2u);
    // Named, as the tree gives them, in a file beside GEDCOM.GED.
    const fs::path list = drive.root() / "IMAGES-INTROUVABLES.TXT";
    EXPECT_EQ(summary.missingPictureList, list.string());
    EXPECT_EQ(ReadFile(list), pagegen::MissingPicturesText({"C:\\photos\\absent.jpg", "photos/notes.txt",
                                                            "..\\..\\..\\etc\\hostname", "photos/lien.jpg"}));
    EXPECT_EQ(ReadFile(list).rfind("Images de GEDCOM.GED introuvables ou illisibles", 0), 0u);
    auto files = drive.SiteFiles();
    std::vector<std::string> pictures;
    for (const auto& [name, bytes] : files)
        if (name.rfind("images/", 0) == 0) pictures.push_back(name);
    EXPECT_EQ(pictures, (std::vector<std::string>{"images/jean.jpg", "images/mariage.png"}));
    EXPECT_EQ(files["images/jean.jpg"], jpeg);
    EXPECT_EQ(files["images/mariage.png"], png);
    std::string page = files["indiv/I1.htm"];
    EXPECT_THAT(page,
                testing::HasSubstr(
                    "<figure class=\"image\"><img src=\"../images/jean.jpg\" alt=\"Jean vers 1870\" loading=\"lazy\">"
                    "<figcaption>Jean vers 1870</figcaption></figure>"));
    EXPECT_THAT(page, testing::HasSubstr("<img src=\"../images/mariage.png\" alt=\"Le mariage &lt;1848&gt;\""));
    // Every picture shown is in the site: no broken image anywhere.
    static const std::regex src("src=\"\\.\\./([^\"]+)\"");
    for (const auto& [name, content] : files)
        for (auto it = std::sregex_iterator(content.begin(), content.end(), src); it != std::sregex_iterator(); ++it)
            EXPECT_EQ(files.count((*it)[1]), 1u) << name << " -> " << (*it)[1];
    // After the wedding, only jean.jpg again, for D:\jean.jpg, named as its person.
    const std::size_t again = page.find("<img", page.find("mariage.png") + 1);
    const std::string byName = "<img src=\"../images/jean.jpg\" alt=\"Jean DUPONT\" loading=\"lazy\">";
    EXPECT_EQ(page.substr(again, byName.size()), byName);
    EXPECT_EQ(page.find("<img", again + 1), std::string::npos);

    // A picture changed on the drive, the tree not: the next run copies it.
    WriteFile(drive.root() / "photos" / "jean.jpg", jpeg + "retouchée");
    pagegen::GenerateSite(nullptr);
    EXPECT_EQ(ReadFile(drive.site() / "images" / "jean.jpg"), jpeg + "retouchée");

    // A photograph larger than a thumbnail: the page shows its thumbnail,
    // which leads to it. Changed again, it gets a new thumbnail, and the old
    // one goes.
    static const std::regex shown(
        "<figure class=\"image\"><a href=\"\\.\\./images/jean\\.jpg\"><img src=\"\\.\\./images/"
        "(jean-vignette-[0-9a-f]{8}\\.jpg)\" width=\"240\" height=\"120\" alt=\"Jean vers 1870\" "
        "loading=\"lazy\"></a>");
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

// The list goes once every picture is found; a file of that name that the
// generator did not write stays.
TEST(Pictures, TheListOfThoseNotFoundGoesWhenAllAreFound) {
    TempDrive drive;
    const std::string one =
        "0 HEAD\r\n0 @I1@ INDI\r\n1 NAME Jean /Dupont/\r\n1 DEAT Y\r\n"
        "1 OBJE\r\n2 FILE photos\\jean.jpg\r\n1 OBJE\r\n2 FILE photos\\jean.jpg\r\n0 TRLR\r\n";
    drive.Prepare(one);
    const fs::path list = drive.root() / "IMAGES-INTROUVABLES.TXT";
    pagegen::SiteSummary summary = pagegen::GenerateSite(nullptr);
    EXPECT_EQ(summary.missingPictures, 2u);                                         // each picture of the tree counts
    EXPECT_EQ(ReadFile(list), pagegen::MissingPicturesText({"photos\\jean.jpg"}));  // each file named once
    fs::create_directories(drive.root() / "photos");
    WriteFile(drive.root() / "photos" / "jean.jpg", std::string("\xFF\xD8\xFF\xE0", 4) + std::string(100, 'j'));
    summary = pagegen::GenerateSite(nullptr);
    EXPECT_EQ(summary.missingPictures, 0u);
    EXPECT_EQ(summary.missingPictureList, "");
    EXPECT_FALSE(fs::exists(list));
    WriteFile(drive.root() / "images-introuvables.txt", "mes notes\n");
    pagegen::GenerateSite(nullptr);
    EXPECT_EQ(ReadFile(drive.root() / "images-introuvables.txt"), "mes notes\n");
}

}  // namespace
