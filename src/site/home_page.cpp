/*
 * Builds the home page as a fixed series of text lines around three typed answers and the current
 * date. WriteHomePage opens the output file, sends each line through one small writer and leaves
 * the file open for a later close. Typed answers pass through HtmlEscape before they join the
 * markup, while the fixed French text already carries its accents as entities.
 */
#include "site/home_page.h"

#include <cstdint>

#include "app/published_years.h"
#include "platform/dos_files.h"
#include "screen/cp437.h"
#include "text/today.h"

namespace site {

namespace {

const std::string kQuote = "\"";

std::string Quoted(const std::string& text) { return kQuote + text + kQuote; }

}  // namespace

// Works byte by byte, so "A&B" becomes "A&amp;B" and byte 130, the e acute of code page 437,
// becomes "&#233;".
std::string HtmlEscape(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        // A plain char may be signed, and bytes from 128 up would then compare as negative and
        // miss the test below.
        auto byte = static_cast<std::uint8_t>(c);
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            default:
                if (byte >= 128)
                    out += "&#" + std::to_string(static_cast<std::uint32_t>(video::Cp437ToUnicode(byte))) + ";";
                else out.push_back(c);
        }
    }
    return out;
}

void WriteHomePage(const WebmasterDetails& details) {
    dos::Files& files = dos::OpenFiles();
    files.OpenForOutput(kHomePageFile, kHomePagePath);
    auto write = [&](const std::string& line) { files.WriteLine(kHomePageFile, line); };
    // Starts with the ">" that ends the FONT tag begun by the font helper, then opens the
    // paragraph that each caller closes with "</P>".
    const std::string centred = "><P ALIGN=" + Quoted("CENTER") + ">";
    auto font = [&](int size, const std::string& colour) {
        return "<B><FONT SIZE=" + std::to_string(size) + " COLOR=" + Quoted(colour) + centred;
    };

    write("<HTML>");
    write("<HEAD>");
    std::string today = text::TodayDdMmYyyy();
    write("<META NAME=" + Quoted("Date") + " CONTENT=" + Quoted(today) + ">");
    write("<BODY LINK=" + Quoted("#0000ff") + " VLINK=" + Quoted("#800080") + " BACKGROUND=" + Quoted("IMAGE1.JPG") +
          ">");
    write(font(6, "#000080") + "La Page de G&eacute;n&eacute;alogie</P>");
    write(font(6, "#000080") + "de " + HtmlEscape(details.firstName) + " " + HtmlEscape(details.name) + "</P>");
    // The address sits inside a quoted attribute, so a double quote in it must be an entity or it
    // would end the HREF early.
    write(font(4, "#000080") + "<A HREF=" + kQuote + "mailto:" + HtmlEscape(details.email) + kQuote +
          "><B>Ecrivez-moi</B></A></P></BODY>");
    today = text::TodayDdMmYyyy();
    write(font(4, "#000080") + "mise &agrave; jour le " + today + "</P>");
    write(font(3, "#000000") + "Pour les respect des lois, les dates apr&egrave;s " +
          std::to_string(app::kLastShownYear) + " sont volontairement supprim&eacute;es</P>");
    write("");
}

}  // namespace site
