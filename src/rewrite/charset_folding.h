// How the rewrite treats the character set decided for a file (see
// gedcom/source_charset.h): UTF-8, UTF-16 (decoded first) and a file whose
// bytes are not the ANSEL it declares are not folded; ANSEL is folded by what
// its letters mean and every other set as Windows ANSI, each in the lines
// before the first character-set line that stops the folding.
#pragma once

#include <string>
#include <string_view>

#include "gedcom/source_charset.h"
#include "rewrite/transform.h"

namespace gedcom {

inline Folding FoldingOf(const CharsetDecision& decision) {
    switch (decision.charset) {
        case SourceCharset::kAnsel: return Folding::kAnsel;
        case SourceCharset::kOther: return Folding::kWindowsAnsi;
        default: return Folding::kNone;
    }
}

// The text of a UTF-16 file (with or without its byte-order mark) as UTF-8,
// its header's "1 CHAR" line made "1 CHAR UTF-8" (one added after "0 HEAD"
// when it has none); NUL characters are dropped.
std::string DecodeUtf16File(std::string_view input, bool bigEndian);

}  // namespace gedcom
