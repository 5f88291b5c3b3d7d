// Today's date as DD/MM/YYYY, from the system clock or a replaced one.
#include <gtest/gtest.h>

#include <ctime>
#include <string>

#include "text/today.h"

namespace {

// The year is padded like the day and month: 824 gives "0824".
TEST(Today, DayMonthAndFourDigitYearWithLeadingZeros) {
    const struct {
        text::Date date;
        const char* text;
    } cases[] = {
        {{5, 3, 2001}, "05/03/2001"},
        {{31, 12, 1999}, "31/12/1999"},
        {{1, 1, 2000}, "01/01/2000"},
        {{29, 2, 824}, "29/02/0824"},
    };
    for (const auto& c : cases) {
        text::SetDateSource([&] { return c.date; });
        EXPECT_EQ(text::TodayDdMmYyyy(), c.text);
    }
    // The last source still refers to the loop's c, which no longer exists here, so it must be
    // replaced before anyone asks for the date again.
    text::SetDateSource({});
}

TEST(Today, SystemClockGivesTheLocalDate) {
    text::SetDateSource({});
    for (int attempt = 0; attempt < 2; ++attempt) {  // once more if midnight passed
        // The expected date is read first; if midnight falls before the second reading they
        // differ, and the next attempt takes both afresh.
        std::time_t now = std::time(nullptr);
        std::tm local{};
        localtime_r(&now, &local);
        char expected[16];
        std::strftime(expected, sizeof expected, "%d/%m/%Y", &local);
        if (text::TodayDdMmYyyy() == expected) return;
    }
    ADD_FAILURE() << "the date read is not today's: " << text::TodayDdMmYyyy();
}

}  // namespace
