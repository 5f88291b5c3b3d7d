// The site's folder tree on drive C: c:\SITE and its five sub-folders, made
// when missing and reported on in the window "PERSONNALISATION DE VOTRE SITE".
#pragma once

#include <array>
#include <string>

#include "app/site_layout.h"

namespace site {

struct SiteFolder {
    const char* path;
    int statusRow;
};

// In the order in which they are handled.
inline constexpr std::array<SiteFolder, 6> kSiteFolders{{
    {app::DosName(app::Folder::kSite), 11},
    {app::DosName(app::Folder::kPatro), 12},
    {app::DosName(app::Folder::kIndiv), 13},
    {app::DosName(app::Folder::kFamilles), 14},
    {app::DosName(app::Folder::kEpoux), 15},
    {app::DosName(app::Folder::kEpouses), 16},
}};

// Makes sure that the folder exists and gives its status line: the path and
// " ---> existe déjà " when it was there (or could not be entered for a
// reason other than a missing path, in which case nothing is made), or
// " Création de ", the path and " ---> Réussie " when it was missing and
// has been made (its name spelt in lower case). A failure to make it is
// thrown as a DosError. The current folder is the same afterwards.
std::string EnsureFolder(const std::string& path);

// The folder window: each folder's status line written as soon as it has
// been handled, then the key prompt; waits for one key (keys typed earlier
// count, the mouse does not) and closes the window. Leaves the pointer hidden.
void ShowSiteFolders();

}  // namespace site
