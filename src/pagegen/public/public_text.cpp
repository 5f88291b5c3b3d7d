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

// A character of the text, decoded where it starts: its code point, its
// bytes and its digit's value (-1 for a character that is not a digit).
// The text is read forwards only and never copied, so that a note of a
// hundred megabytes costs its own size once.
struct Char {
    char32_t cp = 0;
    std::size_t begin = 0, end = 0;
    int digit = -1;
};

Char At(std::string_view text, std::size_t pos) {
    Char c;
    c.begin = c.end = pos;
    if (pos >= text.size()) return c;
    if (unsigned char b = static_cast<unsigned char>(text[pos]); b < 0x80) {
        c.cp = b;
        c.end = pos + 1;
        c.digit = b >= '0' && b <= '9' ? b - '0' : -1;
        return c;
    }
    std::uint32_t cp = gedcom::NextCodePoint(text, pos);
    c.cp = cp == gedcom::kBadSequence ? 0xFFFD : static_cast<char32_t>(cp);
    c.end = pos;
    c.digit = DigitValue(c.cp);
    return c;
}

bool IsAtSign(char32_t c) { return c == '@' || c == 0xFF20; }
bool IsAddressChar(char32_t c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '_' ||
           c == '-' || c == '+' || c == '%' || (c >= 0xC0 && c != 0xFF20 && c != 0x3000);
}
bool IsPhoneSeparator(char32_t c) { return c == ' ' || c == '.' || c == '-' || c == 0xA0; }

// Bytes of the text to be replaced by the mark, [begin, end).
struct Range {
    std::size_t begin = 0, end = 0;
};

// The e-mail addresses, in order: an at sign with address characters
// before it, and after it address characters holding a dot (a dot or a
// dash that ends the sentence is not the address's).
class Addresses {
public:
    explicit Addresses(std::string_view text) : text_(text) {}

    bool Next(Range& r) {
        while (pos_ < text_.size()) {
            Char c = At(text_, pos_);
            pos_ = c.end;
            bool skipped = skip_;
            skip_ = false;
            if (IsAddressChar(c.cp)) continue;
            std::size_t before = runStart_;
            runStart_ = c.end;
            if (skipped || !IsAtSign(c.cp) || before == c.begin) continue;
            // The address characters after it, without the trailing dots
            // and dashes.
            std::size_t e = c.end, kept = c.end;
            bool dot = false, dotKept = false;
            while (e < text_.size()) {
                Char a = At(text_, e);
                if (!IsAddressChar(a.cp)) break;
                e = a.end;
                dot = dot || a.cp == '.';
                if (a.cp != '.' && a.cp != '-') {
                    kept = e;
                    dotKept = dot;
                }
            }
            if (!dotKept) continue;
            r = {before, kept};
            // The character after the address is not looked at as an at sign.
            pos_ = kept;
            skip_ = true;
            return true;
        }
        return false;
    }

private:
    std::string_view text_;
    std::size_t pos_ = 0;
    std::size_t runStart_ = 0;  // where the address characters before pos_ begin
    bool skip_ = false;
};

// Digit groups from pos joined by single separators (brackets around a
// group allowed): their sizes and where each begins, and the chain's end.
// A chain read from the start of one of its later groups is the rest of
// the same chain, with the same end.
struct DigitChain {
    std::vector<int> sizes;
    std::vector<std::size_t> starts;
    std::size_t end = 0;
    // The digits of the groups from each one on, and whether those groups,
    // not led by a plus, look like a telephone number.
    std::vector<std::size_t> digitsFrom;
    std::vector<bool> phoneFrom;

    void Read(std::string_view text, std::size_t pos);
};

// Whether n groups, not led by a plus, holding digits in all, look like a
// telephone number; first, second and third are the sizes of the first
// three. Led by a plus, eight digits are one.
bool LooksLikePhone(std::size_t n, std::size_t digits, bool shortGroup, int first, int second, int third) {
    if (n == 1) return digits >= 9;
    // Dates: 12.03.1850, 1850-03-12.
    if (n == 3 && first <= 2 && second <= 2 && (third == 4 || third == 2)) return false;
    if (n == 3 && first == 4 && second <= 2 && third <= 2) return false;
    return digits >= 7 && shortGroup;
}

