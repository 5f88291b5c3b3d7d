// The relationship finder's script, written once in the site folder: the
// kinship rules (which also run under node, for the tests) and the page
// that picks two people through the search box's index and reads the
// finder's data (kinship_data.h) one file at a time, through script
// elements, so that it works from the disk as on any web server.
#pragma once

#include <string_view>

namespace pagegen {

std::string_view KinshipScript();

}  // namespace pagegen
