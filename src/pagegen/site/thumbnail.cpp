/*
 * Makes a small JPEG from the bytes of a JPEG or PNG picture, and reads the size of a JPEG.
 * MakeThumbnail picks the decoder by the first bytes, then shrinks, turns upright and encodes; the
 * stages hand each other a Picture of packed RGB. A decoder checks the size in the header before
 * it reserves room for pixels, and gives nothing for a picture that already fits, as for one it
 * cannot read. So no result means that there is no thumbnail, not that the picture is bad.
 */
#include "pagegen/site/thumbnail.h"

#include <png.h>
#include <turbojpeg.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace pagegen {

namespace {

constexpr int kQuality = 82;

// Pixels, three bytes each (red, green, blue), row after row.
struct Picture {
    int width = 0, height = 0;
    // Holds width * height * 3 bytes with no padding between rows; the offsets worked out below
    // and the row length of 0 given to the encoder depend on it.
    std::vector<unsigned char> rgb;
};

struct TjCloser {
    void operator()(void* h) const { tjDestroy(h); }
};
using TjHandle = std::unique_ptr<void, TjCloser>;

// The size of a picture of width by height fitted in the thumbnail's square.
std::pair<int, int> Fitted(int width, int height) {
    // The longer side becomes kThumbnailSize and the other follows in proportion, rounded to the
    // nearest: 4000 by 3000 gives a height of three quarters of the width. A thin strip could
    // round to 0, hence the 1. Both sides must be above 0, which TooLarge has checked.
    if (width >= height)
        return {kThumbnailSize,
                std::max(1, static_cast<int>((static_cast<long long>(height) * kThumbnailSize + width / 2) / width))};
    return {std::max(1, static_cast<int>((static_cast<long long>(width) * kThumbnailSize + height / 2) / height)),
            kThumbnailSize};
}

bool Fits(int width, int height) { return width <= kThumbnailSize && height <= kThumbnailSize; }

bool TooLarge(int width, int height) {
    // Multiplied as long long, since two sides that each fit an int can have a product that does
    // not.
    return width <= 0 || height <= 0 || static_cast<long long>(width) * height > kMaxThumbnailSourcePixels;
}

// The orientation a photograph's EXIF data gives (1 to 8; 1, as it is,
// when it gives none).
int JpegOrientation(std::string_view b) {
    // Neither reader checks its bounds; the callers do so first. The bytes 01 12 give 0x0112 when
    // big is set, 0x1201 otherwise.
    auto u16 = [](std::string_view s, std::size_t at, bool big) -> unsigned {
        unsigned a = static_cast<unsigned char>(s[at]), c = static_cast<unsigned char>(s[at + 1]);
        return big ? (a << 8 | c) : (c << 8 | a);
    };
    auto u32 = [&](std::string_view s, std::size_t at, bool big) -> std::uint32_t {
        std::uint32_t hi = u16(s, at, big), lo = u16(s, at + 2, big);
        return big ? (hi << 16 | lo) : (lo << 16 | hi);
    };
    std::size_t at = 2;  // after the start of image
    while (at + 4 <= b.size() && static_cast<unsigned char>(b[at]) == 0xFF) {
        unsigned marker = static_cast<unsigned char>(b[at + 1]);
        if (marker == 0xDA || marker == 0xD9) break;  // the image data: no EXIF before it
        std::size_t length = u16(b, at + 2, true);
        // The length counts its own two bytes but not the marker's two. Below 2, the length - 2
        // that follows would wrap round to a huge number.
        if (length < 2 || at + 2 + length > b.size()) break;
        std::string_view segment = b.substr(at + 4, length - 2);
        // 14 is the 6 bytes of the Exif mark and the 8 of the TIFF header, so the offset read at 4
        // is there. The mark's length is given because it holds zero bytes. Another kind of
        // segment with this marker is stepped over.
        if (marker == 0xE1 && segment.size() >= 14 && segment.substr(0, 6) == std::string_view("Exif\0\0", 6)) {
            std::string_view tiff = segment.substr(6);
            bool big = tiff.substr(0, 2) == "MM";
            if (!big && tiff.substr(0, 2) != "II") return 1;
            // Offsets counted in size_t, checked against the segment before use.
            std::size_t ifd = u32(tiff, 4, big);
            // Written as a subtraction, so that a huge offset cannot wrap the sum and pass.
            if (ifd > tiff.size() || tiff.size() - ifd < 2) return 1;
            unsigned entries = u16(tiff, ifd, big);
            for (unsigned e = 0; e < entries; ++e) {
                // An entry takes 12 bytes after the 2 of the count: tag, type, count, then the
                // value at 8. A 16-bit value fills the first two bytes of its field in either byte
                // order.
                std::size_t entry = ifd + 2 + 12 * static_cast<std::size_t>(e);
                if (entry + 12 > tiff.size()) return 1;
                if (u16(tiff, entry, big) == 0x0112) {
                    unsigned value = u16(tiff, entry + 8, big);
                    return value >= 1 && value <= 8 ? static_cast<int>(value) : 1;
                }
            }
            return 1;
        }
        at += 2 + length;
    }
    return 1;
}

// Decoded at the smallest of the decoder's scales that still covers the
// thumbnail, which spares most of the work on a large photograph.
std::optional<Picture> DecodeJpeg(std::string_view bytes, bool& fits) {
    TjHandle tj(tjInitDecompress());
    if (!tj) return std::nullopt;
    auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    auto size = static_cast<unsigned long>(bytes.size());
    int width = 0, height = 0, subsampling, colorspace;
    // The decoder may take a header that holds no frame without an error,
    // leaving the size as it was: a size of 0 is no picture.
    if (tjDecompressHeader3(tj.get(), data, size, &width, &height, &subsampling, &colorspace) != 0 || width <= 0 ||
        height <= 0)
        return std::nullopt;
    if (TooLarge(width, height)) return std::nullopt;
    fits = Fits(width, height);
    if (fits) return std::nullopt;
    auto [tw, th] = Fitted(width, height);
    int count = 0;
    tjscalingfactor* factors = tjGetScalingFactors(&count);
    int sw = width, sh = height;
    for (int i = 0; factors && i < count; ++i) {
        int w = TJSCALED(width, factors[i]), h = TJSCALED(height, factors[i]);
        // Keeps the smallest scale with both sides large enough. If 4000 by 3000 is to fit 400 by
        // 300, an eighth (500 by 375) wins over a quarter (1000 by 750). Without a list of scales
        // the full size stays.
        if (w >= tw && h >= th && static_cast<long long>(w) * h < static_cast<long long>(sw) * sh) {
            sw = w;
            sh = h;
        }
    }
    Picture p;
    p.width = sw;
    p.height = sh;
    p.rgb.resize(static_cast<std::size_t>(sw) * sh * 3);
    if (tjDecompress2(tj.get(), data, size, p.rgb.data(), sw, 0, sh, TJPF_RGB, 0) != 0) {
        // A warning leaves a whole picture; an error does not.
        if (tjGetErrorCode(tj.get()) != TJERR_WARNING) return std::nullopt;
    }
    return p;
}

std::optional<Picture> DecodePng(std::string_view bytes, bool& fits) {
    png_image image;
    // libpng wants the structure zeroed and its version set before the first call.
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) return std::nullopt;
    // Releases what libpng holds on the early returns below. After png_image_finish_read, which
    // releases it itself, the second call finds nothing to do.
    struct Freer {
        png_image* image;
        ~Freer() { png_image_free(image); }
    } freer{&image};
    int width = static_cast<int>(image.width), height = static_cast<int>(image.height);
    if (image.width > 1u << 30 || image.height > 1u << 30 || TooLarge(width, height)) return std::nullopt;
    fits = Fits(width, height);
    if (fits) return std::nullopt;
    // Has to come before PNG_IMAGE_SIZE, which counts the bytes from the format.
    image.format = PNG_FORMAT_RGB;
    Picture p;
    p.width = width;
    p.height = height;
    p.rgb.resize(PNG_IMAGE_SIZE(image));
    // The output has no transparency, so transparent parts are laid over white.
    png_color white{255, 255, 255};
    if (!png_image_finish_read(&image, &white, p.rgb.data(), 0, nullptr)) return std::nullopt;
    return p;
}

