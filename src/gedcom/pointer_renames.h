// The records whose header gets its "I" or "F" (0 @3I@ INDI becomes
// 0 @I3I@ INDI), and the pointers that follow them: a line whose value is
// exactly "@3I@" gets "@I3I@". A renaming whose new name is already the
// identifier of another record, or whose old name also names a record that
// keeps it, is not applied to the pointers (they would point at the wrong
// record): it is kept as a clash for the check's report.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "gedcom/record_index.h"

namespace gedcom::engine {

struct Renames {
    std::unordered_map<std::string_view, char> letters;  // old identifier, the letter put before it
    std::deque<std::string> owned;                        // identifiers that are not as in the input
    struct Clash {
        std::string id;      // the old identifier, whose pointers stay
        std::string reason;  // the identifier in the way
    };
    std::vector<Clash> clashes;

    bool empty() const { return letters.empty(); }
    // The line's pointer renamed in place (room for one more byte): its new
    // length; n when it has no pointer to a renamed record.
    std::size_t Apply(char* line, std::size_t n) const;
};

Renames ResolveRenames(std::string_view in, const Index& ix);

}  // namespace gedcom::engine
