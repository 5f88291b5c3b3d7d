// The records whose header gets its "I" or "F" (0 @3I@ INDI becomes
// 0 @I3I@ INDI), and the pointers that follow them: a line whose value is
// exactly "@3I@" gets "@I3I@".
//
// A new name that is taken (the identifier of a record as read, or the new
// name of an earlier record) gets "_2", "_3" ... before its closing "@",
// the first that is free: 0 @1@ INDI beside 0 @I1@ INDI becomes
// 0 @I1_2@ INDI. Such a record has no number any more. The pointers follow
// a renamed record when it alone had its identifier; when several records
// had it, they stay as they are.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "rewrite/record_index.h"

namespace gedcom::engine {

class Renames {
public:
    // Nothing to change in any line but the header fix itself.
    bool empty() const { return !pointers_ && suffixes_.empty(); }
    // The most bytes Apply and FixHeader add to a line.
    static constexpr std::size_t kRoom = 24;
    // The line's pointer renamed in place (room for kRoom more bytes): its
    // new length; n when it has no pointer to a renamed record.
    std::size_t Apply(char* line, std::size_t n) const;
    // The header line of the record at start (kSuffixFlag) as transformed,
    // with its suffix (room for kRoom more bytes): its new length.
    std::size_t FixHeader(std::uint64_t start, char* line, std::size_t n) const;

    // For the check's report, in input order.
    std::vector<NormaliseSummary::Suffixed> suffixed;
    std::vector<std::string> pointersKept;

    friend Renames ResolveRenames(std::string_view in, Index& ix, unsigned threads);

private:
    // Every identifier that heads a level-0 line, as read, by its place:
    // the records of all chunks in input order, then the other level-0
    // lines (ix.xrefs).
    std::uint64_t OffsetOf(std::uint64_t g) const;
    std::string_view IdOf(std::uint64_t g, std::string& buffer) const;
    // The place of the first line that id heads; kNowhere for none.
    std::uint64_t Find(std::string_view id, std::uint64_t hash) const;
    std::uint64_t Find(std::string_view id) const;

    std::string_view in_;
    const Index* ix_ = nullptr;
    std::vector<std::uint64_t> firstRec_;  // each chunk's first record, all chunks counted
    std::vector<std::uint64_t> starts_;    // where each record begins
    std::uint64_t records_ = 0;
    // Open addressing: 0 free, else the top bits of the identifier's hash
    // and its place + 1, so that a probe compares no key but its own.
    std::vector<std::uint64_t> slots_;
    std::uint64_t mask_ = 0;
    std::vector<std::uint8_t> info_;                             // by place, the flags below
    std::unordered_map<std::uint64_t, std::uint64_t> suffixes_;  // record start: its suffix number (2, 3 ...)
    bool pointers_ = false;                                      // some renamed record's pointers follow it
};

Renames ResolveRenames(std::string_view in, Index& ix, unsigned threads);

}  // namespace gedcom::engine
