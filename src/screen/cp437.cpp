/*
 * Converts between code page 437 bytes and Unicode, and between Unicode and UTF-8. Bytes become
 * code points by direct table lookup, while the way back searches a sorted table derived from that
 * same forward mapping plus a few look-alikes. The whole-string functions chain these
 * single-character steps. Characters that cannot be converted show up as -1, U+FFFD or omitted
 * output.
 */
#include "screen/cp437.h"

#include <algorithm>
#include <array>
#include <utility>

namespace video {

namespace {

// 0x00-0x1F: the glyphs the PC's character generator draws for them.
constexpr char16_t kLow[32] = {
    0x0000, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,  //
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,  //
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,  //
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,
};

// Indexed by byte minus 0x80: byte 0x82 reads entry 2, U+00E9 (é).
constexpr char16_t kHigh[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,  // 80
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,  //
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,  // 90
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,  //
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,  // A0
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,  //
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,  // B0
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,  //
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,  // C0
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,  //
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,  // D0
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,  //
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,  // E0
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,  //
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,  // F0
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,  //
};

// Characters that stand for a CP437 byte without being its glyph.
constexpr std::pair<char16_t, std::uint8_t> kAlike[] = {
    {0x03B2, 0xE1},  // β for ß
    {0x03BC, 0xE6},  // μ for µ
    {0x2126, 0xEA},  // Ohm sign for Ω
    {0x2211, 0xE4},  // n-ary sum for Σ
    {0x2208, 0xEE},  // element of for ε
    {0x03D5, 0xED},  // phi symbol for φ
    {0x2205, 0xED},  // empty set for φ
};

struct Reverse {
    // Sorted by code point.
    std::array<std::pair<char32_t, std::uint8_t>, 256 + std::size(kAlike)> entries;
    // Count of filled entries, and the next free slot while the table is being built; it ends at
    // 263, the 256 bytes plus seven look-alikes.
    std::size_t size = 0;
};

const Reverse& ReverseTable() {
    static const Reverse table = [] {
        Reverse r;
        for (int b = 0; b < 256; ++b) {
            r.entries[r.size++] = {Cp437ToUnicode(static_cast<std::uint8_t>(b)), static_cast<std::uint8_t>(b)};
        }
        for (auto [c, b] : kAlike) r.entries[r.size++] = {c, b};
        // Pairs order by code point first, which the binary search in UnicodeToCp437 relies on;
        // unsorted entries would make it miss characters.
        std::sort(r.entries.begin(), r.entries.begin() + r.size);
        return r;
    }();
    return table;
}

}  // namespace

char32_t Cp437ToUnicode(std::uint8_t byte) {
    if (byte < 0x20) return kLow[byte];
    if (byte < 0x7F) return byte;
    if (byte == 0x7F) return 0x2302;
    return kHigh[byte - 0x80];
}

int UnicodeToCp437(char32_t c) {
    // Returning here keeps U+0001 as byte 1 and U+007F as byte 0x7F without using the table, whose
    // entries for those bytes hold the glyphs U+263A and U+2302.
    if (c < 0x80) return static_cast<int>(c);  // ASCII and the C0 controls
    const Reverse& r = ReverseTable();
    auto end = r.entries.begin() + r.size;
    // Byte 0 is the smallest second member, so the search lands on the first entry for c, or on a
    // higher code point when there is none, hence the equality test.
    auto it = std::lower_bound(r.entries.begin(), end, std::pair<char32_t, std::uint8_t>{c, 0});
    if (it != end && it->first == c) return it->second;
    return -1;
}

void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        // UTF-8 has no form for surrogates; out stays untouched and the caller gets no sign of it.
        if (c >= 0xD800 && c <= 0xDFFF) return;
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c <= 0x10FFFF) {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

std::string EncodeUtf8(char32_t c) {
    std::string out;
    AppendUtf8(out, c);
    return out;
}

Utf8Step DecodeUtf8(std::string_view text) {
    // Length 1 lets the caller skip just the offending byte and try again at the next, so a loop
    // over bad input still advances.
    constexpr Utf8Step kBad{0xFFFD, 1};
    if (text.empty()) return {0, 0};
    auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    unsigned char lead = byte(0);
    if (lead < 0x80) return {lead, 1};
    std::size_t length;
    char32_t code;
    char32_t minimum;
    // C0 and C1 could only start overlong forms of ASCII, and F5 upwards would pass U+10FFFF, so
    // neither is accepted as a lead byte.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2, code = lead & 0x1F, minimum = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, code = lead & 0x0F, minimum = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, code = lead & 0x07, minimum = 0x10000;
    } else {
        return kBad;
    }
    if (text.size() < length) return kBad;
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80) return kBad;
        // Each continuation byte adds six bits: E2 98 BA goes from 0x2 to 0x98 to 0x263A, the
        // glyph of byte 1.
        code = (code << 6) | (byte(i) & 0x3F);
    }
    // The lead byte alone does not rule out every overlong form: E0 80 80 has a valid shape but
    // yields 0, below the 0x800 minimum.
    if (code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return kBad;
    return {code, length};
}

std::u32string Cp437ToU32(std::string_view bytes) {
    std::u32string out;
    out.reserve(bytes.size());
    for (char b : bytes) out.push_back(Cp437ToUnicode(static_cast<std::uint8_t>(b)));
    return out;
}

std::string Cp437ToUtf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (char b : bytes) AppendUtf8(out, Cp437ToUnicode(static_cast<std::uint8_t>(b)));
    return out;
}

std::string U32ToCp437(std::u32string_view text, int missing) {
    std::string out;
    out.reserve(text.size());
    for (char32_t c : text) {
        int b = UnicodeToCp437(c);
        if (b < 0) b = missing;
        if (b >= 0) out.push_back(static_cast<char>(b));
    }
    return out;
}

std::string Utf8ToCp437(std::string_view text, int missing) {
    std::string out;
    out.reserve(text.size());
    while (!text.empty()) {
        Utf8Step step = DecodeUtf8(text);
        text.remove_prefix(step.length);
        int b = step.code == 0xFFFD ? -1 : UnicodeToCp437(step.code);
        if (b < 0) b = missing;
        if (b >= 0) out.push_back(static_cast<char>(b));
    }
    return out;
}

}  // namespace video
