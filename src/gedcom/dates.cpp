/*
 * Reads a GEDCOM date value into a DateView: a French text, a year for the lists, a sort key, and
 * whether the date is hidden because it can mean a year after lastShownYear. InterpretDate first
 * tries CommonDate, then falls back on InterpretAnyDate. That one splits the value into tokens,
 * reads one or two Parts with ReadPart, settles the hiding, and only then has DescribePart word
 * them. Both ways must give the same view for the forms both accept, so a change of wording or of
 * a year rule has to be made in both.
 */
#include "gedcom/dates.h"

#include <array>
#include <cctype>
#include <cstdlib>
#include <vector>

namespace gedcom {

namespace {

// kOther is an escape that readCalendar does not know. Its dates are read with the tags JAN to DEC
// and shown without a calendar note.
enum class Calendar { kGregorian, kJulian, kFrench, kHebrew, kOther };

// The position in the array plus one is the month number, and kMonthNames must keep the same
// order.
constexpr std::array<const char*, 12> kMonthTags = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                                    "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
constexpr std::array<const char*, 12> kMonthNames = {"janvier",   "février", "mars",     "avril",
                                                     "mai",       "juin",    "juillet",  "août",
                                                     "septembre", "octobre", "novembre", "décembre"};
// The thirteenth entry holds the days that follow the twelve months of 30 days. kFrenchNames runs
// in parallel.
constexpr std::array<const char*, 13> kFrenchTags = {"VEND", "BRUM", "FRIM", "NIVO", "PLUV", "VENT", "GERM",
                                                     "FLOR", "PRAI", "MESS", "THER", "FRUC", "COMP"};
constexpr std::array<const char*, 13> kFrenchNames = {
    "vendémiaire", "brumaire", "frimaire",  "nivôse",    "pluviôse",           "ventôse", "germinal", "floréal",
    "prairial",    "messidor", "thermidor", "fructidor", "jour complémentaire"};
constexpr std::array<const char*, 13> kHebrewTags = {"TSH", "CSH", "KSL", "TVT", "SHV", "ADR", "ADS",
                                                     "NSN", "IYR", "SVN", "TMZ", "AAV", "ELL"};

// Day number of a Gregorian date (days from 1970-01-01).
long DaysFromCivil(long y, int m, int d) {
    // January and February are counted with the year before, so the leap day falls at the very end
    // of the counted year.
    y -= m <= 2;
    // Rounds down for years before 0 as well, where plain division would round towards zero.
    long era = (y >= 0 ? y : y - 399) / 400;
    long yoe = y - era * 400;
    // Days since 1 March. For 22 September the month counts as 6, (153 * 6 + 2) / 5 gives 184, and
    // 21 more make 205.
    long doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // 719468 days lie between 1 March of year 0 and 1 January 1970; 22 September 1792 comes out as
    // -64748.
    return era * 146097 + doe - 719468;
}

// The inverse of DaysFromCivil, with the same years starting in March; the two must use the same
// constants.
void CivilFromDays(long z, int& y, int& m, int& d) {
    z += 719468;
    long era = (z >= 0 ? z : z - 146096) / 146097;
    long doe = z - era * 146097;
    // The corrections take the leap days out of the day count, so that dividing by 365 gives the
    // year within its 400-year cycle.
    long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    long yy = yoe + era * 400;
    long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    long mp = (5 * doy + 2) / 153;
    d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    y = static_cast<int>(yy + (m <= 2));
}

std::string Upper(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    return out;
}

bool AllDigits(std::string_view s) {
    // An empty text is not a number; the callers can then pass what was accepted to ToNumber,
    // which does not check its characters.
    if (s.empty()) return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

long ToNumber(std::string_view s) {
    long v = 0;
    for (char c : s) {
        v = v * 10 + (c - '0');
        // Stops at a ceiling, so a run of digits of any length cannot overflow and still counts as
        // a very late year.
        if (v > 100000000) return 100000000;
    }
    return v;
}

int RomanValue(std::string_view s) {
    // The calendar's years are I to XIV; a longer run of letters is no year
    // (and could not overflow the sum).
    if (s.size() > 16) return 0;
    // Read from right to left: a letter smaller than the greatest one so far is subtracted. XIV
    // gives 5, then -1, then +10, so 14. The order of the letters is not checked: IIX gives 8.
    int total = 0, prev = 0;
    for (auto it = s.rbegin(); it != s.rend(); ++it) {
        int v;
        switch (*it) {
            case 'I': v = 1; break;
            case 'V': v = 5; break;
            case 'X': v = 10; break;
            case 'L': v = 50; break;
            case 'C': v = 100; break;
            default: return 0;
        }
        total += v < prev ? -v : v;
        prev = std::max(prev, v);
    }
    return total > 0 ? total : 0;
}

// The greatest value goes first, with the subtractive pairs in their place: 14 takes X, then IV.
// Zero or less gives an empty text.
std::string Roman(int n) {
    static const std::array<std::pair<int, const char*>, 9> parts = {
        {{100, "C"}, {90, "XC"}, {50, "L"}, {40, "XL"}, {10, "X"}, {9, "IX"}, {5, "V"}, {4, "IV"}, {1, "I"}}};
    std::string out;
    for (auto [v, s] : parts)
        while (n >= v) {
            out += s;
            n -= v;
        }
    return out;
}

template <std::size_t N>
int IndexOf(const std::array<const char*, N>& tags, const std::string& token) {
    // Counts from 1, so that 0 can mean "not found" and the result serves directly as a month
    // number.
    for (std::size_t i = 0; i < N; ++i)
        if (token == tags[i]) return static_cast<int>(i) + 1;
    return 0;
}

// The greatest run of digits in a text, as a number; 0 when none.
long GreatestNumber(std::string_view s) {
    long best = 0;
    for (std::size_t i = 0; i < s.size();) {
        if (s[i] >= '0' && s[i] <= '9') {
            std::size_t j = i;
            while (j < s.size() && s[j] >= '0' && s[j] <= '9') ++j;
            best = std::max(best, ToNumber(s.substr(i, j - i)));
            i = j;
        } else {
            ++i;
        }
    }
    return best;
}

// A free text that reads as a date written with a two-digit year
// ("12/03/50", "3.4.07"): its century cannot be known.
bool HasShortYearDate(std::string_view s) {
    // Traced on "12/03/50": the separator at 2 has a digit before it, "03" has two digits, and the
    // final run "50" has exactly two, so true. In "12/03/1950" that run has four, so false.
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '/' && s[i] != '.' && s[i] != '-') continue;
        // digits before, a separator, digits, a separator, exactly two digits.
        std::size_t j = i + 1, k = j;
        while (k < s.size() && std::isdigit(static_cast<unsigned char>(s[k]))) ++k;
        if (k == j || k - j > 2 || k >= s.size() || (s[k] != '/' && s[k] != '.' && s[k] != '-')) continue;
        if (i == 0 || !std::isdigit(static_cast<unsigned char>(s[i - 1]))) continue;
        std::size_t l = k + 1, e = l;
        while (e < s.size() && std::isdigit(static_cast<unsigned char>(s[e]))) ++e;
        if (e - l == 2) return true;
    }
    return false;
}

// One date of a value. Day and month are 0 when not given; years before our era are negative in
// latestYear and shownYear, but positive in year.
struct Part {
    Calendar calendar = Calendar::kGregorian;
    int day = 0;
    int month = 0;
    long year = -1;
    std::string yearText;  // as written ("1750/51", "IX")
    long latestYear = -1;  // the latest Gregorian year it can mean
    long shownYear = -1;   // its Gregorian year for the lists
    bool bc = false;
    std::string text;  // in French
};

// The two lists have the same length, and an index means the same word in both.
struct Tokens {
    std::vector<std::string> upper;  // keywords compared in capitals
    std::vector<std::string> raw;
};

// Cuts the value into words and takes out the phrase in brackets, without its brackets. badPhrase
// is only ever set to true, so the caller must start it at false.
Tokens Split(std::string_view value, std::string& phrase, bool& badPhrase) {
    Tokens t;
    std::size_t i = 0;
    while (i < value.size()) {
        char c = value[i];
        if (c == ' ' || c == '\t') {
            ++i;
            continue;
        }
        if (c == '(') {
            std::size_t close = value.find(')', i);
            if (close == std::string_view::npos) {
                badPhrase = true;
                close = value.size();
            }
            phrase = std::string(value.substr(i + 1, close - i - 1));
            // For a bracket that is never closed this is one past the end, hence the std::min in
            // the next test.
            i = close + 1;
            // Nothing may follow the phrase.
            if (value.find_first_not_of(" \t", std::min(i, value.size())) != std::string_view::npos) badPhrase = true;
            break;
        }
        // A bracket ends a word too, so "1850(environ)" gives the word 1850 and a phrase.
        std::size_t j = i;
        while (j < value.size() && value[j] != ' ' && value[j] != '\t' && value[j] != '(') ++j;
        t.raw.emplace_back(value.substr(i, j - i));
        t.upper.push_back(Upper(t.raw.back()));
        i = j;
    }
    return t;
}

std::string DayText(int day) { return day == 1 ? "1er" : std::to_string(day); }

// Reads one date (after its calendar escape) from tokens[pos...] up to a
// connector word. false when the tokens are not a date.
bool ReadPart(const Tokens& t, std::size_t& pos, Calendar calendar, Part& part) {
    // Works from the end of the words: era, year, month, then day. It leaves pos on the connector
    // or at the end, where the caller goes on.
    part.calendar = calendar;
    auto isConnector = [&](std::size_t i) { return t.upper[i] == "AND" || t.upper[i] == "TO"; };
    std::vector<std::size_t> idx;
    while (pos < t.upper.size() && !isConnector(pos)) idx.push_back(pos++);
    if (idx.empty()) return false;
    std::vector<std::string> w, raw;
    for (std::size_t i : idx) {
        w.push_back(t.upper[i]);
        raw.push_back(t.raw[i]);
    }
    // An era after the year.
    if (w.size() >= 2 && (w.back() == "B.C." || w.back() == "BC" || w.back() == "BCE" || w.back() == "B.C" ||
                          w.back() == "AV.J.-C." || w.back() == "(B.C.)")) {
        part.bc = true;
        w.pop_back();
        raw.pop_back();
    }
    // "AN IX": the republican year's word.
    if (w.size() >= 2 && w[w.size() - 2] == "AN") {
        // Drops the word itself: "3 VEND AN IX" becomes 3 VEND IX. Without another calendar named,
        // the date is then republican.
        w.erase(w.end() - 2);
        raw.erase(raw.end() - 2);
        if (part.calendar == Calendar::kGregorian) part.calendar = Calendar::kFrench;
    }
    if (w.size() > 3) return false;
    std::string yearToken = w.back();
    // The month stands just before the year; npos marks a year on its own.
    std::size_t monthAt = w.size() >= 2 ? w.size() - 2 : std::string::npos;
    if (monthAt != std::string::npos) {
        const std::string& m = w[monthAt];
        if (int v = IndexOf(kMonthTags, m);
            v && part.calendar != Calendar::kFrench && part.calendar != Calendar::kHebrew) {
            part.month = v;
        } else if (int v2 = IndexOf(kFrenchTags, m); v2 && part.calendar != Calendar::kHebrew) {
            part.month = v2;
            // A republican month settles the calendar even when no escape announced it.
            part.calendar = Calendar::kFrench;
        } else if (int v3 = IndexOf(kHebrewTags, m); v3 && part.calendar == Calendar::kHebrew) {
            part.month = v3;
        } else {
            return false;
        }
        if (w.size() == 3) {
            if (!AllDigits(w[0]) || w[0].size() > 2) return false;
            part.day = static_cast<int>(ToNumber(w[0]));
            // The same limit for every calendar; the length of the month is not checked here.
            if (part.day < 1 || part.day > 31) return false;
        }
    }
    // The year: digits, a dual year "1750/51", or a roman number (republican).
    std::string digits = yearToken, dual;
    if (std::size_t slash = yearToken.find('/'); slash != std::string::npos) {
        digits = yearToken.substr(0, slash);
        dual = yearToken.substr(slash + 1);
        // The second year may have one or two digits, and no more than the first, because it
        // replaces that many of its last digits below.
        if (!AllDigits(dual) || dual.size() > 2 || digits.size() < dual.size()) return false;
    }
    if (AllDigits(digits)) {
        part.year = ToNumber(digits);
    } else if (part.calendar == Calendar::kFrench && RomanValue(digits) > 0) {
        part.year = RomanValue(digits);
    } else {
        return false;
    }
    part.yearText = raw.back();
    if (part.bc) {
        // Negative years keep the order in time. The return comes before the calendar conversions,
        // so they do not apply to these dates.
        part.latestYear = -part.year;
        part.shownYear = -part.year;
        return true;
    }
    long latest = part.year;
    if (!dual.empty()) {
        // "1750/51" gives "17" + "51", so 1751. "1799/00" gives 1700, which is before 1799, so 100
        // is added: 1800.
        std::string full = digits.substr(0, digits.size() - dual.size()) + dual;
        long second = ToNumber(full);
        if (second < part.year) second += 100;  // 1799/00
        latest = second;
    }
    part.shownYear = part.year;
    if (part.calendar == Calendar::kFrench) {
        int gy, gm, gd;
        // Without a day the first of the month gives the shown year and its last day the latest
        // one. NIVO IV runs from 22 December 1795 to 20 January 1796: shown as 1795, but able to
        // mean 1796.
        if (part.month &&
            RepublicanToGregorian(static_cast<int>(part.year), part.month, part.day ? part.day : 1, gy, gm, gd)) {
            latest = gy;
            if (part.month && !part.day) {
                // The month may run into the next Gregorian year.
                int ly, lm, ld;
                // The thirteenth month has at least 5 days, so that day exists in each year.
                RepublicanToGregorian(static_cast<int>(part.year), part.month, part.month == 13 ? 5 : 30, ly, lm, ld);
                latest = ly;
            }
            part.shownYear = gy;
        } else {
            // Year 1 began in September 1792.
            latest = 1792 + part.year;
            part.shownYear = part.month >= 4 ? 1792 + part.year : 1791 + part.year;
        }
    } else if (part.calendar == Calendar::kHebrew) {
        // Hebrew year y runs from the autumn of y - 3761 to that of y - 3760.
        latest = part.year - 3760;
        part.shownYear = part.year - 3760;
    }
    part.latestYear = latest;
    return true;
}

// Needs a Part that ReadPart accepted, since month and day are used as indexes and numbers without
// a further check.
void DescribePart(Part& part) {
    std::string s;
    switch (part.calendar) {
        case Calendar::kFrench: {
            if (part.day) s += DayText(part.day) + " ";
            if (part.month) s += std::string(kFrenchNames[part.month - 1]) + " ";
            // Example: 3 VEND IX reads "3 vendémiaire an IX (25 septembre 1800)".
            s += "an " + Roman(static_cast<int>(part.year));
            int gy, gm, gd;
            if (part.day && RepublicanToGregorian(static_cast<int>(part.year), part.month, part.day, gy, gm, gd)) {
                s += " (" + DayText(gd) + " " + kMonthNames[gm - 1] + " " + std::to_string(gy) + ")";
            } else if (part.month && RepublicanToGregorian(static_cast<int>(part.year), part.month, 1, gy, gm, gd)) {
                s += " (" + std::to_string(gy) + ")";
            } else if (!part.month) {
                // A republican year covers parts of two Gregorian ones: "an IX (1800-1801)".
                s += " (" + std::to_string(1791 + part.year) + "-" + std::to_string(1792 + part.year) + ")";
            }
            break;
        }
        case Calendar::kHebrew:
            if (part.day) s += std::to_string(part.day) + " ";
            if (part.month) s += std::string(kHebrewTags[part.month - 1]) + " ";
            s += part.yearText + " (calendrier hébraïque)";
            break;
        default:
            if (part.day) s += DayText(part.day) + " ";
            if (part.month) s += std::string(kMonthNames[part.month - 1]) + " ";
            // The year as written, not the number, so that "1750/51" and leading zeros are shown
            // unchanged.
            s += part.yearText;
            if (part.bc) s += " av. J.-C.";
            if (part.calendar == Calendar::kJulian) s += " (julien)";
            break;
    }
    part.text = s;
}

// Turns the sign back into words: -44 gives "44 av. J.-C.".
std::string YearOf(const Part& p) {
    if (p.shownYear < 0) return std::to_string(-p.shownYear) + " av. J.-C.";
    return std::to_string(p.shownYear);
}

}  // namespace

