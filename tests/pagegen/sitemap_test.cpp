// The site's address as the user writes it, the map files made from it,
// and the map of the crafted family's site.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "pagegen/generator.h"
#include "pagegen/site/sitemap.h"
#include "pagegen_fixture.h"
#include "rich_family.h"

#include <regex>
#include <set>

namespace {

// Each row goes through ParseSiteAddress with a fresh reason string: an accepted row compares the
// address, a refused one the reason. Accepted addresses end in a slash: a last name such as
// /Famille is kept as a folder, while /famille/index.htm loses its file name.
TEST(SiteAddress, TheFoldersAddressOrWhyNot) {
    struct Case {
        const char* text;
        const char* address;  // nullptr: refused
        // Compared only for refused rows; the empty text of an accepted row is not checked.
        const char* why;
    };
    const Case cases[] = {
        {"https://exemple.fr", "https://exemple.fr/", ""},
        {"\xEF\xBB\xBF\r\n  HTTPS://Exemple.fr/Famille  \r\nune autre ligne\r\n", "https://Exemple.fr/Famille/", ""},
        {"http://exemple.fr/famille/index.htm", "http://exemple.fr/famille/", ""},
        {"https://exemple.fr/famille/", "https://exemple.fr/famille/", ""},
        {"https://exemple.fr:8080/a&b/", "https://exemple.fr:8080/a&b/", ""},
        {"", nullptr, "le fichier est vide"},
        {" \r\n\t\r\n", nullptr, "le fichier est vide"},
        {"exemple.fr/famille", nullptr, "l'adresse doit commencer par https:// ou http://"},
        {"ftp://exemple.fr/", nullptr, "l'adresse doit commencer par https:// ou http://"},
        {"https:///famille/", nullptr, "l'adresse ne nomme pas de serveur"},
        {"https://moi@exemple.fr/", nullptr, "l'adresse ne nomme pas de serveur"},
        // The character refused is named, with its place.
        {"https://exemple.fr/ma famille/", nullptr,
         "l'adresse contient un blanc (au caractère 22), qui n'a pas sa place dans une adresse"},
        {"https://exemple.fr/\"><script>/", nullptr,
         "l'adresse contient « \" » (au caractère 20), qui n'a pas sa place dans une adresse"},
        {"https://exemple.fr/g\xC3\xA9n\xC3\251alogie/", nullptr,
         "l'adresse contient « \xC3\xA9 » (au caractère 21), qui n'a pas sa place dans une adresse"},
        {"https://exemple.fr/\tfamille/", nullptr,
         "l'adresse contient une tabulation (au caractère 20), qui n'a pas sa place dans une adresse"},
        {"https://exemple.fr/famille/?page=1", nullptr, "l'adresse du dossier du site ne prend ni ? ni #"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::string why;
        std::optional<std::string> address = pagegen::ParseSiteAddress(c.text, why);
        if (c.address) {
            // Stops the test here, because the next line would otherwise read an empty optional.
            ASSERT_TRUE(address.has_value()) << why;
            EXPECT_EQ(*address, c.address);
        } else {
            EXPECT_FALSE(address.has_value());
            EXPECT_EQ(why, c.why);
        }
    }
    // 19 characters of server and 2000 of path, 2019 in all. The row shows that a length limit
    // exists, not where it lies.
    std::string why;
    EXPECT_FALSE(pagegen::ParseSiteAddress("https://exemple.fr/" + std::string(2000, 'a'), why));
    EXPECT_EQ(why, "l'adresse est trop longue");
}

// The address file is read only when it is a small regular file of drive
// C: itself: a link (out of the drive or not) is not followed, a file of
// megabytes is not loaded.
TEST(SiteAddress, ReadOnlyFromASmallRegularFileOfTheDrive) {
    namespace fs = std::filesystem;
    using pagegen_test::WriteFile;
    // 28 bytes with its newline, so the row padded to 4096 bytes sits exactly on the largest size
    // accepted, and the one with 5000 more reaches 5028.
    const std::string line = "https://exemple.fr/famille/\n";
    struct Case {
        const char* name;
        // Receives the path the address file is to have and a folder outside the drive. It returns
        // void, as ASSERT_EQ requires; a failed assertion leaves only the lambda, and the row
        // still goes on to its checks.
        std::function<void(const fs::path& file, const fs::path& outside)> make;
        const char* address;  // nullptr: none
        // A missing file gives no address and an empty reason, which sets it apart from a file
        // that is there but refused.
        const char* why;
    };
    const Case cases[] = {
        {"a regular file", [&](const fs::path& f, const fs::path&) { WriteFile(f, line); },
         "https://exemple.fr/famille/", ""},
        {"a file of 4 kB",
         [&](const fs::path& f, const fs::path&) { WriteFile(f, line + std::string(4096 - line.size(), '\n')); },
         "https://exemple.fr/famille/", ""},
        {"missing", [](const fs::path&, const fs::path&) {}, nullptr, ""},
        {"a link out of the drive",
         [&](const fs::path& f, const fs::path& out) {
             // The target holds a well-formed address, so following the link would yield an
             // address and fail the row.
             WriteFile(out / "intranet.txt", "https://intranet.local/\n");
             ASSERT_EQ(symlink((out / "intranet.txt").c_str(), f.c_str()), 0);
         },
         nullptr, "le fichier est un lien, qui n'est pas suivi"},
        {"a link inside the drive",
         [&](const fs::path& f, const fs::path&) {
             // The link's target is relative, so it resolves in the link's own folder, on the same
             // drive.
             WriteFile(f.parent_path() / "autre.txt", line);
             ASSERT_EQ(symlink("autre.txt", f.c_str()), 0);
         },
         nullptr, "le fichier est un lien, qui n'est pas suivi"},
        {"a file larger than 4 kB",
         [&](const fs::path& f, const fs::path&) { WriteFile(f, line + std::string(5000, '\n')); }, nullptr,
         "le fichier est trop grand pour une adresse (plus de 4 Ko)"},
        {"a folder", [](const fs::path& f, const fs::path&) { fs::create_directory(f); }, nullptr,
         "le fichier ne peut pas être lu (Path/File access error)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // New folders for each row, so that a link or folder made by one cannot stand in the way
        // of the next.
        pagegen_test::TempDrive drive, outside;
        dos::SetDriveRoot(drive.root().string());
        c.make(drive.root() / "adresse-du-site.txt", outside.root());
        std::string why;
        std::optional<std::string> address = pagegen::ReadSiteAddress(why);
        // Absence becomes the same text on both sides, so one comparison covers rows with and
        // without an address.
        EXPECT_EQ(address.value_or("(none)"), c.address ? c.address : "(none)");
        EXPECT_EQ(why, c.why);
    }
}

TEST(Sitemap, OneFileOrAnIndexOfFilesOfAtMostTheLimit) {
    // 1 June 2024 at 23:30 UTC, and a date not told.
    auto files = pagegen::SitemapFiles("https://exemple.fr/a&b/", {{"index.htm", 1717284600}, {"indiv/I 1.htm", 0}});
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].first, "sitemap.xml");
    // The ampersand is escaped for XML and the blank for the URL. The late hour shows the date is
    // taken in UTC: a zone one hour or more to the east would already give 2 June. A time of 0
    // leaves lastmod out.
    EXPECT_EQ(files[0].second,
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
              "<urlset xmlns=\"http://www.sitemaps.org/schemas/sitemap/0.9\">\n"
              "<url><loc>https://exemple.fr/a&amp;b/index.htm</loc><lastmod>2024-06-01</lastmod></url>\n"
              "<url><loc>https://exemple.fr/a&amp;b/indiv/I%201.htm</loc></url>\n"
              "</urlset>\n");

    // One page more than a single file may hold, numbered from 0, which forces the split into an
    // index and two files.
    std::vector<pagegen::MappedPage> pages;
    for (std::size_t i = 0; i < pagegen::kSitemapLimit + 1; ++i)
        pages.push_back({"indiv/I" + std::to_string(i) + ".htm"});
    files = pagegen::SitemapFiles("https://exemple.fr/", pages);
    ASSERT_EQ(files.size(), 3u);
    EXPECT_EQ(files[0].second,
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
              "<sitemapindex xmlns=\"http://www.sitemaps.org/schemas/sitemap/0.9\">\n"
              "<sitemap><loc>https://exemple.fr/sitemap-1.xml</loc></sitemap>\n"
              "<sitemap><loc>https://exemple.fr/sitemap-2.xml</loc></sitemap>\n"
              "</sitemapindex>\n");
    auto count = [](const std::string& s) {
        std::size_t n = 0;
        // The closing bracket in the searched text keeps the urlset tag from being counted.
        for (std::size_t at = s.find("<url>"); at != std::string::npos; at = s.find("<url>", at + 1)) ++n;
        return n;
    };
    EXPECT_EQ(files[1].first, "sitemap-1.xml");
    EXPECT_EQ(count(files[1].second), pagegen::kSitemapLimit);
    EXPECT_EQ(files[2].first, "sitemap-2.xml");
    EXPECT_EQ(count(files[2].second), 1u);
    // The first file takes I0 to I49999, so the page left over is I50000.
    EXPECT_THAT(files[2].second, testing::HasSubstr("<loc>https://exemple.fr/indiv/I50000.htm</loc>"));
}

using namespace pagegen_test;

// The site map: with the site's address given beside GEDCOM.GED, every
// public page and nothing else; without it, none.
TEST(Sitemap, EveryPublicPageAtTheSitesAddressAndOnlyWhenItIsGiven) {
    TempDrive drive;
    drive.Prepare(kRich);
    WriteFile(drive.root() / "adresse-du-site.txt", "https://exemple.fr/famille\r\n");
    EXPECT_FALSE(pagegen::GenerateSite(nullptr).siteAddressRefused);
    auto files = drive.SiteFiles();
    ASSERT_EQ(files.count("sitemap.xml"), 1u);
    // The count checked just before matters: operator[] would add an empty entry for a missing
    // name.
    const std::string& map = files["sitemap.xml"];
    EXPECT_TRUE(
        map.starts_with("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                        "<urlset xmlns=\"http://www.sitemaps.org/schemas/sitemap/0.9\">\n"
                        "<url><loc>https://exemple.fr/famille/index.htm</loc><lastmod>"))
        << map;
    std::set<std::string> mapped, pages;
    // Captures the path after the site's address, so it can be compared with the file names as
    // they are on the drive.
    static const std::regex loc("<loc>https://exemple\\.fr/famille/([^<]+)</loc>");
    for (auto it = std::sregex_iterator(map.begin(), map.end(), loc); it != std::sregex_iterator(); ++it)
        mapped.insert((*it)[1]);
    for (const auto& [name, content] : files)
        if (name.ends_with(".htm") || name.ends_with(".html")) pages.insert(name);
    // Every page but that of the living granddaughter.
    pages.erase("indiv/I7.htm");
    // Set equality fails both for a page missing from the map and for an entry without a public
    // page.
    EXPECT_EQ(mapped, pages);

    // A page left as it was keeps its date, and the map tells it.
    const fs::path page = drive.site() / "indiv" / "I1.htm";
    // Access time, then modification time. Noon leaves room on both sides of the day.
    const struct timespec noon[2] = {{1577880000, 0}, {1577880000, 0}};  // 1 January 2020, 12:00 UTC
    ASSERT_EQ(utimensat(AT_FDCWD, page.c_str(), noon, 0), 0);
    WriteFile(drive.root() / "adresse-du-site.txt", "https://exemple.org/\n");
    pagegen::GenerateSite(nullptr);
    // The new server beside the old date shows that the map was rewritten while the page file was
    // not.
    EXPECT_THAT(
        ReadFile(drive.site() / "sitemap.xml"),
        testing::HasSubstr("<url><loc>https://exemple.org/indiv/I1.htm</loc><lastmod>2020-01-01</lastmod></url>\n"));

    // An address that is not one: no map, and the user is told why.
    WriteFile(drive.root() / "adresse-du-site.txt", "exemple.fr/famille\n");
    pagegen::SiteSummary refused = pagegen::GenerateSite(nullptr);
    EXPECT_TRUE(refused.siteAddressRefused);
    // The run before left a map, so this one has to remove it, not merely skip writing it.
    EXPECT_FALSE(fs::exists(drive.site() / "sitemap.xml"));
    const std::vector<std::string>& notes = refused.notes;
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0],
              "Adresse du site ignorée (ADRESSE-DU-SITE.TXT) : l'adresse doit commencer par https:// ou "
              "http:// ; sitemap.xml n'est pas écrit.");
}

}  // namespace
