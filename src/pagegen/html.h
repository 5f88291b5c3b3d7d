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
// A text as a JavaScript string literal in ASCII only, so that it reads
// the same whatever the encoding of the page that loads it (the home page
// may say none).
void AppendJsString(std::string& out, std::string_view text);
// A count with its thousands apart: "12 345" (a no-break space).
std::string FrenchNumber(std::size_t n);
// A year as the pages write it: "1850", "44 av. J.-C.".
std::string YearText(int year);

}  // namespace pagegen
