// Tables taken from the Unicode character database by
// make_unicode_tables.py; each is sorted by its first field.
#pragma once

#include <cstddef>
#include <cstdint>

namespace gedcom::tables {

// A letter and a combining mark that compose into one character.
struct Composition {
    std::uint32_t base, mark, composed;
};
struct CasePair {
    std::uint32_t lower, upper;
};
// A letter of the Latin blocks and the capital letters it is ordered as.
struct BaseLetter {
    std::uint32_t letter;
    const char* base;
};

extern const Composition kCompositions[];
extern const std::size_t kCompositionCount;
extern const CasePair kUpperCase[];
extern const std::size_t kUpperCaseCount;
extern const BaseLetter kBaseLetters[];
extern const std::size_t kBaseLetterCount;

}  // namespace gedcom::tables