// Each pixel of the smaller picture the mean of the pixels it covers.
Picture Shrunk(const Picture& from, int width, int height) {
    Picture to;
    to.width = width;
    to.height = height;
    to.rgb.resize(static_cast<std::size_t>(width) * height * 3);
    for (int y = 0; y < height; ++y) {
        int y0 = static_cast<int>(static_cast<long long>(y) * from.height / height);
        // Each band ends where the next begins: 10 rows made 4 give 0-2, 2-5, 5-7 and 7-10, the
        // end excluded. The max keeps at least one row, so that n is never 0.
        int y1 = std::max(y0 + 1, static_cast<int>(static_cast<long long>(y + 1) * from.height / height));
        for (int x = 0; x < width; ++x) {
            int x0 = static_cast<int>(static_cast<long long>(x) * from.width / width);
            int x1 = std::max(x0 + 1, static_cast<int>(static_cast<long long>(x + 1) * from.width / width));
            unsigned long sum[3] = {0, 0, 0};
            for (int sy = y0; sy < y1; ++sy) {
                const unsigned char* row = from.rgb.data() + (static_cast<std::size_t>(sy) * from.width + x0) * 3;
                for (int sx = x0; sx < x1; ++sx, row += 3) {
                    sum[0] += row[0];
                    sum[1] += row[1];
                    sum[2] += row[2];
                }
            }
            unsigned long n = static_cast<unsigned long>(y1 - y0) * static_cast<unsigned long>(x1 - x0);
            unsigned char* out = to.rgb.data() + (static_cast<std::size_t>(y) * width + x) * 3;
            // Adding n / 2 rounds to the nearest: a sum of 510 over 4 pixels gives 128, not 127.
            for (int c = 0; c < 3; ++c) out[c] = static_cast<unsigned char>((sum[c] + n / 2) / n);
        }
    }
    return to;
}

