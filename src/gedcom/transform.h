// What the normalisation does to one line of a GEDCOM file, and how it tells
// record headers, their keys and their numbers. Lines here are texts without
// their line end and without NUL bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace gedcom {

enum class RecordKind { kNone, kIndividual, kFamily };

// The text without its trailing blanks (byte 32 only).
inline std::string_view TrimBlanks(std::string_view text) {
    std::size_t n = text.size();
    while (n > 0 && text[n - 1] == ' ') --n;
    return text.substr(0, n);
}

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

// Some byte of the text has a code from 126 to 255 (folding changes it).
bool HasFoldableByte(std::string_view text);

// The most bytes TransformLine can write for a text of n bytes.
constexpr std::size_t MaxTransformedSize(std::size_t n) { return n + 1; }

// The line as it is written out, without its line end: trailing blanks
// removed; when fold is set, the accents folded and the blanks that this
// leaves at the end removed too; then the record header fixed. (Folding
// comes before the header fix, so that every line of the output that looks
// like a record header is one, and a second normalisation finds the same
// records.) Writes into out (room for MaxTransformedSize(text.size())
// bytes) and gives the length.
std::size_t TransformLine(std::string_view text, bool fold, char* out);
std::string TransformLine(std::string_view text, bool fold);

// The five-column key shown for a record header (after the header fix): characters 5 to 9 without "@" and the kind's letters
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
