/*
 * Byte-string helpers that return a new string and leave the caller's text alone. The replacing
 * and case functions keep the length, which lets CapitaliseWords use positions found in one string
 * to change another. The field functions give exactly the width asked for, or an empty string when
 * it is zero or less.
 */
#include "text/helpers.h"

namespace text {

namespace {
bool InSet(char c, const std::string& set) { return set.find(c) != std::string::npos; }
}  // namespace

std::string UpperAscii(std::string text) {
    for (char& c : text)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return text;
}

std::string LowerAscii(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

std::string TrimTrailingBlanks(std::string text) {
    text.resize(TrailingBlanksTrimmed(text).size());
    return text;
}

// Runs shrink to one blank first, so removing a single blank at each end is enough: "  a  b "
// gives "a b", and a text of blanks gives an empty one.
std::string SquashBlanks(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        if (c == ' ' && !out.empty() && out.back() == ' ') continue;
        out.push_back(c);
    }
    if (!out.empty() && out.front() == ' ') out.erase(0, 1);
    if (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
}

// Lowers everything, then raises the first letter and each letter after a separator: "JEAN-PAUL
// d'arc" gives "Jean-Paul D'Arc".
std::string CapitaliseWords(const std::string& text) {
    if (text.empty()) return text;
    std::string word = LowerAscii(text);
    word = UpperAscii(word.substr(0, 1)) + word.substr(1);
    // Trimming ensures that every blank found has a character after it, so p + 1 stays inside the
    // word.
    std::string search = TrimTrailingBlanks(ReplaceAll(word, "_/:\\;,.-()'[]{}", " "));
    for (std::size_t p = search.find(' '); p != std::string::npos; p = search.find(' ', p + 1)) {
        char& c = word[p + 1];
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return word;
}

// Swaps byte for byte using just the first character of replacement, so positions do not shift.
std::string ReplaceAll(const std::string& text, const std::string& set, const std::string& replacement) {
    if (set.empty() || replacement.empty()) return text;
    std::string out = text;
    for (char& c : out)
        if (InSet(c, set)) c = replacement[0];
    return out;
}

// Cuts to the width before trimming and centring. An odd spare blank goes to the right: "abc" in 8
// gets 2 blanks before and 3 after.
std::string CentreInField(const std::string& text, int width) {
    if (width <= 0) return std::string();
    std::string cut = TrimTrailingBlanks(text.substr(0, static_cast<std::size_t>(width)));
    std::size_t left = (static_cast<std::size_t>(width) - cut.size()) / 2;
    std::string out(left, ' ');
    out += cut;
    out.resize(static_cast<std::size_t>(width), ' ');
    return out;
}

std::string RemoveChars(const std::string& text, const std::string& set) {
    if (set.empty()) return text;
    std::string out;
    out.reserve(text.size());
    for (char c : text)
        if (!InSet(c, set)) out.push_back(c);
    return out;
}

// Drops leading blanks, then cuts or pads on the right to the width.
std::string LeftInField(const std::string& text, int width) {
    if (width <= 0) return std::string();
    std::size_t start = text.find_first_not_of(' ');
    std::string out = start == std::string::npos ? std::string() : text.substr(start);
    out.resize(static_cast<std::size_t>(width), ' ');
    return out;
}

}  // namespace text
