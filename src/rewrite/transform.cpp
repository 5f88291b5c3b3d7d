/*
 * Rewrites single lines and reads record headers, pointers and numbers out of them. TransformLine
 * trims, folds and then asks HeaderFixLetter whether a kind letter must be inserted; RecordKey and
 * ParseRecordNumber expect a header that has been through it, because they start at the fifth
 * character, just after that letter. IsConcLine works on raw bytes instead, and its answer about
 * the following line is what the continued argument stands for. Nothing here keeps state between
 * calls, and the functions that return views into a line need that line to stay alive.
 */
#include "rewrite/transform.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "text/helpers.h"

namespace gedcom {

namespace {

using text::StartsWith;

bool EndsWith(std::string_view text, std::string_view suffix) {
    return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// The letters a record's identifier may carry besides its digits.
bool IsKindMarker(char c, RecordKind kind) {
    // Blanks are skipped for both kinds, so "0 @I 12@ INDI" still has the number 12.
    if (c == ' ') return true;
    if (kind == RecordKind::kIndividual) return c == 'I' || c == 'N' || c == 'D';
    return c == 'F' || c == 'A' || c == 'M';
}

}  // namespace

bool DeclaresCharset(std::string_view trimmed) {
    return StartsWith(trimmed, "1 CHAR IBMPC") || StartsWith(trimmed, "1 CHAR UTF-8") || trimmed == "1 CHAR ANSI";
}

char HeaderFixLetter(std::string_view t) {
    if (t.size() < 3 || t[0] != '0' || t[1] != ' ' || t[2] != '@') return 0;
    // Reading t[3] is in range: a text that begins with "0 @" and ends with "INDI" has at least
    // seven characters, and one ending with "FAM" at least six.
    if (EndsWith(t, "INDI") && t[3] != 'I') return 'I';
    if (EndsWith(t, "FAM") && t[3] != 'F') return 'F';
    return 0;
}

bool HasFoldableByte(std::string_view text) {
    const char* p = text.data();
    const char* end = p + text.size();
#if defined(__SSE2__)
    // b >= 126 exactly when max(b, 126) == b (unsigned bytes).
    const __m128i limit = _mm_set1_epi8(126);
    for (; end - p >= 16; p += 16) {
        __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        if (_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_max_epu8(v, limit), v))) return true;
    }
#endif
    // The last bytes, fewer than 16, or the whole text where SSE2 is not available.
    for (; p < end; ++p)
        if (static_cast<unsigned char>(*p) >= 126) return true;
    return false;
}

// The views refer to string literals, so they never expire. No entry may exceed three bytes,
// because MaxTransformedSize reckons with three for each input byte.
std::string_view FoldAnselByte(unsigned char b) {
    switch (b) {
        case 0xA1: return "L";
        case 0xA2: return "O";
        case 0xA3: return "D";
        case 0xA4: return "TH";
        case 0xA5: return "AE";
        case 0xA6: return "OE";
        case 0xA7: return "'";
        case 0xA8: return ".";
        case 0xAA: return "(R)";
        case 0xAB: return "+-";
        case 0xAC: return "O";
        case 0xAD: return "U";
        case 0xAE: return "'";
        case 0xB0: return "'";
        case 0xB1: return "l";
        case 0xB2: return "o";
        case 0xB3: return "d";
        case 0xB4: return "th";
        case 0xB5: return "ae";
        case 0xB6: return "oe";
        case 0xB7: return "\"";
        case 0xB8: return "i";
        case 0xB9: return "L";
        case 0xBA: return "d";
        case 0xBC: return "o";
        case 0xBD: return "u";
        case 0xC1: return "l";
        case 0xC2: return "(P)";
        case 0xC3: return "(c)";
        case 0xC4: return "#";
        case 0xC5: return "?";
        case 0xC6: return "!";
        case 0xC7: return "ss";
        case 0xC8: return "EUR";
        case 0xCD: return "e";
        case 0xCE: return "o";
        case 0xCF: return "ss";
        default: return "";
    }
}

