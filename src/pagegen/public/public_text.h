// What the site may publish of a free text of the tree (a note, a place, an
// event's value, an occupation, a title, a name): every year after 1900,
// every date with a two-digit year, every e-mail address and every
// telephone number is replaced by one short mark, the same everywhere.
// Digits of every script count ("１９５０" is a year).
#pragma once

#include <string>
#include <string_view>

#include "gedcom/text.h"

namespace pagegen {

inline constexpr const char kRemovedMark[] = "[…]";

std::string PublicText(std::string_view text);
// The same in place: a text that loses nothing is left as it is, uncopied.
void MakeTextPublic(std::string& text);
void MakeTextPublic(gedcom::Text& text);

// The value of a decimal digit of any script, -1 for any other character.
int DigitValue(char32_t cp);

}  // namespace pagegen
