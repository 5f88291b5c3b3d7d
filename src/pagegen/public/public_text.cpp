#include "pagegen/public/public_text.h"

#include <algorithm>
#include <array>
#include <vector>

#include "app/published_years.h"
#include "gedcom/unicode.h"

namespace pagegen {

namespace {

// The zero of every run of ten decimal digits (Unicode general category
// Nd, Unicode 14).
constexpr std::array<char32_t, 66> kZeros = {
    0x30,    0x660,   0x6f0,   0x7c0,   0x966,   0x9e6,   0xa66,   0xae6,   0xb66,   0xbe6,   0xc66,
    0xce6,   0xd66,   0xde6,   0xe50,   0xed0,   0xf20,   0x1040,  0x1090,  0x17e0,  0x1810,  0x1946,
    0x19d0,  0x1a80,  0x1a90,  0x1b50,  0x1bb0,  0x1c40,  0x1c50,  0xa620,  0xa8d0,  0xa900,  0xa9d0,
    0xa9f0,  0xaa50,  0xabf0,  0xff10,  0x104a0, 0x10d30, 0x11066, 0x110f0, 0x11136, 0x111d0, 0x112f0,
    0x11450, 0x114d0, 0x11650, 0x116c0, 0x11730, 0x118e0, 0x11950, 0x11c50, 0x11d50, 0x11da0, 0x16a60,
    0x16ac0, 0x16b50, 0x1d7ce, 0x1d7d8, 0x1d7e2, 0x1d7ec, 0x1d7f6, 0x1e140, 0x1e2f0, 0x1e950, 0x1fbf0};

struct Char {
    char32_t cp;
    std::size_t begin, end;  // its bytes
    int digit;
};

bool IsAtSign(char32_t c) { return c == '@' || c == 0xFF20; }
bool IsAddressChar(char32_t c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '_' ||
           c == '-' || c == '+' || c == '%' || (c >= 0xC0 && c != 0xFF20 && c != 0x3000);
}
bool IsPhoneSeparator(char32_t c) { return c == ' ' || c == '.' || c == '-' || c == 0xA0; }

// The characters marked for removal: e-mail addresses.
void MarkAddresses(const std::vector<Char>& t, std::vector<bool>& removed) {
    for (std::size_t i = 0; i < t.size(); ++i) {
        if (!IsAtSign(t[i].cp)) continue;
        std::size_t a = i;
        while (a > 0 && IsAddressChar(t[a - 1].cp)) --a;
        std::size_t e = i + 1;
        while (e < t.size() && IsAddressChar(t[e].cp)) ++e;
        // A dot that ends the sentence is not the address's.
        while (e > i + 1 && (t[e - 1].cp == '.' || t[e - 1].cp == '-')) --e;
        bool dot = false;
        for (std::size_t k = i + 1; k < e; ++k) dot = dot || t[k].cp == '.';
        if (a == i || !dot) continue;
        for (std::size_t k = a; k < e; ++k) removed[k] = true;
        i = e;
    }
}

// Digit groups from i joined by single separators (brackets around a group
// allowed): the end of the chain, and its groups' sizes.
std::size_t DigitChain(const std::vector<Char>& t, std::size_t i, std::vector<int>& groups) {
    std::size_t k = i, end = i;
    if (t[k].cp == '+' || t[k].cp == '(') ++k;
    while (k < t.size() && t[k].digit >= 0) {
        std::size_t g = k;
        while (k < t.size() && t[k].digit >= 0) ++k;
        groups.push_back(static_cast<int>(k - g));
        end = k;
        if (k < t.size() && t[k].cp == ')') end = ++k;
        if (k < t.size() && IsPhoneSeparator(t[k].cp)) ++k;
        if (k < t.size() && t[k].cp == '(') ++k;
    }
    return end;
}

bool LooksLikePhone(const std::vector<int>& g, bool plus) {
    int digits = 0;
    for (int n : g) digits += n;
    if (plus) return digits >= 8;
    if (g.size() == 1) return digits >= 9;
    // Dates: 12.03.1850, 1850-03-12.
    if (g.size() == 3 && g[0] <= 2 && g[1] <= 2 && (g[2] == 4 || g[2] == 2)) return false;
    if (g.size() == 3 && g[0] == 4 && g[1] <= 2 && g[2] <= 2) return false;
    bool shortGroup = std::any_of(g.begin(), g.end(), [](int n) { return n <= 3; });
    return digits >= 7 && shortGroup;
}

// A date with a two-digit year at i ("12/03/50"): its end, or i.
std::size_t ShortYearDate(const std::vector<Char>& t, std::size_t i) {
    auto run = [&](std::size_t k) {
        std::size_t e = k;
        while (e < t.size() && t[e].digit >= 0) ++e;
        return e - k;
    };
    auto sep = [&](std::size_t k) { return k < t.size() && (t[k].cp == '/' || t[k].cp == '.' || t[k].cp == '-'); };
    std::size_t a = run(i);
    if (a < 1 || a > 2 || !sep(i + a)) return i;
    std::size_t j = i + a + 1, b = run(j);
    if (b < 1 || b > 2 || !sep(j + b) || t[j + b].cp != t[i + a].cp) return i;
    std::size_t k = j + b + 1, c = run(k);
    return c == 2 ? k + 2 : i;
}

}  // namespace

int DigitValue(char32_t cp) {
    auto it = std::upper_bound(kZeros.begin(), kZeros.end(), cp);
    if (it == kZeros.begin()) return -1;
    char32_t zero = *(it - 1);
    return cp - zero < 10 ? static_cast<int>(cp - zero) : -1;
}

std::string PublicText(std::string_view text) {
    std::vector<Char> t;
    bool anyDigitOrAt = false;
    for (std::size_t pos = 0; pos < text.size();) {
        std::size_t begin = pos;
        std::uint32_t cp = gedcom::NextCodePoint(text, pos);
        Char c{cp == gedcom::kBadSequence ? 0xFFFD : static_cast<char32_t>(cp), begin, pos, -1};
        c.digit = DigitValue(c.cp);
        anyDigitOrAt = anyDigitOrAt || c.digit >= 0 || IsAtSign(c.cp);
        t.push_back(c);
    }
    if (!anyDigitOrAt) return std::string(text);

    std::vector<bool> removed(t.size(), false);
    MarkAddresses(t, removed);
    for (std::size_t i = 0; i < t.size();) {
        bool starts = t[i].digit >= 0 && (i == 0 || t[i - 1].digit < 0);
        bool plus = (t[i].cp == '+' || t[i].cp == '(') && i + 1 < t.size() && t[i + 1].digit >= 0;
        if (!starts && !plus) {
            ++i;
            continue;
        }
        std::vector<int> groups;
        std::size_t end = DigitChain(t, i, groups);
        if (LooksLikePhone(groups, t[i].cp == '+')) {
            std::fill(removed.begin() + i, removed.begin() + end, true);
            i = end;
            continue;
        }
        if (plus) {
            ++i;
            continue;
        }
        if (std::size_t e = ShortYearDate(t, i); e != i) {
            std::fill(removed.begin() + i, removed.begin() + e, true);
            i = e;
            continue;
        }
        std::size_t e = i;
        long value = 0;
        while (e < t.size() && t[e].digit >= 0) value = std::min(value * 10 + t[e++].digit, 100000L);
        if (e - i == 4 && value > app::kLastShownYear && value < 2200)
            std::fill(removed.begin() + i, removed.begin() + e, true);
        i = e;
    }

    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < t.size();) {
        if (!removed[i]) {
            out.append(text.substr(t[i].begin, t[i].end - t[i].begin));
            ++i;
            continue;
        }
        while (i < t.size() && removed[i]) ++i;
        out += kRemovedMark;
    }
    return out;
}

}  // namespace pagegen
