// The pictures the site shows (OBJE FILE of people, events, families,
// sources and notes): found on drive C: as the tree names them (a DOS or
// Windows path, "\" or "/", relative to the folder of GEDCOM.GED), or, for
// a path of another machine or one that climbs out of the drive, as the
// one file of drive C: (outside the site folder) that bears its name,
// letter case ignored; kept only when they are images that stay inside the
// drive (each opened once, not through a link in its last name, and what
// was opened checked to lie on the drive), and handed over once each under
// a name for the site.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pagegen/public/public_tree.h"
#include "pagegen/site/site_record.h"

namespace pagegen {

// What the pictures go to: write is called once for each picture to copy
// and each thumbnail, with its name in the site's picture folder and its
// bytes; earlier gives the bytes of a file of that folder as an earlier run
// left it (nothing when there is none).
struct PictureSink {
    std::function<void(const std::string& name, std::string_view bytes)> write;
    std::function<std::optional<std::string>(const std::string& name)> earlier;
    // Told of each picture file copied, as it was read.
    std::function<void(const PictureSource& source)> read;
    // Told of the host path of each picture just before it is opened (tests
    // change the drive there).
    std::function<void(const std::string& resolved)> opening;
    // Told of the tree's name of each picture that could not be used.
    std::function<void(const std::string& file)> missing;
};

// Fills the pictures the site may show (see ForEachShownPicture): the name
// of each one found, and the thumbnail of those larger than a thumbnail;
// returns how many of them could not be used. The drive's files are listed
// by name once, and only when a picture needs it. A
// thumbnail is named after its picture's bytes, so that one made by an
// earlier run from the same bytes is kept, not made again.
std::size_t GatherPictures(PublicTree& tree, const PictureSink& sink);

// The picture kind of a file's first bytes ("jpg", "png" ...), empty when
// it is not an image a browser shows.
std::string PictureKind(std::string_view bytes);

}  // namespace pagegen