// The input must not overlap out, since bytes are copied with memcpy and ANSEL folding can write
// more than it has read.
std::size_t TransformLine(std::string_view text, Folding folding, bool continued, char* out, char* letter) {
    std::string_view t = continued ? text : TrimBlanks(text);
    std::size_t n = t.size();
    if (folding != Folding::kNone && HasFoldableByte(t)) {
        char* w = out;
        if (folding == Folding::kWindowsAnsi) {
            // A result of 0 means the byte is dropped: 201 becomes "E", while 233 disappears.
            for (char ch : t)
                if (unsigned char b = FoldByte(static_cast<unsigned char>(ch))) *w++ = static_cast<char>(b);
        } else {
            for (char ch : t) {
                unsigned char b = static_cast<unsigned char>(ch);
                if (b < 127) {  // the tilde is ASCII, kept
                    *w++ = ch;
                } else {
                    std::string_view plain = FoldAnselByte(b);
                    std::memcpy(w, plain.data(), plain.size());
                    w += plain.size();
                }
            }
        }
        n = static_cast<std::size_t>(w - out);
        // Folding can bare a blank that was not at the end before: when the last byte of "AB \xE9"
        // is dropped, "AB " is left and must become "AB".
        if (!continued)
            while (n > 0 && out[n - 1] == ' ') --n;
    } else if (n) {
        // Skipped for an empty line, whose view may hold a null pointer that memcpy must not be
        // given.
        std::memcpy(out, t.data(), n);
    }
    // A continued header keeps its blanks; the fix looks at it without them.
    char fix = HeaderFixLetter(TrimBlanks(std::string_view(out, n)));
    if (fix) {
        // Opens a gap at index 3: for "0 @12@ INDI" the eight bytes from "12@ INDI" move up by one
        // and the result is "0 @I12@ INDI". The ranges overlap, hence memmove.
        std::memmove(out + 4, out + 3, n - 3);
        out[3] = fix;
        ++n;
    }
    if (letter) *letter = fix;
    return n;
}

std::string TransformLine(std::string_view text, Folding folding, bool continued) {
    std::string out(MaxTransformedSize(text.size()), '\0');
    out.resize(TransformLine(text, folding, continued, out.data()));
    return out;
}

bool IsConcLine(const char* p, const char* end) {
    // The line's bytes without NUL, as a small state machine: blanks, digits
    // (a level of 1 or more: CONC is never a record), blanks, C O N C, then
    // a blank, CR, LF or the end.
    static constexpr char kTag[] = "CONC";
    int state = 0;  // 0 leading blanks, 1 digits, 2 the blanks, 3..6 the tag, 7 done
    bool aboveZero = false;
    for (; p < end; ++p) {
        char ch = *p;
        if (ch == '\0') continue;
        if (state == 7) return ch == ' ' || ch == '\r' || ch == '\n';
        if (ch == '\r' || ch == '\n') return false;
        if (state == 0) {
            if (ch == ' ') continue;
            if (ch < '0' || ch > '9') return false;
            aboveZero = ch != '0';
            state = 1;
        } else if (state == 1) {
            // Refuses level 0, also when written "00"; "01" passes because one digit above zero is
            // enough.
            if (ch == ' ' && !aboveZero) return false;
            if (ch == ' ') state = 2;
            else if (ch < '0' || ch > '9') return false;
            else aboveZero = aboveZero || ch != '0';
        } else if (state == 2 && ch == ' ') {
            continue;
        } else {
            // State 2 expects the first "C", which leads to 3, then "O" to 4 and "N" to 5; the
            // last "C" gives 6, which is turned into 7 at once.
            if (ch != kTag[state - 2]) return false;
            ++state;
            if (state == 6) state = 7;
        }
    }
    // Input that stops right after the tag counts as a CONC line; input that stops earlier does
    // not.
    return state == 7;
}

