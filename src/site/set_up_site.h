// "Création du site", first half: the webmaster details dialog, the site
// folders and the home page.
#pragma once

namespace site {

// Runs the details dialog until its answers are accepted, makes sure the
// site folders exist, writes C:\SITE\index.htm. Returns with no window open,
// the pointer shown and file 11 (the home page) still open. Failures reach
// the caller as dos::DosError.
void SetUpSite();

}  // namespace site
