// The site map for search engines: the addresses of the site's public
// pages, which needs the address the site is published at. The user gives
// it on the first line of ADRESSE-DU-SITE.TXT, beside GEDCOM.GED; without
// that file no map is written. Both names are in app/site_layout.h.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace pagegen {

// The most addresses one map file may hold; more go into further files
// that sitemap.xml then lists.
inline constexpr std::size_t kSitemapLimit = 50000;

// The address of the site folder from the setting's text (its first line
// that is not blank): an http or https address with a host, ending with
// "/" (added when missing; a last part naming a page, "index.htm", is
// dropped). Nothing, with why in French, when the text is not one.
std::optional<std::string> ParseSiteAddress(std::string_view text, std::string& why);

// The setting as read from drive C:: nothing when the file is missing;
// nothing, with why, when it is a link (never followed), is not a regular
// file of the drive, is larger than a few kilobytes, cannot be read or holds
// no address.
std::optional<std::string> ReadSiteAddress(std::string& why);

// A page of the map: its path in the site folder ("indiv/I1.htm") and when
// it last changed (seconds since 1970, UTC; 0: not told).
struct MappedPage {
    std::string path;
    long long modified = 0;
};

// The map files for the pages: sitemap.xml alone, or with more than
// kSitemapLimit pages, sitemap.xml listing sitemap-1.xml, sitemap-2.xml, ...
// Each page's date is its day, which a page left as it was keeps from run
// to run.
std::vector<std::pair<std::string, std::string>> SitemapFiles(const std::string& address,
                                                              const std::vector<MappedPage>& pages);

}  // namespace pagegen
