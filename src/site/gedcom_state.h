// The program-wide state of the GEDCOM preparation: the base name of the
// GEDCOM file as the user sees it, and whether the user accepted its
// normalisation. Both are set at start-up and carried from the check to the
// normalisation and the main menu.
#pragma once

#include <string>

namespace site {

// "gedcom" at start-up; "GEDCOM" from the compatibility check on. Only shown
// to the user: the file itself is always "GEDCOM.GED".
inline std::string GedcomStem = "gedcom";

// 0 at start-up; 1 once the user has accepted the normalisation. Nothing
// sets it back to 0.
inline int NormaliseWanted = 0;

}  // namespace site
