// Where the two programs meet on drive C:: the GEDCOM file, the site folder
// and its sub-folders, the files of the site that are not pages, the home
// page, and the line of the home page after which the page generator's
// links stand. Every name of the site has its home here.
#pragma once

#include <cstddef>
#include <iterator>
#include <string_view>

namespace app {

// The GEDCOM file in the current folder.
inline constexpr const char kGedcomFile[] = "GEDCOM.GED";

// The folders of the site: the site folder, the five TILBERON makes in it,
// then those only the page generator makes. A new folder is a value here
// and a line of kSiteFolders.
enum class Folder : std::size_t {
    kSite,
    kIndiv,
    kFamilles,
    kPatro,
    kEpoux,
    kEpouses,
    kPersonnes,
    kRecherche,
    kSources,
    kLieux,
    kImages,
    kStatistiques,
    kParente,
    kDescendance,
    kGalerie,
};

struct SiteFolder {
    Folder id;
    // What the page list calls it ("" for the site folder itself).
    const char* key;
    // Its path as the programs name it on drive C:, and in their messages.
    const char* dosName;
    // Its own name as it is made: in small letters (a web server on this
    // system tells letter case apart, and the links are written so).
    const char* name;
};

// In the order of Folder; the page list names its files in this order.
inline constexpr SiteFolder kSiteFolders[] = {
    {Folder::kSite, "", "c:\\SITE", "site"},
    {Folder::kIndiv, "INDIV", "c:\\SITE\\INDIV", "indiv"},
    {Folder::kFamilles, "FAMILLES", "c:\\SITE\\FAMILLES", "familles"},
    {Folder::kPatro, "PATRO", "c:\\SITE\\PATRO", "patro"},
    {Folder::kEpoux, "EPOUX", "c:\\SITE\\EPOUX", "epoux"},
    {Folder::kEpouses, "EPOUSES", "c:\\SITE\\EPOUSES", "epouses"},
    {Folder::kPersonnes, "PERSONNES", "c:\\SITE\\personnes", "personnes"},
    {Folder::kRecherche, "RECHERCHE", "c:\\SITE\\recherche", "recherche"},
    {Folder::kSources, "SOURCES", "c:\\SITE\\sources", "sources"},
    {Folder::kLieux, "LIEUX", "c:\\SITE\\lieux", "lieux"},
    {Folder::kImages, "IMAGES", "c:\\SITE\\images", "images"},
    {Folder::kStatistiques, "STATISTIQUES", "c:\\SITE\\statistiques", "statistiques"},
    {Folder::kParente, "PARENTE", "c:\\SITE\\parente", "parente"},
    {Folder::kDescendance, "DESCENDANCE", "c:\\SITE\\descendance", "descendance"},
    {Folder::kGalerie, "GALERIE", "c:\\SITE\\galerie", "galerie"},
};
inline constexpr std::size_t kFolderCount = std::size(kSiteFolders);

constexpr const SiteFolder& FolderOf(Folder f) { return kSiteFolders[static_cast<std::size_t>(f)]; }
constexpr const char* DosName(Folder f) { return FolderOf(f).dosName; }

namespace layout_checks {
constexpr char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
// Each line in its place, its name the last part of its DOS name in small
// letters, each sub-folder directly in the site folder.
constexpr bool WellFormed() {
    const std::string_view site = kSiteFolders[0].dosName;
    for (std::size_t i = 0; i < kFolderCount; ++i) {
        const SiteFolder& f = kSiteFolders[i];
        if (static_cast<std::size_t>(f.id) != i) return false;
        std::string_view dos = f.dosName, name = f.name;
        std::string_view last = dos.substr(dos.rfind('\\') + 1);
        if (last.size() != name.size()) return false;
        for (std::size_t c = 0; c < name.size(); ++c)
            if (Lower(last[c]) != name[c]) return false;
        if (i > 0 && dos.substr(0, dos.rfind('\\')) != site) return false;
    }
    return true;
}
static_assert(WellFormed(), "kSiteFolders: each line in the order of Folder, named as its DOS name");
}  // namespace layout_checks

// The home page, in the site folder, and each list's own first page.
inline constexpr const char kHomePage[] = "C:\\SITE\\index.htm";
inline constexpr const char kIndexPage[] = "index.htm";

// The line after which the page generator's links stand in the home page.
inline constexpr const char kHomeMarker[] = "<!-- Pages de la genealogie : ajoutees par le generateur de pages -->";

// The page generator's own files in the site folder: the search script,
// the style sheet, the home page's background, the front door for plain web
// servers (which look for index.html), the site map.
inline constexpr const char kSearchScriptFile[] = "recherche.js";
inline constexpr const char kStyleSheetFile[] = "genealogie.css";
inline constexpr const char kBackgroundImage[] = "IMAGE1.JPG";
inline constexpr const char kServerIndexPage[] = "index.html";
inline constexpr const char kSitemapFile[] = "sitemap.xml";
// The relationship finder's script, beside its page and its data.
inline constexpr const char kKinshipScriptFile[] = "parente.js";

// Beside GEDCOM.GED, never in the site (so never published): the list of
// the files the page generator wrote, with what it wrote in each (see
// pagegen/site/site_record.h); a later run removes those of them that no
// longer belong and are still as written, and never another file.
inline constexpr const char kPageList[] = "SITE.PAG";
// Where older runs kept that list, in the site folder: read once, then
// removed.
inline constexpr const char kOldPageList[] = ".pages-du-site";

// Beside GEDCOM.GED: the address the site is published at, which the user
// gives on its first line (see pagegen/site/sitemap.h).
inline constexpr const char kSiteAddressFile[] = "ADRESSE-DU-SITE.TXT";

}  // namespace app
