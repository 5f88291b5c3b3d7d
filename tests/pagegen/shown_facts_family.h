// The crafted family of the tests of what a visitor is shown of a person:
// titles, nicknames and particles, event types, causes and ages, unions out
// of date order, brothers and half-brothers, dates held back, a surname that
// only the living bear, a union without a wife.
#pragma once

namespace pagegen_test {

// Guillaume (I1) had a wife the tree does not name (F3, undated), married
// Jeanne (I3) in 1818 (F2) and Anne (I2) about 1802 (F1): his FAMS lines in
// that order, the FAM records F2, F1, F3. Anne's children: Marie (undated, first in the file), Louis (1805),
// Pierre (1803). Jeanne's son Yves died in 1921, lived somewhere in 1905.
// The KERBRAT are all living.
inline constexpr char kShownFacts[] =
    "0 HEAD\n1 CHAR UTF-8\n"
    "0 @I1@ INDI\n1 NAME Guillaume /de Rohan/ Jr\n2 NPFX Dr.\n2 GIVN Guillaume\n2 NICK Le Grand\n2 SURN Rohan\n"
    "2 NSFX Jr\n1 NAME Guillaume /Rohan/\n2 TYPE aka\n1 NAME Guy /Rohan/\n1 SEX M\n"
    "1 BIRT\n2 TYPE Birth of Rohan, Guillaume\n2 DATE 1 MAY 1780\n2 PLAC Vannes\n"
    "1 DEAT\n2 DATE 3 MAR 1850\n2 PLAC Vannes\n2 CAUS Fièvre\n2 AGE 69y 10m\n"
    "1 EVEN\n2 TYPE Service militaire\n2 DATE 1798\n1 EDUC Collège de Vannes\n1 RELI Catholique\n1 DSCR Grand, brun\n1 "
    "TITL Comte\n"
    "1 FAMS @F3@\n1 FAMS @F2@\n1 FAMS @F1@\n"
    "0 @I2@ INDI\n1 NAME Anne /Virau/\n1 SEX F\n1 BIRT\n2 DATE 1782\n1 DEAT Y\n1 FAMS @F1@\n"
    "0 @I3@ INDI\n1 NAME Jeanne /a VIRAU/\n1 SEX F\n1 BIRT\n2 DATE 1795\n1 DEAT Y\n1 FAMS @F2@\n"
    "0 @I4@ INDI\n1 NAME Pierre /de Rohan/\n1 SEX M\n1 BIRT\n2 DATE 1803\n1 DEAT Y\n1 FAMC @F1@\n"
    "0 @I5@ INDI\n1 NAME Marie /de Rohan/\n1 SEX F\n1 DEAT Y\n1 FAMC @F1@\n"
    "0 @I6@ INDI\n1 NAME Louis /de Rohan/\n1 SEX M\n1 BIRT\n2 DATE 1805\n1 CHR\n2 DATE 28_OCT 1805\n1 DEAT Y\n"
    "1 FAMC @F1@\n"
    "0 @I7@ INDI\n1 NAME Yves /de Rohan/\n1 SEX M\n1 BIRT\n2 DATE 1830\n"
    "1 DEAT\n2 DATE 2 FEB 1921\n2 PLAC Paris\n1 RESI\n2 DATE 1905\n1 FAMC @F2@\n"
    "0 @I8@ INDI\n1 NAME Nolwenn /Kerbrat/\n1 SEX F\n1 BIRT\n2 DATE 2010\n"
    "0 @I9@ INDI\n1 NAME Yann /KERBRAT/\n1 SEX M\n"
    "0 @F2@ FAM\n1 HUSB @I1@\n1 WIFE @I3@\n1 MARR\n2 DATE 1818\n1 CHIL @I7@\n"
    "0 @F1@ FAM\n1 HUSB @I1@\n1 WIFE @I2@\n1 MARR\n2 DATE ABT 1802\n1 CHIL @I5@\n1 CHIL @I6@\n1 CHIL @I4@\n"
    "0 @F3@ FAM\n1 HUSB @I1@\n"
    "0 @F4@ FAM\n1 WIFE @I8@\n1 CHIL @I9@\n"
    "0 TRLR\n";

}  // namespace pagegen_test
