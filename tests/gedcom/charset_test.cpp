// The decoders of the GEDCOM file on small byte fixtures: "é" in every
// charset the file can declare, ANSEL's marks that come before their
// letter, UTF-16 in both byte orders, and the choice made without a CHAR
// line.
#include <gtest/gtest.h>

#include <string>

#include "gedcom/charset.h"
#include "gedcom/tree.h"

namespace {

using gedcom::Charset;

// A file of one individual, whose given names are the bytes given.
std::string OnePerson(const std::string& charLine, const std::string& given) {
    std::string f = "0 HEAD\r\n1 SOUR TEST\r\n";
    if (!charLine.empty()) f += "1 CHAR " + charLine + "\r\n";
    f += "0 @I1@ INDI\r\n1 NAME " + given + " /Dupont/\r\n0 TRLR\r\n";
    return f;
}

std::string Utf16(const std::string& ascii, bool bigEndian, bool bom) {
    std::string out;
    if (bom) out += bigEndian ? std::string("\xFE\xFF", 2) : std::string("\xFF\xFE", 2);
    for (char c : ascii) {
        if (bigEndian) out += std::string(1, '\0') + c;
        else out += std::string(1, c) + '\0';
    }
    return out;
}

TEST(Charsets, EAcuteInEveryCharset) {
    struct Case {
        const char* charLine;
        std::string given;
        Charset expected;
    };
    const Case cases[] = {
        {"ANSI", "Ren\xE9", Charset::kWindows1252},
        {"IBMPC", "Ren\x82", Charset::kCp437},
        {"ANSEL", "Ren\342e", Charset::kAnsel},
        {"UTF-8", "Ren\xC3\xA9", Charset::kUtf8},
        // ASCII files that hold accents anyway: read as UTF-8 when they are.
        {"ASCII", "Ren\xC3\xA9", Charset::kAscii},
        // No CHAR line: UTF-8 when the bytes are valid UTF-8 ...
        {"", "Ren\xC3\xA9", Charset::kUtf8},
        // ... Windows-1252 when they are not.
        {"", "Ren\xE9", Charset::kWindows1252},
    };
    for (const Case& c : cases) {
        gedcom::Tree tree = gedcom::ReadTree(OnePerson(c.charLine, c.given));
        ASSERT_EQ(tree.people.size(), 1u) << c.charLine;
        EXPECT_EQ(tree.people[0].given, "René") << c.charLine;
        EXPECT_EQ(tree.charset, c.expected) << c.charLine;
    }
}

TEST(Charsets, Utf16InBothByteOrdersWithOrWithoutMark) {
    // "é" is U+00E9: written here as the UTF-16 code unit itself.
    for (bool bigEndian : {false, true})
        for (bool bom : {false, true}) {
            std::string file = Utf16(OnePerson("UNICODE", "Ren#"), bigEndian, bom);
            std::size_t at = file.find(bigEndian ? std::string("\0#", 2) : std::string("#\0", 2));
            ASSERT_NE(at, std::string::npos);
            file[at] = bigEndian ? '\0' : '\xE9';
            file[at + 1] = bigEndian ? '\xE9' : '\0';
            gedcom::Tree tree = gedcom::ReadTree(file);
            ASSERT_EQ(tree.people.size(), 1u) << bigEndian << bom;
            EXPECT_EQ(tree.people[0].given, "René") << "big endian " << bigEndian << ", mark " << bom;
            EXPECT_EQ(tree.people[0].surname, "Dupont");
        }
}

TEST(Charsets, Utf8ByteOrderMarkIsNotText) {
    gedcom::Tree tree = gedcom::ReadTree("\xEF\xBB\xBF" + OnePerson("UTF-8", "Ren\xC3\xA9"));
    ASSERT_EQ(tree.people.size(), 1u);
    EXPECT_EQ(tree.people[0].given, "René");
}

TEST(Charsets, AnselMarksStandBeforeTheirLetter) {
    gedcom::Decoder ansel(Charset::kAnsel);
    struct Case {
        std::string bytes;
        const char* utf8;
    };
    const Case cases[] = {
        {"VACQU\342E", "VACQUÉ"},      // acute on the capital that follows
        {"H\342el\341ene", "Hélène"},  // one mark per letter, in order
        {"Fran\360cois", "François"},  // cedilla
        {"Ra\xE8"
         "issa",
         "Raïssa"},               // diaeresis
        {"\343a\351c", "âč"},     // circumflex, caron
        {"\xF2\343a", "ậ"},       // two marks on one letter: composed as far as Unicode goes
        {"\xA5\xA6\xB2", "ÆŒø"},  // spacing letters
        {"\xC3 1997", "© 1997"},
        {"x\xE2", "x\xC2\xA0\xCC\x81"},  // a mark with no letter after it rests on a no-break space
    };
    for (const Case& c : cases) EXPECT_EQ(ansel.Decode(c.bytes), c.utf8) << c.utf8;
}

TEST(Charsets, SingleByteTablesAndStrayBytes) {
    EXPECT_EQ(gedcom::Decoder(Charset::kWindows1252).Decode("\222a \x80 \x9C"), "’a € œ");
    EXPECT_EQ(gedcom::Decoder(Charset::kCp437).Decode("Fr\x82mont \x8A \x87"), "Frémont è ç");
    // A byte that Windows-1252 leaves undefined, and control bytes, never
    // reach a page.
    EXPECT_EQ(gedcom::Decoder(Charset::kWindows1252).Decode("a\201b\001c"), "a\xEF\xBF\275bc");
    // UTF-8 with a stray Latin-1 byte keeps both.
    EXPECT_EQ(gedcom::Decoder(Charset::kUtf8).Decode("Andr\xC3\xA9 et Ren\xE9"), "André et René");
    // Decomposed accents are composed.
    EXPECT_EQ(gedcom::Decoder(Charset::kUtf8).Decode("Rene\xCC\x81"), "René");
}

// Printable ASCII, tabs and line feeds read the same in every charset;
// control bytes are dropped from it in every one too.
TEST(Charsets, PlainAsciiAlike) {
    for (Charset charset : {Charset::kUtf8, Charset::kWindows1252, Charset::kCp437, Charset::kAscii, Charset::kAnsel}) {
        const gedcom::Decoder decoder(charset);
        EXPECT_EQ(decoder.Decode("Jean\tDupont\n~ 1850 @ \x7F"), "Jean\tDupont\n~ 1850 @ \x7F");
        EXPECT_EQ(decoder.Decode("Jean\x01\x1F Dupont\r"), "Jean Dupont");
        EXPECT_EQ(decoder.Decode(""), "");
    }
}

TEST(Charsets, ContinuationLinesAreJoinedBeforeDecoding) {
    // A UTF-8 character cut in two by a CONC line, as some products write.
    std::string file =
        "0 HEAD\r\n1 CHAR UTF-8\r\n0 @I1@ INDI\r\n1 NAME Ivan /Petrov/\r\n1 NOTE \xD0\x9F\xD1\r\n2 CONC "
        "\x80\xD0\xB8\r\n"
        "2 CONT second line\r\n0 TRLR\r\n";
    gedcom::Tree tree = gedcom::ReadTree(file);
    ASSERT_EQ(tree.people.size(), 1u);
    ASSERT_EQ(tree.people[0].notes.size(), 1u);
    EXPECT_EQ(tree.notes[tree.people[0].notes[0]], "При\nsecond line");
}

TEST(Charsets, NamesOfTheCharLine) {
    EXPECT_EQ(gedcom::CharsetFromName("ANSI"), Charset::kWindows1252);
    EXPECT_EQ(gedcom::CharsetFromName("IBMPC"), Charset::kCp437);
    EXPECT_EQ(gedcom::CharsetFromName("IBM WINDOWS"), Charset::kWindows1252);
    EXPECT_EQ(gedcom::CharsetFromName("ansel"), Charset::kAnsel);
    EXPECT_EQ(gedcom::CharsetFromName("UTF-8 "), Charset::kUtf8);
    EXPECT_EQ(gedcom::CharsetFromName("UNICODE"), Charset::kUtf16Le);
    EXPECT_EQ(gedcom::CharsetFromName("ASCII"), Charset::kAscii);
}

}  // namespace
