/*
 * Turns plain text and numbers into the pieces the pages are built from. The Append functions add
 * to the end of the caller's string and leave what it already holds, so a page grows in one
 * buffer; the two number functions return a new string. AppendEscapedLines rests on AppendEscaped
 * for each line, while AppendJsString has its own rules because it writes for a script and not for
 * markup. Nothing is kept between calls.
 */
#include "pagegen/html.h"

#include <cstdint>

#include "gedcom/unicode.h"

namespace pagegen {

// Copies the text in runs: from marks the first byte not yet written, and a run goes out only when
// a character needs a reference. Bytes of multi-byte UTF-8 characters match no case and pass
// through unchanged.
void AppendEscaped(std::string& out, std::string_view text) {
    std::size_t from = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char* ref;
        switch (text[i]) {
            case '&': ref = "&amp;"; break;
            case '<': ref = "&lt;"; break;
            case '>': ref = "&gt;"; break;
            case '"': ref = "&quot;"; break;
            case '\'': ref = "&#39;"; break;
            default: continue;
        }
        out.append(text.substr(from, i - from));
        out += ref;
        // The next run starts after the replaced character, so that it is not written a second
        // time in its raw form.
        from = i + 1;
    }
    // The tail after the last reference, or the whole text if nothing was replaced. When the last
    // character was replaced, from equals the size and substr gives an empty view.
    out.append(text.substr(from));
}

// The text is split before it is escaped, since escaping afterwards would turn the br tags
// themselves into visible text. "a\nb" gives a, the tag, then b; a text that ends in a line end
// also ends in a tag, and an empty text adds nothing.
void AppendEscapedLines(std::string& out, std::string_view text) {
    std::size_t from = 0;
    for (;;) {
        std::size_t nl = text.find('\n', from);
        AppendEscaped(out, text.substr(from, nl == std::string_view::npos ? std::string_view::npos : nl - from));
        if (nl == std::string_view::npos) break;
        out += "<br>\n";
        from = nl + 1;
    }
}

void AppendJsString(std::string& out, std::string_view text) {
    static const char kHex[] = "0123456789abcdef";
    auto unit = [&](std::uint32_t u) {
        const char escape[] = {'\\', 'u', kHex[(u >> 12) & 15], kHex[(u >> 8) & 15], kHex[(u >> 4) & 15], kHex[u & 15]};
        out.append(escape, sizeof escape);
    };
    out += '"';
    // What needs no escape is copied a run at a time.
    auto plain = [](char c) { return c >= 0x20 && c < 0x7F && c != '"' && c != '\\' && c != '<' && c != '>'; };
    // Each round copies a plain run, then decodes one code point; NextCodePoint moves pos past it,
    // which is what lets the loop end.
    for (std::size_t pos = 0; pos < text.size();) {
        std::size_t run = pos;
        while (run < text.size() && plain(text[run])) ++run;
        out.append(text, pos, run - pos);
        if ((pos = run) == text.size()) break;
        std::uint32_t cp = gedcom::NextCodePoint(text, pos);
        // Malformed UTF-8 becomes the replacement character U+FFFD, so bad input still gives a
        // valid literal.
        if (cp == gedcom::kBadSequence) cp = 0xFFFD;
        if (cp == '"' || cp == '\\') {
            out += '\\';
            out += static_cast<char>(cp);
        } else if (cp >= 0x20 && cp < 0x7F && cp != '<' && cp != '>') {
            out += static_cast<char>(cp);
        } else if (cp < 0x10000) {
            unit(cp);
        } else {
            cp -= 0x10000;
            unit(0xD800 + (cp >> 10));
            unit(0xDC00 + (cp & 0x3FF));
        }
    }
    out += '"';
}

std::string FrenchNumber(std::size_t n) {
    std::string digits = std::to_string(n), out;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // A space goes before a digit when a multiple of three digits remains: in 12345 that is at
        // i = 2, with three left. The test on i keeps 123 from starting with a space.
        if (i > 0 && (digits.size() - i) % 3 == 0) out += "\u00a0";
        out += digits[i];
    }
    return out;
}

// Negative years are those before our era, with no shift by one: -44 gives "44 av. J.-C.".
std::string YearText(int year) { return year < 0 ? std::to_string(-year) + " av. J.-C." : std::to_string(year); }

}  // namespace pagegen
