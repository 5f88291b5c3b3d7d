// The normalised form of small GEDCOM texts: order, header fix, folding,
// line ends, numbers of every shape; the same result however the work is
// shared between threads.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <initializer_list>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "gedcom_reference.h"
#include "platform/text_lines.h"
#include "rewrite/normalise_engine.h"
#include "rewrite/record_index.h"
#include "rewrite/transform.h"
#include "rewrite/work_sharing.h"

namespace {

using namespace std::string_literals;
using namespace std::string_view_literals;

// Lines joined with CR LF, each one ended.
std::string Crlf(std::initializer_list<std::string> lines) {
    // Each string becomes one line, an empty one too, so {"", ""} gives two blank lines, and the
    // text ends in CR LF. Inputs that mix line ends, or whose last line has no end, are therefore
    // written below as plain strings instead.
    std::string out;
    for (const std::string& l : lines) out += l + "\r\n";
    return out;
}

// The same numbers each run, from a seed.
struct Numbers {
    // The state of a linear congruential generator. Each call advances it, so a result depends on
    // how many calls came before; the same seed gives the same sequence, which lets a failing
    // round be run again.
    std::uint64_t seed;
    std::size_t operator()() {
        // The generator works modulo 2 to the 64th, so it relies on unsigned 64-bit arithmetic
        // wrapping round. A signed type would make the overflow undefined.
        seed = seed * 6364136223846793005ull + 1442695040888963407ull;
        // The low bits of such a generator repeat after short periods (the lowest one merely
        // alternates), so 33 of them are dropped. What is left lies below 2 to the 31st, and
        // callers bring it into their range with a remainder.
        return static_cast<std::size_t>(seed >> 33);
    }
};

// UTF-16 bytes of a text, in either byte order.
std::string Utf16(std::u16string_view text, bool bigEndian) {
    std::string out;
    // Goes by code units, not characters: a surrogate pair would be written as two units, each
    // with its own bytes in the chosen order. U+0141 gives the bytes 41 01 in little-endian order
    // and 01 41 in big-endian order. No byte-order mark is added; a case that wants one puts it in
    // front itself.
    for (char16_t u : text) {
        char hi = static_cast<char>(u >> 8), lo = static_cast<char>(u & 0xFF);
        out += bigEndian ? hi : lo;
        out += bigEndian ? lo : hi;
    }
    return out;
}

// The texts are std::string because some of them hold NUL bytes. A plain literal converted to
// std::string would end at its first NUL, so a literal with an embedded one needs the s suffix.
struct Case {
    const char* name;
    std::string input;
    std::string expected;
};

// A byte that comes before a hexadecimal digit is written in octal, since a hex escape swallows
// every hex digit after it while an octal one ends after three digits: \2770 is the byte BF and
// then the character 0. A line that starts with "0 @I" begins an individual whatever its tag,
// which explains some expected orders: "0 @I3I@ NOTE taken" is filed under 3, while the renamed
// @I3I_2@ has no number, because "_" is left once the kind's letters are taken out, and so comes
// after the numbered ones.
const Case kCases[] = {
    {"individuals 3, 1, 2 come out 1, 2, 3 after the header",
     Crlf({"0 HEAD", "1 CHAR ANSI", "0 @I3@ INDI", "1 NAME C", "0 @I1@ INDI", "1 NAME A", "0 @I2@ INDI", "1 NAME B"}),
     Crlf({"0 HEAD", "1 CHAR ANSI", "0 @I1@ INDI", "1 NAME A", "0 @I2@ INDI", "1 NAME B", "0 @I3@ INDI", "1 NAME C"})},
    {"a family before the individuals comes after them",
     Crlf({"0 HEAD", "0 @F1@ FAM", "1 HUSB @I1@", "0 @I1@ INDI", "1 FAMS @F1@"}),
     Crlf({"0 HEAD", "0 @I1@ INDI", "1 FAMS @F1@", "0 @F1@ FAM", "1 HUSB @I1@"})},
    {"headers without their letter get it; the pointers to them follow, under any tag",
     Crlf({"0 HEAD", "0 @7@ FAM", "1 HUSB @12@", "1 _MYTAG @12@", "0 @12@ INDI", "1 FAMS @7@", "1 ASSO @PERSON6@",
           "1 NOTE @12@ is not a pointer", "0 @PERSON6@ INDI", "1 ALIA @12@", "1 SOUR @S1@", "0 @S1@ SOUR"}),
     Crlf({"0 HEAD", "0 @I12@ INDI", "1 FAMS @F7@", "1 ASSO @IPERSON6@", "1 NOTE @12@ is not a pointer",
           "0 @IPERSON6@ INDI", "1 ALIA @I12@", "1 SOUR @S1@", "0 @S1@ SOUR", "0 @F7@ FAM", "1 HUSB @I12@",
           "1 _MYTAG @I12@"})},
    {"a new name that another record has gets a suffix, which the pointers follow; an identifier of two records "
     "keeps its pointers",
     Crlf({"0 @3I@ INDI", "1 FAMS @F1@", "0 @I3I@ NOTE taken", "0 @F1@ FAM", "1 HUSB @3I@", "1 WIFE @5@", "1 CHIL @7@",
           "1 NOTE @7@", "0 @5@ INDI", "0 @5@ FAM", "0 @7@ INDI", "0 @7@ NOTE kept"}),
     Crlf({"0 @I3I@ NOTE taken", "0 @I5@ INDI", "0 @I7@ INDI", "0 @7@ NOTE kept", "0 @I3I_2@ INDI", "1 FAMS @F1@",
           "0 @F1@ FAM", "1 HUSB @I3I_2@", "1 WIFE @5@", "1 CHIL @7@", "1 NOTE @7@", "0 @F5@ FAM"})},
    {"@1@ beside @I1@ becomes @I1_2@, no number, after the numbered ones",
     Crlf({"0 HEAD", "0 @1@ INDI", "1 FAMS @2@", "0 @I1@ INDI", "0 @I2@ INDI", "0 @2@ FAM", "1 HUSB @1@", "1 WIFE @I1@",
           "0 @F2@ FAM", "1 CHIL @2@"}),
     Crlf({"0 HEAD", "0 @I1@ INDI", "0 @I2@ INDI", "0 @I1_2@ INDI", "1 FAMS @F2_2@", "0 @F2@ FAM", "1 CHIL @F2_2@",
           "0 @F2_2@ FAM", "1 HUSB @I1_2@", "1 WIFE @I1@"})},
    {"a pointer on the file's first line follows its record too",
     Crlf({"1 ALIA @5@", "0 @5@ INDI", "0 @I5@ NOTE", "0 @F1@ FAM", "1 CHIL @5@"}),
     Crlf({"1 ALIA @I5_2@", "0 @I5@ NOTE", "0 @I5_2@ INDI", "0 @F1@ FAM", "1 CHIL @I5_2@"})},
    {"@1@ beside two @I1@: the child link follows it",
     Crlf({"0 @I1@ INDI", "0 @1@ INDI", "1 FAMC @F1@", "0 @I1@ INDI", "0 @F1@ FAM", "1 CHIL @1@"}),
     Crlf({"0 @I1@ INDI", "0 @I1@ INDI", "0 @I1_2@ INDI", "1 FAMC @F1@", "0 @F1@ FAM", "1 CHIL @I1_2@"})},
    {"the first suffix free of the names as read and of those given to earlier records",
     Crlf({"0 @1@ INDI", "0 @I1@ INDI", "0 @1_2@ INDI", "0 @4@ INDI", "0 @I4@ INDI", "0 @I4_2@ INDI", "0 @2@ INDI",
           "0 @2@ INDI", "0 @@ INDI", "0 @I@ INDI", "0 @@ INDI", "0 @F@ FAM", "1 HUSB @1_2@", "1 WIFE @4@",
           "1 CHIL @2@"}),
     Crlf({"0 @I1@ INDI", "0 @I2@ INDI", "0 @I4@ INDI", "0 @I1_2@ INDI", "0 @I1_2_2@ INDI", "0 @I4_3@ INDI",
           "0 @I4_2@ INDI", "0 @I2_2@ INDI", "0 @I_2@ INDI", "0 @I@ INDI", "0 @I_3@ INDI", "0 @F@ FAM",
           "1 HUSB @I1_2_2@", "1 WIFE @I4_3@", "1 CHIL @2@"})},
    {"1 CHAR ANSI as third line: the two lines before it are folded, none after",
     Crlf({"0 HEAD", "1 NOTE \xC9L\xC8VE", "1 CHAR ANSI", "1 NOTE \xC9L\xC8VE H\xE9l\xE8ne"}),
     Crlf({"0 HEAD", "1 NOTE ELEVE", "1 CHAR ANSI", "1 NOTE \xC9L\xC8VE H\xE9l\xE8ne"})},
    {"ASCII, and ANSEL past the header, do not stop the folding; IBMPC with anything after does",
     Crlf({"1 CHAR ASCII", "1 A \xC9", "1 CHAR ANSEL", "1 B \xC9", "1 CHAR IBMPC 437", "1 C \xC9"}),
     Crlf({"1 CHAR ASCII", "1 A E", "1 CHAR ANSEL", "1 B E", "1 CHAR IBMPC 437", "1 C \xC9"})},
    {"ANSEL: marks dropped, letters kept, special letters and signs in their plain form, nothing above 126 left",
     Crlf({"0 HEAD", "1 CHAR ANSEL", "1 COPR \xC3 1997 \x7F", "0 @I1@ INDI", "1 NAME \241ech /Wa\xA5sa/",
           "1 NOTE \342Elise Stra\317e \xB1\262d\xB8 \xA2\xA6\xA4\xA3\xB5\xB6\xB4\xB3\xAA\xE8\xC0"}),
     Crlf({"0 HEAD", "1 CHAR ANSEL", "1 COPR (c) 1997", "0 @I1@ INDI", "1 NAME Lech /WaAEsa/",
           "1 NOTE Elise Strasse lodi OOETHDaeoethd(R)"})},
    {"ANSEL keeps the tilde, which is ASCII, in a folded line too (Windows ANSI folding removes it)",
     Crlf({"0 HEAD", "1 CHAR ANSEL", "2 FILE C:\\~ma\xE2ison\\a~1.jpg", "1 NOTE ~"}),
     Crlf({"0 HEAD", "1 CHAR ANSEL", "2 FILE C:\\~maison\\a~1.jpg", "1 NOTE ~"})},
    {"1 CHAR ANSI must be the whole line (trailing blanks aside)",
     Crlf({"1 CHAR ANSI X", "1 A \xC9", "1 CHAR ANSI   ", "1 B \xC9"}),
     Crlf({"1 CHAR ANSI X", "1 A E", "1 CHAR ANSI", "1 B \xC9"})},
    {"UTF-8 declared in the header: no line folded, those before the declaration included",
     Crlf({"0 HEAD", "1 SOUR G\xC3\xA9n\xC3\xA9rateur \xC2\xA9", "1 CHAR UTF-8", "0 @I1@ INDI",
           "1 NAME H\xC3\xA9l\xC3\xA8ne"}),
     Crlf({"0 HEAD", "1 SOUR G\xC3\xA9n\xC3\xA9rateur \xC2\xA9", "1 CHAR UTF-8", "0 @I1@ INDI",
           "1 NAME H\xC3\xA9l\xC3\xA8ne"})},
    {"a UTF-8 byte-order mark: nothing folded, the mark kept", Crlf({"\xEF\xBB\2770 HEAD", "1 NOTE \xC3\x89"}),
     Crlf({"\xEF\xBB\2770 HEAD", "1 NOTE \xC3\x89"})},
    {"GEDCOM 7 (1 GEDC, 2 VERS 7.0) is UTF-8 without a CHAR line",
     Crlf({"0 HEAD", "1 GEDC", "2 VERS 7.0", "0 @I1@ INDI", "1 NAME \xC3\x89lise"}),
     Crlf({"0 HEAD", "1 GEDC", "2 VERS 7.0", "0 @I1@ INDI", "1 NAME \xC3\x89lise"})},
    {"GEDCOM 7 is the version 7 of the header's GEDC, not 70 nor a product's 7.0",
     Crlf({"0 HEAD", "1 SOUR X", "2 VERS 7.0", "1 GEDC", "2 VERS 70", "1 NOTE \xC9", "1 CHAR ANSI"}),
     Crlf({"0 HEAD", "1 SOUR X", "2 VERS 7.0", "1 GEDC", "2 VERS 70", "1 NOTE E", "1 CHAR ANSI"})},
    {"GEDCOM 5.5 without a CHAR line is folded",
     Crlf({"0 HEAD", "1 GEDC", "2 VERS 5.5.1", "1 NOTE \xC9", "2 VERS 7.0"}),
     Crlf({"0 HEAD", "1 GEDC", "2 VERS 5.5.1", "1 NOTE E", "2 VERS 7.0"})},
    {"UTF-8 that no CHAR line declares: nothing folded, 1 CHAR UTF-8 as the last line of the header record",
     Crlf({"0 HEAD", "1 SOUR X", "1 GEDC", "2 VERS 5.5.1", "0 @N1@ NOTE \xE2\x80\xA6", "0 @2@ INDI",
           "1 NAME Zo\xC3\xA9 /\xC3\x89tienne-M\xC3\xBCller/", "0 @I1@ INDI"}),
     Crlf({"0 HEAD", "1 SOUR X", "1 GEDC", "2 VERS 5.5.1", "1 CHAR UTF-8", "0 @N1@ NOTE \xE2\x80\xA6", "0 @I1@ INDI",
           "0 @I2@ INDI", "1 NAME Zo\xC3\xA9 /\xC3\x89tienne-M\xC3\xBCller/"})},
    {"undeclared UTF-8: a header record that ends the file, its last line without a line end",
     "0 HEAD\n1 NOTE \xC3\xA9", Crlf({"0 HEAD", "1 NOTE \xC3\xA9", "1 CHAR UTF-8"})},
    {"undeclared UTF-8: the line goes at the end of the header part when a record follows the header record",
     "0 HEAD\n1 NOTE \xC3\xA9  \n0 @I2@ INDI\n0 @I1@ INDI\n0 TRLR"s + "\n0 HEAD\n1 NOTE \xC3\xA9"s,
     Crlf({"0 HEAD", "1 NOTE \xC3\xA9", "1 CHAR UTF-8", "0 @I1@ INDI", "0 HEAD", "1 NOTE \xC3\xA9", "0 @I2@ INDI",
           "0 TRLR"})},
    {"undeclared UTF-8 without a header record: nothing folded, nothing added",
     Crlf({"0 @I1@ INDI", "1 CHAR ANSI", "1 NAME \xC3\x89lise"}),
     Crlf({"0 @I1@ INDI", "1 CHAR ANSI", "1 NAME \xC3\x89lise"})},
    {"UTF-8 under a CHAR line that names no one-byte set: nothing folded, that line kept",
     Crlf({"0 HEAD", "1 CHAR UNICODE", "0 @I1@ INDI", "1 NAME Zo\xC3\xA9 /\xC3\x89tienne-M\xC3\xBCller/"}),
     Crlf({"0 HEAD", "1 CHAR UNICODE", "0 @I1@ INDI", "1 NAME Zo\xC3\xA9 /\xC3\x89tienne-M\xC3\xBCller/"})},
    {"pure ASCII without a CHAR line is folded as before", Crlf({"0 HEAD", "1 NOTE a~b"}),
     Crlf({"0 HEAD", "1 NOTE ab"})},
    {"ANSEL declared, Windows-1251 bytes: codes ANSEL leaves unassigned, so nothing folded, the bytes kept",
     Crlf({"0 HEAD", "1 CHAR ANSEL", "0 @I1@ INDI", "1 NAME \xC8\xE2\xE0\xED /\xCE\xC2\xC5\xD7\xCA\xC8\xCD/ ",
           "1 NOTE ~"}),
     Crlf({"0 HEAD", "1 CHAR ANSEL", "0 @I1@ INDI", "1 NAME \xC8\xE2\xE0\xED /\xCE\xC2\xC5\xD7\xCA\xC8\xCD/",
           "1 NOTE ~"})},
    {"UTF-16 little-endian with its mark: decoded, 1 CHAR UTF-8, the final NUL no line",
     "\xFF\xFE"s + Utf16(u"0 HEAD\r\n1 CHAR UNICODE\r\n0 @I1@ INDI\r\n1 NAME \u00C9lise \u0141\r\n\0"sv, false),
     Crlf({"0 HEAD", "1 CHAR UTF-8", "0 @I1@ INDI", "1 NAME \xC3\x89lise \xC5\x81"})},
    {"UTF-16 big-endian without mark or CHAR line: one added after 0 HEAD",
     Utf16(u"0 HEAD\n0 @I1@ INDI\n1 NAME \u00E9\n", true),
     Crlf({"0 HEAD", "1 CHAR UTF-8", "0 @I1@ INDI", "1 NAME \xC3\xA9"})},
    {"capitals folded, small accented letters and other codes 126-255 removed",
     Crlf({"1 NAME H\xE9l\xE8ne /\xC9L\xC8VE/", "1 NOTE a~b\x7F\xC6\xD0\xD1\xD7\xD8\xDE\xDF\xC7\xDD\xCC\xD2\xD9"}),
     Crlf({"1 NAME Hlne /ELEVE/", "1 NOTE abCYIOU"})},
    {"blanks left at the end by the folding go too", Crlf({"1 NAME Anne \xE9", "1 NOTE x \xE9 \xE8  "}),
     Crlf({"1 NAME Anne", "1 NOTE x"})},
    {"trailing blanks go from every line, other blanks stay", Crlf({"0 HEAD  ", " 1 NOTE  a  b ", "   "}),
     Crlf({"0 HEAD", " 1 NOTE  a  b", ""})},
    {"the trailer is written once, last, whatever block it sat in",
     Crlf({"0 HEAD", "0 @F1@ FAM", "0 @I2@ INDI", "0 TRLR", "1 NOTE after", "0 @I1@ INDI", "0 TRLR  "}),
     Crlf({"0 HEAD", "0 @I1@ INDI", "0 @I2@ INDI", "1 NOTE after", "0 @F1@ FAM", "0 TRLR"})},
    {"a trailer in the header part", Crlf({"0 HEAD", "0 TRLR", "0 @I1@ INDI"}),
     Crlf({"0 HEAD", "0 @I1@ INDI", "0 TRLR"})},
    {"LF, CR, CR LF and a last line without an end; NUL dropped",
     "0 HEAD\n1 CHAR ANSI\r0 @I2@ INDI\r\n1 NAME B\0b\n\n0 @I1@ INDI"s,
     Crlf({"0 HEAD", "1 CHAR ANSI", "0 @I1@ INDI", "0 @I2@ INDI", "1 NAME Bb", ""})},
    {"CR LF split as CR, CR LF", "a\r\r\nb", Crlf({"a", "", "b"})},
    {"equal numbers keep their input order",
     Crlf({"0 @I2@ INDI", "1 NOTE first two", "0 @I1@ INDI", "0 @I2@ INDI", "1 NOTE second two"}),
     Crlf({"0 @I1@ INDI", "0 @I2@ INDI", "1 NOTE first two", "0 @I2@ INDI", "1 NOTE second two"})},
    {"leading zeros: @I007@ is 7, @I0@ is 0", Crlf({"0 @I8@ INDI", "0 @I007@ INDI", "0 @I0@ INDI", "0 @I06@ INDI"}),
     Crlf({"0 @I0@ INDI", "0 @I06@ INDI", "0 @I007@ INDI", "0 @I8@ INDI"})},
    {"long and large numbers are neither cut nor bounded",
     Crlf({"0 @I123456@ INDI", "0 @I40000@ INDI", "0 @I32767@ INDI", "0 @I12345678901234567890123@ INDI",
           "0 @I4294967296@ INDI", "0 @I9999999999999999999@ INDI", "0 @I6000000047602801251@ INDI",
           "0 @I4294967295@ INDI", "0 @I1234567890123456789012@ INDI", "0 @I004294967296@ INDI"}),
     Crlf({"0 @I32767@ INDI", "0 @I40000@ INDI", "0 @I123456@ INDI", "0 @I4294967295@ INDI", "0 @I4294967296@ INDI",
           "0 @I004294967296@ INDI", "0 @I6000000047602801251@ INDI", "0 @I9999999999999999999@ INDI",
           "0 @I1234567890123456789012@ INDI", "0 @I12345678901234567890123@ INDI"})},
    {"numbers of one to nine digits, with or without the letter; a byte beside the digits is no number",
     Crlf({"0 @I12345678@ INDI", "0 @123456789@ INDI", "0 @I1@ INDI", "0 @I1234:67@ INDI", "0 @1/3@ INDI",
           "0 @I9?@ INDI", "0 @87654321@ INDI", "0 @F0@ FAM", "0 @F2@ FAM"}),
     Crlf({"0 @I1@ INDI", "0 @I12345678@ INDI", "0 @I87654321@ INDI", "0 @I123456789@ INDI", "0 @I1234:67@ INDI",
           "0 @I1/3@ INDI", "0 @I9?@ INDI", "0 @F0@ FAM", "0 @F2@ FAM"})},
    {"identifiers that are no number come after the numbered ones, in input order",
     Crlf({"0 @PERSON1@ INDI", "0 @I5@ INDI", "0 @IEMAIL1@ INDI", "0 @F000-1@ FAM", "0 @I1@ INDI", "0 @FBAD@ FAM",
           "0 @F2@ FAM"}),
     Crlf({"0 @I1@ INDI", "0 @I5@ INDI", "0 @IPERSON1@ INDI", "0 @IEMAIL1@ INDI", "0 @F2@ FAM", "0 @F000-1@ FAM",
           "0 @FBAD@ FAM"})},
    {"the kind's letters and blanks are not part of the number",
     Crlf({"0 @3I@ INDI", "0 @I1 2@ INDI", "0 @I2N@ INDI", "0 @181U@ FAM", "0 @FAM9@ FAM"}),
     Crlf({"0 @I2N@ INDI", "0 @I3I@ INDI", "0 @I1 2@ INDI", "0 @FAM9@ FAM", "0 @F181U@ FAM"})},
    {"a number up to the next @ or the end of the line", Crlf({"0 @I12", "0 @I3@4@ INDI", "0 @I"}),
     Crlf({"0 @I3@4@ INDI", "0 @I12", "0 @I"})},
    {"a line that becomes a header once folded begins a record", Crlf({"0 @I5@ INDI", "\3510 @I1@ INDI"}),
     Crlf({"0 @I1@ INDI", "0 @I5@ INDI"})},
    {"no families", Crlf({"0 HEAD", "0 @I1@ INDI", "0 TRLR"}), Crlf({"0 HEAD", "0 @I1@ INDI", "0 TRLR"})},
    {"empty input", "", ""},
    {"only blank lines", "\n\n", Crlf({"", ""})},
};

// Engine and reference are each held to the expected text written by hand, not just to each other.
// A mistake they share would still fail here, and the "reference: " prefix tells which of the two
// went wrong. The later tests lean on this when they take the reference's result as the expected
// one.
TEST(Normalise, Cases) {
    for (const Case& c : kCases) {
        EXPECT_EQ(gedcom::NormaliseToString(c.input), c.expected) << c.name;
        EXPECT_EQ(reference::Normalise(c.input), c.expected) << "reference: " << c.name;
    }
}

// A line that a CONC line continues keeps its trailing blanks (they are
// part of the text), whatever its level and however the CONC line is
// spaced; every other line loses them.
TEST(Normalise, LinesContinuedByConcKeepTheirBlanks) {
    // The initializer_list members don't own their strings. The arrays behind them live as long as
    // the cases array below, because it is an aggregate initialised in place; a ConcCase copied
    // out of this function would refer to strings that are gone.
    struct ConcCase {
        const char* name;
        std::initializer_list<std::string> input, expected;
    };
    // Whether a line keeps its blanks depends on the next line alone, not on its own tag. In the
    // first case "2 CONT next  " keeps both blanks because a CONC line follows, while "2 CONC to
    // the file  " loses its own because a CONT line does. A CONC line is no exception: it keeps
    // its blanks just when another CONC line comes after it.
    const ConcCase cases[] = {
        {"a NOTE and a CONT line",
         {"0 HEAD", "0 @I1@ INDI", "1 NOTE path name ", "2 CONC to the file  ", "2 CONT next  ", "2 CONC  more "},
         {"0 HEAD", "0 @I1@ INDI", "1 NOTE path name ", "2 CONC to the file", "2 CONT next  ", "2 CONC  more"}},
        {"a level-0 record",
         {"0 @N1@ NOTE the Lady Leslie\", ", "1 CONC who ", "0 TRLR"},
         {"0 @N1@ NOTE the Lady Leslie\", ", "1 CONC who", "0 TRLR"}},
        {"a record header, still fixed and filed by its number",
         {"0 @2@ INDI", "0 @1@ INDI  ", "1 CONC x"},
         {"0 @I1@ INDI  ", "1 CONC x", "0 @I2@ INDI"}},
        {"blanks between the level and the tag",
         {"1 NOTE a", "2     CONT Line ", "2     CONC 4"},
         {"1 NOTE a", "2     CONT Line ", "2     CONC 4"}},
        {"leading blanks and a CONC without text, which loses its lone blank",
         {"1 NOTE a ", "  2 CONC ", "1 NOTE b "},
         {"1 NOTE a ", "  2 CONC", "1 NOTE b"}},
        {"a folded line keeps the blank before its CONC", {"1 NOTE \xE9t\xE9 ", "2 CONC x"}, {"1 NOTE t ", "2 CONC x"}},
        {"no CONC after it: CONCX, CONT, a CONC without a level",
         {"1 NOTE a ", "2 CONCX b ", "2 CONT c ", "CONC d"},
         {"1 NOTE a", "2 CONCX b", "2 CONT c", "CONC d"}},
    };
    for (const ConcCase& c : cases) {
        // Both texts pass through the same CR LF joiner, so the trailing blanks in the expected
        // lists are compared byte for byte.
        EXPECT_EQ(gedcom::NormaliseToString(Crlf(c.input)), Crlf(c.expected)) << c.name;
        EXPECT_EQ(reference::Normalise(Crlf(c.input)), Crlf(c.expected)) << "reference: " << c.name;
    }
}

// Every pointer of a normalised text names a record of it, and no two
// lines head one identifier; "" when so, else what is wrong.
std::string LinkProblems(std::string_view text) {
    // The identifiers are gathered in a first pass over all the lines, and the pointers are
    // checked in a second. One pass would not do, since a pointer may come before its record:
    // families are written after individuals, so each FAMS line points forwards.
    std::set<std::string> ids;
    const std::vector<std::string> lines = reference::Lines(text);
    for (const std::string& l : lines)
        if (!reference::Xref(l).empty() && !ids.insert(reference::Xref(l)).second)
            return "@" + reference::Xref(l) + "@ twice";
    for (const std::string& l : lines) {
        // Pointer gives an identifier only when the whole value is @ID@. A note such as "1 NOTE
        // @12@ is not a pointer" gives an empty string and is passed over, as are lines without a
        // value.
        const std::string id = reference::Pointer(l);
        if (!id.empty() && !ids.count(id)) return "dangling: " + l;
    }
    return "";
}

TEST(Normalise, TakenNamesLeaveNoPointerDanglingAndNoIdentifierTwice) {
    // The same clash in both orders: the record without its letter stands before @I1@ in the first
    // text and after it in the second. Either way the record that already has its letter keeps the
    // name I1, and the renamed one takes the suffix.
    for (const std::string& in : {Crlf({"0 HEAD", "0 @1@ INDI", "1 FAMS @F1@", "0 @I1@ INDI", "1 FAMS @F1@",
                                        "0 @F1@ FAM", "1 HUSB @1@", "1 WIFE @I1@", "0 TRLR"}),
                                  Crlf({"0 HEAD", "0 @I1@ INDI", "1 FAMS @F1@", "0 @1@ INDI", "1 FAMC @F1@",
                                        "0 @F1@ FAM", "1 HUSB @I1@", "1 CHIL @1@", "0 TRLR"})}) {
        const std::string out = gedcom::NormaliseToString(in);
        // That no pointer dangles would also hold if the family pointed at the wrong person, so
        // the exact texts are left to the cases above. This test guards the general property.
        EXPECT_EQ(LinkProblems(out), "") << out;
        EXPECT_THAT(out, testing::HasSubstr("0 @I1_2@ INDI\r\n"));
    }
    // Only where the input itself had an identifier twice.
    const std::string twice = gedcom::NormaliseToString(Crlf({"0 @I1@ INDI", "0 @1@ INDI", "0 @I1@ INDI"}));
    // Only records that had to be given a letter are renamed. Here "0 @1@" becomes @I1_2@, while
    // the two lines that already read @I1@ stay as they are, so the duplicate of the input is
    // still there and is reported.
    EXPECT_EQ(LinkProblems(twice), "@I1@ twice");
}

// Without any line that may hold a pointer, the identifiers are told apart
// without a table where they allow it; the names are the same either way,
// in one piece or in many small chunks on several threads.
TEST(Normalise, RenamesWithoutPointers) {
    // No line here has a pointer as its value. What is compared when looking for a clash is the
    // identifier as text, not its number: "01" and "1" become I01 and I1 without a suffix,
    // although both sort as 1 and so stay in input order behind I0. An identifier shared by an
    // individual and a family needs no suffix either, since the letters already tell I1 from F1.
    const Case cases[] = {
        {"plain numbers, each once", Crlf({"0 HEAD", "0 @3@ FAM", "0 @2@ INDI", "0 @1@ INDI", "1 SEX M"}),
         Crlf({"0 HEAD", "0 @I1@ INDI", "1 SEX M", "0 @I2@ INDI", "0 @F3@ FAM"})},
        {"one number twice", Crlf({"0 @1@ INDI", "1 SEX M", "0 @1@ INDI", "1 SEX F"}),
         Crlf({"0 @I1@ INDI", "1 SEX M", "0 @I1_2@ INDI", "1 SEX F"})},
        {"one number for an individual and a family", Crlf({"0 @1@ FAM", "0 @1@ INDI"}),
         Crlf({"0 @I1@ INDI", "0 @F1@ FAM"})},
        {"a note with the number of a record", Crlf({"0 @1@ INDI", "0 @1@ NOTE x", "0 @2@ INDI"}),
         Crlf({"0 @I1@ INDI", "0 @1@ NOTE x", "0 @I2@ INDI"})},
        {"the new name is an identifier as read", Crlf({"0 @1@ INDI", "0 @I1@ INDI", "0 @I2@ INDI"}),
         Crlf({"0 @I1@ INDI", "0 @I2@ INDI", "0 @I1_2@ INDI"})},
        {"leading zeros name another identifier", Crlf({"0 @01@ INDI", "0 @1@ INDI", "0 @0@ INDI"}),
         Crlf({"0 @I0@ INDI", "0 @I01@ INDI", "0 @I1@ INDI"})},
        {"a number far above the others, and names that are no number",
         Crlf({"0 @99999999999@ NOTE", "0 @2@ INDI", "0 @X@ INDI", "0 @X@ FAM", "0 @S1@ SOUR"}),
         Crlf({"0 @99999999999@ NOTE", "0 @I2@ INDI", "0 @IX@ INDI", "0 @FX@ FAM", "0 @S1@ SOUR"})},
        {"a record named by its letter alone", Crlf({"0 @@ INDI", "0 @I@ INDI"}), Crlf({"0 @I_2@ INDI", "0 @I@ INDI"})},
    };
    gedcom::EngineOptions many;
    many.threads = 4;
    // Seven bytes are fewer than any line of these inputs takes with its line end ("0 HEAD" with
    // CR LF takes eight), so lines are cut by the chunk borders, and two records with clashing
    // names don't fall into one chunk.
    many.chunkBytes = 7;
    many.sliceBytes = 9;
    for (const Case& c : cases) {
        EXPECT_EQ(gedcom::NormaliseToString(c.input), c.expected) << c.name;
        EXPECT_EQ(gedcom::NormaliseToString(c.input, many), c.expected) << "in chunks: " << c.name;
        EXPECT_EQ(reference::Normalise(c.input), c.expected) << "reference: " << c.name;
    }
}

TEST(Normalise, TakenNamesInTheSummary) {
    std::string out;
    gedcom::StringSink sink(out);
    // Three headers lack their letter: 1 becomes I1_2 because I1 is taken, and the two records
    // named 5 become I5 and F5. "1 HUSB @1@" follows its record, but "1 WIFE @5@" could mean
    // either of two records and is left alone, so one pointer is renamed and 5 is listed as kept.
    const gedcom::NormaliseSummary sum = gedcom::NormaliseText(
        Crlf({"0 @1@ INDI", "0 @I1@ INDI", "0 @5@ INDI", "0 @5@ FAM", "0 @F1@ FAM", "1 WIFE @5@", "1 HUSB @1@"}), sink);
    // An assertion that ends the test, unlike the expectations after it, because the next lines
    // read element 0.
    ASSERT_EQ(sum.suffixed.size(), 1u);
    EXPECT_EQ(sum.suffixed[0].id, "1");
    EXPECT_EQ(sum.suffixed[0].name, "I1_2");
    EXPECT_EQ(sum.suffixed[0].taken, "I1");
    EXPECT_EQ(sum.pointersKept, std::vector<std::string>{"5"});
    EXPECT_EQ(sum.renamedRecords, 3u);
    EXPECT_EQ(sum.renamedPointers, 1u);
    EXPECT_EQ(sum.individuals, 3u);
    // The one without a number is the record that got the suffix: "1_2" is not all digits. That
    // also leaves I5 with the highest number.
    EXPECT_EQ(sum.unnumberedIndividuals, 1u);
    EXPECT_EQ(sum.highestIndividual, "5");
}

TEST(Normalise, PlainKeysGiveTheClassicOrder) {
    // Keys 1 to 32767 without leading zeros, each used once: header, then
    // individuals 1, 2, ... up to the highest, then families likewise.
    std::string in = Crlf({"0 HEAD", "1 CHAR ANSI"});
    // The individuals and the families share the numbers 1 and 32767, and the input order is not
    // sorted in either group. The families must be ordered by themselves after the last
    // individual, not mixed in by number.
    for (int n : {32767, 5, 1, 300})
        in += Crlf({"0 @I" + std::to_string(n) + "@ INDI", "1 NOTE i" + std::to_string(n)});
    for (int n : {2, 32767, 1}) in += Crlf({"0 @F" + std::to_string(n) + "@ FAM"});
    EXPECT_EQ(gedcom::NormaliseToString(in),
              Crlf({"0 HEAD", "1 CHAR ANSI", "0 @I1@ INDI", "1 NOTE i1", "0 @I5@ INDI", "1 NOTE i5", "0 @I300@ INDI",
                    "1 NOTE i300", "0 @I32767@ INDI", "1 NOTE i32767", "0 @F1@ FAM", "0 @F2@ FAM", "0 @F32767@ FAM"}));
}

TEST(Normalise, SummaryCountsAndHighestNumbers) {
    std::string in = Crlf({"0 HEAD", "1 CHAR UTF-8", "0 @I40000@ INDI", "0 @IX@ INDI", "0 @I7@ INDI", "0 @F3@ FAM"});
    std::string out;
    gedcom::StringSink sink(out);
    gedcom::NormaliseSummary sum = gedcom::NormaliseText(in, sink);
    // The summary counts lines of the input. The header part is the two lines before the first
    // record, and each record here is a single line, which makes six.
    EXPECT_EQ(sum.lines, 6u);
    EXPECT_EQ(sum.headerLines, 2u);
    EXPECT_EQ(sum.individuals, 3u);
    EXPECT_EQ(sum.unnumberedIndividuals, 1u);
    EXPECT_EQ(sum.families, 1u);
    // The highest numbers are given as text, so their size is not bounded by an integer type. @IX@
    // has no number and takes no part in the comparison, though it counts as an individual.
    EXPECT_EQ(sum.highestIndividual, "40000");
    EXPECT_EQ(sum.highestFamily, "3");
    EXPECT_TRUE(sum.charsetDeclared);
    // The sink appends to a string that began empty, so its size is an independent measure of the
    // bytes the engine says it wrote.
    EXPECT_EQ(sum.bytesWritten, out.size());
}

// Inputs built from fragments that stress line ends, headers and folding,
// normalised in one piece and in many small chunks and slices on several
// threads: always the reference's result.
TEST(Normalise, SameResultForAnySharingOfTheWork) {
    const char* fragments[] = {"0 @I", "0 @F",   "@ INDI",      "@ FAM",        "\r\n", "\n",   "\r",
                               "\0",   " ",      "1 CHAR ANSI", "1 CHAR UTF-8", "\xC9", "\xE9", "12",
                               "007",  "0 TRLR", "1 NOTE x",    "0 @",          "INDI", "FAM"};
    // The length of each fragment above, in the same order. They are written out because one
    // fragment is a single NUL byte, which strlen would measure as empty. A new fragment needs its
    // length here and a larger remainder where the fragment is picked below.
    const std::size_t lengths[] = {4, 4, 6, 5, 2, 1, 1, 1, 1, 11, 12, 1, 1, 2, 3, 6, 8, 3, 4, 3};
    // The fixed seed makes each run build the same inputs. The chunk, slice and window sizes are
    // drawn from this sequence too, so one more draw anywhere in the loop changes the inputs of
    // the rounds after it.
    std::uint64_t seed = 42;
    auto next = [&seed] {
        seed = seed * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<std::size_t>(seed >> 33);
    };
    for (int round = 0; round < 300; ++round) {
        std::string in;
        // From 1 to 400 fragments. Most joins make no valid GEDCOM, which is wanted: headers cut
        // short, a CR and an LF that meet by chance, and a declaration in the middle of a line all
        // turn up this way.
        std::size_t parts = 1 + next() % 400;
        for (std::size_t i = 0; i < parts; ++i) {
            std::size_t f = next() % 20;
            in.append(fragments[f], lengths[f]);
        }
        const std::string expected = reference::Normalise(in);
        ASSERT_EQ(gedcom::NormaliseToString(in), expected) << "round " << round;
        gedcom::EngineOptions many;
        many.threads = 4;
        // Sizes from 1 to 64, the 1 added so that 0 is not drawn. A chunk of one byte puts a
        // border between the CR and the LF of a pair, and inside each header and tag.
        many.chunkBytes = 1 + next() % 64;
        many.sliceBytes = 1 + next() % 64;
        ASSERT_EQ(gedcom::NormaliseToString(in, many), expected) << "round " << round << " in chunks";
        gedcom::EngineOptions windows;
        windows.chunkBytes = 1 + next() % 64;
        // Drawn apart from the chunk size, so a window may be smaller than one chunk or hold many
        // of them.
        windows.windowBytes = 1 + next() % 256;
        ASSERT_EQ(gedcom::NormaliseToString(in, windows), expected) << "round " << round << " in windows";
        // The engine's results equal this text by now, so the check covers them as well. It looks
        // at the text from another side than the sorting does: CR LF ends, no stray blanks, each
        // transformed input line present as often as it should be, and the records in order.
        ASSERT_EQ(reference::Violations(in, expected), "") << "round " << round;
    }
}

// Among short records (their lines taken a block of bytes at a time), each
// line of an unusual shape, moved through every place in a block: the
// reference's result, in one piece and in small chunks.
TEST(Normalise, UnusualLinesAmongShortRecords) {
    // The entry with a NUL carries the s suffix, without which it would end at "1 NO". The last
    // entry is the only one without a line end, and the loop below recognises it by that.
    const std::string unusual[] = {
        "1 NOTE x \r\n",                            // a blank before its line end
        "1 NOTE x \r\n1 CONC y\r\n",                // and continued
        "1 NOTE a\rb\r\n",                          // a lone CR
        "1 NOTE a\nb\r\n",                          // a lone LF
        "1 NO\0TE\r\n"s,                            // a NUL
        "1 NOTE \xC9t\xE9~\r\n",                    // bytes that may be folded
        "\xE9 x\r\n",                               // and beginning with one
        "\r\n",                                     // an empty line
        "1 CHAR UTF-8\r\n",                         // the folding stopped
        "1 CH\r\n",                                 // the start of that line alone
        "1 NOTE " + std::string(90, 'x') + "\r\n",  // longer than a block
        "0 @N1@ NOTE x@\r\n",                       // another record with an identifier
        "0 @I5@ INDI \r\n",                         // a header with a blank at its end
        "0 @007@ INDI\r\n",                         // with a leading zero
        "0 @5@ FAM\r\n1 HUSB @919@\r\n",            // a family, a pointer
        "0 TRLR\r\n",                               // a trailer among the records
        "1 NOTE x",                                 // the last line, with no line end
    };
    // With their letter (written as they are) and without (renamed).
    for (const char* letter : {"I", ""}) {
        // Twelve records numbered from, shuffled.
        auto records = [&](int from) {
            std::string out;
            // The remainder is taken before from is added. The numbers fall by 81 each time, from
            // 919 for i = 1 and 838 for i = 2 down to 28 for i = 12, so no two are equal and the
            // engine has to reorder the whole group. The first of them, 919, is the one that the
            // family among the unusual lines points to.
            for (int i = 1; i <= 12; ++i)
                out += Crlf({"0 @"s + letter + std::to_string(from + i * 7919 % 1000) + "@ INDI", "1 SEX M"});
            return out;
        };
        // Folded up to a line that stops it, and not at all.
        for (const std::string& head : {Crlf({"0 HEAD"}), Crlf({"0 HEAD", "1 CHAR UTF-8"})}) {
            for (const std::string& u : unusual) {
                // One byte more of padding each time shifts the unusual line by one place, so 64
                // steps bring it to each offset within a 64-byte block.
                for (std::size_t pad = 0; pad < 64; ++pad) {
                    // The second group starts at 1000, so its numbers (1028 to 1919) don't repeat
                    // those of the first. The closing note shows whether folding was still on at
                    // the end: it comes out as "1 NOTE" when it was and keeps its byte when a
                    // declaration had stopped it. Nothing may follow the entry without a line end,
                    // or it would no longer be the last line of the file.
                    std::string in = head + records(0) + Crlf({"1 NOTE " + std::string(pad, 'p')}) + u +
                                     (u.back() == '\n' ? records(1000) + "1 NOTE \xE9\r\n" : "");
                    const std::string expected = reference::Normalise(in);
                    ASSERT_EQ(gedcom::NormaliseToString(in), expected) << letter << head << u << " " << pad;
                    gedcom::EngineOptions chunks;
                    chunks.threads = 2;
                    // The chunk grows along with the padding, so the chunk borders move through
                    // the records as well instead of staying at fixed places.
                    chunks.chunkBytes = 100 + pad;
                    ASSERT_EQ(gedcom::NormaliseToString(in, chunks), expected) << letter << head << u << " " << pad;
                }
            }
        }
    }
}

// The index of many short records counts each line that may hold a pointer
// once, however often the progress is told on the way.
TEST(Normalise, IndexCountsPointerLinesOfShortRecords) {
    std::string in = Crlf({"0 HEAD"});
    constexpr int kRecords = 150000;
    // Two lines a record, and only the FAMS line holds a pointer. The "@" signs of the header line
    // enclose its own identifier and must not be counted.
    for (int i = 1; i <= kRecords; ++i) in += Crlf({"0 @" + std::to_string(i) + "@ INDI", "1 FAMS @F1@"});
    for (unsigned threads : {1u, 2u}) {
        gedcom::EngineOptions options;
        options.threads = threads;
        const gedcom::engine::Index ix = gedcom::engine::BuildIndex(in, gedcom::Folding::kNone, nullptr, options);
        EXPECT_EQ(ix.pointerLines, std::uint64_t{kRecords}) << threads;
        // Two lines for each of the 150000 records and one for "0 HEAD": 300001. The braces accept
        // the int only because kRecords is a constant whose value is known to fit.
        EXPECT_EQ(ix.lines, std::uint64_t{2 * kRecords + 1}) << threads;
    }
}

// Many records in a shuffled order, numbers repeated, small and near the
// largest that fits 32 bits: sorted on several threads, they come out as a
// stable sort by number puts them.
TEST(Normalise, ManyShuffledRecordsInStableOrder) {
    std::uint64_t seed = 7;
    auto next = [&seed] {
        seed = seed * 6364136223846793005ull + 1442695040888963407ull;
        return seed >> 33;
    };
    std::vector<std::pair<std::uint64_t, std::string>> records;
    std::string in = Crlf({"0 HEAD"});
    for (int i = 0; i < 300000; ++i) {
        // One record in 13 gets a number from 4294966296 to 4294967295, the largest that 32 bits
        // hold. The others draw from 150000 values; as there are more than 270000 of them, many
        // numbers must repeat, and without repeats the test would say nothing about stability.
        const std::uint64_t number = i % 13 == 0 ? 4294967295u - next() % 1000 : next() % 150000;
        // The note carries the place in the input, so two records with the same number differ in
        // their text and a swap of the two shows up.
        std::string record = Crlf({"0 @I" + std::to_string(number) + "@ INDI", "1 NOTE " + std::to_string(i)});
        in += record;
        records.emplace_back(number, std::move(record));
    }
    // Compares the numbers alone. Comparing the whole pair would order equal numbers by their text
    // and hide the input order that is to be kept.
    std::stable_sort(records.begin(), records.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::string expected = Crlf({"0 HEAD"});
    for (const auto& r : records) expected += r.second;
    gedcom::EngineOptions options;
    options.threads = 4;
    // A plain comparison inside EXPECT_TRUE, because EXPECT_EQ would print both texts on failure,
    // and each is several megabytes long.
    EXPECT_TRUE(gedcom::NormaliseToString(in, options) == expected);
    options.threads = 1;
    EXPECT_TRUE(gedcom::NormaliseToString(in, options) == expected);
}

// Identifiers that are plain numbers, shuffled: each number once with no
// gap (individuals from 1, families after them), then with one number
// written again with a leading zero in place of the highest, and with a
// gap. Each comes out as a stable sort by number puts it.
TEST(Normalise, ShuffledPlainNumbersInOrder) {
    constexpr int kIndividuals = 40000, kFamilies = 20000;
    // The variants differ in whether the numbers fill their range exactly. A number left out or
    // used twice must not leave a hole, nor let one record take the place of another.
    struct Variant {
        const char* name;
        int gap;                // a number left out (0: none)
        bool leadingZeroTwice;  // the highest individual named instead by another's number, with a leading zero
    };
    const Variant variants[] = {
        {"each number once", 0, false}, {"a number twice, one with a leading zero", 0, true}, {"a gap", 777, false}};
    for (const Variant& v : variants) {
        struct Record {
            int kind, number;
            std::string text;
        };
        std::vector<Record> records;
        for (int n = 1; n <= kIndividuals + kFamilies; ++n) {
            if (n == v.gap) continue;
            const bool family = n > kIndividuals;
            std::string id = std::to_string(n);
            int number = n;
            // Individual 40000 is replaced by one written 0123, so the number of records doesn't
            // change, 40000 is missing and 123 occurs twice. The identifiers 123 and 0123 are
            // still different texts, so neither gets a suffix.
            if (v.leadingZeroTwice && n == kIndividuals) {
                number = 123;
                id = "0123";
            }
            // The text is stored without the kind's letter, as the input needs it. The letter is
            // put in below, when the expected output is built.
            records.push_back({family ? 1 : 0, number,
                               family ? Crlf({"0 @" + id + "@ FAM"}) : Crlf({"0 @" + id + "@ INDI", "1 NOTE " + id})});
        }
        Numbers next{11};
        // A Fisher-Yates shuffle: from the last place down, each record changes places with one at
        // or before it, itself included, which is why the remainder is by i + 1.
        for (std::size_t i = records.size() - 1; i > 0; --i) std::swap(records[i], records[next() % (i + 1)]);
        std::string in = Crlf({"0 HEAD"});
        // The input has to be put together before the sort below, which reorders the same vector
        // in place.
        for (const Record& r : records) in += r.text;
        // (Stable: the records of one number in input order.)
        std::stable_sort(records.begin(), records.end(), [](const Record& a, const Record& b) {
            return a.kind != b.kind ? a.kind < b.kind : a.number < b.number;
        });
        std::string expected = Crlf({"0 HEAD"});
        // The first three characters are "0 @", so the letter goes right after the "@": "0 @123@
        // INDI" becomes "0 @I123@ INDI". That is the whole change expected, as there are no
        // pointers and no clashing names.
        for (const Record& r : records) expected += r.text.substr(0, 3) + (r.kind ? "F" : "I") + r.text.substr(3);
        gedcom::EngineOptions options;
        options.threads = 4;
        options.chunkBytes = 4096;
        // Slices larger than the groups of numbers placed together, a few
        // of them to a slice, and smaller than a group.
        for (const std::uint64_t slice : {0, 5000, 1000}) {
            options.sliceBytes = slice;
            EXPECT_TRUE(gedcom::NormaliseToString(in, options) == expected) << v.name << ", slices of " << slice;
        }
        options.threads = 1;
        options.sliceBytes = 0;
        EXPECT_TRUE(gedcom::NormaliseToString(in, options) == expected) << v.name << ", one thread";
    }
}

// A record of some 90 kB among short ones, with small numbers only and with
// one number near the largest of 32 bits: the reference's result however
// the work is shared, and the observer told the same numbers and lines.
TEST(Normalise, LongRecordsAndWhatTheObserverHears) {
    // One call of the observer, kept for comparison. The lines value is the number of output lines
    // written before the record, as the expected lists below show. The number is copied into a
    // string, because the observer is handed only a view of it.
    struct Written {
        gedcom::RecordKind kind;
        std::string number;
        std::uint64_t lines;
        bool operator==(const Written&) const = default;
    };
    struct Recorder : gedcom::ProgressObserver {
        std::vector<Written> written;
        std::vector<std::uint64_t> seen;
        void RecordSeen(gedcom::RecordKind, std::string_view, std::uint64_t lines) override { seen.push_back(lines); }
        void RecordWritten(gedcom::RecordKind kind, std::string_view number, std::uint64_t lines) override {
            written.push_back(Written{kind, std::string(number), lines});
        }
    };
    using K = gedcom::RecordKind;
    std::string note;
    // The 3000 lines make 97890 bytes, so the record that holds them spans more than twenty chunks
    // of 4096 bytes and more than three windows of 30000.
    for (int i = 0; i < 3000; ++i) note += "1 NOTE line " + std::to_string(i) + " of a long note\r\n";
    struct Case {
        std::string input;
        std::vector<Written> written;
    };
    // The records are listed in output order. In the first case one header line comes before
    // individual 1; its two lines bring the count to 3 for individual 3; that one has its own line
    // and the 3000 notes, so family 2 starts after 3004. A record without a number is reported
    // with an empty string. The second case also mixes LF, CR and CR LF, which must not change the
    // counts.
    const Case cases[] = {
        {Crlf({"0 HEAD", "0 @3@ INDI"}) + note + Crlf({"0 @1@ INDI", "1 SEX M", "0 @2@ FAM", "0 TRLR"}),
         {{K::kIndividual, "1", 1}, {K::kIndividual, "3", 3}, {K::kFamily, "2", 3004}}},
        {Crlf({"0 HEAD", "0 @3@ INDI"}) + note + "0 @4294967290@ INDI\n1 SEX M\r0 @1@ INDI\r\n1 SEX M\r\n" +
             Crlf({"0 @X@ INDI", "0 @2@ FAM", "0 TRLR"}),
         {{K::kIndividual, "1", 1},
          {K::kIndividual, "3", 3},
          {K::kIndividual, "4294967290", 3004},
          {K::kIndividual, "", 3006},
          {K::kFamily, "2", 3007}}},
    };
    gedcom::EngineOptions many;
    many.threads = 4;
    many.chunkBytes = 4096;
    many.sliceBytes = 1000;
    gedcom::EngineOptions windows;
    windows.chunkBytes = 5000;
    windows.windowBytes = 30000;
    for (const Case& c : cases) {
        const std::string expected = reference::Normalise(c.input);
        std::vector<std::uint64_t> seen;
        for (const gedcom::EngineOptions& options : {gedcom::EngineOptions{}, many, windows}) {
            std::string out;
            gedcom::StringSink sink(out);
            // A new recorder for each run, so that the calls of one run don't add to those of the
            // one before.
            Recorder recorder;
            gedcom::NormaliseText(c.input, sink, &recorder, options);
            EXPECT_TRUE(out == expected) << options.threads << " " << options.windowBytes;
            EXPECT_TRUE(recorder.written == c.written) << options.threads << " " << options.windowBytes;
            // The first run sets what the others must repeat, order included. The check after the
            // loop, one call for each record, keeps a first run without any calls from passing
            // unnoticed.
            if (seen.empty()) seen = recorder.seen;
            EXPECT_EQ(recorder.seen, seen) << options.threads << " " << options.windowBytes;
        }
        EXPECT_EQ(seen.size(), c.written.size());
    }
}

// Under taskset (or a container's limit) the workers are counted from the
// processors the process may run on.
TEST(Normalise, WorkersCountedFromTheAffinity) {
    // Both calls act on the calling thread, which 0 stands for. The original set is kept so that
    // it can be put back.
    cpu_set_t all;
    ASSERT_EQ(sched_getaffinity(0, sizeof all, &all), 0);
    // Looks for a processor that is really in the allowed set, since processor 0 may be excluded
    // by a container. The loop ends because a running thread has at least one processor allowed.
    int first = 0;
    while (!CPU_ISSET(first, &all)) ++first;
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(first, &one);
    ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
    // Only stored here and checked after the original set is back. An assertion that ended the
    // test at this point would leave the tests after it confined to one processor.
    const unsigned pinned = gedcom::engine::ThreadCount(gedcom::EngineOptions{}, 100u << 20);
    ASSERT_EQ(sched_setaffinity(0, sizeof all, &all), 0);
    EXPECT_EQ(pinned, 1u);
    // The 100 MiB given as the size is large enough for the processors alone to decide, up to the
    // limit of eight threads.
    EXPECT_EQ(gedcom::engine::ThreadCount(gedcom::EngineOptions{}, 100u << 20),
              std::min(8u, static_cast<unsigned>(CPU_COUNT(&all))));
}

// The workers kept for a run: every step shared out to them runs each part
// once, failures come back to the caller, and a step begun while they are
// busy (or by another thread) starts threads of its own.
TEST(Normalise, WorkersKeptForARunShareEveryStep) {
    using namespace gedcom::engine;
    // Registered as the current set of workers for as long as it lives, which the assertion below
    // confirms. Without that, the calls in this test would not reach the kept workers at all.
    Workers workers(3);
    ASSERT_EQ(Workers::Current(), &workers);
    for (unsigned threads : {2u, 4u, 9u}) {
        // One int for each part. Different threads write different elements, so no lock is needed;
        // with vector<bool>, whose elements share bytes, this would be a data race. Counting the
        // elements equal to 1 catches parts run twice as well as parts left out.
        std::vector<int> hits(1000, 0);
        ParallelFor(hits.size(), threads, [&](std::size_t i) { ++hits[i]; });
        EXPECT_EQ(std::count(hits.begin(), hits.end(), 1), 1000) << threads;
    }
    EXPECT_THROW(ParallelFor(50, 3,
                             [](std::size_t i) {
                                 // Thrown inside a part, possibly on another thread, where it
                                 // would end the program if it were not caught there. The caller
                                 // must receive it with its type kept.
                                 if (i == 17) throw std::runtime_error("part");
                             }),
                 std::runtime_error);

    // Filled by the consumer without a lock, so this relies on the parts being consumed one at a
    // time.
    std::vector<std::size_t> consumed;
    std::vector<int> produced(200, 0), inner(64, 0);
    InOrder(
        produced.size(), 3, 4, [&](std::size_t i) { produced[i] = static_cast<int>(i) + 1; },
        [&](std::size_t i) {
            EXPECT_EQ(produced[i], static_cast<int>(i) + 1);
            consumed.push_back(i);
            // Starts a nested step while the outer one still has parts to produce. If the nested
            // step waited for workers that the outer one keeps busy, the test would hang here
            // instead of failing.
            if (i == 5) ParallelFor(inner.size(), 2, [&](std::size_t k) { ++inner[k]; });
        },
        [] {});
    EXPECT_EQ(consumed.size(), produced.size());
    EXPECT_TRUE(std::is_sorted(consumed.begin(), consumed.end()));
    EXPECT_EQ(std::count(inner.begin(), inner.end(), 1), 64);
    // A failing consumer stops the producers; the workers serve the next step.
    EXPECT_THROW(InOrder(
                     100, 3, 4, [](std::size_t) {},
                     [](std::size_t i) {
                         // Fails with most of the 100 parts still to come, so producers may be
                         // waiting for room at that moment. They have to be released before the
                         // exception can reach the caller.
                         if (i == 10) throw std::runtime_error("sink");
                     },
                     [] {}),
                 std::runtime_error);
    // Atomic because two steps started from two threads add to it at the same time. Each adds 0 to
    // 9, which is 45, so the total is 90.
    std::atomic<int> sum{0};
    std::thread other([&] { ParallelFor(10, 2, [&](std::size_t i) { sum += static_cast<int>(i); }); });
    ParallelFor(10, 3, [&](std::size_t i) { sum += static_cast<int>(i); });
    // The join must come before the sum is read, and also before the function ends, since the
    // thread refers to local variables.
    other.join();
    EXPECT_EQ(sum.load(), 90);
}

// The lines of a stretch of the input, counted 16 bytes at a time: every
// ending, across those 16 bytes and at the stretch's end, the same as
// counted byte by byte.
TEST(LineScanner, CountLinesOfEveryEnding) {
    // "\n\r" is the reverse of a pair and makes two line ends, unless an "\n" comes next and joins
    // its CR. The pieces are put together at random, so such meetings happen often.
    const char* pieces[] = {"\r\n", "\n", "\r", "ab", "1 NOTE x", "\n\r"};
    Numbers next{5};
    for (int round = 0; round < 200; ++round) {
        std::string in;
        while (in.size() < 80) in += pieces[next() % 6];
        // Twenty starting points cover each offset within 16 bytes, and the inner loop takes each
        // possible end, including the empty stretch and one that cuts a CR LF in half.
        for (std::size_t from = 0; from < 20; ++from) {
            for (std::size_t to = from; to <= in.size(); ++to) {
                // Any stretch with bytes in it has one line, and each line end that has a byte
                // after it starts another. "a\r\nb" gives 2: the CR is passed over because an LF
                // follows, and the LF counts. "a\r\n" gives 1, as its LF is the last byte. The
                // bound q + 1 < to also keeps the look at the next byte inside the stretch.
                std::uint64_t expected = from < to ? 1 : 0;
                for (std::size_t q = from; q + 1 < to; ++q)
                    expected += in[q] == '\n' || (in[q] == '\r' && in[q + 1] != '\n');
                ASSERT_EQ(platform::CountLines(std::string_view(in).substr(from, to - from)), expected)
                    << round << " " << from << " " << to;
            }
        }
    }
}

TEST(LineScanner, LinesOfEveryEnding) {
    using V = std::vector<std::string>;
    EXPECT_EQ(platform::SplitLines(""), V{});
    EXPECT_EQ(platform::SplitLines("a"), V{"a"});
    EXPECT_EQ(platform::SplitLines("a\r\n"), V{"a"});
    // The extra parentheses keep the preprocessor from splitting the macro's argument at the
    // commas inside the braces.
    EXPECT_EQ(platform::SplitLines("a\n\nb\r\rc\r\n\nd"), (V{"a", "", "b", "", "c", "", "d"}));
    // The length is given because the text begins with a NUL. The two NULs after the CR are
    // dropped from the text but still open a line, so the result ends with an empty one.
    EXPECT_EQ(platform::SplitLines(std::string("\0a\0\r\0\0", 6)), (V{"a", ""}));
    // Long lines across the scanner's 64-byte blocks, CR LF on a block edge.
    std::string a(63, 'a'), b(130, 'b');
    // With 63 letters in front, the CR is the last byte of the first 64-byte block and the LF the
    // first byte of the second, where a pair could be taken for two line ends.
    EXPECT_EQ(platform::SplitLines(a + "\r\n" + b + "\r" + b), (V{a, b, b}));
}

TEST(LineScanner, StreamReaderAcrossItsBuffer) {
    // The reader of files fills 64 KiB at a time: a CR LF and a lone CR
    // split between two fills.
    const std::string a(65535, 'a');
    // With 65535 letters in front, the next byte is the last of the first 64 KiB. In the first
    // text that is the CR of a pair whose LF arrives with the next fill; in the second it is a
    // lone CR, which can be told from a pair only after that fill; in the third the line's text
    // ends exactly there.
    for (const std::string& text : {a + "\r\nb\r", a + "\rc\n\n", a + "x\r\n"}) {
        // An anonymous file in memory, which gives the reader a real descriptor without leaving
        // anything on disk.
        int fd = memfd_create("lines", 0);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
        // Writing has moved the file offset to the end, so without this the reader would find
        // nothing.
        lseek(fd, 0, SEEK_SET);
        platform::StreamLineReader reader(fd);
        std::vector<std::string> got;
        std::string line;
        while (reader.Next(line)) got.push_back(line);
        close(fd);
        EXPECT_EQ(got, reference::Lines(text));
    }
}

TEST(Transform, RecordKeyIsFiveColumns) {
    using gedcom::RecordKind;
    // The key is made of the digits after the letter, filled up with blanks to five columns.
    // Longer numbers are cut, so 12345 and 123456789 share a key, and it can't replace the full
    // number for ordering.
    EXPECT_EQ(gedcom::RecordKey("0 @I12@ INDI", RecordKind::kIndividual), "12   ");
    EXPECT_EQ(gedcom::RecordKey("0 @I12345@ INDI", RecordKind::kIndividual), "12345");
    EXPECT_EQ(gedcom::RecordKey("0 @I123456789@ INDI", RecordKind::kIndividual), "12345");
    EXPECT_EQ(gedcom::RecordKey("0 @F7@ FAM", RecordKind::kFamily), "7    ");
    // A header that ends right after its letter gives five blanks, not an error.
    EXPECT_EQ(gedcom::RecordKey("0 @I", RecordKind::kIndividual), "     ");
    // RecordKeyOf takes the text of a whole record. The header here lacks its letter and ends in
    // blanks, and the key is the same as for "0 @I12@ INDI".
    EXPECT_EQ(gedcom::RecordKeyOf("0 @12@ INDI  \r\n1 NAME x\r\n", RecordKind::kIndividual), "12   ");
}

}  // namespace
