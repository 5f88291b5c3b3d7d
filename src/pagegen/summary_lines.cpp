/*
 * Turns the counts of a run into French lines ready to show. SummaryLines builds each sentence
 * whole and hands it to Add, which has WrapLine cut it at kSummaryWidth and appends the pieces, so
 * one sentence can give several lines. Widths are counted in UTF-8 characters, not bytes, because
 * the accented text would otherwise break too early.
 */
#include "pagegen/summary_lines.h"

#include "pagegen/site/missing_pictures.h"

namespace pagegen {

namespace {

std::size_t Characters(const std::string& s) {
    std::size_t n = 0;
    // Continuation bytes (10xxxxxx) are skipped, so "é", two bytes, counts as one.
    for (unsigned char c : s) n += (c & 0xC0) != 0x80;
    return n;
}

void Add(std::vector<std::string>& lines, const std::string& text) {
    for (std::string& line : WrapLine(text, kSummaryWidth)) lines.push_back(std::move(line));
}

std::string Plural(std::size_t n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n > 1 ? many : one);
}

}  // namespace

std::vector<std::string> WrapLine(const std::string& text, std::size_t width) {
    std::vector<std::string> lines;
    std::string line, word;
    auto flush = [&] {
        if (line.empty()) return;
        lines.push_back(line);
        line.clear();
    };
    auto place = [&] {
        if (word.empty()) return;
        // The 1 is the joining blank: at width 64, a line of 60 takes a word of 3 but not one of
        // 4.
        if (!line.empty() && Characters(line) + 1 + Characters(word) > width) flush();
        // A word longer than a line is cut.
        while (Characters(word) > width) {
            flush();
            std::size_t cut = 0, chars = 0;
            while (cut < word.size() && chars < width) {
                // Continuation bytes stay with their lead byte, so a cut never splits a character.
                ++cut;
                while (cut < word.size() && (static_cast<unsigned char>(word[cut]) & 0xC0) == 0x80) ++cut;
                ++chars;
            }
            lines.push_back(word.substr(0, cut));
            word.erase(0, cut);
        }
        if (!word.empty()) line += (line.empty() ? "" : " ") + word;
        word.clear();
    };
    for (char c : text) {
        // Blanks in a row count as one, since place() ignores an empty word.
        if (c == ' ') place();
        else word += c;
    }
    place();
    flush();
    return lines;
}

// Doubling avoids a rounded half: 3 living of 5 gives 6 > 5, true; 2 of 4 gives 4 > 4, false.
bool MostlyLiving(const SiteSummary& summary) { return summary.people > 0 && summary.living * 2 > summary.people; }

std::vector<std::string> SummaryLines(const SiteSummary& summary) {
    std::vector<std::string> lines;
    Add(lines, "Personnes publiées : " + std::to_string(summary.people - summary.living) +
                   " ; tenues pour vivantes : " + std::to_string(summary.living));
    Add(lines, "Fichiers écrits : " + std::to_string(summary.written) + " ; inchangés : " +
                   std::to_string(summary.unchanged) + " ; pages retirées : " + std::to_string(summary.removed));
    Add(lines, "Images copiées : " + std::to_string(summary.picturesCopied) +
                   " ; plan du site : " + (summary.sitemapWritten ? "écrit" : "non écrit"));
    // Zero adds no line, so Plural is only given 1 or more here.
    if (std::size_t n = summary.missingPictures) {
        std::string text = Plural(n, "image introuvable ou illisible", "images introuvables ou illisibles");
        if (!summary.missingPictureList.empty())
            text += std::string(n > 1 ? ", nommées" : ", nommée") + " dans " + kMissingPicturesFile +
                    " à côté de GEDCOM.GED";
        Add(lines, text);
    }
    if (MostlyLiving(summary))
        Add(lines,
            "Plus de la moitié des personnes sont tenues pour vivantes, faute de dates : voir README.md, "
            "« What the site publishes » (1 DEAT Y marque un décès sans date).");
    return lines;
}

}  // namespace pagegen