bool RepublicanToGregorian(int year, int month, int day, int& gYear, int& gMonth, int& gDay) {
    // The first of Vendémiaire of years 1 to 14, in September.
    static const int kStart[15] = {0, 22, 22, 22, 23, 22, 22, 22, 23, 23, 23, 23, 24, 23, 23};
    // On false the three results are left untouched. Each year may have a sixth complementary day
    // here, whether or not it was a long one.
    if (year < 1 || year > 14 || month < 1 || month > 13 || day < 1 || day > 30) return false;
    if (month == 13 && day > 6) return false;
    // Year 1 began in 1792, hence 1791 + year.
    long start = DaysFromCivil(1791 + year, 9, kStart[year]);
    CivilFromDays(start + (month - 1) * 30 + (day - 1), gYear, gMonth, gDay);
    return true;
}

namespace {

// A token of digits only, at most `most` of them, as a number; -1 else.
long SmallNumber(std::string_view s, std::size_t most) {
    // The limit on length also keeps the sum from overflowing; the callers allow 4 digits at most.
    if (s.empty() || s.size() > most) return -1;
    long v = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return -1;
        v = v * 10 + (c - '0');
    }
    return v;
}

// The forms most dates take, read without the general reading's copies:
// an optional ABT, CAL, EST, BEF or AFT, then "1850", "JAN 1850" or
// "3 JAN 1850" (a Gregorian year of at most four digits, without a leading
// zero), in capitals, a blank between the words. false for any other form,
// left to the general reading, which gives the same view for these. form
// is set for a date that is shown.
bool CommonDate(std::string_view value, int lastShownYear, DateView& view, CommonDateForm& form) {
    if (lastShownYear < 0) return false;  // even no year at all would be after it
    // Room for the longest form: qualifier, day, month and year.
    std::array<std::string_view, 4> w;
    std::size_t n = 0;
    for (std::size_t from = 0;;) {
        std::size_t blank = value.find(' ', from);
        std::string_view word = value.substr(from, blank == std::string_view::npos ? blank : blank - from);
        // An empty value, a blank at either end, two blanks in a row or a fifth word all leave the
        // value to the general reading.
        if (word.empty() || n == w.size()) return false;
        // Lower-case letters, slashes, brackets and calendar escapes fail here, so none of the
        // cases below has to deal with them.
        for (char c : word)
            if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) return false;
        w[n++] = word;
        if (blank == std::string_view::npos) break;
        from = blank + 1;
    }
    // The order must follow the values of CommonDateForm::Qualifier, because the index is cast to
    // it. Slot 0 stands for no qualifier and is never compared.
    static constexpr std::array<std::string_view, 6> kQualifiers = {"", "ABT", "CAL", "EST", "BEF", "AFT"};
    std::size_t at = 0;
    form.qualifier = CommonDateForm::kExact;
    for (std::size_t q = 1; q < kQualifiers.size() && at == 0; ++q)
        if (w[0] == kQualifiers[q]) {
            form.qualifier = static_cast<CommonDateForm::Qualifier>(q);
            at = 1;
        }
    std::size_t words = n - at;
    if (words == 0 || words > 3) return false;
    long year = SmallNumber(w[n - 1], 4);
    // The general reading shows a year as written, while this way prints the number, which would
    // lose a leading zero. "0" alone is accepted.
    if (year < 0 || (w[n - 1].size() > 1 && w[n - 1][0] == '0')) return false;
    int month = 0, day = 0;
    if (words >= 2) {
        for (std::size_t m = 0; m < kMonthTags.size() && !month; ++m)
            if (w[n - 2] == kMonthTags[m]) month = static_cast<int>(m) + 1;
        if (!month) return false;
    }
    if (words == 3) {
        long d = SmallNumber(w[at], 2);
        if (d < 1 || d > 31) return false;
        day = static_cast<int>(d);
    }
    form.day = static_cast<std::uint8_t>(day);
    form.month = static_cast<std::uint8_t>(month);
    form.year = static_cast<int>(year);
    // The qualifier plays no part in this test: "BEF 1901" is hidden when the last shown year is
    // 1900.
    if (year > lastShownYear) {
        // A hidden view still carries its key and latest year, but no text, as in the general
        // reading.
        view = DateView();
        view.dated = true;
        view.orderKey = year * 10000 + month * 100 + day;
        view.latestYear = form.qualifier == CommonDateForm::kAfter ? kOpenEnded : year;
        view.hidden = true;
        return true;
    }
    view = CommonDateView(form);
    return true;
}

}  // namespace

