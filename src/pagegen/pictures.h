// The pictures of the people shown (OBJE FILE): found on drive C: as the
// tree names them (a DOS or Windows path, "\" or "/", relative to the
// folder of GEDCOM.GED), kept only when they are images that stay inside
// the drive, and handed over once each under a name for the site.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "gedcom/tree.h"

namespace pagegen {

// Called once for each picture to copy: its name in the site's picture
// folder and its bytes.
using PictureWriter = std::function<void(const std::string& name, std::string_view bytes)>;

// Sets Media::siteFile of each picture found, for the people not hidden;
// returns how many of their pictures could not be used.
std::size_t GatherPictures(gedcom::Tree& tree, const std::vector<bool>& hidden, const PictureWriter& write);

// The picture kind of a file's first bytes ("jpg", "png" ...), empty when
// it is not an image a browser shows.
std::string PictureKind(std::string_view bytes);

}  // namespace pagegen
