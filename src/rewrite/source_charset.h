// The character set of a file to be rewritten, decided once from its start
// (a byte-order mark, the pattern of UTF-16 text) and its header (its
// "1 CHAR" line, or "1 GEDC" / "2 VERS 7.x", which makes a GEDCOM 7 file
// UTF-8 without any CHAR line), before anything is folded.
#pragma once

#include <string>
#include <string_view>

#include "rewrite/transform.h"

namespace gedcom {

enum class SourceCharset {
    kUtf8,      // nothing folded
    kUtf16Le,   // decoded, written as UTF-8, nothing folded
    kUtf16Be,
    kAnsel,     // folded by what ANSEL means, up to a line that stops the folding
    kByLine,    // Windows ANSI, IBMPC, none declared, anything else: folded as Windows ANSI up to such a line
};

struct CharsetDecision {
    SourceCharset charset = SourceCharset::kByLine;
    // What the decision rests on, for the check's report: "1 CHAR ANSEL",
    // "byte-order mark", "GEDCOM 7.0", "no CHAR line" ...
    std::string reason;
    Folding folding() const {
        switch (charset) {
            case SourceCharset::kAnsel: return Folding::kAnsel;
            case SourceCharset::kByLine: return Folding::kWindowsAnsi;
            default: return Folding::kNone;
        }
    }
    bool utf16() const { return charset == SourceCharset::kUtf16Le || charset == SourceCharset::kUtf16Be; }
};

// "UTF-8", "UTF-16LE", "UTF-16BE", "ANSEL", "ANSI/IBMPC/other".
const char* CharsetName(SourceCharset charset);

CharsetDecision DecideCharset(std::string_view input);

// The text of a UTF-16 file (with or without its byte-order mark) as UTF-8,
// its header's "1 CHAR" line made "1 CHAR UTF-8" (one added after "0 HEAD"
// when it has none); NUL characters are dropped.
std::string DecodeUtf16File(std::string_view input, bool bigEndian);

}  // namespace gedcom
