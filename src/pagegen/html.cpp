#include "pagegen/html.h"

namespace pagegen {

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
        from = i + 1;
    }
    out.append(text.substr(from));
}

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

}  // namespace pagegen
