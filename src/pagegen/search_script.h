// The search box's script, written once in the site folder. It reads the
// search index of the site's folder RECHERCHE one file at a time (that of
// the first two letters of the first word typed, or of more where those
// start too many names), through script elements, so that it works from the disk (file://) as on
// any web server, without a server of its own.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "pagegen/pages.h"

namespace pagegen {

std::string_view SearchScript();

// The files of the search index (PageRenderer::SearchIndex), each made
// only when it is written (PageRenderer::SearchFile).
struct SearchFiles {
    struct File {
        std::string key;  // its name without ".js": "jean-ma"
        // 1: cut by the next letter, 2: by the start of another word; one
        // cut holds no one.
        int cut = 0;
        std::size_t begin = 0, end = 0;  // its people, in people
        std::uint64_t inputs = 0;        // a digest of what it holds, never 0
    };
    std::vector<File> files;
    // Places in the index of every person, in the order of the index in
    // each file.
    std::vector<std::uint32_t> people;
};

// The search form of the pages; base leads from the page to the site
// folder ("../", or "" in the site folder). styled: on a page with the
// site's style sheet (the home page has none).
std::string SearchForm(const std::string& base, const SiteNames& names, bool styled);

}  // namespace pagegen
