// GEDCOM dates as the pages show them, under a rule on the years shown:
// a date that holds a year after the last one shown (in any of its parts:
// ranges, approximations, dual years, dates of other calendars once turned
// into the Gregorian year) is neither shown nor used for the years of the
// lists.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "gedcom/text.h"

namespace gedcom {

struct DateView {
    Text text;            // in French ("12 janvier 1850", "vers 1850"), empty when hidden
    Text year;            // for the lists ("1850", "v. 1850"), empty when hidden or without a year
    int yearNumber = 0;   // the year of its first part, negative before Christ; 0 when year is empty
    bool hidden = false;  // holds a year after the last one shown: nothing of it is shown

    // Worked out whether the date is shown or hidden, for the order of
    // events and the rule on the living; never shown.
    bool dated = false;   // a date the pages can read, with a year
    long orderKey = 0;    // year * 10000 + month * 100 + day of its first part
    long latestYear = 0;  // the latest Gregorian year it can mean; kOpenEnded when it has no end ("AFT 1850")

    bool operator==(const DateView&) const = default;
};

constexpr long kOpenEnded = 1000000000L;

// A shown date of the forms most take (an optional ABT, CAL, EST, BEF or
// AFT, then "1850", "JAN 1850" or "3 JAN 1850"): all its texts are written
// again from these few bytes, by CommonDateView.
struct CommonDateForm {
    enum Qualifier : std::uint8_t { kExact, kAbout, kCalculated, kEstimated, kBefore, kAfter };
    Qualifier qualifier = kExact;
    std::uint8_t day = 0, month = 0;  // 0 when not given
    int year = 0;
};

// value: the DATE value, already decoded to UTF-8; lastShownYear: no year
// after it is shown.
DateView InterpretDate(std::string_view value, int lastShownYear);
// The same; when the date is shown and of the common forms, *common is set
// and true returned: CommonDateView(*common) is then the view.
bool InterpretDate(std::string_view value, int lastShownYear, DateView& view, CommonDateForm* common);
// The view of a shown date of the common forms.
DateView CommonDateView(const CommonDateForm& form);
// The same through the general reading alone, without the shortcut
// InterpretDate takes for the common forms: the two agree on every value.
DateView InterpretAnyDate(std::string_view value, int lastShownYear);

// The Gregorian date of a day of the French republican calendar, years 1
// to 14 (the years it was in use). false outside them. month 13 is the
// complementary days.
bool RepublicanToGregorian(int year, int month, int day, int& gYear, int& gMonth, int& gDay);

}  // namespace gedcom
