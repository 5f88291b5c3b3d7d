/*
 * Reads UTF-8 into code points, maps them through sorted tables and writes them back. Text comes
 * in through NextCodePoint, which leaves the checking of multi-byte sequences to
 * ValidSequenceLength, and goes out through AppendUtf8. ComposeText and UpperText copy malformed
 * bytes through unchanged, while OrderKey drops them. CompareFrench stands on top and runs
 * OrderKey, then UpperText, on both texts. Nothing is kept between calls, but the binary searches
 * rely on the tables being in ascending order.
 */
#include "gedcom/unicode.h"

#include <algorithm>

#include "gedcom/unicode_tables.h"

namespace gedcom {

void AppendUtf8(std::string& out, std::uint32_t cp) {
    // Surrogates and values above U+10FFFF have no UTF-8 form and are written as U+FFFD.
    // kBadSequence would end up the same way, so ComposeText and UpperText test for it first and
    // copy the raw bytes instead.
    if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD;
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        // U+00E9 comes out as C3 A9: 0xC0 | 3, then 0x80 | 0x29.
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

std::size_t ValidSequenceLength(std::string_view text, std::size_t pos) {
    // Bytes are compared as unsigned: where char is signed, 0xC3 would be negative and pass for
    // ASCII below.
    auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    // The caller must keep pos below text.size(), since this first byte is read without a check.
    unsigned char b = byte(pos);
    if (b < 0x80) return 1;
    std::size_t len;
    std::uint32_t cp;
    // C0 and C1 could only begin overlong forms of ASCII, and F5 and above lie past U+10FFFF, so
    // they get 0, as does a continuation byte with no lead.
    if (b >= 0xC2 && b <= 0xDF) {
        len = 2;
        cp = b & 0x1F;
    } else if (b >= 0xE0 && b <= 0xEF) {
        len = 3;
        cp = b & 0x0F;
    } else if (b >= 0xF0 && b <= 0xF4) {
        len = 4;
        cp = b & 0x07;
    } else {
        return 0;
    }
    if (pos + len > text.size()) return 0;
    for (std::size_t i = 1; i < len; ++i) {
        unsigned char c = byte(pos + i);
        if ((c & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (c & 0x3F);
    }
    // The lead byte alone does not rule these out: E0 80 80 is overlong, ED A0 80 gives the
    // surrogate D800, and F4 90 80 80 gives 0x110000.
    if ((len == 3 && cp < 0x800) || (len == 4 && (cp < 0x10000 || cp > 0x10FFFF)) || (cp >= 0xD800 && cp <= 0xDFFF))
        return 0;
    return len;
}

bool IsValidUtf8(std::string_view text) {
    for (std::size_t pos = 0; pos < text.size();) {
        if (static_cast<unsigned char>(text[pos]) < 0x80) {
            ++pos;
            continue;
        }
        std::size_t len = ValidSequenceLength(text, pos);
        if (len == 0) return false;
        pos += len;
    }
    return true;
}

std::uint32_t NextCodePoint(std::string_view text, std::size_t& pos) {
    unsigned char b = static_cast<unsigned char>(text[pos]);
    if (b < 0x80) {
        ++pos;
        return b;
    }
    std::size_t len = ValidSequenceLength(text, pos);
    if (len == 0) {
        // Skipping a single byte lets reading recover at the next good one: E2 82 41 gives two bad
        // sequences, then 'A'.
        ++pos;
        return kBadSequence;
    }
    std::uint32_t cp = len == 2 ? (b & 0x1F) : len == 3 ? (b & 0x0F) : (b & 0x07);
    for (std::size_t i = 1; i < len; ++i) cp = (cp << 6) | (static_cast<unsigned char>(text[pos + i]) & 0x3F);
    pos += len;
    return cp;
}

std::uint32_t Compose(std::uint32_t base, std::uint32_t mark) {
    const tables::Composition* first = tables::kCompositions;
    const tables::Composition* last = first + tables::kCompositionCount;
    // The search orders by base, then by mark, so entries that share a base must be sorted by mark
    // as well.
    auto it = std::lower_bound(first, last, std::pair{base, mark}, [](const tables::Composition& c, const auto& key) {
        return c.base < key.first || (c.base == key.first && c.mark < key.second);
    });
    if (it != last && it->base == base && it->mark == mark) return it->composed;
    return 0;
}

namespace {
bool IsCombining(std::uint32_t cp) { return (cp >= 0x0300 && cp <= 0x036F) || (cp >= 0xFE20 && cp <= 0xFE2F); }
}  // namespace

std::string ComposeText(std::string&& utf8) {
    // With none of these lead bytes there is no mark to compose, and the caller's buffer is handed
    // back without a copy.
    if (utf8.find_first_of("\xCC\xCD\xEF") == std::string::npos) return std::move(utf8);
    return ComposeText(std::string_view(utf8));
}

std::string ComposeText(std::string_view utf8) {
    // Fast path: no combining mark at all (they all start with 0xCC, 0xCD or 0xEF).
    if (utf8.find_first_of("\xCC\xCD\xEF") == std::string_view::npos) return std::string(utf8);
    std::string out;
    out.reserve(utf8.size());
    std::size_t pos = 0;
    // The last code point is held back until the next one shows whether it composes with it.
    bool havePending = false;
    std::uint32_t pending = 0;
    while (pos < utf8.size()) {
        std::size_t start = pos;
        std::uint32_t cp = NextCodePoint(utf8, pos);
        if (cp == kBadSequence) {
            // The held character goes out first to keep the order, and a mark after the bad bytes
            // cannot reach back across them.
            if (havePending) AppendUtf8(out, pending);
            havePending = false;
            out.append(utf8.substr(start, pos - start));
            continue;
        }
        if (havePending && IsCombining(cp)) {
            if (std::uint32_t c = Compose(pending, cp)) {
                // The result stays pending so that a further mark can compose with it in turn. A
                // mark that does not compose becomes pending itself, which cuts later marks off
                // from the letter.
                pending = c;
                continue;
            }
        }
        if (havePending) AppendUtf8(out, pending);
        pending = cp;
        havePending = true;
    }
    if (havePending) AppendUtf8(out, pending);
    return out;
}

std::uint32_t UpperCodePoint(std::uint32_t cp) {
    if (cp < 0x80) return (cp >= 'a' && cp <= 'z') ? cp - 32 : cp;
    const tables::CasePair* first = tables::kUpperCase;
    const tables::CasePair* last = first + tables::kUpperCaseCount;
    // A code point without an entry comes back unchanged, so the mapping is one to one and never
    // lengthens the text in code points.
    auto it = std::lower_bound(first, last, cp, [](const tables::CasePair& p, std::uint32_t v) { return p.lower < v; });
    if (it != last && it->lower == cp) return it->upper;
    return cp;
}

std::string UpperText(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    for (std::size_t pos = 0; pos < utf8.size();) {
        std::size_t start = pos;
        std::uint32_t cp = NextCodePoint(utf8, pos);
        if (cp == kBadSequence) out.append(utf8.substr(start, pos - start));
        else AppendUtf8(out, UpperCodePoint(cp));
    }
    return out;
}

namespace {
const char* BaseOf(std::uint32_t cp) {
    const tables::BaseLetter* first = tables::kBaseLetters;
    const tables::BaseLetter* last = first + tables::kBaseLetterCount;
    auto it =
        std::lower_bound(first, last, cp, [](const tables::BaseLetter& b, std::uint32_t v) { return b.letter < v; });
    if (it != last && it->letter == cp) return it->base;
    return nullptr;
}

bool IsLetterOfOtherScript(std::uint32_t cp) {
    // Greek, Cyrillic and the scripts above them: kept in the key; the
    // Latin punctuation and symbol blocks are dropped.
    if (cp >= 0x0370 && cp <= 0x052F) return cp != 0x037E && cp != 0x0387;
    if (cp >= 0x0530 && cp < 0x2000) return !IsCombining(cp);
    // kBadSequence is the largest 32-bit value and would otherwise count as a letter here.
    if (cp >= 0x2E80 && cp != kBadSequence)
        return !(cp >= 0x3000 && cp <= 0x303F) && !(cp >= 0xFE00 && cp <= 0xFE6F) && !(cp >= 0xFF00 && cp <= 0xFF20);
    return false;
}
}  // namespace

std::string OrderKey(std::string_view utf8) {
    std::string key;
    key.reserve(utf8.size());
    for (std::size_t pos = 0; pos < utf8.size();) {
        // A combining mark from U+0300 to U+036F is not a letter of another script, so a
        // decomposed é gives the same E as the precomposed one.
        std::uint32_t cp = NextCodePoint(utf8, pos);
        if (cp < 0x80) {
            if (cp >= 'a' && cp <= 'z') key.push_back(static_cast<char>(cp - 32));
            else if ((cp >= 'A' && cp <= 'Z') || (cp >= '0' && cp <= '9')) key.push_back(static_cast<char>(cp));
        } else if (const char* base = BaseOf(cp)) {
            key += base;
        } else if (IsLetterOfOtherScript(cp)) {
            AppendUtf8(key, UpperCodePoint(cp));
        }
    }
    return key;
}

int CompareFrench(std::string_view a, std::string_view b) {
    std::string ka = OrderKey(a), kb = OrderKey(b);
    // "cote" and "côté" share the key COTE. Upper-cased they differ at the second letter, where
    // 'O' (4F) is below the first byte of Ô (C3), so "cote" comes first.
    if (int c = ka.compare(kb)) return c < 0 ? -1 : 1;
    std::string ua = UpperText(a), ub = UpperText(b);
    if (int c = ua.compare(ub)) return c < 0 ? -1 : 1;
    // The result is 0 only for texts that are identical byte for byte, so spellings that differ
    // just in case still have a fixed order.
    if (int c = a.compare(b)) return c < 0 ? -1 : 1;
    return 0;
}

}  // namespace gedcom
