/*
 * Rewrites single lines for output and reads identifiers from record headers. TransformLine trims,
 * folds bytes if asked, and then inserts the letter HeaderFixLetter finds missing. RecordKey and
 * ParseRecordNumber start at offset 4, just after that letter, so they need the header in its
 * fixed form.
 */
#include "gedcom/transform.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace gedcom {

namespace {

bool StartsWith(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && text.compare(0, prefix.size(), prefix) == 0;
}

// The size test comes first because the subtraction would wrap round for a suffix longer than the
// text.
bool EndsWith(std::string_view text, std::string_view suffix) {
    return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// The letters a record's identifier may carry besides its digits.
bool IsKindMarker(char c, RecordKind kind) {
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
    // t[3] is read only once the suffix has matched, which proves the line is long enough.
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
    // Takes blocks of 16 at any alignment; the loop below handles the remaining bytes, or the
    // whole text without SSE2.
    for (; end - p >= 16; p += 16) {
        __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        if (_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_max_epu8(v, limit), v))) return true;
    }
#endif
    for (; p < end; ++p)
        if (static_cast<unsigned char>(*p) >= 126) return true;
    return false;
}

// out needs room for one byte more than the trimmed text, for the letter.
std::size_t TransformLine(std::string_view text, bool fold, char* out) {
    std::string_view t = TrimBlanks(text);
    std::size_t n = t.size();
    if (n) std::memcpy(out, t.data(), n);
    if (fold && HasFoldableByte(t)) {
        // Folding yields one byte or none, so the write position never overtakes the read position
        // and one buffer is enough.
        char* w = out;
        for (const char* r = out; r < out + n; ++r) {
            unsigned char b = FoldByte(static_cast<unsigned char>(*r));
            if (b) *w++ = static_cast<char>(b);
        }
        // Dropped bytes can leave a blank at the end, which would hide the INDI or FAM suffix from
        // the header test.
        n = static_cast<std::size_t>(w - out);
        while (n > 0 && out[n - 1] == ' ') --n;
    }
    if (char letter = HeaderFixLetter(std::string_view(out, n))) {
        // The ranges overlap, hence memmove: "0 @3@ INDI" moves 7 bytes and becomes "0 @I3@ INDI",
        // 11 long.
        std::memmove(out + 4, out + 3, n - 3);
        out[3] = letter;
        ++n;
    }
    return n;
}

std::string TransformLine(std::string_view text, bool fold) {
    std::string out(MaxTransformedSize(text.size()), '\0');
    out.resize(TransformLine(text, fold, out.data()));
    return out;
}

std::string RecordKey(std::string_view fixedHeader, RecordKind kind) {
    const char a = kind == RecordKind::kFamily ? 'F' : 'I';
    const char b = kind == RecordKind::kFamily ? 'A' : 'N';
    const char c = kind == RecordKind::kFamily ? 'M' : 'D';
    std::string key;
    // Five bytes can run past a short identifier: "0 @I1@ INDI" gives "1@ IN", which the filter
    // and the padding turn into "1" and four blanks.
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
        // Any other character discards the digits read so far too, so the record counts as having
        // no number.
        if (ch < '0' || ch > '9') return RecordNumber{};
        anyDigit = true;
        // Leading zeros use up none of the 19 digits, yet "000" is still a number, 0.
        if (significant == 0 && ch == '0') continue;
        ++significant;
        // Any 19 digits fit in 64 bits, but 20 may not. From the 20th on, digits holds the full
        // number as text and value stays at the first 19.
        if (significant <= 19) {
            number.value = number.value * 10 + static_cast<std::uint64_t>(ch - '0');
        } else {
            if (!number.big) {
                number.big = true;
                number.digits = std::to_string(number.value);
            }
            number.digits.push_back(ch);
        }
    }
    number.present = anyDigit;
    if (!anyDigit) number.value = 0;
    return number;
}

}  // namespace gedcom
