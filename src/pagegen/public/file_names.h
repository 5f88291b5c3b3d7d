// The file names of the pages. A name is made only of letters, digits,
// "-" and "_": every other byte of an identifier or a surname is written
// as "_" and two hexadecimal digits (and "_" itself as "_5F"), so that no
// identifier can lead a path out of its folder. Two names that differ
// only in letter case, or a name DOS keeps for a device, get a "__2",
// "__3" ... suffix, which no encoded name can hold.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace pagegen {

// The encoded form of any bytes; "__0" for an empty text.
std::string SafeStem(std::string_view text);

// A surname as a readable file stem: accents dropped, capitals, blanks
// and apostrophes as "-" ("d'Alembert" gives "D-ALEMBERT"), then encoded.
std::string SurnameStem(std::string_view surname);

class FileNamer {
public:
    // reserved: stems already taken in the folder ("INDEX" for index.htm).
    explicit FileNamer(std::initializer_list<const char*> reserved = {});
    // Room for n stems.
    void Reserve(std::size_t n);
    // A stem not given before (letter case ignored), made from base.
    std::string Claim(const std::string& base);

private:
    // Takes a stem in capitals: false when it was taken already.
    bool Take(std::string_view key);
    void Grow(std::size_t slots);
    std::string_view Key(std::uint64_t slot) const {
        return std::string_view(keys_).substr(slot >> 32, slot & 0xFFFFFFFF);
    }

    // The stems taken, in capitals, one after another, and a table of
    // them by hash: each slot the place of one in keys_ (its offset, then
    // its length, in 32 bits each), kEmpty for none.
    static constexpr std::uint64_t kEmpty = ~std::uint64_t{0};
    std::string keys_;
    std::vector<std::uint64_t> slots_;
    std::size_t taken_ = 0;
};

}  // namespace pagegen
