// The character set of a GEDCOM file, decided once from its start (a
// byte-order mark, the pattern of UTF-16 text), its header (its "1 CHAR"
// line, or "1 GEDC" / "2 VERS 7.x", which makes a GEDCOM 7 file UTF-8
// without any CHAR line) and its bytes, before anything reads it: the page
// generator's reader decodes the file by this decision and the rewrite
// folds it by the same one.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "gedcom/charset.h"
#include "platform/text_lines.h"

namespace gedcom {

enum class SourceCharset {
    kUtf8,     // declared, a byte-order mark, GEDCOM 7, or bytes that are all valid UTF-8 with
               // at least one from 128 up, under no CHAR line or one naming no one-byte set
    kUtf16Le,  // a byte-order mark or the pattern of UTF-16 bytes
    kUtf16Be,
    kAnsel,     // declared, and every byte is one that ANSEL gives a meaning
    kNotAnsel,  // declared ANSEL, but holding codes that ANSEL leaves unassigned: not ANSEL
    kOther,     // ANSI, IBMPC, ASCII, or another name or none and bytes that are not such UTF-8
};

struct CharsetDecision {
    SourceCharset charset = SourceCharset::kOther;
    // What the decision rests on, for the check's report: "1 CHAR ANSEL",
    // "byte-order mark", "GEDCOM 7.0", "no CHAR line" ... and, for a file
    // that is not ANSEL, why.
    std::string reason;
    // How the reader decodes the values (a UTF-16 file once made UTF-8):
    // the set named by the CHAR line when it names one it knows; a name it
    // does not know, a file with no CHAR line and one that is not ANSEL are
    // read as UTF-8 when their bytes are valid UTF-8, else as Windows-1252
    // (every byte is kept, shown as that code page shows it).
    Charset reading = Charset::kUtf8;
    std::size_t bomLength = 0;
    // The header's GEDC version is 7 (7, 7.0, 7.0.14 ...).
    bool gedcom7 = false;
    // UTF-8 because no CHAR line says otherwise: where a rewrite puts the
    // "1 CHAR UTF-8" line, as the last line of the "0 HEAD" record (the
    // start of the next level-0 line, or the end of the text). kNoPlace when
    // there is nothing to add, or the file does not begin with "0 HEAD".
    static constexpr std::uint64_t kNoPlace = UINT64_MAX;
    std::uint64_t charLineAt = kNoPlace;

    bool utf16() const { return charset == SourceCharset::kUtf16Le || charset == SourceCharset::kUtf16Be; }
};

// "UTF-8", "UTF-16LE", "UTF-16BE", "ANSEL", "not ANSEL", "ANSI/IBMPC/other".
const char* CharsetName(SourceCharset charset);

CharsetDecision DecideCharset(std::string_view input);

// The lines of the header record of a text: from its first line up to the
// next line that begins with "0"; none when the first line is itself a
// record's ("0 @ID@ ..."; the header has no identifier). fn(text, line)
// gets each one's text (without NUL bytes) and the line; it returns false
// to stop.
template <typename Fn>
void ForEachHeaderLine(std::string_view text, Fn fn) {
    platform::LineScanner scanner(text);
    platform::Line line;
    std::string scratch;
    bool first = true;
    while (scanner.Next(line)) {
        std::string_view l = platform::LineText(line, scratch);
        if (first ? l.substr(0, 3) == "0 @" : l.substr(0, 1) == "0") return;
        first = false;
        if (!fn(l, line)) return;
    }
}

}  // namespace gedcom
