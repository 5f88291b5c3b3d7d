// The common forms of a date ("3 JAN 1850", "ABT 1850" ...) are read by a
// shortcut: on every combination of their words, and on the near misses
// around them, it gives exactly what the general reading gives.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gedcom/dates.h"

namespace {

TEST(CommonDates, ReadAsTheGeneralReadingReadsThem) {
    const std::vector<std::string> qualifiers = {"", "ABT ", "CAL ", "EST ", "BEF ", "AFT ", "abt ", "FROM ", "INT "};
    const std::vector<std::string> days = {"", "1 ", "01 ", "9 ", "31 ", "0 ", "32 ", "123 ", "X "};
    const std::vector<std::string> months = {"", "JAN ", "FEB ", "AUG ", "SEP ", "DEC ", "jan ", "VEND ", "JANV "};
    const std::vector<std::string> years = {"0",    "850",   "0850",    "1850", "1900",    "1901", "2026",
                                            "9999", "12345", "1850/51", "IX",   "1850 BC", "",     "1850 (vers)"};
    const std::vector<std::string> blanks = {" ", "  ", "\t"};
    for (int last : {1900, 2026, -5})
        for (const std::string& q : qualifiers)
            for (const std::string& d : days)
                for (const std::string& m : months)
                    for (const std::string& y : years)
                        for (const std::string& blank : blanks) {
                            std::string value = q + d + m + y;
                            if (blank != " ")
                                for (std::size_t at = value.find(' '); at != std::string::npos;
                                     at = value.find(' ', at + blank.size()))
                                    value.replace(at, 1, blank);
                            gedcom::DateView quick = gedcom::InterpretDate(value, last);
                            gedcom::DateView general = gedcom::InterpretAnyDate(value, last);
                            ASSERT_EQ(quick, general) << '"' << value << "\" under " << last << ": \"" << quick.text
                                                      << "\" against \"" << general.text << '"';
                            // A shown date of the common forms is written again from its form alone.
                            gedcom::DateView view;
                            gedcom::CommonDateForm form;
                            if (gedcom::InterpretDate(value, last, view, &form)) {
                                ASSERT_FALSE(general.hidden) << value;
                                ASSERT_EQ(gedcom::CommonDateView(form), general) << '"' << value << '"';
                            }
                            ASSERT_EQ(view, general) << '"' << value << '"';
                        }
    // What the common forms read as.
    EXPECT_EQ(gedcom::InterpretDate("1 JAN 1850", 2026).text, "1er janvier 1850");
    EXPECT_EQ(gedcom::InterpretDate("EST 0850", 2026).year, "v. 850");
    EXPECT_TRUE(gedcom::InterpretDate("AFT 1901", 1900).hidden);
    EXPECT_EQ(gedcom::InterpretDate("AFT SEP 1850", 1900).latestYear, gedcom::kOpenEnded);
}

}  // namespace
