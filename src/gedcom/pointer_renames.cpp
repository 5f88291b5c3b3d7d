/*
 * Settles which record identifiers gain a letter, and puts that letter into the pointers to them.
 * ResolveRenames first collects the renamed records, then holds every identifier against them and
 * withdraws the renamings that would clash. Apply then uses the letters that remain, line by line.
 */
#include "gedcom/pointer_renames.h"

#include <cstring>
#include <set>

namespace gedcom::engine {

// The buffer needs room for one more byte. With 12 mapped to I, "1 HUSB @12@" becomes "1 HUSB
// @I12@" and 11 grows to 12; other lines keep their length.
std::size_t Renames::Apply(char* line, std::size_t n) const {
    std::size_t at = 0;
    std::string_view id = PointerOf(std::string_view(line, n), &at);
    if (id.empty()) return n;
    auto it = letters.find(id);
    if (it == letters.end()) return n;
    std::memmove(line + at + 1, line + at, n - at);
    line[at] = it->second;
    return n + 1;
}

Renames ResolveRenames(std::string_view in, const Index& ix) {
    Renames rn;
    if (ix.renamed == 0) return rn;
    std::string buffer, scratch;
    // The output form of the line at offset.
    auto outputAt = [&](std::uint64_t offset) {
        platform::LineScanner scanner(in.data() + offset, in.data() + in.size());
        platform::Line line;
        scanner.Next(line);
        std::string_view text = platform::LineText(line, scratch);
        Folding folding = offset < ix.charset ? ix.folding : Folding::kNone;
        return OutputForm(in, line, text, folding, buffer).text;
    };
    std::set<std::string> ambiguous;
    for (const Chunk& c : ix.chunks)
        for (const Rec& r : c.recs) {
            if (!r.renamed()) continue;
            std::string_view out = outputAt(r.start);
            std::string_view fixed = XrefOf(out);
            if (fixed.size() < 2) continue;  // "0 @I@ INDI": no identifier of its own
            std::string_view old = fixed.substr(1);
            // In "0 @I12@ INDI" the added letter is at index 3 and the old identifier, 12, follows
            // it.
            const char letter = out[3];
            auto it = rn.letters.find(old);
            if (it != rn.letters.end()) {
                // The same old identifier took both letters, so a pointer to it could mean either
                // record.
                if (it->second != letter) ambiguous.insert(std::string(old));
                continue;
            }
            std::string_view key = old;
            // The key must outlive buffer, which the next outputAt reuses. It points into the
            // input when the same bytes stand there, so the input must outlive the result;
            // otherwise rn.owned keeps a copy.
            if (in.substr(r.start + 3, old.size()) == old) {
                key = in.substr(r.start + 3, old.size());
            } else {
                rn.owned.emplace_back(old);
                key = rn.owned.back();
            }
            rn.letters.emplace(key, letter);
        }
    // Every identifier of the input against the renamings.
    std::vector<Renames::Clash> clashes;
    std::set<std::string> clashed;
    auto clash = [&](std::string_view old, std::string_view existing) {
        if (clashed.insert(std::string(old)).second) clashes.push_back({std::string(old), std::string(existing)});
    };
    auto look = [&](std::string_view id, bool renamed) {
        if (id.empty()) return;
        // With 12 renamed to I12, an I12 already in the input would give two records one name.
        if (id.size() > 1 && (id[0] == 'I' || id[0] == 'F')) {
            auto it = rn.letters.find(id.substr(1));
            if (it != rn.letters.end() && it->second == id[0]) clash(id.substr(1), id);
        }
        // A record that keeps the name 12 would lose its pointers, as Apply would turn them into
        // I12.
        if (!renamed && rn.letters.count(id)) clash(id, id);
    };
    for (const Chunk& c : ix.chunks)
        for (const Rec& r : c.recs) {
            std::string_view id = XrefOf(outputAt(r.start));
            if (r.renamed() && id.size() < 2) {
                look(id, false);  // renamed from "@@": "I" is its only name
                continue;
            }
            look(r.renamed() ? id.substr(1) : id, r.renamed());
        }
    for (std::uint64_t offset : ix.xrefs) look(XrefOf(outputAt(offset)), false);
    for (const std::string& id : ambiguous) clash(id, "I" + id + " / F" + id);
    // Erased only now, so that each lookup above saw the full set of renamings. Apply leaves
    // pointers to these identifiers as they are.
    for (const Renames::Clash& c : clashes) rn.letters.erase(c.id);
    rn.clashes = std::move(clashes);
    return rn;
}

}  // namespace gedcom::engine
