// Thumbnails made from any bytes: no crash, no read outside the picture,
// and a thumbnail, when there is one, that fits its square. Seeded with
// fuzz/thumbnail_seeds (a JPEG that gives its orientation, a PNG with
// transparency).
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "pagegen/site/thumbnail.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    if (auto t = pagegen::MakeThumbnail(bytes)) {
        if (t->width <= 0 || t->height <= 0 || t->width > pagegen::kThumbnailSize ||
            t->height > pagegen::kThumbnailSize || !pagegen::JpegSize(t->jpeg))
            __builtin_trap();
    }
    pagegen::JpegSize(bytes);
    return 0;
}