// Builds the view from the form alone, without testing the year: the caller must already have
// settled that the date may be shown.
DateView CommonDateView(const CommonDateForm& form) {
    DateView view;
    long year = form.year;
    view.dated = true;
    // 3 JAN 1850 gives 18500103. A missing month or day counts as 0, so "1850" sorts before each
    // dated day of that year.
    view.orderKey = year * 10000 + form.month * 100 + form.day;
    view.latestYear = form.qualifier == CommonDateForm::kAfter ? kOpenEnded : year;
    std::string text;
    if (form.day) text += DayText(form.day) + " ";
    if (form.month) text += std::string(kMonthNames[form.month - 1]) + " ";
    std::string shown = std::to_string(year);
    text += shown;
    switch (form.qualifier) {
        case CommonDateForm::kExact:
            view.text = text;
            view.year = shown;
            break;
        case CommonDateForm::kAbout:
        case CommonDateForm::kCalculated:
        case CommonDateForm::kEstimated:
            // The three approximate forms share "vers" and "v."; only the note after the date
            // tells them apart.
            text = "vers " + text;
            if (form.qualifier == CommonDateForm::kCalculated) text += " (calculée)";
            if (form.qualifier == CommonDateForm::kEstimated) text += " (estimée)";
            view.text = text;
            view.year = "v. " + shown;
            break;
        case CommonDateForm::kBefore:
            view.text = "avant " + text;
            view.year = "av. " + shown;
            break;
        case CommonDateForm::kAfter:
            view.text = "après " + text;
            view.year = "ap. " + shown;
            break;
    }
    view.yearNumber = form.year;
    return view;
}

