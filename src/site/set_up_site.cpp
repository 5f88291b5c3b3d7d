#include "site/set_up_site.h"

#include "site/details_dialog.h"
#include "site/home_page.h"
#include "site/site_folders.h"
#include "ui/toolkit.h"

namespace site {

void SetUpSite() {
    // The answers live only while the set-up runs.
    WebmasterDetails details = RunDetailsDialog();
    ShowSiteFolders();
    WriteHomePage(details);
    ui::UiMouseShow();
}

}  // namespace site
