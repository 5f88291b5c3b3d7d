// Thumbnails of the pictures the person pages show: a small JPEG that the
// page loads in place of a photograph of several megabytes, linked to the
// picture itself.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace pagegen {

// Both sides of a thumbnail at most this many pixels.
inline constexpr int kThumbnailSize = 240;
// A picture that says it is larger is not decoded (a file claiming a huge
// size would cost time and memory for nothing).
inline constexpr long long kMaxThumbnailSourcePixels = 60'000'000;

struct Thumbnail {
    std::string jpeg;
    int width = 0, height = 0;
};

// The thumbnail of a JPEG or PNG picture: it fits in kThumbnailSize
// square, stands upright as the photograph's EXIF orientation says, and has
// its transparent parts on white. Nothing when the picture already fits,
// is of another kind, cannot be decoded or is too large.
std::optional<Thumbnail> MakeThumbnail(std::string_view picture);

// The size of a JPEG (a thumbnail made earlier); nothing when it is not one.
std::optional<std::pair<int, int>> JpegSize(std::string_view jpeg);

}  // namespace pagegen
