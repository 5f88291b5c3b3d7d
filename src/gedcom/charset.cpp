/*
 * Turns the bytes of a GEDCOM file into UTF-8. CharsetFromName and DetectFromBytes each give a
 * charset, one from a name and one from the leading bytes, and a Decoder built for a charset then
 * picks its way of reading for each value. The Decoder has no branch for UTF-16, so such text must
 * go through Utf16ToUtf8 first. The tables for bytes 128 to 255 are built on first use and shared,
 * each Decoder keeping only a pointer to one of them.
 */
#include "gedcom/charset.h"

#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <stdexcept>

#include "gedcom/unicode.h"

namespace gedcom {

namespace {

// Only a to z are changed, whatever the locale. Blanks and tabs go from both ends, and a name made
// of nothing else gives an empty string.
std::string UpperTrimmed(std::string_view s) {
    std::string out;
    for (char c : s) out.push_back((c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c);
    while (!out.empty() && (out.back() == ' ' || out.back() == '\t')) out.pop_back();
    std::size_t start = out.find_first_not_of(" \t");
    return start == std::string::npos ? std::string() : out.substr(start);
}

// The table of bytes 128-255 of a single-byte charset, made once by the C
// library's iconv. A byte that the charset leaves undefined gives U+FFFD.
std::array<std::string, 128> MakeHighTable(const char* iconvName) {
    std::array<std::string, 128> table;
    iconv_t cd = iconv_open("UTF-8", iconvName);
    for (int b = 128; b < 256; ++b) {
        std::string& out = table[b - 128];
        // When iconv cannot open the charset, each entry becomes U+FFFD, so a high byte still
        // leaves a mark in the text instead of vanishing.
        if (cd == reinterpret_cast<iconv_t>(-1)) {
            AppendUtf8(out, 0xFFFD);
            continue;
        }
        char in[1] = {static_cast<char>(b)};
        char buf[8];
        char* inp = in;
        std::size_t inLeft = 1;
        char* outp = buf;
        std::size_t outLeft = sizeof buf;
        // Puts the converter back in its initial state, so that a byte that failed has no effect
        // on the next one.
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        if (iconv(cd, &inp, &inLeft, &outp, &outLeft) == static_cast<std::size_t>(-1) || inLeft != 0) {
            AppendUtf8(out, 0xFFFD);
        } else {
            out.assign(buf, outp);
        }
        // Control characters have no place in a page.
        std::size_t p = 0;
        std::uint32_t cp = NextCodePoint(out, p);
        if (cp >= 0x80 && cp < 0xA0) {
            out.clear();
            AppendUtf8(out, 0xFFFD);
        }
    }
    if (cd != reinterpret_cast<iconv_t>(-1)) iconv_close(cd);
    return table;
}

const std::array<std::string, 128>& Windows1252() {
    // Built at the first call and kept to the end of the program, which is why a Decoder can hold
    // its address.
    static const std::array<std::string, 128> table = MakeHighTable("CP1252");
    return table;
}
const std::array<std::string, 128>& Cp437() {
    static const std::array<std::string, 128> table = MakeHighTable("IBM437");
    return table;
}

// ANSEL (ANSI Z39.47) with the GEDCOM additions: the spacing characters
// from 0xA1 and the combining marks from 0xE0, which stand before the
// letter they go on.
std::uint32_t AnselSpacing(unsigned char b) {
    // Zero means that the byte is no spacing character; DecodeAnsel and AnselAssigns both rely on
    // this, so no entry may map to 0.
    switch (b) {
        case 0xA1: return 0x0141;
        case 0xA2: return 0x00D8;
        case 0xA3: return 0x0110;
        case 0xA4: return 0x00DE;
        case 0xA5: return 0x00C6;
        case 0xA6: return 0x0152;
        case 0xA7: return 0x02B9;
        case 0xA8: return 0x00B7;
        case 0xA9: return 0x266D;
        case 0xAA: return 0x00AE;
        case 0xAB: return 0x00B1;
        case 0xAC: return 0x01A0;
        case 0xAD: return 0x01AF;
        case 0xAE: return 0x02BC;
        case 0xB0: return 0x02BB;
        case 0xB1: return 0x0142;
        case 0xB2: return 0x00F8;
        case 0xB3: return 0x0111;
        case 0xB4: return 0x00FE;
        case 0xB5: return 0x00E6;
        case 0xB6: return 0x0153;
        case 0xB7: return 0x02BA;
        case 0xB8: return 0x0131;
        case 0xB9: return 0x00A3;
        case 0xBA: return 0x00F0;
        case 0xBC: return 0x01A1;
        case 0xBD: return 0x01B0;
        case 0xBE: return 0x25A1;
        case 0xBF: return 0x25A0;
        case 0xC0: return 0x00B0;
        case 0xC1: return 0x2113;
        case 0xC2: return 0x2117;
        case 0xC3: return 0x00A9;
        case 0xC4: return 0x266F;
        case 0xC5: return 0x00BF;
        case 0xC6: return 0x00A1;
        case 0xC7: return 0x00DF;
        case 0xC8: return 0x20AC;
        case 0xCD: return 'e';
        case 0xCE: return 'o';
        case 0xCF: return 0x00DF;
        default: return 0;
    }
}

std::uint32_t AnselCombining(unsigned char b) {
    // Zero means no mark here too. No byte stands in both ANSEL tables, so the order in which they
    // are asked does not change the result.
    switch (b) {
        case 0xE0: return 0x0309;
        case 0xE1: return 0x0300;
        case 0xE2: return 0x0301;
        case 0xE3: return 0x0302;
        case 0xE4: return 0x0303;
        case 0xE5: return 0x0304;
        case 0xE6: return 0x0306;
        case 0xE7: return 0x0307;
        case 0xE8: return 0x0308;
        case 0xE9: return 0x030C;
        case 0xEA: return 0x030A;
        case 0xEB: return 0xFE20;
        case 0xEC: return 0xFE21;
        case 0xED: return 0x0315;
        case 0xEE: return 0x030B;
        case 0xEF: return 0x0310;
        case 0xF0: return 0x0327;
        case 0xF1: return 0x0328;
        case 0xF2: return 0x0323;
        case 0xF3: return 0x0324;
        case 0xF4: return 0x0325;
        case 0xF5: return 0x0333;
        case 0xF6: return 0x0332;
        case 0xF7: return 0x0326;
        case 0xF8: return 0x031C;
        case 0xF9: return 0x032E;
        case 0xFA: return 0xFE22;
        case 0xFB: return 0xFE23;
        case 0xFE: return 0x0313;
        default: return 0;
    }
}

// Tab and line feed are kept; a carriage return counts as a control character and is dropped by
// the decoders.
bool IsControl(unsigned char b) { return b < 0x20 && b != '\t' && b != '\n'; }

}  // namespace

bool AnselAssigns(unsigned char b) { return b < 0x80 || AnselSpacing(b) != 0 || AnselCombining(b) != 0; }

Charset CharsetFromName(std::string_view name) {
    std::string n = UpperTrimmed(name);
    // UTF-8, IBMPC and ANSEL are matched as prefixes, the other names as a whole. So " ibmpc
    // cp850" becomes "IBMPC CP850" and gives kCp437.
    if (n.rfind("UTF-8", 0) == 0 || n == "UTF8") return Charset::kUtf8;
    if (n.rfind("IBMPC", 0) == 0 || n == "IBM PC" || n == "IBM-PC" || n == "IBM DOS" || n == "MSDOS" || n == "MS-DOS" ||
        n == "CP437" || n == "IBM437" || n == "CP850" || n == "DOS")
        return Charset::kCp437;
    if (n.rfind("ANSEL", 0) == 0) return Charset::kAnsel;
    if (n == "ASCII" || n == "US-ASCII") return Charset::kAscii;
    if (n == "UNICODE" || n == "UTF-16" || n == "UTF16" || n == "UCS-2" || n == "UTF-16LE") return Charset::kUtf16Le;
    if (n == "UTF-16BE") return Charset::kUtf16Be;
    if (n == "ANSI" || n == "WINDOWS" || n == "IBM WINDOWS" || n == "IBM_WINDOWS" || n == "CP1252" ||
        n == "WINDOWS-1252" || n == "ISO-8859-1" || n == "ISO8859-1" || n == "LATIN1" || n == "LATIN-1" ||
        n == "ISO-8859-15")
        return Charset::kWindows1252;
    return Charset::kUtf8;  // unknown names: told apart by the bytes, as without a CHAR line
}

Detected DetectFromBytes(std::string_view b) {
    Detected d;
    // Past the end this gives 0x100, a value no byte has, so the tests on a short text fail
    // without a length check.
    auto at = [&](std::size_t i) { return i < b.size() ? static_cast<unsigned char>(b[i]) : 0x100u; };
    if (at(0) == 0xEF && at(1) == 0xBB && at(2) == 0xBF) return {Charset::kUtf8, 3, true};
    if (at(0) == 0xFF && at(1) == 0xFE) return {Charset::kUtf16Le, 2, true};
    if (at(0) == 0xFE && at(1) == 0xFF) return {Charset::kUtf16Be, 2, true};
    // A GEDCOM file starts with "0 HEAD": in UTF-16 every other byte is 0.
    if (b.size() >= 4 && at(1) == 0 && at(3) == 0 && at(0) != 0) return {Charset::kUtf16Le, 0, true};
    // The bytes 00 30 00 20, "0 " in big-endian UTF-16, pass here. There is no mark to skip, hence
    // the length 0.
    if (b.size() >= 4 && at(0) == 0 && at(2) == 0 && at(1) != 0) return {Charset::kUtf16Be, 0, true};
    return d;
}

std::string Utf16ToUtf8(std::string_view bytes, bool bigEndian) {
    std::string out;
    out.reserve(bytes.size() / 2 + bytes.size() / 8);
    auto unit = [&](std::size_t i) -> std::uint32_t {
        unsigned char a = static_cast<unsigned char>(bytes[i]), c = static_cast<unsigned char>(bytes[i + 1]);
        return bigEndian ? (a << 8 | c) : (c << 8 | a);
    };
    // Leaves out an odd last byte, because unit always reads two.
    std::size_t n = bytes.size() & ~std::size_t{1};
    for (std::size_t i = 0; i < n; i += 2) {
        std::uint32_t u = unit(i);
        // The bound makes sure that both bytes of the second unit exist.
        if (u >= 0xD800 && u <= 0xDBFF && i + 3 < n) {
            std::uint32_t v = unit(i + 2);
            if (v >= 0xDC00 && v <= 0xDFFF) {
                // Example: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
                AppendUtf8(out, 0x10000 + ((u - 0xD800) << 10) + (v - 0xDC00));
                // With the loop's own step this passes over both units of the pair.
                i += 2;
                continue;
            }
        }
        if (u == 0) continue;
        // A surrogate that found no partner takes up one unit only, so the unit after it is still
        // read for itself.
        AppendUtf8(out, (u >= 0xD800 && u <= 0xDFFF) ? 0xFFFD : u);
    }
    return out;
}

Decoder::Decoder(Charset charset) : charset_(charset) {
    // Set for every charset, because DecodeUtf8 follows this pointer without a test.
    if (charset == Charset::kCp437) high_ = &Cp437();
    else high_ = &Windows1252();  // also the reading of stray bytes in UTF-8 and ASCII text
}

std::string Decoder::Decode(std::string_view bytes) const {
    // Printable ASCII, the most of every file, reads the same in each
    // charset: copied as it is.
    if (std::all_of(bytes.begin(), bytes.end(), [](char c) {
            // char may be signed, so without the cast bytes from 0x80 would compare as negative
            // numbers.
            auto b = static_cast<unsigned char>(c);
            return (b >= 0x20 && b < 0x80) || b == '\t' || b == '\n';
        }))
        return std::string(bytes);
    switch (charset_) {
        case Charset::kWindows1252:
        case Charset::kCp437: return DecodeSingleByte(bytes);
        case Charset::kAnsel: return DecodeAnsel(bytes);
        default: return DecodeUtf8(bytes);  // UTF-16 files are turned into UTF-8 first
    }
}

// ComposeText is not needed here: each table entry is a whole character, not a letter followed by
// its mark.
std::string Decoder::DecodeSingleByte(std::string_view bytes) const {
    std::string out;
    out.reserve(bytes.size() + 8);
    for (char ch : bytes) {
        unsigned char b = static_cast<unsigned char>(ch);
        if (b < 0x80) {
            if (!IsControl(b)) out.push_back(ch);
        } else {
            out += (*high_)[b - 128];
        }
    }
    return out;
}

// Valid sequences are copied and each stray byte is read through high_. Only that one byte is used
// up, so reading resumes right after it: the bytes E9 74 E9 give "été" without its last letter,
// that is "ét" and then "é".
std::string Decoder::DecodeUtf8(std::string_view bytes) const {
    std::string out;
    out.reserve(bytes.size() + 8);
    for (std::size_t pos = 0; pos < bytes.size();) {
        unsigned char b = static_cast<unsigned char>(bytes[pos]);
        if (b < 0x80) {
            if (!IsControl(b)) out.push_back(static_cast<char>(b));
            ++pos;
            continue;
        }
        std::size_t len = ValidSequenceLength(bytes, pos);
        if (len == 0) {
            out += (*high_)[b - 128];
            ++pos;
            continue;
        }
        std::size_t p = pos;
        std::uint32_t cp = NextCodePoint(bytes, p);
        // A byte-order mark inside the text is dropped without trace, while a control character
        // from U+0080 to U+009F becomes U+FFFD.
        if ((cp >= 0x80 && cp < 0xA0) || cp == 0xFEFF) {
            if (cp != 0xFEFF) AppendUtf8(out, 0xFFFD);
        } else {
            out.append(bytes.substr(pos, len));
        }
        pos += len;
    }
    return ComposeText(std::move(out));
}

// Marks are held back until their letter has been written: the bytes E2 65 give "e" and then
// U+0301, which ComposeText can join into "é".
std::string Decoder::DecodeAnsel(std::string_view bytes) const {
    std::string out;
    out.reserve(bytes.size() + 8);
    std::uint32_t marks[8];
    int markCount = 0;
    auto flushMarks = [&] {
        for (int i = 0; i < markCount; ++i) AppendUtf8(out, marks[i]);
        markCount = 0;
    };
    for (std::size_t pos = 0; pos < bytes.size(); ++pos) {
        unsigned char b = static_cast<unsigned char>(bytes[pos]);
        if (std::uint32_t mark = AnselCombining(b)) {
            // Marks beyond the eighth before one letter are dropped, which keeps the index inside
            // the array.
            if (markCount < 8) marks[markCount++] = mark;
            continue;
        }
        std::uint32_t cp;
        if (b < 0x80) {
            // A dropped control character does not use up the waiting marks; they go on the next
            // character.
            if (IsControl(b)) continue;
            cp = b;
        } else if (std::uint32_t s = AnselSpacing(b)) {
            cp = s;
        } else {
            cp = 0xFFFD;
        }
        // In ANSEL the marks come before their letter; in Unicode after it.
        AppendUtf8(out, cp);
        // Must follow the letter's own AppendUtf8, and empties the list so that the marks are not
        // repeated on the next letter.
        flushMarks();
    }
    if (markCount) {
        // Marks with no letter after them: shown on a no-break space.
        AppendUtf8(out, 0x00A0);
        flushMarks();
    }
    return ComposeText(std::move(out));
}

}  // namespace gedcom