// For "1 FAMS @F12@" the tag starts at 2, the value at 7, and the result is "F12" with at set to
// 8. The line should come trimmed: a blank after the closing "@" makes the value no pointer.
std::string_view PointerOf(std::string_view l, std::size_t* at) {
    std::size_t i = 0, n = l.size();
    while (i < n && l[i] == ' ') ++i;
    std::size_t d = i;
    while (i < n && l[i] >= '0' && l[i] <= '9') ++i;
    if (i == d || i >= n || l[i] != ' ') return {};
    ++i;
    if (i < n && l[i] == '@') {
        std::size_t close = l.find('@', i + 1);
        if (close == std::string_view::npos || close + 1 >= n || l[close + 1] != ' ') return {};
        i = close + 2;
    }
    std::size_t tag = i;
    while (i < n && l[i] != ' ') ++i;
    if (i == tag || i >= n) return {};
    ++i;  // the one blank before the value
    std::string_view value = l.substr(i);
    // Fewer than three characters leaves no identifier, as in "@@"; "@#" begins an escape such as
    // "@#DJULIAN@", not a pointer.
    if (value.size() < 3 || value.front() != '@' || value.back() != '@' || value[1] == '#') return {};
    std::string_view id = value.substr(1, value.size() - 2);
    // An inner "@" means text that merely starts and ends with one, such as "@A@ and @B@".
    if (id.find('@') != std::string_view::npos) return {};
    if (at) *at = i + 1;
    return id;
}

std::string_view XrefOf(std::string_view l) {
    if (l.size() < 4 || l[0] != '0' || l[1] != ' ' || l[2] != '@') return {};
    std::size_t close = l.find('@', 3);
    if (close == std::string_view::npos || close == 3) return {};
    return l.substr(3, close - 3);
}

std::string RecordKey(std::string_view fixedHeader, RecordKind kind) {
    const char a = kind == RecordKind::kFamily ? 'F' : 'I';
    const char b = kind == RecordKind::kFamily ? 'A' : 'N';
    const char c = kind == RecordKind::kFamily ? 'M' : 'D';
    std::string key;
    // For "0 @I12@ INDI" the cut is "12@ I", which ends up as "12" and three blanks. Longer
    // numbers are cut short, so 123456 and 123457 share the key "12345" and the key cannot
    // identify a record.
    std::string_view cut = fixedHeader.size() > 4 ? fixedHeader.substr(4, 5) : std::string_view();
    for (char ch : cut)
        if (ch != '@' && ch != a && ch != b && ch != c) key.push_back(ch);
    std::size_t start = key.find_first_not_of(' ');
    key.erase(0, start == std::string::npos ? key.size() : start);
    key.resize(5, ' ');
    return key;
}

RecordNumber ParseRecordNumber(std::string_view header, RecordKind kind) {
    RecordNumber number;
    if (kind == RecordKind::kNone || header.size() < 4) return number;
    bool anyDigit = false;
    int significant = 0;
    for (std::size_t i = 4; i < header.size() && header[i] != '@'; ++i) {
        char ch = header[i];
        if (IsKindMarker(ch, kind)) continue;
        // One foreign character voids the whole number, including the digits already read.
        if (ch < '0' || ch > '9') return RecordNumber{};
        anyDigit = true;
        if (significant == 0 && ch == '0') continue;
        ++significant;
        // Nineteen digits always fit, as 9999999999999999999 is below the 64-bit maximum of
        // 18446744073709551615; a twentieth might not.
        if (significant <= 19) {
            number.value = number.value * 10 + static_cast<std::uint64_t>(ch - '0');
        } else {
            // From the twentieth digit on, value stays at the first nineteen and digits carries
            // the full number, so big has to be tested before value is used.
            if (!number.big) {
                number.big = true;
                number.digits = std::to_string(number.value);
            }
            number.digits.push_back(ch);
        }
    }
    // Tells "0 @I0@ INDI", whose number is 0, from "0 @I@ INDI", which has none.
    number.present = anyDigit;
    if (!anyDigit) number.value = 0;
    return number;
}

}  // namespace gedcom
