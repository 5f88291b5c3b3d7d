// The site's home page, C:\SITE\index.htm, written from the webmaster's
// answers and today's date.
#pragma once

#include <string>

#include "app/site_layout.h"
#include "site/details_dialog.h"

namespace site {

constexpr int kHomePageFile = 11;
inline constexpr const char* kHomePagePath = app::kHomePage;

// A typed answer made safe inside the page: "&", "<", ">" and the double
// quote as their entities, every byte from 128 up as "&#N;" with N the
// Unicode code point of its code page 437 character; the rest unchanged.
std::string HtmlEscape(const std::string& text);

// Opens C:\SITE\index.htm for output as file 11 (an existing file is
// replaced) and writes its ten lines; the date is read just before line 3
// and again just before line 8. The file is left open: the close of all
// files that follows the GEDCOM header check completes it.
void WriteHomePage(const WebmasterDetails& details);

}  // namespace site