void DigitChain::Read(std::string_view text, std::size_t pos) {
    sizes.clear();
    starts.clear();
    end = pos;
    Char c = At(text, pos);
    if (c.cp == '+' || c.cp == '(') c = At(text, c.end);
    while (c.begin < text.size() && c.digit >= 0) {
        starts.push_back(c.begin);
        int n = 0;
        while (c.begin < text.size() && c.digit >= 0) {
            ++n;
            c = At(text, c.end);
        }
        sizes.push_back(n);
        end = c.begin;
        if (c.begin < text.size() && c.cp == ')') {
            end = c.end;
            c = At(text, c.end);
        }
        if (c.begin < text.size() && IsPhoneSeparator(c.cp)) c = At(text, c.end);
        if (c.begin < text.size() && c.cp == '(') c = At(text, c.end);
    }
    // From the last group back, so that a long chain costs its length once.
    std::size_t n = sizes.size();
    digitsFrom.assign(n, 0);
    phoneFrom.assign(n, false);
    std::size_t digits = 0;
    bool shortGroup = false;
    for (std::size_t k = n; k-- > 0;) {
        digits += sizes[k];
        shortGroup = shortGroup || sizes[k] <= 3;
        digitsFrom[k] = digits;
        auto size = [&](std::size_t i) { return i < n ? sizes[i] : 0; };
        phoneFrom[k] = LooksLikePhone(n - k, digits, shortGroup, size(k), size(k + 1), size(k + 2));
    }
}

// The digits from pos: how many, their value (at most 100000), and the
// character after them.
struct DigitRun {
    std::size_t count = 0;
    long value = 0;
    Char after;
};

DigitRun Digits(std::string_view text, std::size_t pos) {
    DigitRun run;
    Char c = At(text, pos);
    while (c.begin < text.size() && c.digit >= 0) {
        ++run.count;
        run.value = std::min(run.value * 10 + c.digit, 100000L);
        c = At(text, c.end);
    }
    run.after = c;
    return run;
}

// A date with a two-digit year at pos ("12/03/50"): its end, or pos.
std::size_t ShortYearDate(std::string_view text, std::size_t pos) {
    auto sep = [&](const Char& c) { return c.begin < text.size() && (c.cp == '/' || c.cp == '.' || c.cp == '-'); };
    DigitRun a = Digits(text, pos);
    if (a.count < 1 || a.count > 2 || !sep(a.after)) return pos;
    DigitRun b = Digits(text, a.after.end);
    if (b.count < 1 || b.count > 2 || !sep(b.after) || b.after.cp != a.after.cp) return pos;
    DigitRun c = Digits(text, b.after.end);
    return c.count == 2 ? c.after.begin : pos;
}

// The telephone numbers, the dates with a two-digit year and the years
// after the last one shown, in order.
class Numbers {
public:
    explicit Numbers(std::string_view text) : text_(text) {}

