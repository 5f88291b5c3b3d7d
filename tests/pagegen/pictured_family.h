// The crafted family of the tests of the pictures: one on an event, one on
// a family and one on its wedding, a scan on a source, one with a note, and
// some named by paths of another machine; a living couple whose pictures
// stay unpublished.
#pragma once

#include <map>
#include <string>

#include "pagegen_fixture.h"

namespace pagegen_test {

// Jean (I1) and Marie (I2), married in 1875 (F1). Jean's baptism is
// named by a path of his own computer (found on drive C: by its name,
// whatever its letter case) and shows the scan of the register (@O1@, a
// path of another machine) that source S1 shows too; his burial shows his
// grave (@O2@); his note, a portrait. Two of his pictures cannot be used:
// D:\double.jpg is the name of two files of the drive, absente.jpg of none.
// Yann (I3) and Nolwenn (I4) are living, and so is their union (F2).
inline constexpr char kPictured[] =
    "0 HEAD\n1 CHAR UTF-8\n"
    "0 @I1@ INDI\n1 NAME Jean /Le Gall/\n1 SEX M\n"
    "1 BIRT\n2 DATE 12 MAR 1850\n2 PLAC Quimper\n"
    "2 OBJE\n3 FILE C:\\Users\\Jean\\Mes images\\Bapteme.JPG\n3 TITL Acte de baptême\n2 OBJE @O1@\n"
    "1 BURI\n2 DATE 1910\n2 OBJE @O2@\n"
    "1 NOTE Portrait peint vers 1880\n2 OBJE\n3 FILE photos/portrait.jpg\n3 TITL Portrait\n"
    "1 OBJE\n2 FILE D:\\double.jpg\n1 OBJE\n2 FILE /mnt/photos/absente.jpg\n"
    "1 SOUR @S1@\n1 FAMS @F1@\n"
    "0 @I2@ INDI\n1 NAME Marie /Kervella/\n1 SEX F\n1 BIRT\n2 DATE 1852\n1 DEAT Y\n1 FAMS @F1@\n"
    "0 @I3@ INDI\n1 NAME Yann /Le Gall/\n1 SEX M\n1 BIRT\n2 DATE 1998\n1 FAMC @F1@\n1 FAMS @F2@\n"
    "1 OBJE\n2 FILE photos/yann.jpg\n"
    "0 @I4@ INDI\n1 NAME Nolwenn /Kervella/\n1 SEX F\n1 BIRT\n2 DATE 2001\n1 FAMS @F2@\n"
    "0 @F1@ FAM\n1 HUSB @I1@\n1 WIFE @I2@\n1 CHIL @I3@\n"
    "1 OBJE\n2 FILE photos/famille.jpg\n2 TITL La famille Le Gall\n"
    "1 MARR\n2 DATE 1875\n2 PLAC Quimper\n2 OBJE\n3 FILE photos/noces.jpg\n3 TITL Les noces\n"
    "0 @F2@ FAM\n1 HUSB @I3@\n1 WIFE @I4@\n1 OBJE\n2 FILE photos/couple.jpg\n"
    "1 MARR\n2 DATE 2024\n2 OBJE\n3 FILE photos/mariage-2024.jpg\n"
    "0 @S1@ SOUR\n1 TITL Registre de Quimper\n1 OBJE @O1@\n"
    "0 @O1@ OBJE\n1 FILE /home/genealogiste/scans/Registre-1850.jpg\n2 TITL Registre, folio 12\n"
    "0 @O2@ OBJE\n1 FILE photos/tombe.jpg\n2 TITL La tombe\n"
    "0 TRLR\n";

// The files of drive C: the family's pictures are found among.
inline std::map<std::string, std::string> PicturedDrive() {
    const std::string jpeg = Jpeg(Halves(320, 200), 320, 200);
    std::map<std::string, std::string> files;
    for (const char* path : {"photos/bapteme.jpg", "scans/registre-1850.jpg", "photos/tombe.jpg", "photos/portrait.jpg",
                             "photos/famille.jpg", "photos/noces.jpg", "a/double.jpg", "b/DOUBLE.JPG",
                             "photos/yann.jpg", "photos/couple.jpg", "photos/mariage-2024.jpg"})
        files[path] = jpeg;
    return files;
}

}  // namespace pagegen_test
