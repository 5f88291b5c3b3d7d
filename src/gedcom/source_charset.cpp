/*
 * Settles one character set for an input by asking the evidence in a fixed order: UTF-16 bytes, a
 * byte-order mark, a GEDCOM version of 7, then the CHAR line, with the bytes themselves consulted
 * where the header does not decide. DecideCharset returns at the first source that answers, so
 * moving a test changes the result for files whose sources disagree. ScanHeader gathers the header
 * facts in one pass; ShapeOf, ByItsBytes and UnassignedAnsel look at the text beyond the header
 * too.
 */
#include "gedcom/source_charset.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "gedcom/unicode.h"
#include "text/helpers.h"

namespace gedcom {

namespace {

using text::StartsWith;

// Without blanks at either end, in capitals (A to Z only).
std::string UpperTrimmed(std::string_view text) {
    std::string out(text::TrailingBlanksTrimmed(text));
    // For a text of blanks only the search gives npos, and min turns that into the whole length,
    // so the result is empty.
    out.erase(0, std::min(out.size(), out.find_first_not_of(' ')));
    for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

// What the header says: its first CHAR line, the first version of its GEDC
// structure, and where the "0 HEAD" record ends when the text begins with it.
struct HeaderFacts {
    std::string charLine;  // "1 CHAR ..." without trailing blanks, "" for none
    std::string version;   // "" for none
    bool headFirst = false;
    std::uint64_t headEnd = 0;
};

// Goes through to the last header line even when both values are found, because headEnd has to
// reach the end of the record.
HeaderFacts ScanHeader(std::string_view text) {
    HeaderFacts h;
    bool inGedc = false, first = true;
    ForEachHeaderLine(text, [&](std::string_view l, const platform::Line& line) {
        std::string_view t = text::TrailingBlanksTrimmed(l);
        if (first) h.headFirst = t == "0 HEAD";
        first = false;
        // Moves on with each line, so it ends at the next level-0 line or the end of the text: "0
        // HEAD", "1 SOUR X", "0 TRLR" with LF ends give 7, then 16.
        h.headEnd = static_cast<std::uint64_t>(line.next - text.data());
        // Each level-1 line opens or closes the GEDC structure, so a "2 VERS" under "1 SOUR" is
        // not taken for the GEDCOM version.
        if (StartsWith(t, "1 ")) inGedc = t == "1 GEDC";
        // The prefix ends in a blank that trimming has removed from a line without a value, so a
        // bare "1 CHAR" counts as no CHAR line.
        if (h.charLine.empty() && StartsWith(t, "1 CHAR ")) h.charLine = std::string(t);
        if (inGedc && h.version.empty() && StartsWith(t, "2 VERS ")) h.version = UpperTrimmed(t.substr(7));
        return true;
    });
    return h;
}

// GEDCOM 7 and its revisions: "7", "7.0", "7.0.14", not "70" nor "5.5".
bool IsVersionSeven(std::string_view version) {
    return StartsWith(version, "7") && (version.size() == 1 || !std::isdigit(static_cast<unsigned char>(version[1])));
}

struct ByteShape {
    bool validUtf8 = true;
    bool high = false;  // some byte from 128 up
};

// Stops at the first invalid sequence. By then high is set as well, so callers must test validUtf8
// together with high.
ByteShape ShapeOf(std::string_view text) {
    ByteShape shape;
    for (std::size_t pos = 0; pos < text.size();) {
        // ASCII eight bytes at a time.
        std::uint64_t word;
        // memcpy reads the word at any alignment, and the mask keeps the top bit of each byte. A
        // word with a high byte in it is left to the single steps below.
        if (text.size() - pos >= 8 && (std::memcpy(&word, text.data() + pos, 8), (word & 0x8080808080808080u) == 0)) {
            pos += 8;
            continue;
        }
        if (static_cast<unsigned char>(text[pos]) < 0x80) {
            ++pos;
            continue;
        }
        shape.high = true;
        std::size_t len = ValidSequenceLength(text, pos);
        if (len == 0) {
            shape.validUtf8 = false;
            return shape;
        }
        pos += len;
    }
    return shape;
}

Charset ByItsBytes(std::string_view text) { return IsValidUtf8(text) ? Charset::kUtf8 : Charset::kWindows1252; }

// The codes that ANSEL leaves unassigned: how many, and the first one with
// its line (counted from 1); "" when there is none.
std::string UnassignedAnsel(std::string_view text) {
    std::uint64_t count = 0;
    std::size_t first = std::string_view::npos;
    // count++ runs only for an unassigned byte, so first is set once while the count goes on.
    for (std::size_t i = 0; i < text.size(); ++i)
        if (!AnselAssigns(static_cast<unsigned char>(text[i])) && count++ == 0) first = i;
    if (count == 0) return "";
    platform::LineScanner scanner(text);
    platform::Line line;
    std::uint64_t lineNumber = 0;
    while (scanner.Next(line)) {
        ++lineNumber;
        if (line.next > text.data() + first) break;
    }
    static const char kHex[] = "0123456789ABCDEF";
    const unsigned char b = static_cast<unsigned char>(text[first]);
    return std::to_string(count) + (count == 1 ? " byte" : " bytes") + " that ANSEL leaves unassigned, the first 0x" +
           kHex[b >> 4] + kHex[b & 15] + " on line " + std::to_string(lineNumber);
}

}  // namespace

const char* CharsetName(SourceCharset charset) {
    switch (charset) {
        case SourceCharset::kUtf8: return "UTF-8";
        case SourceCharset::kUtf16Le: return "UTF-16LE";
        case SourceCharset::kUtf16Be: return "UTF-16BE";
        case SourceCharset::kAnsel: return "ANSEL";
        case SourceCharset::kNotAnsel: return "not ANSEL";
        case SourceCharset::kOther: break;
    }
    return "ANSI/IBMPC/other";
}

CharsetDecision DecideCharset(std::string_view input) {
    CharsetDecision d;
    const Detected bytes = DetectFromBytes(input);
    d.bomLength = bytes.bomLength;
    const std::string_view text = input.substr(bytes.bomLength);
    // Must come before the header scan of the raw text, which compares single bytes and would not
    // recognise two-byte characters.
    if (bytes.sure && (bytes.charset == Charset::kUtf16Le || bytes.charset == Charset::kUtf16Be)) {
        const bool bigEndian = bytes.charset == Charset::kUtf16Be;
        d.charset = bigEndian ? SourceCharset::kUtf16Be : SourceCharset::kUtf16Le;
        d.reason = bytes.bomLength ? "byte-order mark" : "UTF-16 bytes";
        d.reading = Charset::kUtf8;
        // The header lies in the first few thousand characters.
        const std::string start =
            Utf16ToUtf8(text.substr(0, std::min<std::size_t>(text.size(), 1 << 16) & ~std::size_t{1}), bigEndian);
        // At most 65536 bytes were converted, an odd count rounded down (1001 to 1000) so that no
        // two-byte unit is cut in half. A CHAR line found there has no say.
        d.gedcom7 = IsVersionSeven(ScanHeader(start).version);
        return d;
    }
    const HeaderFacts h = ScanHeader(text);
    d.gedcom7 = IsVersionSeven(h.version);
    if (bytes.sure) {
        d.charset = SourceCharset::kUtf8;
        d.reason = "byte-order mark";
        d.reading = Charset::kUtf8;
        return d;
    }
    // Comes before the CHAR line is looked at: version 7.0 with "1 CHAR ANSEL" is still UTF-8.
    if (d.gedcom7) {
        d.charset = SourceCharset::kUtf8;
        d.reason = "GEDCOM " + h.version;
        d.reading = Charset::kUtf8;
        return d;
    }
    if (h.charLine.empty()) {
        const ByteShape shape = ShapeOf(text);
        // Pure ASCII is valid UTF-8 too but proves nothing, so it takes the other branch and gets
        // no CHAR line added.
        if (shape.validUtf8 && shape.high) {
            d.charset = SourceCharset::kUtf8;
            d.reason = "no CHAR line, UTF-8 bytes";
            d.reading = Charset::kUtf8;
            if (h.headFirst) d.charLineAt = h.headEnd;
        } else {
            d.charset = SourceCharset::kOther;
            d.reason = "no CHAR line";
            d.reading = shape.validUtf8 ? Charset::kUtf8 : Charset::kWindows1252;
        }
        return d;
    }
    d.reason = h.charLine;
    // charLine was stored only with the seven characters of "1 CHAR " in front, so the cut stays
    // within it.
    const std::string value = UpperTrimmed(std::string_view(h.charLine).substr(7));
    if (StartsWith(value, "UTF-8") || value == "UTF8") {
        d.charset = SourceCharset::kUtf8;
        d.reading = Charset::kUtf8;
    } else if (StartsWith(value, "ANSEL")) {
        // The declaration holds only if the whole text bears it out; one unassigned byte is enough
        // to choose the reading by the bytes instead.
        const std::string unassigned = UnassignedAnsel(text);
        if (unassigned.empty()) {
            d.charset = SourceCharset::kAnsel;
            d.reading = Charset::kAnsel;
        } else {
            d.charset = SourceCharset::kNotAnsel;
            d.reason += ", but " + unassigned;
            d.reading = ByItsBytes(text);
        }
    } else {
        d.charset = SourceCharset::kOther;
        const Charset named = CharsetFromName(value);
        const bool known = named == Charset::kWindows1252 || named == Charset::kCp437 || named == Charset::kAscii;
        // These names settle the reading without a look at the bytes; another name leaves it to
        // ShapeOf.
        if (known) {
            d.reading = named;
        } else if (const ByteShape shape = ShapeOf(text); shape.validUtf8 && shape.high) {
            // A name of no one-byte set ("UNICODE" without its two-byte
            // form, "MACINTOSH" ...) over bytes that are all UTF-8: folding
            // them as Windows ANSI would garble every accent.
            d.charset = SourceCharset::kUtf8;
            d.reason += ", UTF-8 bytes";
            d.reading = Charset::kUtf8;
        } else {
            d.reading = shape.validUtf8 ? Charset::kUtf8 : Charset::kWindows1252;
        }
    }
    return d;
}

}  // namespace gedcom