DateView InterpretDate(std::string_view value, int lastShownYear) {
    DateView view;
    InterpretDate(value, lastShownYear, view, nullptr);
    return view;
}

// True only when the date has a common form and is shown. In the other cases the form behind
// common is left as it was, though view is always filled.
bool InterpretDate(std::string_view value, int lastShownYear, DateView& view, CommonDateForm* common) {
    CommonDateForm form;
    if (CommonDate(value, lastShownYear, view, form)) {
        if (view.hidden) return false;
        if (common) *common = form;
        return true;
    }
    view = InterpretAnyDate(value, lastShownYear);
    return false;
}

DateView InterpretAnyDate(std::string_view value, int lastShownYear) {
    DateView view;
    std::string phrase;
    bool badPhrase = false;
    Tokens t = Split(value, phrase, badPhrase);
    // A blank value gives the default view.
    if (t.upper.empty() && phrase.empty() && !badPhrase) return view;

    // Whatever the form, a number above the last year shown written in the free parts
    // (a phrase, text that is not a date) hides the date.
    bool hidden = GreatestNumber(phrase) > lastShownYear || HasShortYearDate(phrase);

    std::vector<Part> parts;
    std::string qualifier;  // ABT, BEF, BET, FROM, INT ...
    std::string connector;  // AND, TO
    bool parsed = !badPhrase;
    std::size_t pos = 0;
    auto readCalendar = [&](Calendar& cal) {
        cal = Calendar::kGregorian;
        if (pos < t.upper.size() && t.upper[pos].rfind("@#D", 0) == 0) {
            std::string esc = t.upper[pos++];
            // This escape contains a blank, so Split has made two tokens of it.
            if (esc == "@#DFRENCH" && pos < t.upper.size() && t.upper[pos] == "R@") {
                ++pos;
                cal = Calendar::kFrench;
            } else if (esc == "@#DGREGORIAN@") {
                cal = Calendar::kGregorian;
            } else if (esc == "@#DJULIAN@") {
                cal = Calendar::kJulian;
            } else if (esc == "@#DHEBREW@") {
                cal = Calendar::kHebrew;
            } else {
                cal = Calendar::kOther;
                // An unknown escape that does not end in "@" is taken to have a second word, which
                // is skipped.
                if (esc.back() != '@' && pos < t.upper.size()) ++pos;
            }
        }
    };
    if (parsed && !t.upper.empty()) {
        const std::string& first = t.upper[0];
        if (first == "ABT" || first == "CAL" || first == "EST" || first == "BEF" || first == "AFT" || first == "BET" ||
            first == "FROM" || first == "TO" || first == "INT") {
            qualifier = first;
            // The qualifier is passed over before ReadPart, which would otherwise stop at once on
            // a leading TO.
            pos = 1;
        }
        Calendar cal;
        readCalendar(cal);
        Part p;
        if (ReadPart(t, pos, cal, p)) {
            parts.push_back(p);
            if (pos < t.upper.size()) {
                connector = t.upper[pos++];
                // AND goes only with BET, and TO only with FROM. Any other pairing makes the whole
                // value unreadable.
                bool fits = (connector == "AND" && qualifier == "BET") || (connector == "TO" && qualifier == "FROM");
                readCalendar(cal);
                Part q;
                if (fits && ReadPart(t, pos, cal, q) && pos == t.upper.size()) parts.push_back(q);
                else parsed = false;
            }
        } else {
            parsed = false;
        }
        // BET with a single date is not a period; FROM with a single date is accepted and means
        // "since".
        if (qualifier == "BET" && parts.size() != 2) parsed = false;
        if (qualifier != "INT" && !phrase.empty()) parsed = false;
    } else if (t.upper.empty() && !phrase.empty()) {
        // A date phrase alone.
    }

    // One late part is enough: "BET 1890 AND 1905" is hidden when the last shown year is 1900.
    for (const Part& p : parts) hidden = hidden || p.latestYear > lastShownYear;
    if (parsed && !parts.empty()) {
        const Part& first = parts[0];
        view.dated = true;
        // Works for negative years too: within one year, adding month and day still moves the key
        // forward.
        view.orderKey = first.shownYear * 10000 + first.month * 100 + first.day;
        view.latestYear = parts.back().latestYear;
        // The open end is noted after the hiding was tested on the parts, so it does not by itself
        // hide "AFT 1850".
        if (qualifier == "AFT" || (qualifier == "FROM" && parts.size() == 1)) view.latestYear = kOpenEnded;
    }
    if (!parsed) {
        // Not a date the pages can read: every number in it counts.
        std::string all(value);
        // "mort en 1912 ?" has no date that can be read, but its 1912 hides it when the last shown
        // year is 1900.
        hidden = hidden || GreatestNumber(all) > lastShownYear || HasShortYearDate(all);
    }
    if (hidden) {
        // This return must come before any text is set, so that a hidden date hands out neither
        // its words nor its year.
        view.hidden = true;
        return view;
    }

    if (!parsed) {
        // Shown as the file has it, without a year for the lists.
        view.text = std::string(value);
        return view;
    }
    if (parts.empty()) {
        // A phrase alone is shown without its brackets and gives no year.
        view.text = phrase;
        return view;
    }
    for (Part& p : parts) DescribePart(p);
    // Taken after DescribePart has run, since the wordings below use the text it fills in.
    const Part& a = parts[0];
    if (qualifier.empty()) {
        view.text = a.text;
        view.year = YearOf(a);
    } else if (qualifier == "ABT" || qualifier == "CAL" || qualifier == "EST") {
        view.text = "vers " + a.text;
        if (qualifier == "CAL") view.text += " (calculée)";
        if (qualifier == "EST") view.text += " (estimée)";
        view.year = "v. " + YearOf(a);
    } else if (qualifier == "BEF") {
        view.text = "avant " + a.text;
        view.year = "av. " + YearOf(a);
    } else if (qualifier == "AFT") {
        view.text = "après " + a.text;
        view.year = "ap. " + YearOf(a);
    } else if (qualifier == "BET") {
        view.text = "entre " + a.text + " et " + parts[1].text;
        // "BET 1850 AND 1855" gives "entre 1850 et 1855" and, for the lists, "1850/1855".
        view.year = YearOf(a) + "/" + YearOf(parts[1]);
    } else if (qualifier == "FROM") {
        if (parts.size() == 2) {
            view.text = "de " + a.text + " à " + parts[1].text;
            view.year = YearOf(a) + "/" + YearOf(parts[1]);
        } else {
            view.text = "depuis " + a.text;
            view.year = YearOf(a);
        }
    } else if (qualifier == "TO") {
        // French needs "jusqu'au" before a day and "jusqu'en" before a month or a year: "jusqu'au
        // 3 mai 1850", "jusqu'en mai 1850".
        view.text = (a.day ? "jusqu'au " : "jusqu'en ") + a.text;
        view.year = "av. " + YearOf(a);
    } else if (qualifier == "INT") {
        view.text = a.text;
        // INT is the one qualifier that keeps both the date and the phrase; with any other, a
        // phrase beside a date made the value unreadable above.
        if (!phrase.empty()) view.text += " (" + phrase + ")";
        view.year = YearOf(a);
    }
    // Every form's year for the lists begins with that of its first part.
    if (!view.year.empty()) view.yearNumber = static_cast<int>(a.shownYear);
    return view;
}

}  // namespace gedcom
