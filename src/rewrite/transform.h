// What the normalisation does to one line of a GEDCOM file, and how it tells
// record headers, their keys and their numbers. Lines here are texts without
// their line end and without NUL bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "text/helpers.h"

namespace gedcom {

enum class RecordKind { kNone, kIndividual, kFamily };

// The text without its trailing blanks (byte 32 only).
inline std::string_view TrimBlanks(std::string_view text) { return text::TrailingBlanksTrimmed(text); }

// A trimmed line that declares a character set which stops the folding: its
// first twelve characters are "1 CHAR IBMPC" or "1 CHAR UTF-8", or it is,
// whole, "1 CHAR ANSI". ANSEL, ASCII and the rest do not stop it.
bool DeclaresCharset(std::string_view trimmed);

// The record header fix of a trimmed line: a line beginning with "0 @" that
// ends with "INDI" and whose fourth character is not "I" gets an "I" after
// "0 @"; one that ends with "FAM" and whose fourth character is not "F" gets
// an "F". The letter inserted, or 0 when the line stays as it is.
char HeaderFixLetter(std::string_view trimmed);

// The kind of record a line (after the header fix) begins: "0 @I" an
// individual, "0 @F" a family.
inline RecordKind RecordKindOf(std::string_view fixed) {
    if (fixed.size() < 4 || fixed[0] != '0' || fixed[1] != ' ' || fixed[2] != '@') return RecordKind::kNone;
    if (fixed[3] == 'I') return RecordKind::kIndividual;
    if (fixed[3] == 'F') return RecordKind::kFamily;
    return RecordKind::kNone;
}

// How the lines that come before the character-set line that stops the
// folding are folded: not at all (UTF-8, UTF-16, GEDCOM 7), as Windows ANSI
// bytes, or as ANSEL.
enum class Folding { kNone, kWindowsAnsi, kAnsel };

// The accent folding of one byte (Windows ANSI): accented capitals become
// their plain letter, every other code from 126 to 255 gives 0 (removed);
// codes below 126 are kept.
inline unsigned char FoldByte(unsigned char b) {
    if (b < 126) return b;
    if (b >= 192 && b <= 197) return 'A';
    if (b == 199) return 'C';
    if (b >= 200 && b <= 203) return 'E';
    if (b >= 204 && b <= 207) return 'I';
    if (b >= 210 && b <= 214) return 'O';
    if (b >= 217 && b <= 220) return 'U';
    if (b == 221) return 'Y';
    return 0;
}

// The folding of one ANSEL byte from 127 up (the ASCII below it, the tilde
// included, is kept): the combining marks (which stand before their letter)
// dropped, the special letters and signs given their plain form (Ł L, Æ AE,
// ß ss, © (c) ...), everything else dropped. At most three bytes, "" when
// dropped.
std::string_view FoldAnselByte(unsigned char b);

// Some byte of the text has a code from 126 to 255 (folding changes it).
bool HasFoldableByte(std::string_view text);

// The most bytes TransformLine (and a pointer renamed after it) can write
// for a text of n bytes.
constexpr std::size_t MaxTransformedSize(std::size_t n) { return 3 * n + 2; }

// The line as it is written out, without its line end: trailing blanks
// removed, unless the line is continued (a CONC line follows it: its blanks
// are part of the text); when folding, the accents folded (and the blanks
// that this leaves at the end removed too, but for a continued line); then
// the record header fixed. (Folding comes before the header fix, so that
// every line of the output that looks like a record header is one, and a
// second normalisation finds the same records.) Writes into out (room for
// MaxTransformedSize(text.size()) bytes) and gives the length; letter, when
// given, gets the letter the header fix inserted, or 0.
std::size_t TransformLine(std::string_view text, Folding folding, bool continued, char* out, char* letter = nullptr);
std::string TransformLine(std::string_view text, Folding folding, bool continued = false);

// The raw bytes from p up to the next line end (NUL bytes skipped) form a
// CONC line: a level of 1 or more, one or more blanks, "CONC", then a blank
// or the line end. The line before it keeps its trailing blanks, whatever
// its own level.
bool IsConcLine(const char* p, const char* end);

// The identifier a line points to: its value (after the level, an optional
// "@XREF@" and the tag, separated by one blank each) is exactly "@ID@".
// Gives ID and its offset in the line, or "" when the value is no pointer.
std::string_view PointerOf(std::string_view line, std::size_t* at = nullptr);

// The identifier of a level-0 line "0 @ID@ ...", "" for none.
std::string_view XrefOf(std::string_view line);

// The trailer line.
inline bool IsTrailer(std::string_view out) { return out == "0 TRLR"; }

// The five-column key shown for a record header (after the header fix): characters 5 to 9 without "@" and the kind's
// letters
// ("I", "N", "D" for individuals; "F", "A", "M" for families), leading blanks
// dropped, filled with blanks to five columns.
std::string RecordKey(std::string_view fixedHeader, RecordKind kind);

// A record's number, from its header as written out (folded and fixed): the characters after
// "0 @I" (or "0 @F") up to the next "@" or the end of the line, without the
// kind's three letters and blanks; when what remains is one or more decimal
// digits, their value (leading zeros ignored, no upper bound).
struct RecordNumber {
    bool present = false;
    // The value when it has at most 19 significant digits.
    std::uint64_t value = 0;
    // More than 19 significant digits: then digits holds them all.
    bool big = false;
    std::string digits;
};
RecordNumber ParseRecordNumber(std::string_view outputHeader, RecordKind kind);

}  // namespace gedcom
