// The crafted family that the sources, places, charts, living, pictures and
// site map tests share: sources of every kind of citation, places with and
// without a map, five generations of fathers, a living granddaughter and
// pictures usable and not.
#pragma once

namespace pagegen_test {

// Five generations of fathers (I1 the youngest), a mother, sources of
// every kind of citation.
inline constexpr char kRich[] =
    "0 HEAD\r\n1 CHAR UTF-8\r\n"
    "0 @R1@ REPO\r\n1 NAME Archives de l'Eure\r\n"
    "0 @S1@ SOUR\r\n1 TITL Registre paroissial\r\n2 CONC  d'\xC3\x89vreux\r\n1 AUTH Curé Martin\r\n1 PUBL Microfilm 5 "
    "Mi 12\r\n"
    "1 REPO @R1@\r\n2 CALN 3 E 12\r\n1 TEXT Baptêmes, mariages\r\n2 CONT et sépultures\r\n1 NOTE Lacunes <1790>\r\n"
    "0 @S2@ SOUR\r\n1 ABBR Recensement\r\n"
    "0 @I1@ INDI\r\n1 NAME Jean /Dupont/\r\n2 SOUR @S2@\r\n1 SEX M\r\n"
    "1 BIRT\r\n2 DATE 1 MAY 1850\r\n2 PLAC ,Évreux,,27229,Eure, \r\n3 MAP\r\n4 LATI N49.0241\r\n4 LONG E1.1508\r\n"
    "2 SOUR @S1@\r\n3 PAGE folio 12\r\n3 QUAY 3\r\n3 DATA\r\n4 TEXT Jean, fils de Pierre\r\n"
    "1 DEAT\r\n2 DATE 1880\r\n2 PLAC Rouen,Seine-Maritime\r\n2 SOUR Souvenir de famille\r\n2 SOUR @S9@\r\n"
    "1 SOUR @S1@\r\n2 PAGE folio 40\r\n2 QUAY 1\r\n1 FAMC @F1@\r\n1 FAMS @F5@\r\n"
    // Pictures: a DOS path, a record with a "/" path, one on drive D: found
    // by its name on drive C:, and four that cannot be used.
    "1 OBJE\r\n2 FORM jpeg\r\n2 FILE photos\\jean.jpg\r\n2 TITL Jean vers 1870\r\n1 OBJE @O1@\r\n"
    "1 OBJE\r\n2 FILE C:\\photos\\absent.jpg\r\n1 OBJE\r\n2 FILE photos/notes.txt\r\n1 OBJE\r\n2 FILE D:\\jean.jpg\r\n"
    "1 OBJE\r\n2 FILE ..\\..\\..\\etc\\hostname\r\n1 OBJE\r\n2 FILE photos/lien.jpg\r\n"
    "0 @I2@ INDI\r\n1 NAME Pierre /Dupont/\r\n1 SEX M\r\n1 BIRT\r\n2 DATE 1820\r\n2 PLAC Évreux, 27229, Eure\r\n1 DEAT "
    "Y\r\n1 FAMS @F1@\r\n1 FAMC @F2@\r\n"
    "0 @I3@ INDI\r\n1 NAME Marie /Roux/\r\n1 SEX F\r\n1 BIRT\r\n2 DATE 1825\r\n1 DEAT Y\r\n1 FAMS @F1@\r\n"
    "0 @I4@ INDI\r\n1 NAME Paul /Dupont/\r\n1 SEX M\r\n1 BIRT\r\n2 DATE 1790\r\n1 DEAT Y\r\n1 FAMS @F2@\r\n1 FAMC "
    "@F3@\r\n"
    "0 @I5@ INDI\r\n1 NAME Luc /Dupont/\r\n1 SEX M\r\n1 BIRT\r\n2 DATE 1760\r\n1 DEAT Y\r\n1 FAMS @F3@\r\n1 FAMC "
    "@F4@\r\n"
    "0 @I6@ INDI\r\n1 NAME Marc /Dupont/\r\n1 SEX M\r\n1 BIRT\r\n2 DATE 1730\r\n1 DEAT Y\r\n1 FAMS @F4@\r\n"
    "0 @F1@ FAM\r\n1 HUSB @I2@\r\n1 WIFE @I3@\r\n1 CHIL @I1@\r\n1 MARR\r\n2 DATE 1848\r\n2 PLAC Évreux,27229,Eure\r\n"
    "2 SOUR @S1@\r\n3 PAGE folio 9\r\n"
    "0 @F2@ FAM\r\n1 HUSB @I4@\r\n1 CHIL @I2@\r\n"
    "0 @F3@ FAM\r\n1 HUSB @I5@\r\n1 CHIL @I4@\r\n"
    "0 @F4@ FAM\r\n1 HUSB @I6@\r\n1 CHIL @I5@\r\n"
    // A living granddaughter of Pierre: named nowhere, her surname
    // either, as nobody else bears it.
    "0 @I7@ INDI\r\n1 NAME Léa /Vivant/\r\n1 SEX F\r\n1 BIRT\r\n2 DATE 2010\r\n2 PLAC Nantes\r\n2 SOUR @S1@\r\n3 PAGE "
    "folio 99\r\n"
    "1 FAMC @F5@\r\n1 OBJE\r\n2 FILE photos\\jean.jpg\r\n"
    "0 @F5@ FAM\r\n1 HUSB @I1@\r\n1 CHIL @I7@\r\n"
    "0 @O1@ OBJE\r\n1 FILE photos/mariage.png\r\n2 FORM png\r\n2 TITL Le mariage <1848>\r\n"
    "0 TRLR\r\n";

}  // namespace pagegen_test
