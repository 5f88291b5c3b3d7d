/*
 * The decoded text is scanned once for the places to edit, kept as offsets, and changed only after
 * the scan: an existing character-set line is overwritten, otherwise one goes in behind the first
 * line. Text with neither such a line nor a leading "0 HEAD" comes back merely decoded.
 */
#include "rewrite/charset_folding.h"

namespace gedcom {

std::string DecodeUtf16File(std::string_view input, bool bigEndian) {
    const Detected bytes = DetectFromBytes(input);
    std::string text = Utf16ToUtf8(input.substr(bytes.bomLength), bigEndian);
    // The header's CHAR line, by its place in the text.
    std::size_t charBegin = std::string::npos, charEnd = 0, firstEnd = std::string::npos;
    bool headFirst = false;
    ForEachHeaderLine(text, [&](std::string_view l, const platform::Line& line) {
        const std::size_t at = static_cast<std::size_t>(line.begin - text.data());
        if (firstEnd == std::string::npos) {
            firstEnd = static_cast<std::size_t>(line.next - text.data());
            headFirst = TrimBlanks(l) == "0 HEAD";
        }
        if (TrimBlanks(l).substr(0, 6) == "1 CHAR") {
            charBegin = at;
            charEnd = static_cast<std::size_t>(line.contentEnd - text.data());
            return false;
        }
        return true;
    });
    if (charBegin != std::string::npos) {
        // Only the content is replaced, so the line keeps its own line end.
        text.replace(charBegin, charEnd - charBegin, "1 CHAR UTF-8");
    } else if (headFirst) {
        // After the first line, with its line end (or CR LF when it has none).
        std::string end = "\r\n";
        std::size_t contentEnd = text.find_first_of("\r\n");
        // For "0 HEAD\n0 TRLR" contentEnd is 6 and firstEnd 7: the new line goes in at 7 and ends
        // in "\n" too.
        if (contentEnd != std::string::npos && contentEnd < firstEnd)
            end = text.substr(contentEnd, firstEnd - contentEnd);
        else text.insert(firstEnd, end), firstEnd += end.size();
        text.insert(firstEnd, "1 CHAR UTF-8" + end);
    }
    return text;
}

}  // namespace gedcom
