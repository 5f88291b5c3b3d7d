// Thumbnails of the pictures: their size, their colours where they were,
// a photograph turned upright, transparency on white, and nothing for a
// picture that fits already, is broken or claims a huge size.
#include <gtest/gtest.h>
#include <png.h>
#include <turbojpeg.h>

#include <cstring>
#include <vector>

#include "pagegen/site/thumbnail.h"
#include "pagegen_fixture.h"

namespace {

using Pixels = std::vector<unsigned char>;
using pagegen_test::Halves;
using pagegen_test::Jpeg;

// The same with an EXIF segment giving orientation, as a camera writes it
// (or, with firstEntry, one whose entries are said to be elsewhere).
std::string WithOrientation(const std::string& jpeg, int orientation, const char* firstEntry = "\0\0\0\x08") {
    std::string tiff = std::string("MM\0*", 4) + std::string(firstEntry, 4) + std::string("\0\x01", 2) +
                       std::string("\x01\x12\0\x03\0\0\0\x01\0", 9) + static_cast<char>(orientation) +
                       std::string("\0\0", 2) + std::string(4, '\0');
    std::string app1 = std::string("Exif\0\0", 6) + tiff;
    std::size_t length = app1.size() + 2;
    std::string segment =
        std::string("\xFF\xE1", 2) + static_cast<char>(length >> 8) + static_cast<char>(length & 255) + app1;
    return jpeg.substr(0, 2) + segment + jpeg.substr(2);
}

Pixels Decoded(const std::string& jpeg, int& width, int& height) {
    tjhandle tj = tjInitDecompress();
    int sub, cs;
    auto* data = reinterpret_cast<const unsigned char*>(jpeg.data());
    EXPECT_EQ(tjDecompressHeader3(tj, data, jpeg.size(), &width, &height, &sub, &cs), 0);
    Pixels rgb(static_cast<std::size_t>(width) * height * 3);
    EXPECT_EQ(tjDecompress2(tj, data, jpeg.size(), rgb.data(), width, 0, height, TJPF_RGB, 0), 0);
    tjDestroy(tj);
    return rgb;
}

// Mostly red or mostly blue at (x, y).
char ColourAt(const Pixels& rgb, int width, int x, int y) {
    const unsigned char* p = &rgb[(static_cast<std::size_t>(y) * width + x) * 3];
    if (p[0] > 150 && p[2] < 80) return 'r';
    if (p[2] > 150 && p[0] < 80) return 'b';
    if (p[0] > 235 && p[1] > 235 && p[2] > 235) return 'w';
    return '?';
}

TEST(Thumbnail, FitsTheSquareAndKeepsEachColourWhereItWas) {
    struct Case {
        int width, height, thumbWidth, thumbHeight;
    };
    for (const Case c : {Case{1000, 500, 240, 120}, Case{300, 2400, 30, 240}, Case{241, 241, 240, 240}}) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        std::optional<pagegen::Thumbnail> t =
            pagegen::MakeThumbnail(Jpeg(Halves(c.width, c.height), c.width, c.height));
        ASSERT_TRUE(t.has_value());
        EXPECT_EQ(t->width, c.thumbWidth);
        EXPECT_EQ(t->height, c.thumbHeight);
        int w, h;
        Pixels rgb = Decoded(t->jpeg, w, h);
        EXPECT_EQ(w, c.thumbWidth);
        EXPECT_EQ(h, c.thumbHeight);
        EXPECT_EQ(ColourAt(rgb, w, 2, h / 2), 'r');
        EXPECT_EQ(ColourAt(rgb, w, w - 3, h / 2), 'b');
        EXPECT_EQ(pagegen::JpegSize(t->jpeg), std::make_pair(c.thumbWidth, c.thumbHeight));
    }
}

