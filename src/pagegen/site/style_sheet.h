// The style sheet shared by the pages (genealogie.css in the site folder).
#pragma once

#include <string_view>

namespace pagegen {

std::string_view StyleSheet();

}  // namespace pagegen
