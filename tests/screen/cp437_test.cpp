/*
 * Checks the conversions between CP437 bytes, Unicode code points and UTF-8. The byte-to-character
 * table is compared with iconv for the printable bytes and with hand-written pairs for the control
 * bytes; the way back is then checked against that table, byte by byte. The UTF-8 functions for
 * single characters follow, and the whole-string functions come last.
 */
#include "screen/cp437.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <string>

namespace {

using video::Cp437ToUnicode;
using video::UnicodeToCp437;

// The C library's own CP437 table, as a second opinion on 0x20-0xFF.
char32_t LibcCp437(std::uint8_t byte) {
    iconv_t cd = iconv_open("UTF-32LE", "CP437");
    // Failure is reported as 0xFFFFFFFF, which lies beyond the last code point 0x10FFFF and so
    // cannot pass for a converted character.
    if (cd == reinterpret_cast<iconv_t>(-1)) return 0xFFFFFFFF;
    char in[1] = {static_cast<char>(byte)};
    unsigned char out[4] = {0, 0, 0, 0};
    char* pin = in;
    char* pout = reinterpret_cast<char*>(out);
    std::size_t inLeft = 1, outLeft = 4;
    std::size_t r = iconv(cd, &pin, &inLeft, &pout, &outLeft);
    iconv_close(cd);
    if (r == static_cast<std::size_t>(-1)) return 0xFFFFFFFF;
    // Low byte first, whatever the host's own order: 0x82 yields E9 00 00 00, thus U+00E9. The top
    // byte is widened before its shift, as a value of 0x80 or more would not fit in an int.
    return out[0] | (out[1] << 8) | (out[2] << 16) | (static_cast<char32_t>(out[3]) << 24);
}

TEST(Cp437, PrintableHalfAgreesWithTheCLibrary) {
    ASSERT_NE(LibcCp437('A'), 0xFFFFFFFF) << "the C library has no CP437 converter";
    for (int b = 0x20; b <= 0xFF; ++b) {
        if (b == 0x7F) continue;  // the C library keeps DEL a control
        EXPECT_EQ(Cp437ToUnicode(static_cast<std::uint8_t>(b)), LibcCp437(static_cast<std::uint8_t>(b)))
            << "byte 0x" << std::hex << b;
    }
}

TEST(Cp437, GraphicGlyphsOfTheControlBytes) {
    struct Case {
        std::uint8_t byte;
        char32_t glyph;
    };
    for (Case c : {Case{0x00, 0x0000}, Case{0x01, U'☺'}, Case{0x07, U'•'}, Case{0x0D, U'♪'}, Case{0x10, U'►'},
                   Case{0x11, U'◄'}, Case{0x18, U'↑'}, Case{0x1F, U'▼'}, Case{0x7F, U'⌂'}, Case{0xB0, U'░'},
                   Case{0xB1, U'▒'}, Case{0xB2, U'▓'}, Case{0xDB, U'█'}, Case{0xC9, U'╔'}, Case{0xCD, U'═'},
                   Case{0xBC, U'╝'}, Case{0xC4, U'─'}, Case{0xFF, 0x00A0}}) {
        EXPECT_EQ(Cp437ToUnicode(c.byte), c.glyph) << "byte 0x" << std::hex << int(c.byte);
    }
}

TEST(Cp437, EveryByteComesBackFromItsGlyph) {
    // Passes only if no two bytes share a glyph, since the lookup can return just one of them.
    for (int b = 0; b < 256; ++b)
        EXPECT_EQ(UnicodeToCp437(Cp437ToUnicode(static_cast<std::uint8_t>(b))), b) << "byte 0x" << std::hex << b;
    // The C0 controls stand for their own bytes too.
    EXPECT_EQ(UnicodeToCp437(U'\r'), 13);
    EXPECT_EQ(UnicodeToCp437(U'\x7f'), 0x7F);
}

TEST(Cp437, CharactersWithoutAByteAndLookAlikes) {
    EXPECT_EQ(UnicodeToCp437(U'€'), -1);
    EXPECT_EQ(UnicodeToCp437(U'œ'), -1);
    EXPECT_EQ(UnicodeToCp437(U'Ê'), -1);
    EXPECT_EQ(UnicodeToCp437(0x80), -1);  // a C1 control
    EXPECT_EQ(UnicodeToCp437(U'é'), 0x82);
    EXPECT_EQ(UnicodeToCp437(U'β'), 0xE1);
    EXPECT_EQ(UnicodeToCp437(U'ß'), 0xE1);
    EXPECT_EQ(UnicodeToCp437(U'μ'), 0xE6);
}

TEST(Utf8, EncodeAndDecode) {
    struct Case {
        char32_t code;
        std::string utf8;
    };
    for (const Case& c :
         {Case{U'A', "A"}, Case{U'é', "\xC3\xA9"}, Case{U'►', "\xE2\x96\xBA"}, Case{U'€', "\xE2\x82\xAC"},
          Case{0x1F600, "\xF0\x9F\x98\x80"}, Case{0x10FFFF, "\xF4\x8F\xBF\xBF"}}) {
        EXPECT_EQ(video::EncodeUtf8(c.code), c.utf8);
        // The extra "z" shows that the decoder finds the end of the sequence by itself.
        video::Utf8Step step = video::DecodeUtf8(c.utf8 + "z");
        EXPECT_EQ(step.code, c.code);
        EXPECT_EQ(step.length, c.utf8.size());
    }
    EXPECT_EQ(video::EncodeUtf8(0xD800), "");
    EXPECT_EQ(video::EncodeUtf8(0x110000), "");
}

TEST(Utf8, MalformedStartsAreOneBadByte) {
    // A length of one lets a caller resume at the very next byte: after the 0xC3 of the last
    // entry, "(" can still be read as itself.
    for (std::string bad : {"\x80", "\xC0\xAF", "\xC3", "\xE2\x82", "\xED\xA0\x80", "\xF5\x80\x80\x80", "\xC3("}) {
        video::Utf8Step step = video::DecodeUtf8(bad);
        EXPECT_EQ(step.code, 0xFFFDu) << testing::PrintToString(bad);
        EXPECT_EQ(step.length, 1u) << testing::PrintToString(bad);
    }
    EXPECT_EQ(video::DecodeUtf8("").length, 0u);
}

TEST(Cp437, WholeStrings) {
    EXPECT_EQ(video::Cp437ToUtf8("\x90mile \x01\xB0"), "Émile ☺░");
    EXPECT_EQ(video::Cp437ToU32("a\x82"), U"aé");
    // By default a character without a byte is dropped; with '_' given, "€" turns into one
    // underscore despite its three bytes, and the stray 0xFF into another.
    EXPECT_EQ(video::Utf8ToCp437("Émile €\xFF!"), "\x90mile !");
    EXPECT_EQ(video::Utf8ToCp437("Émile €\xFF!", '_'), "\x90mile __!");
    EXPECT_EQ(video::U32ToCp437(U"çà€", '_'), "\x87\x85_");
}

}  // namespace
