// Writing HTML text: every text taken from the GEDCOM file goes through
// Escape, so no byte of it can open a tag or leave an attribute.
#pragma once

#include <string>
#include <string_view>

namespace pagegen {

// &, <, >, " and ' as character references.
void AppendEscaped(std::string& out, std::string_view text);
// The same, with every line end of a note as <br>.
void AppendEscapedLines(std::string& out, std::string_view text);

}  // namespace pagegen
