/*
 * Splits a leading particle off a surname, then builds from the remaining name a key for grouping
 * and a heading for display. Both go through SplitParticle, so a surname is grouped and headed by
 * the same part of it.
 */
#include "pagegen/public/surnames.h"

#include <array>

#include "gedcom/unicode.h"

namespace pagegen {

namespace {

// Changes ASCII letters only, one byte for one, so an offset found in the result also holds in the
// argument.
std::string Lower(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    return out;
}

// Longest first, so that "de la" is tried before "de".
constexpr std::array<const char*, 15> kParticles = {
    "van der", "van den", "von der", "de la", "de l'", "des", "de", "du", "d'", "le", "la", "van", "von", "di", "da"};

}  // namespace

SurnameParts SplitParticle(std::string_view surname) {
    SurnameParts parts;
    std::string text(surname);
    // The typographic apostrophe counts as the plain one.
    std::string plain;
    plain.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        if (text.compare(i, 3, "\xE2\x80\x99") == 0) {
            plain += '\'';
            i += 3;
        } else {
            plain += text[i++];
        }
    }
    std::string lower = Lower(plain);
    auto tryParticle = [&](const std::string& p) {
        if (lower.compare(0, p.size(), p) != 0) return false;
        std::size_t rest = p.size();
        // A particle without an apostrophe must end at a space: "Delmas" stays whole, while
        // "d'Arc" gives "d'" and "Arc".
        if (p.back() != '\'') {
            if (rest >= lower.size() || lower[rest] != ' ') return false;
            ++rest;
        }
        while (rest < plain.size() && plain[rest] == ' ') ++rest;
        std::string name = plain.substr(rest);
        if (gedcom::OrderKey(name).empty()) return false;  // the particle is the whole name
        parts.particle = p;
        parts.name = name;
        return true;
    };
    // The first match wins. "De La" has no space after "de la", so it goes on to "de", with the
    // name "La".
    for (const char* p : kParticles)
        if (tryParticle(p)) return parts;
    // Unsplit, the name keeps its typographic apostrophes; a split one, cut from plain, has plain
    // ones.
    parts.name = text;
    return parts;
}

std::string SurnameGroupKey(std::string_view surname) {
    SurnameParts parts = SplitParticle(surname);
    return gedcom::OrderKey(parts.name);
}

std::string SurnameHeading(std::string_view surname) {
    SurnameParts parts = SplitParticle(surname);
    std::string heading = gedcom::UpperText(parts.name);
    if (!parts.particle.empty()) heading += " (" + parts.particle + ")";
    return heading;
}

}  // namespace pagegen