TEST(Thumbnail, APhotographStandsAsItsOrientationSays) {
    // Stored left red, right blue. Shown turned a quarter clockwise (6):
    // red on top; a quarter the other way (8): red below; a half turn (3):
    // red on the right; mirrored (2): red on the right too.
    struct Case {
        int orientation, width, height;
        char top, bottom, left, right;
    };
    const std::string jpeg = Jpeg(Halves(800, 400), 800, 400);
    for (const Case c : {Case{1, 240, 120, '?', '?', 'r', 'b'}, Case{6, 120, 240, 'r', 'b', '?', '?'},
                         Case{8, 120, 240, 'b', 'r', '?', '?'}, Case{3, 240, 120, '?', '?', 'b', 'r'},
                         Case{2, 240, 120, '?', '?', 'b', 'r'}}) {
        SCOPED_TRACE(c.orientation);
        std::optional<pagegen::Thumbnail> t = pagegen::MakeThumbnail(WithOrientation(jpeg, c.orientation));
        ASSERT_TRUE(t.has_value());
        ASSERT_EQ(t->width, c.width);
        ASSERT_EQ(t->height, c.height);
        int w, h;
        Pixels rgb = Decoded(t->jpeg, w, h);
        if (c.top != '?') {
            EXPECT_EQ(ColourAt(rgb, w, w / 2, 2), c.top);
            EXPECT_EQ(ColourAt(rgb, w, w / 2, h - 3), c.bottom);
        } else {
            EXPECT_EQ(ColourAt(rgb, w, 2, h / 2), c.left);
            EXPECT_EQ(ColourAt(rgb, w, w - 3, h / 2), c.right);
        }
    }
    // Entries said to lie past the segment's end, or far beyond it: the
    // photograph stays as it is stored.
    for (const char* offset : {"\0\0\0\x40", "\xFF\xFF\xFF\xFF", "\xFF\xFF\xFF\xF0"}) {
        std::optional<pagegen::Thumbnail> t = pagegen::MakeThumbnail(WithOrientation(jpeg, 6, offset));
        ASSERT_TRUE(t.has_value());
        EXPECT_EQ(t->width, 240);
        EXPECT_EQ(t->height, 120);
    }
}

TEST(Thumbnail, APngsTransparencyIsWhite) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = 600;
    image.height = 300;
    image.format = PNG_FORMAT_RGBA;
    // The left half transparent, the right half opaque blue.
    Pixels rgba(600 * 300 * 4, 0);
    for (int y = 0; y < 300; ++y)
        for (int x = 300; x < 600; ++x) {
            unsigned char* p = &rgba[(static_cast<std::size_t>(y) * 600 + x) * 4];
            p[2] = 220;
            p[3] = 255;
        }
    png_alloc_size_t size = 0;
    ASSERT_TRUE(png_image_write_to_memory(&image, nullptr, &size, 0, rgba.data(), 0, nullptr));
    std::string png(size, '\0');
    ASSERT_TRUE(png_image_write_to_memory(&image, png.data(), &size, 0, rgba.data(), 0, nullptr));
    std::optional<pagegen::Thumbnail> t = pagegen::MakeThumbnail(png);
    ASSERT_TRUE(t.has_value());
    EXPECT_EQ(t->width, 240);
    EXPECT_EQ(t->height, 120);
    int w, h;
    Pixels rgb = Decoded(t->jpeg, w, h);
    EXPECT_EQ(ColourAt(rgb, w, 2, h / 2), 'w');
    EXPECT_EQ(ColourAt(rgb, w, w - 3, h / 2), 'b');
}

TEST(Thumbnail, NoneForAPictureThatFitsIsBrokenOrClaimsAHugeSize) {
    const std::string kMarkerOnly = std::string("\xFF\xD8\xFF\xE0", 4) + std::string(100, 'j');
    const std::string small = Jpeg(Halves(240, 100), 240, 100);
    std::string huge = Jpeg(Halves(16, 16), 16, 16);
    // The frame header says 65,000 by 65,000.
    std::size_t sof = huge.find("\xFF\xC0");
    ASSERT_NE(sof, std::string::npos);
    huge.replace(sof + 5, 4, "\xFD\xE8\xFD\xE8");
    const std::string big = Jpeg(Halves(1000, 500), 1000, 500);
    struct Case {
        const char* what;
        std::string bytes;
    };
    const Case cases[] = {
        {"fits already", small},
        {"claims a huge size", huge},
        {"cut short", big.substr(0, 300)},
        {"not a picture", "\xFF\xD8\xFF pas une image"},
        {"a marker and no frame", kMarkerOnly},
        {"a kind without thumbnails", "GIF89a" + std::string(100, 'g')},
        {"nothing", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(pagegen::MakeThumbnail(c.bytes).has_value());
    }
    EXPECT_FALSE(pagegen::JpegSize("pas une image").has_value());
    // The decoder reads that header without an error and gives no size.
    EXPECT_FALSE(pagegen::JpegSize(kMarkerOnly).has_value());
}

}  // namespace
