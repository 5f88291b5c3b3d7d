// The privacy rule of the site: a date that holds a year after 1900, in any
// of its forms, is neither shown nor used for the years of the lists.
#include <gtest/gtest.h>

#include "gedcom/dates.h"

namespace {

// The year the site shows last.
constexpr int kLastShownYear = 1900;

struct DateCase {
    const char* value;
    bool hidden;
    const char* text;  // as shown when not hidden
    const char* year;  // as the lists show it
};

const DateCase kDates[] = {
    // Plain dates on both sides of the limit.
    {"12 JAN 1850", false, "12 janvier 1850", "1850"},
    {"1 MAY 1900", false, "1er mai 1900", "1900"},
    {"31 DEC 1900", false, "31 décembre 1900", "1900"},
    {"1 JAN 1901", true, "", ""},
    {"1901", true, "", ""},
    {"AUG 1955", true, "", ""},
    {"2003", true, "", ""},
    {"950", false, "950", "950"},
    // Qualified dates and ranges: any part after 1900 hides the whole.
    {"ABT 1850", false, "vers 1850", "v. 1850"},
    {"ABT 1920", true, "", ""},
    {"CAL 1899", false, "vers 1899 (calculée)", "v. 1899"},
    {"EST 1950", true, "", ""},
    {"BEF 1880", false, "avant 1880", "av. 1880"},
    {"BEF 1910", true, "", ""},
    {"AFT 1870", false, "après 1870", "ap. 1870"},
    {"AFT 1905", true, "", ""},
    {"BET 1880 AND 1890", false, "entre 1880 et 1890", "1880/1890"},
    {"BET 1890 AND 1910", true, "", ""},
    {"BET 1901 AND 1850", true, "", ""},
    {"FROM 1870 TO 1880", false, "de 1870 à 1880", "1870/1880"},
    {"FROM 1899 TO 1902", true, "", ""},
    {"TO 1930", true, "", ""},
    {"INT 1850 (vers la Saint-Jean)", false, "1850 (vers la Saint-Jean)", "1850"},
    {"INT 1850 (ou peut-être 1925)", true, "", ""},
    // Dual years: the later year counts.
    {"1750/51", false, "1750/51", "1750"},
    {"12 FEB 1900/01", true, "", ""},
    // Phrases and texts that are not GEDCOM dates: every number counts.
    {"(né pendant la guerre de 1870)", false, "né pendant la guerre de 1870", ""},
    {"(après la guerre de 1914)", true, "", ""},
    {"1950-03-12", true, "", ""},
    {"12/03/1950", true, "", ""},
    {"12/03/50", true, "", ""},
    {"vers 1960", true, "", ""},
    {"printemps 1852", false, "printemps 1852", ""},
    // Other calendars: the year they mean in the Gregorian calendar.
    {"@#DJULIAN@ 3 MAR 1650", false, "3 mars 1650 (julien)", "1650"},
    {"@#DFRENCH R@ 18 BRUM 8", false, "18 brumaire an VIII (9 novembre 1799)", "1799"},
    {"@#DFRENCH R@ 1 VEND 1", false, "1er vendémiaire an I (22 septembre 1792)", "1792"},
    {"@#DFRENCH R@ 10 NIVO 14", false, "10 nivôse an XIV (31 décembre 1805)", "1805"},
    {"@#DFRENCH R@ AN IX", false, "an IX (1800-1801)", "1800"},
    {"@#DFRENCH R@ 1 FLOR 79", false, "1er floréal an LXXIX", "1871"},
    {"@#DFRENCH R@ 1 FLOR 120", true, "", ""},
    {"BET @#DFRENCH R@ 1 VEND 9 AND @#DFRENCH R@ 5 BRUM 9", false,
     "entre 1er vendémiaire an IX (23 septembre 1800) et 5 brumaire an IX (27 octobre 1800)", "1800/1800"},
    {"@#DHEBREW@ 1 TSH 5600", false, "1 TSH 5600 (calendrier hébraïque)", "1840"},
    {"@#DHEBREW@ 5670", true, "", ""},
    {"500 B.C.", false, "500 av. J.-C.", "500 av. J.-C."},
    {"2000 BC", false, "2000 av. J.-C.", "2000 av. J.-C."},
    // Letter case of the keywords does not matter.
    {"abt 1930", true, "", ""},
};

TEST(Privacy, DatesAfter1900AreNeitherShownNorUsed) {
    for (const DateCase& c : kDates) {
        gedcom::DateView d = gedcom::InterpretDate(c.value, kLastShownYear);
        EXPECT_EQ(d.hidden, c.hidden) << c.value;
        EXPECT_EQ(d.text, c.text) << c.value;
        EXPECT_EQ(d.year, c.year) << c.value;
    }
}

TEST(Privacy, NoDateGivesNothing) {
    gedcom::DateView d = gedcom::InterpretDate("", kLastShownYear);
    EXPECT_FALSE(d.hidden);
    EXPECT_EQ(d.text, "");
    EXPECT_EQ(d.year, "");
}

TEST(Privacy, RepublicanCalendarAgainstKnownDays) {
    struct Day {
        int year, month, day, gYear, gMonth, gDay;
    };
    // The 9 Thermidor, the 18 Brumaire, the proclamation of the Empire, the
    // last day of the calendar.
    const Day known[] = {{2, 11, 9, 1794, 7, 27},
                         {8, 2, 18, 1799, 11, 9},
                         {12, 8, 28, 1804, 5, 18},
                         {14, 4, 10, 1805, 12, 31},
                         {3, 13, 6, 1795, 9, 22}};
    for (const Day& k : known) {
        int y, m, d;
        ASSERT_TRUE(gedcom::RepublicanToGregorian(k.year, k.month, k.day, y, m, d)) << k.year << "/" << k.month;
        EXPECT_EQ(y * 10000 + m * 100 + d, k.gYear * 10000 + k.gMonth * 100 + k.gDay) << k.year << "/" << k.month;
    }
    int y, m, d;
    EXPECT_FALSE(gedcom::RepublicanToGregorian(15, 1, 1, y, m, d));
    EXPECT_FALSE(gedcom::RepublicanToGregorian(3, 13, 7, y, m, d));
}

}  // namespace
