// String and keyboard helpers shared by every part of TILBERON.
// Texts are byte strings in code page 437; a blank is byte 32 only and
// case changes touch only A-Z and a-z.
#pragma once

#include <string>
#include <string_view>

namespace text {

std::string SquashBlanks(const std::string& text);
std::string CapitaliseWords(const std::string& text);
std::string ReplaceAll(const std::string& text, const std::string& set, const std::string& replacement);
std::string CentreInField(const std::string& text, int width);
std::string RemoveChars(const std::string& text, const std::string& set);
std::string LeftInField(const std::string& text, int width);

// Letters a-z to A-Z (UpperAscii) or A-Z to a-z (LowerAscii); nothing else changes.
std::string UpperAscii(std::string text);
std::string LowerAscii(std::string text);
inline bool StartsWith(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

// The text without its trailing blanks (byte 32 only).
std::string TrimTrailingBlanks(std::string text);
inline std::string_view TrailingBlanksTrimmed(std::string_view text) {
    std::size_t n = text.size();
    while (n > 0 && text[n - 1] == ' ') --n;
    return text.substr(0, n);
}

}  // namespace text
