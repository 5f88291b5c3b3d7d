// Today's date for the pages TILBERON writes, from the system clock or, in
// tests, from a clock of their own.
#pragma once

#include <functional>
#include <string>

namespace text {

struct Date {
    int day = 1;
    int month = 1;
    int year = 2000;
};

// Today as DD/MM/YYYY with leading zeros: the 5th of March 2001 gives
// "05/03/2001". Each call reads the clock again.
std::string TodayDdMmYyyy();

// The date in the same form.
std::string FormatDdMmYyyy(const Date& date);

// Replaces the clock that TodayDdMmYyyy reads; an empty function puts the
// system clock (local time) back.
using DateSource = std::function<Date()>;
void SetDateSource(DateSource source);

}  // namespace text
