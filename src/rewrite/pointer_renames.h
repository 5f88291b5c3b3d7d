// The records whose header gets its "I" or "F" (0 @3I@ INDI becomes
// 0 @I3I@ INDI), and the pointers that follow them: a line whose value is
// exactly "@3I@" gets "@I3I@". A renaming whose new name is already the
// identifier of another record, or whose old name also names a record that
// keeps it, is not applied to the pointers (they would point at the wrong
// record): it is kept as a clash for the check's report.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "rewrite/record_index.h"

namespace gedcom::engine {

// The old identifiers and their letters, in an open-addressing table of 8
// bytes a slot, so that a file whose every record is renamed needs little
// beside its index: a slot holds where the identifier lies (in the input,
// or in the few copies of identifiers that the input does not hold as they
// are), each ending at an "@".
class RenameTable {
public:
    void Reset(std::string_view in, std::size_t expected);
    // Adds id (whose bytes at where are followed by "@") with its letter;
    // the letter already there when id is in the table.
    char Insert(std::string_view id, std::uint64_t where, char letter);
    // An id's letter, 0 when it is not (or no longer) renamed.
    char Find(std::string_view id) const;
    void Erase(std::string_view id);
    std::size_t size() const { return count_; }
    // A place for an identifier that the input does not hold as it is.
    std::uint64_t Keep(std::string_view id);

private:
    std::size_t Slot(std::string_view id) const;  // where id is, or the free slot it would take
    std::string_view KeyOf(std::uint64_t slot) const;

    std::string_view in_;
    std::string kept_;
    std::vector<std::uint64_t> slots_;  // 0 free; else where + 1, and the letter in the top two bits
    std::size_t mask_ = 0, count_ = 0;
};

struct Renames {
    RenameTable letters;
    struct Clash {
        std::string id;      // the old identifier, whose pointers stay
        std::string reason;  // the identifier in the way
    };
    std::vector<Clash> clashes;

    bool empty() const { return letters.size() == 0; }
    // The line's pointer renamed in place (room for one more byte): its new
    // length; n when it has no pointer to a renamed record.
    std::size_t Apply(char* line, std::size_t n) const;
};

Renames ResolveRenames(std::string_view in, const Index& ix);

}  // namespace gedcom::engine
