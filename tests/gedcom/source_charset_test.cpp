// The one character-set decision that the reader and the rewrite share: what
// the header says, what the bytes show, how the reader decodes, where an
// undeclared UTF-8 file gets its CHAR line.
#include <gtest/gtest.h>

#include <string>

#include "gedcom/source_charset.h"
#include "gedcom/tree.h"

namespace {

using gedcom::Charset;
using gedcom::SourceCharset;
using namespace std::string_literals;

// The value of charLineAt when there is no CHAR line to insert.
constexpr std::uint64_t kNoPlace = gedcom::CharsetDecision::kNoPlace;

TEST(CharsetDecision, FromTheHeaderAndTheBytes) {
    // 18 bytes with the line ends, 8 for HEAD and 10 for SOUR, so a CHAR line put after it goes at
    // offset 18.
    const std::string head = "0 HEAD\r\n1 SOUR X\r\n";
    const std::string person =
        "0 @I1@ INDI\r\n1 NAME Zo\xC3\xA9 /\xC3\x89tienne-M\xC3\xBC"
        "ller/\r\n";
    // The last two members have defaults, so a row names them only when it expects a place for a
    // CHAR line or GEDCOM 7. A row that sets gedcom7 must spell out kNoPlace before it.
    struct Case {
        const char* name;
        std::string input;
        SourceCharset charset;
        Charset reading;
        std::string reason;
        std::uint64_t charLineAt = kNoPlace;
        bool gedcom7 = false;
    };
    const Case cases[] = {
        {"no CHAR line, UTF-8 bytes: UTF-8, its CHAR line before the first record", head + person, SourceCharset::kUtf8,
         Charset::kUtf8, "no CHAR line, UTF-8 bytes", head.size()},
        {"no CHAR line, UTF-8 bytes, no header record: nowhere to put a CHAR line", person, SourceCharset::kUtf8,
         Charset::kUtf8, "no CHAR line, UTF-8 bytes"},
        {"no CHAR line, bytes that are not UTF-8", head + "1 NOTE Ren\xE9\r\n", SourceCharset::kOther,
         Charset::kWindows1252, "no CHAR line"},
        {"no CHAR line, ASCII only", head + "1 NOTE a~b\r\n", SourceCharset::kOther, Charset::kUtf8, "no CHAR line"},
        {"a CHAR line under a first record is no header's", "0 @N1@ NOTE\r\n1 CHAR ANSEL\r\n1 CONT \xC3\xA9",
         SourceCharset::kUtf8, Charset::kUtf8, "no CHAR line, UTF-8 bytes"},
        {"ANSEL with its marks", head + "1 CHAR ANSEL\r\n1 NOTE Ren\342e \xA5\r\n", SourceCharset::kAnsel,
         Charset::kAnsel, "1 CHAR ANSEL"},
        {"ANSEL declared, Windows-1251 bytes",
         head + "1 CHAR ANSEL\r\n0 @I1@ INDI\r\n1 NAME /\xCE\xC2\xC5\xD7\xCA\xC8\xCD/\r\n", SourceCharset::kNotAnsel,
         Charset::kWindows1252, "1 CHAR ANSEL, but 2 bytes that ANSEL leaves unassigned, the first 0xD7 on line 5"},
        {"ANSEL declared, one unassigned byte in UTF-8 text", head + "1 CHAR ANSEL\r\n1 NOTE \xC3\x80\r\n",
         SourceCharset::kNotAnsel, Charset::kUtf8,
         "1 CHAR ANSEL, but 1 byte that ANSEL leaves unassigned, the first 0x80 on line 4"},
        {"UTF-8 declared", head + "1 CHAR UTF-8\r\n1 NOTE \xE9\r\n", SourceCharset::kUtf8, Charset::kUtf8,
         "1 CHAR UTF-8"},
        {"ANSI", head + "1 CHAR ANSI\r\n" + person, SourceCharset::kOther, Charset::kWindows1252, "1 CHAR ANSI"},
        {"IBMPC", head + "1 CHAR IBMPC\r\n", SourceCharset::kOther, Charset::kCp437, "1 CHAR IBMPC"},
        {"a name of no one-byte set over UTF-8 bytes: UTF-8, its CHAR line kept",
         head + "1 CHAR MACINTOSH\r\n" + person, SourceCharset::kUtf8, Charset::kUtf8, "1 CHAR MACINTOSH, UTF-8 bytes"},
        {"UNICODE over UTF-8 bytes", head + "1 CHAR UNICODE\r\n" + person, SourceCharset::kUtf8, Charset::kUtf8,
         "1 CHAR UNICODE, UTF-8 bytes"},
        {"a name not known over other bytes: folded as the others", head + "1 CHAR MACINTOSH\r\n1 NOTE Ren\xE9\r\n",
         SourceCharset::kOther, Charset::kWindows1252, "1 CHAR MACINTOSH"},
        {"GEDCOM 7.0.14", head + "1 GEDC\r\n2 VERS 7.0.14\r\n1 CHAR ANSEL\r\n1 NOTE \xE9\r\n", SourceCharset::kUtf8,
         Charset::kUtf8, "GEDCOM 7.0.14", kNoPlace, true},
        {"GEDCOM 8.0 is no GEDCOM 7", head + "1 GEDC\r\n2 VERS 8.0\r\n" + person, SourceCharset::kUtf8, Charset::kUtf8,
         "no CHAR line, UTF-8 bytes", head.size() + 20},
        {"the first version of GEDC counts, not a product's",
         "0 HEAD\n1 SOUR X\n2 VERS 7.0\n1 GEDC\n2 VERS 5.5\n2 VERS 7", SourceCharset::kOther, Charset::kUtf8,
         "no CHAR line"},
        {"a UTF-8 byte-order mark, GEDCOM 7", "\xEF\xBB\2770 HEAD\n1 GEDC\n2 VERS 7.0\n", SourceCharset::kUtf8,
         Charset::kUtf8, "byte-order mark", kNoPlace, true},
        {"UTF-16LE bytes, GEDCOM 7",
         "0\0 \0H\0E\0A\0D\0\n\0"
         "1\0 \0G\0E\0D\0C\0\n\0"
         "2\0 \0V\0E\0R\0S\0 \0"
         "7\0"s,
         SourceCharset::kUtf16Le, Charset::kUtf8, "UTF-16 bytes", kNoPlace, true},
        {"UTF-16BE with its mark",
         "\xFE\xFF\0"
         "0\0 \0H\0E\0A\0D"s,
         SourceCharset::kUtf16Be, Charset::kUtf8, "byte-order mark"},
    };
    for (const Case& c : cases) {
        const gedcom::CharsetDecision d = gedcom::DecideCharset(c.input);
        // Comparing names rather than enum values makes a failure readable, and the std::string on
        // one side makes it a comparison of text, not of pointers.
        EXPECT_EQ(gedcom::CharsetName(d.charset), std::string(gedcom::CharsetName(c.charset))) << c.name;
        // Checked apart from charset, since one does not settle the other: kNotAnsel is read as
        // Windows-1252 in one row and as UTF-8 in another, where the bytes form valid UTF-8.
        EXPECT_EQ(d.reading, c.reading) << c.name;
        EXPECT_EQ(d.reason, c.reason) << c.name;
        // A byte offset into the input, where the first record after the header begins. With the
        // GEDC and VERS 8.0 lines it is 18 + 8 + 12 = 38.
        EXPECT_EQ(d.charLineAt, c.charLineAt) << c.name;
        // Version 8.0, a 7.0 under SOUR and a second VERS after 5.5 must all leave this false.
        EXPECT_EQ(d.gedcom7, c.gedcom7) << c.name;
    }
}

// The reader takes the decision: an undeclared UTF-8 file is read as UTF-8,
// a file that is not the ANSEL it declares as Windows-1252, byte for byte.
TEST(CharsetDecision, TheReaderReadsByIt) {
    // Without a CHAR line the bytes alone decide: C3 A9 has to come out as one é, where
    // Windows-1252 would give two characters.
    gedcom::Tree utf8 = gedcom::ReadTree("0 HEAD\n0 @I1@ INDI\n1 NAME Zo\xC3\xA9 /\xC3\x89tienne-M\xC3\xBCller/\n");
    ASSERT_EQ(utf8.people.size(), 1u);
    EXPECT_EQ(utf8.people[0].given, "Zoé");
    EXPECT_EQ(utf8.people[0].surname, "Étienne-Müller");
    // 0xD7 and 0xCA in the surname are unassigned in ANSEL, which overrules the CHAR line for the
    // whole file, the given name included.
    gedcom::Tree cyrillic =
        gedcom::ReadTree("0 HEAD\n1 CHAR ANSEL\n0 @I1@ INDI\n1 NAME \xC8\xE2\xE0\xED /\xCE\xC2\xC5\xD7\xCA\xC8\xCD/\n");
    ASSERT_EQ(cyrillic.people.size(), 1u);
    EXPECT_EQ(cyrillic.charset, Charset::kWindows1252);
    // One character for each byte: C8 E2 E0 ED gives È â à í. Read as ANSEL, 0xE2 would instead be
    // an accent on the letter after it.
    EXPECT_EQ(cyrillic.people[0].given, "Èâàí");
    EXPECT_EQ(cyrillic.people[0].surname, "ÎÂÅ×ÊÈÍ");
}

}  // namespace
