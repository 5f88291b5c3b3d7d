// The search box's script, written once in the site folder. It reads the
// search index of the site's folder RECHERCHE one file at a time (that of
// the first two letters of the first word typed, or of more where those
// start too many names), through script elements, so that it works from the disk (file://) as on
// any web server, without a server of its own.
#pragma once

#include <string>
#include <string_view>

#include "pagegen/pages.h"

namespace pagegen {

std::string_view SearchScript();

// The search form of the pages; base leads from the page to the site
// folder ("../", or "" in the site folder). styled: on a page with the
// site's style sheet (the home page has none).
std::string SearchForm(const std::string& base, const SiteNames& names, bool styled);

}  // namespace pagegen
