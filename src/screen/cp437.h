// Code page 437, the character set of the DOS screen and keyboard, and its
// Unicode counterparts: the glyphs the terminal shows for each byte, and the
// byte a typed or read Unicode character stands for.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace video {

// The glyph of a CP437 byte: 0x01-0x1F and 0x7F are the PC's graphic
// characters (0x01 ☺, 0x10 ►, 0x7F ⌂ ...), 0x00 stays U+0000 (shown blank),
// 0x20-0x7E are ASCII, 0x80-0xFF the accented letters, box drawing, shades,
// Greek and mathematical signs.
char32_t Cp437ToUnicode(std::uint8_t byte);

// The CP437 byte of a Unicode character, -1 when it has none. The C0
// controls U+0000-U+001F and U+007F map to the same bytes, as do their
// glyphs; a few look-alikes are accepted too (β for ß, μ for µ, Ω for the
// Ohm sign ...).
int UnicodeToCp437(char32_t c);

// UTF-8 of one code point (nothing for a surrogate or a value past U+10FFFF).
void AppendUtf8(std::string& out, char32_t c);
std::string EncodeUtf8(char32_t c);

// Decodes the UTF-8 sequence at the start of text: the code point and the
// number of bytes it takes. A malformed start (stray continuation byte,
// overlong form, surrogate, truncated sequence) gives U+FFFD and length 1;
// an empty text gives length 0.
struct Utf8Step {
    char32_t code;
    std::size_t length;
};
Utf8Step DecodeUtf8(std::string_view text);

// Whole strings.
std::u32string Cp437ToU32(std::string_view bytes);
std::string Cp437ToUtf8(std::string_view bytes);
// Characters without a CP437 byte are replaced by `missing`, or dropped
// when missing is -1; malformed UTF-8 counts as a character without one.
std::string U32ToCp437(std::u32string_view text, int missing = -1);
std::string Utf8ToCp437(std::string_view text, int missing = -1);

}  // namespace video
