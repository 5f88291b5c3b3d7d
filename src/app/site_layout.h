// Where the two programs meet on drive C:: the GEDCOM file, the site folder
// and its sub-folders, the home page, and the line of the home page after
// which the page generator's links stand.
#pragma once

#include <array>

namespace app {

// The GEDCOM file in the current folder.
inline constexpr const char kGedcomFile[] = "GEDCOM.GED";

// The site folder and its five sub-folders, in the order in which they are
// made.
inline constexpr const char kSiteFolder[] = "c:\\SITE";
inline constexpr const char kPatroFolder[] = "c:\\SITE\\PATRO";
inline constexpr const char kIndivFolder[] = "c:\\SITE\\INDIV";
inline constexpr const char kFamillesFolder[] = "c:\\SITE\\FAMILLES";
inline constexpr const char kEpouxFolder[] = "c:\\SITE\\EPOUX";
inline constexpr const char kEpousesFolder[] = "c:\\SITE\\EPOUSES";
inline constexpr std::array<const char*, 6> kSiteFolders{kSiteFolder,   kPatroFolder, kIndivFolder,
                                                         kFamillesFolder, kEpouxFolder, kEpousesFolder};

// The home page, in the site folder, and each list's own first page.
inline constexpr const char kHomePage[] = "C:\\SITE\\index.htm";
inline constexpr const char kIndexPage[] = "index.htm";

// The line after which the page generator's links stand in the home page.
inline constexpr const char kHomeMarker[] = "<!-- Pages de la genealogie : ajoutees par le generateur de pages -->";

}  // namespace app
