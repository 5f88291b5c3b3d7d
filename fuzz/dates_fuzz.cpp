// The dates on any DATE value: no crash, no overflow, and a view that keeps
// the rule on the years shown: a hidden date shows nothing, a shown one no
// year after the last one shown, its text UTF-8 (as the value is). A value
// that starts with "#" and a byte is shown up to the year 1800 + that byte
// (1900 otherwise); the republican calendar's conversion is tried on the
// first three bytes.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "gedcom/dates.h"
#include "utf8_check.h"

namespace {

[[noreturn]] void Fail(const char* what, std::string_view value) {
    std::fprintf(stderr, "dates_fuzz: %s for \"%.*s\"\n", what, static_cast<int>(value.size()), value.data());
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    int lastShown = 1900;
    std::string_view value(reinterpret_cast<const char*>(data), size);
    if (size > 2 && data[0] == '#') {  // "#" and a byte: a last year from 1800 to 2055
        lastShown = 1800 + data[1];
        value.remove_prefix(2);
    }
    // The reader gives the dates decoded: only UTF-8 comes here.
    if (!fuzz_check::IsUtf8(value)) return -1;
    const gedcom::DateView view = gedcom::InterpretDate(value, lastShown);
    if (view.hidden && (!view.text.empty() || !view.year.empty() || view.yearNumber != 0))
        Fail("hidden but shown", value);
    if (view.year.empty() && view.yearNumber != 0) Fail("a year number without its year", value);
    if (!view.hidden && view.yearNumber > lastShown) Fail("a year after the last one shown", value);
    if (!fuzz_check::IsUtf8(view.text) || !fuzz_check::IsUtf8(view.year)) Fail("not UTF-8", value);
    if (!(view == gedcom::InterpretAnyDate(value, lastShown)))
        Fail("the shortcut and the general reading differ", value);

    if (size >= 3) {
        int year = data[0] % 16, month = data[1] % 15, day = data[2] % 32, gy = 0, gm = 0, gd = 0;
        if (gedcom::RepublicanToGregorian(year, month, day, gy, gm, gd) &&
            (gy < 1792 || gy > 1806 || gm < 1 || gm > 12 || gd < 1 || gd > 31))
            Fail("republican day out of the Gregorian calendar", value);
    }
    return 0;
}
