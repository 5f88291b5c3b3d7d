/*
 * Decides which character set a file is in, and turns a UTF-16 file into UTF-8 text whose header
 * says so. DecideCharset takes sure evidence from the bytes first, then a GEDCOM 7 version in the
 * header, then the CHAR line, and otherwise falls back to folding by line. Both it and
 * DecodeUtf16File walk the header through ForEachHeaderLine, which stops early when the callback
 * returns false. DecodeUtf16File does not consult the decision: its caller passes the byte order.
 */
#include "rewrite/source_charset.h"

#include <cctype>

#include "gedcom/charset.h"
#include "platform/text_lines.h"

namespace gedcom {

namespace {

bool StartsWith(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && text.compare(0, prefix.size(), prefix) == 0;
}

std::string Upper(std::string_view text) {
    std::string out(TrimBlanks(text));
    std::size_t start = out.find_first_not_of(' ');
    out.erase(0, start == std::string::npos ? out.size() : start);
    // The cast matters because toupper is undefined for negative values, which bytes from 128 up
    // are where char is signed.
    for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

// The lines of the header record: from the first line up to the next level-0
// one; none when the first line begins an individual or a family (the
// rewrite moves it: only lines that stay first decide).
template <typename Fn>
void ForEachHeaderLine(std::string_view text, Fn fn) {
    platform::LineScanner scanner(text);
    platform::Line line;
    std::string scratch;
    bool first = true;
    while (scanner.Next(line)) {
        std::string_view l = platform::LineText(line, scratch);
        // The first line is exempt, since a leading "0 HEAD" would otherwise end the walk at once.
        if (!first && StartsWith(l, "0")) return;
        // Tested after the header fix, so "0 @12@ INDI", which becomes "0 @I12@ INDI", counts as
        // an individual too.
        if (first && RecordKindOf(TransformLine(l, Folding::kWindowsAnsi)) != RecordKind::kNone) return;
        first = false;
        if (!fn(l, line)) return;
    }
}

}  // namespace

const char* CharsetName(SourceCharset charset) {
    switch (charset) {
        case SourceCharset::kUtf8: return "UTF-8";
        case SourceCharset::kUtf16Le: return "UTF-16LE";
        case SourceCharset::kUtf16Be: return "UTF-16BE";
        case SourceCharset::kAnsel: return "ANSEL";
        case SourceCharset::kByLine: break;
    }
    return "ANSI/IBMPC/other";
}

CharsetDecision DecideCharset(std::string_view input) {
    CharsetDecision d;
    const Detected bytes = DetectFromBytes(input);
    if (bytes.sure && bytes.charset == Charset::kUtf16Le) return {SourceCharset::kUtf16Le, bytes.bomLength ? "byte-order mark" : "UTF-16 bytes"};
    if (bytes.sure && bytes.charset == Charset::kUtf16Be) return {SourceCharset::kUtf16Be, bytes.bomLength ? "byte-order mark" : "UTF-16 bytes"};
    if (bytes.sure && bytes.charset == Charset::kUtf8) return {SourceCharset::kUtf8, "byte-order mark"};
    std::string charLine, version;
    bool inGedc = false;
    ForEachHeaderLine(input, [&](std::string_view l, const platform::Line&) {
        std::string_view t = TrimBlanks(l);
        // A level-1 line sets or clears the flag, so a "2 VERS" below "1 SOUR" is not taken for
        // the GEDCOM version.
        if (StartsWith(t, "1 ")) inGedc = t == "1 GEDC";
        if (charLine.empty() && StartsWith(t, "1 CHAR ")) charLine = std::string(t);
        if (inGedc && version.empty() && StartsWith(t, "2 VERS ")) version = std::string(TrimBlanks(t.substr(7)));
        // Goes on to the header's end even with a CHAR line in hand, because a version 7 found
        // later overrides it.
        return true;
    });
    if (StartsWith(version, "7")) return {SourceCharset::kUtf8, "GEDCOM " + version};
    if (!charLine.empty()) {
        std::string value = Upper(std::string_view(charLine).substr(7));
        if (StartsWith(value, "UTF-8") || value == "UTF8") return {SourceCharset::kUtf8, charLine};
        if (StartsWith(value, "ANSEL")) return {SourceCharset::kAnsel, charLine};
        return {SourceCharset::kByLine, charLine};
    }
    d.reason = "no CHAR line";
    return d;
}

std::string DecodeUtf16File(std::string_view input, bool bigEndian) {
    const Detected bytes = DetectFromBytes(input);
    std::string text = Utf16ToUtf8(input.substr(bytes.bomLength), bigEndian);
    // The header's CHAR line, by its place in the text.
    std::size_t charBegin = std::string::npos, charEnd = 0, firstEnd = std::string::npos;
    bool headFirst = false;
    ForEachHeaderLine(text, [&](std::string_view l, const platform::Line& line) {
        // Offsets rather than pointers, and no edit before the walk is over: changing text could
        // move the buffer the lines point into.
        const std::size_t at = static_cast<std::size_t>(line.begin - text.data());
        if (firstEnd == std::string::npos) {
            firstEnd = static_cast<std::size_t>(line.next - text.data());
            headFirst = TrimBlanks(l) == "0 HEAD";
        }
        if (StartsWith(TrimBlanks(l), "1 CHAR")) {
            charBegin = at;
            charEnd = static_cast<std::size_t>(line.contentEnd - text.data());
            return false;
        }
        return true;
    });
    if (charBegin != std::string::npos) {
        // Replaces the content only, so the line keeps its own line end.
        text.replace(charBegin, charEnd - charBegin, "1 CHAR UTF-8");
    } else if (headFirst) {
        // After the first line, with its line end (or CR LF when it has none).
        std::string end = "\r\n";
        std::size_t contentEnd = text.find_first_of("\r\n");
        // With "0 HEAD\n" contentEnd is 6 and firstEnd 7, so "\n" is reused; with a bare "0 HEAD"
        // a CR LF is added first and firstEnd moves from 6 to 8.
        if (contentEnd != std::string::npos && contentEnd < firstEnd) end = text.substr(contentEnd, firstEnd - contentEnd);
        else text.insert(firstEnd, end), firstEnd += end.size();
        text.insert(firstEnd, "1 CHAR UTF-8" + end);
    }
    return text;
}

}  // namespace gedcom
