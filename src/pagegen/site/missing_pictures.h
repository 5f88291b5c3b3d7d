// The list of the tree's pictures that could not be put on the site, in a
// text file beside GEDCOM.GED (never in the site, so never published), for
// the user to find them: one name a line, as the tree gives it.
#pragma once

#include "pagegen/generator.h"

namespace pagegen {

inline constexpr const char kMissingPicturesFile[] = "IMAGES-INTROUVABLES.TXT";

// Writes the list of summary.missingPictureFiles and sets
// summary.missingPictureList to its host path; with no missing picture,
// removes a list an earlier run wrote (a file of that name that the
// generator did not write stays). A list that cannot be written is not
// named, and the run goes on.
void ListMissingPictures(SiteSummary& summary);

// The list's text.
std::string MissingPicturesText(const std::vector<std::string>& files);

}  // namespace pagegen