// The picture turned as EXIF orientation says it was taken.
Picture Upright(const Picture& p, int orientation) {
    if (orientation <= 1 || orientation > 8) return p;
    // Orientations 5 to 8 exchange rows and columns, so y then runs up to the stored width and x
    // up to the stored height.
    bool swap = orientation >= 5;
    Picture out;
    out.width = swap ? p.height : p.width;
    out.height = swap ? p.width : p.height;
    out.rgb.resize(p.rgb.size());
    for (int y = 0; y < out.height; ++y)
        for (int x = 0; x < out.width; ++x) {
            // Where the pixel shown at (x, y) lies in the stored picture.
            int sx = 0, sy = 0;
            switch (orientation) {
                case 2:
                    sx = p.width - 1 - x;
                    sy = y;
                    break;
                case 3:
                    sx = p.width - 1 - x;
                    sy = p.height - 1 - y;
                    break;
                case 4:
                    sx = x;
                    sy = p.height - 1 - y;
                    break;
                case 5:
                    sx = y;
                    sy = x;
                    break;
                // For a stored picture of 4 by 3 the result is 3 by 4, and its top left pixel
                // comes from (0, 2), the bottom left one.
                case 6:
                    sx = y;
                    sy = p.height - 1 - x;
                    break;
                case 7:
                    sx = p.width - 1 - y;
                    sy = p.height - 1 - x;
                    break;
                case 8:
                    sx = p.width - 1 - y;
                    sy = x;
                    break;
            }
            std::memcpy(out.rgb.data() + (static_cast<std::size_t>(y) * out.width + x) * 3,
                        p.rgb.data() + (static_cast<std::size_t>(sy) * p.width + sx) * 3, 3);
        }
    return out;
}

std::optional<std::string> EncodeJpeg(const Picture& p) {
    TjHandle tj(tjInitCompress());
    if (!tj) return std::nullopt;
    unsigned char* out = nullptr;
    unsigned long size = 0;
    if (tjCompress2(tj.get(), p.rgb.data(), p.width, 0, p.height, TJPF_RGB, &out, &size, TJSAMP_420, kQuality, 0) !=
        0) {
        // The library allocates the buffer, so tjFree must release it, after a failure too; null
        // is accepted.
        tjFree(out);
        return std::nullopt;
    }
    std::string jpeg(reinterpret_cast<const char*>(out), size);
    tjFree(out);
    return jpeg;
}

}  // namespace

std::optional<Thumbnail> MakeThumbnail(std::string_view picture) {
    bool fits = false;
    std::optional<Picture> decoded;
    int orientation = 1;
    if (picture.starts_with("\xFF\xD8\xFF")) {
        decoded = DecodeJpeg(picture, fits);
        if (decoded) orientation = JpegOrientation(picture);
    } else if (picture.starts_with("\x89PNG\r\n\x1A\n")) {
        decoded = DecodePng(picture, fits);
    }
    if (!decoded) return std::nullopt;
    // Worked out again from the decoded size, which for a JPEG may already be reduced. Shrinking
    // comes before turning, so fewer pixels are moved, and the size returned is that of the turned
    // picture.
    auto [width, height] = Fitted(decoded->width, decoded->height);
    Picture small = Upright(Shrunk(*decoded, width, height), orientation);
    std::optional<std::string> jpeg = EncodeJpeg(small);
    if (!jpeg) return std::nullopt;
    return Thumbnail{std::move(*jpeg), small.width, small.height};
}

// Reads the header only: no pixel is decoded, and neither the limit on size nor the EXIF
// orientation plays a part.
std::optional<std::pair<int, int>> JpegSize(std::string_view jpeg) {
    TjHandle tj(tjInitDecompress());
    int width = 0, height = 0, subsampling, colorspace;
    if (!tj ||
        tjDecompressHeader3(tj.get(), reinterpret_cast<const unsigned char*>(jpeg.data()),
                            static_cast<unsigned long>(jpeg.size()), &width, &height, &subsampling, &colorspace) != 0 ||
        width <= 0 || height <= 0)
        return std::nullopt;
    return std::make_pair(width, height);
}

}  // namespace pagegen
