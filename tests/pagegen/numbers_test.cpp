// Numbers read from the file, however long, stay within their bounds: a
// year of the French calendar written in a thousand Roman letters, a day,
// a year in a hundred digits.
#include <gtest/gtest.h>

#include <string>

#include "pagegen/public/public_tree.h"

namespace {

TEST(Numbers, LongYearsAreNoYearsAndNothingOverflows) {
    // Each case: the date, what the pages may show of it.
    struct Case {
        std::string date;
        bool yearShown;
    };
    const Case cases[] = {
        {"@#DFRENCH R@ 1 VEND " + std::string(20, 'I'), false},  // no year of the calendar
        {"@#DFRENCH R@ " + std::string(3'000'000, 'C'), false},
        {"@#DFRENCH R@ 1 VEND XIV", true},
        {"1 JAN " + std::string(100, '9'), false},     // far beyond 1900: hidden
        {std::string(100, '9') + " JAN 1850", false},  // no day: every number counts
        {"BET 1850 AND " + std::string(40, '9'), false},
    };
    for (const Case& c : cases) {
        gedcom::DateView d = pagegen::PublicDate(c.date);
        EXPECT_EQ(!d.year.empty(), c.yearShown) << c.date.substr(0, 40) << " gives " << d.year;
    }
}

}  // namespace
