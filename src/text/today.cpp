/*
 * Formats the current date, taken from a replaceable source if one is set and otherwise from the
 * local system clock.
 */
#include "text/today.h"

#include <cstdio>
#include <ctime>

namespace text {

namespace {

Date SystemDate() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // The C library counts months from 0 and years from 1900, so 2 and 101 mean March 2001.
    return Date{local.tm_mday, local.tm_mon + 1, local.tm_year + 1900};
}

DateSource& Source() {
    // Built on first use, so it is ready whenever it is called.
    static DateSource source;
    return source;
}

}  // namespace

std::string FormatDdMmYyyy(const Date& date) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%02d/%02d/%04d", date.day % 100, date.month % 100, date.year % 10000);
    return buf;
}

std::string TodayDdMmYyyy() { return FormatDdMmYyyy(Source() ? Source()() : SystemDate()); }

void SetDateSource(DateSource source) { Source() = std::move(source); }

}  // namespace text
