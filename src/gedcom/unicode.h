// Small Unicode helpers for the pages: UTF-8 reading and writing, the
// composition of a letter with the combining marks that follow it, upper
// case, and the key of the French alphabetical order (accents and case
// ignored, then the text as written).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace gedcom {

void AppendUtf8(std::string& out, std::uint32_t cp);

// The code point at pos (advanced past it). An invalid sequence gives
// 0xFFFFFFFF and advances by one byte.
constexpr std::uint32_t kBadSequence = 0xFFFFFFFFu;
std::uint32_t NextCodePoint(std::string_view text, std::size_t& pos);

// The length of the valid UTF-8 sequence at pos, 0 when it is not one.
std::size_t ValidSequenceLength(std::string_view text, std::size_t pos);
bool IsValidUtf8(std::string_view text);

// The precomposed character of base + mark, or 0 when there is none.
std::uint32_t Compose(std::uint32_t base, std::uint32_t mark);
// Every letter followed by combining marks that compose is replaced by the
// precomposed character (é for e + U+0301); the rest is kept.
std::string ComposeText(std::string_view utf8);
// The same, in the text's own room when there is nothing to compose.
std::string ComposeText(std::string&& utf8);

std::uint32_t UpperCodePoint(std::uint32_t cp);
std::string UpperText(std::string_view utf8);

// The text reduced to capital letters without accents (É to E, œ to OE,
// ß to SS), digits kept, everything else dropped: the first key of the
// alphabetical order. Letters of other scripts are kept, upper-cased.
std::string OrderKey(std::string_view utf8);
// Compares by OrderKey, then by the upper-cased text, then by the bytes.
int CompareFrench(std::string_view a, std::string_view b);

}  // namespace gedcom