    bool Next(Range& r) {
        while (pos_ < text_.size()) {
            Char c = At(text_, pos_);
            bool starts = c.digit >= 0 && !previousDigit_;
            bool plus = (c.cp == '+' || c.cp == '(') && c.end < text_.size() && At(text_, c.end).digit >= 0;
            if (!starts && !plus) {
                Step(c);
                continue;
            }
            // Each group of a long chain that is not a telephone number
            // starts the rest of it again: read once.
            // A plus or a bracket before the digits leads the same chain.
            std::size_t digits = c.digit >= 0 ? c.begin : c.end;
            while (next_ < chain_.starts.size() && chain_.starts[next_] < digits) ++next_;
            if (next_ == chain_.starts.size() || chain_.starts[next_] != digits) {
                chain_.Read(text_, c.begin);
                next_ = 0;
            }
            bool phone = c.cp == '+' ? chain_.digitsFrom[next_] >= 8 : chain_.phoneFrom[next_];
            if (phone) return Jump(r, c.begin, chain_.end);
            if (plus) {
                Step(c);
                continue;
            }
            if (std::size_t e = ShortYearDate(text_, c.begin); e != c.begin) return Jump(r, c.begin, e);
            DigitRun year = Digits(text_, c.begin);
            // What follows a run of digits is not a digit.
            pos_ = year.after.begin;
            previousDigit_ = true;
            if (year.count == 4 && year.value > app::kLastShownYear && year.value < 2200) {
                r = {c.begin, year.after.begin};
                return true;
            }
        }
        return false;
    }

private:
    void Step(const Char& c) {
        previousDigit_ = c.digit >= 0;
        pos_ = c.end;
    }
    // Every span marked ends before a character that is not a digit.
    bool Jump(Range& r, std::size_t begin, std::size_t end) {
        r = {begin, end};
        pos_ = end;
        previousDigit_ = true;
        return true;
    }

    std::string_view text_;
    std::size_t pos_ = 0;
    bool previousDigit_ = false;
    DigitChain chain_;
    std::size_t next_ = 0;  // the first group of chain_ not yet behind
};

// Whether the text holds a digit or an at sign: else nothing is removed.
bool MayHaveRemovals(std::string_view text) {
    for (std::size_t pos = 0; pos < text.size();) {
        // ASCII, the most of any text, a byte at a time.
        if (auto b = static_cast<unsigned char>(text[pos]); b < 0x80) {
            if ((b >= '0' && b <= '9') || b == '@') return true;
            ++pos;
            continue;
        }
        Char c = At(text, pos);
        if (c.digit >= 0 || IsAtSign(c.cp)) return true;
        pos = c.end;
    }
    return false;
}

// The text with every span of both kinds replaced by the mark, spans that
// meet or overlap by one; false, and out untouched, when there is none.
bool Filter(std::string_view text, std::string& out) {
    if (!MayHaveRemovals(text)) return false;
    Addresses addresses(text);
    Numbers numbers(text);
    Range a, n;
    bool hasA = addresses.Next(a), hasN = numbers.Next(n);
    if (!hasA && !hasN) return false;
    out.clear();
    out.reserve(text.size());
    std::size_t copied = 0;
    while (hasA || hasN) {
        // The next span in order, and those it meets.
        Range r;
        auto take = [&](Range& from, bool& has, auto& source) {
            r = from;
            has = source.Next(from);
        };
        if (hasA && (!hasN || a.begin <= n.begin)) take(a, hasA, addresses);
        else take(n, hasN, numbers);
        for (;;) {
            if (hasA && a.begin <= r.end) {
                r.end = std::max(r.end, a.end);
                hasA = addresses.Next(a);
            } else if (hasN && n.begin <= r.end) {
                r.end = std::max(r.end, n.end);
                hasN = numbers.Next(n);
            } else {
                break;
            }
        }
        out.append(text.substr(copied, r.begin - copied));
        out += kRemovedMark;
        copied = r.end;
    }
    out.append(text.substr(copied));
    return true;
}

}  // namespace

int DigitValue(char32_t cp) {
    if (cp < 0x80) return cp >= '0' && cp <= '9' ? static_cast<int>(cp - '0') : -1;
    auto it = std::upper_bound(kZeros.begin(), kZeros.end(), cp);
    if (it == kZeros.begin()) return -1;
    char32_t zero = *(it - 1);
    return cp - zero < 10 ? static_cast<int>(cp - zero) : -1;
}

std::string PublicText(std::string_view text) {
    std::string out;
    if (!Filter(text, out)) return std::string(text);
    return out;
}

void MakeTextPublic(std::string& text) {
    std::string out;
    if (Filter(text, out)) text = std::move(out);
}

void MakeTextPublic(gedcom::Text& text) {
    std::string out;
    if (Filter(text, out)) text = out;
}

}  // namespace pagegen
