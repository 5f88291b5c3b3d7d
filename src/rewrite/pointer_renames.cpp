#include "rewrite/pointer_renames.h"

#include <cstring>
#include <set>

namespace gedcom::engine {

namespace {

constexpr std::uint64_t kWhere = (std::uint64_t{1} << 62) - 1;

std::uint64_t Hash(std::string_view id) {
    std::uint64_t h = 1469598103934665603ull;
    for (unsigned char c : id) h = (h ^ c) * 1099511628211ull;
    return h ^ (h >> 29);
}

std::uint64_t Code(char letter) { return letter == 'I' ? 1 : letter == 'F' ? 2 : 0; }
char Letter(std::uint64_t slot) {
    const std::uint64_t code = slot >> 62;
    return code == 1 ? 'I' : code == 2 ? 'F' : 0;
}

}  // namespace

void RenameTable::Reset(std::string_view in, std::size_t expected) {
    in_ = in;
    kept_.clear();
    std::size_t n = 16;
    while (n * 3 < expected * 4) n *= 2;  // at most three quarters full
    slots_.assign(n, 0);
    mask_ = n - 1;
    count_ = 0;
}

std::string_view RenameTable::KeyOf(std::uint64_t slot) const {
    const std::uint64_t where = (slot & kWhere) - 1;
    const char* p = where < in_.size() ? in_.data() + where : kept_.data() + (where - in_.size());
    const char* end = where < in_.size() ? in_.data() + in_.size() : kept_.data() + kept_.size();
    const void* at = std::memchr(p, '@', static_cast<std::size_t>(end - p));
    return std::string_view(p, static_cast<std::size_t>((at ? static_cast<const char*>(at) : end) - p));
}

std::size_t RenameTable::Slot(std::string_view id) const {
    std::size_t i = static_cast<std::size_t>(Hash(id)) & mask_;
    while (slots_[i] != 0 && KeyOf(slots_[i]) != id) i = (i + 1) & mask_;
    return i;
}

char RenameTable::Insert(std::string_view id, std::uint64_t where, char letter) {
    if ((count_ + 1) * 4 > slots_.size() * 3) {
        // Fuller than planned: twice the room.
        std::vector<std::uint64_t> old;
        old.swap(slots_);
        slots_.assign(old.size() * 2, 0);
        mask_ = slots_.size() - 1;
        for (std::uint64_t s : old)
            if (s) slots_[Slot(KeyOf(s))] = s;
    }
    std::size_t i = Slot(id);
    if (slots_[i] != 0) return Letter(slots_[i]);
    slots_[i] = (where + 1) | (Code(letter) << 62);
    ++count_;
    return letter;
}

char RenameTable::Find(std::string_view id) const {
    if (count_ == 0) return 0;
    return Letter(slots_[Slot(id)]);
}

void RenameTable::Erase(std::string_view id) {
    std::size_t i = Slot(id);
    if (slots_[i] != 0 && Letter(slots_[i]) != 0) {
        slots_[i] &= kWhere;  // the slot stays taken, without a letter
        --count_;
    }
}

std::uint64_t RenameTable::Keep(std::string_view id) {
    const std::uint64_t where = in_.size() + kept_.size();
    kept_.append(id);
    kept_.push_back('@');
    return where;
}

std::size_t Renames::Apply(char* line, std::size_t n) const {
    std::size_t at = 0;
    std::string_view id = PointerOf(std::string_view(line, n), &at);
    if (id.empty()) return n;
    const char letter = letters.Find(id);
    if (!letter) return n;
    std::memmove(line + at + 1, line + at, n - at);
    line[at] = letter;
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
    rn.letters.Reset(in, ix.renamed);
    for (const Chunk& c : ix.chunks)
        for (const Rec& r : c.recs) {
            if (!r.renamed()) continue;
            std::string_view out = outputAt(r.start);
            std::string_view fixed = XrefOf(out);
            if (fixed.size() < 2) continue;  // "0 @I@ INDI": no identifier of its own
            std::string_view old = fixed.substr(1);
            const char letter = out[3];
            // Where the identifier lies as it is, followed by its "@".
            const std::uint64_t at = r.start + 3;
            const bool asIs = in.substr(at, old.size()) == old && in.size() > at + old.size() && in[at + old.size()] == '@';
            if (rn.letters.Find(old) == 0) {
                rn.letters.Insert(old, asIs ? at : rn.letters.Keep(old), letter);
            } else if (rn.letters.Find(old) != letter) {
                ambiguous.insert(std::string(old));
            }
        }
    // Every identifier of the input against the renamings.
    std::vector<Renames::Clash> clashes;
    std::set<std::string> clashed;
    auto clash = [&](std::string_view old, std::string_view existing) {
        if (clashed.insert(std::string(old)).second) clashes.push_back({std::string(old), std::string(existing)});
    };
    auto look = [&](std::string_view id, bool renamed) {
        if (id.empty()) return;
        if (id.size() > 1 && (id[0] == 'I' || id[0] == 'F') && rn.letters.Find(id.substr(1)) == id[0])
            clash(id.substr(1), id);
        if (!renamed && rn.letters.Find(id)) clash(id, id);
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
    for (const Renames::Clash& c : clashes) rn.letters.Erase(c.id);
    rn.clashes = std::move(clashes);
    return rn;
}

}  // namespace gedcom::engine
