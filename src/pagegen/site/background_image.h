// The home page's background, IMAGE1.JPG (app::kBackgroundImage): a plain
// light paper colour, a small baseline JPEG made here, so that the home
// page finds the file it names.
#pragma once

#include <string>

namespace pagegen {

// The JPEG file's bytes.
std::string BackgroundImage();

}  // namespace pagegen
