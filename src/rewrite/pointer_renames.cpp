#include "rewrite/pointer_renames.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <set>
#include <unordered_set>

#include "rewrite/work_sharing.h"

namespace gedcom::engine {

namespace {

// What is known of each identifier, by its place.
constexpr std::uint8_t kPresent = 1,  // the line heads an identifier ("@@" too)
    kNotFirst = 2,                    // an earlier line heads the same one
    kShared = 4,                      // (on the first) a later line heads the same one
    kRenamed = 8,                     // a record whose header gets its letter
    kLetterF = 16,                    // ... and that letter is "F"
    kContested = 32,                  // its new name is decided one by one, in input order
    kSuffixed = 64;                   // its new name got a suffix

constexpr int kTagShift = 40;
constexpr std::uint64_t kPlace = (std::uint64_t{1} << kTagShift) - 1;

std::uint64_t Hash(char letter, std::string_view id) {
    std::uint64_t h = 1469598103934665603ull;
    if (letter) h = (h ^ static_cast<unsigned char>(letter)) * 1099511628211ull;
    for (unsigned char c : id) h = (h ^ c) * 1099511628211ull;
    h ^= h >> 29;
    h *= 0xBF58476D1CE4E5B9ull;
    return h ^ (h >> 32);
}

std::uint64_t Tag(std::uint64_t hash) { return hash >> kTagShift; }

char LetterOf(std::uint8_t info) { return info & kLetterF ? 'F' : 'I'; }

std::size_t Digits(std::uint64_t v, char* out) {
    char tmp[24];
    std::size_t n = 0;
    do tmp[n++] = static_cast<char>('0' + v % 10);
    while ((v /= 10) != 0);
    for (std::size_t i = 0; i < n; ++i) out[i] = tmp[n - 1 - i];
    return n;
}

std::string Suffixed(std::string_view name, std::uint64_t k) {
    char d[24];
    return std::string(name) + "_" + std::string(d, Digits(k, d));
}

// The identifier that the level-0 line at offset heads, as read (folded,
// before the header fix); false when it heads none. renamed: the line is a
// record header that gets its letter.
bool IdAt(std::string_view in, const Index& ix, std::uint64_t offset, bool renamed, std::string& buffer,
          std::string_view& id) {
    const char* p = in.data() + offset;
    const char* end = in.data() + in.size();
    if (end - p > 3 && p[0] == '0' && p[1] == ' ' && p[2] == '@') {
        // Plain bytes up to the closing "@": what folding and the fix leave as they are.
        const char* q = p + 3;
        while (q < end && *q != '@' && static_cast<unsigned char>(*q) >= 32 && static_cast<unsigned char>(*q) < 126)
            ++q;
        if (q < end && *q == '@') {
            id = std::string_view(p + 3, static_cast<std::size_t>(q - p - 3));
            return true;
        }
    }
    platform::LineScanner scanner(p, end);
    platform::Line line;
    std::string scratch, out;
    scanner.Next(line);
    const std::string_view text = platform::LineText(line, scratch);
    out = OutputForm(in, line, text, offset < ix.charset ? ix.folding : Folding::kNone, buffer).text;
    if (renamed) {
        if (out.size() < 4) return false;
        out.erase(3, 1);  // the letter of the fix
    }
    if (out.size() < 3 || out.compare(0, 3, "0 @") != 0) return false;
    const std::size_t close = out.find('@', 3);
    if (close == std::string::npos) return false;
    buffer = out.substr(3, close - 3);
    id = buffer;
    return true;
}

// True when the renames need no table: no line that may hold a pointer, no
// two level-0 lines with one identifier, and no new name that is an
// identifier as read. Identifiers that are plain numbers (no leading zero,
// not above the highest record number, or the record count) are told apart
// by one bit each, in a set of bits of each thread's own (no thread waits
// for another), then the sets compared. The few others are kept as text.
// False also when that would cost more than the table, or the answer is
// not plainly yes.
bool NothingToResolve(std::string_view in, const Index& ix, const std::vector<std::uint64_t>& firstRec,
                      unsigned threads) {
    if (ix.pointerLines != 0) return false;
    const std::size_t nc = ix.chunks.size();
    const std::uint64_t records = firstRec[nc];
    std::uint64_t bound = records;
    for (const Chunk& c : ix.chunks) bound = std::max({bound, c.highest[0], c.highest[1]});
    const unsigned workers = std::max(1u, std::min<unsigned>(threads, static_cast<unsigned>(nc)));
    const std::size_t words = bound / 64 + 1;
    if (workers * words * 8 > records + (std::uint64_t{8} << 20)) return false;
    std::vector<std::vector<std::uint64_t>> seen(workers);
    std::atomic<bool> failed{false};
    std::atomic<std::uint64_t> begins[2] = {0, 0};  // identifiers as read that begin with "I", with "F"
    const std::uint64_t maxOthers = records / 16 + 65536;
    constexpr std::size_t kPart = 65536;
    const std::size_t xrefParts = (ix.xrefs.size() + kPart - 1) / kPart;
    std::vector<std::vector<std::string>> others(workers);
    ParallelFor(workers, workers, [&](std::size_t w) {
        std::string buffer;
        std::string_view id;
        std::uint64_t withI = 0, withF = 0;
        std::vector<std::string>& mine = others[w];
        std::vector<std::uint64_t>& bits = seen[w];
        bits.assign(words, 0);
        auto mark = [&](std::uint64_t v) {
            const std::uint64_t bit = std::uint64_t{1} << (v & 63);
            if (bits[v >> 6] & bit) return false;
            bits[v >> 6] |= bit;
            return true;
        };
        auto look = [&](std::uint64_t offset, bool renamed) {
            if (!IdAt(in, ix, offset, renamed, buffer, id)) return true;
            if (id.empty())
                return !renamed;  // "@@" names nothing; a record renamed to its letter alone is decided apart
            std::uint64_t v = 0;
            bool number = id.size() <= 10 && (id[0] != '0' || id.size() == 1);
            for (std::size_t i = 0; number && i < id.size(); ++i) {
                number = id[i] >= '0' && id[i] <= '9';
                v = v * 10 + static_cast<unsigned char>(id[i] - '0');
            }
            if (number && v <= bound) return mark(v);
            withI += id[0] == 'I';
            withF += id[0] == 'F';
            mine.emplace_back(id);
            return mine.size() <= maxOthers;
        };
        // The chunks, then the parts of the other level-0 lines, dealt out in turn.
        bool ok = true;
        for (std::size_t t = w; ok && t < nc + xrefParts && !failed.load(std::memory_order_relaxed); t += workers) {
            if (t < nc) {
                // (Plain numbers known from the index need no look at the input.)
                Chunk::Walk(ix.chunks[t], [&](std::size_t, const Rec& r, std::uint64_t start, std::uint64_t) {
                    if (ok) ok = r.flags & kPlainIdFlag ? mark(r.number) : look(start, r.renamed());
                });
            } else {
                const std::size_t from = (t - nc) * kPart, to = std::min(ix.xrefs.size(), from + kPart);
                for (std::size_t k = from; k < to && ok; ++k) ok = look(ix.xrefs[k], false);
            }
        }
        if (!ok) failed.store(true, std::memory_order_relaxed);
        begins[0].fetch_add(withI, std::memory_order_relaxed);
        begins[1].fetch_add(withF, std::memory_order_relaxed);
    });
    if (failed.load()) return false;
    // A number that two threads saw.
    std::atomic<bool> twice{false};
    ParallelFor(words / 65536 + 1, threads, [&](std::size_t p) {
        std::uint64_t any = 0;
        for (std::size_t i = p * 65536; i < std::min(words, (p + 1) * 65536); ++i) {
            std::uint64_t acc = 0;
            for (const std::vector<std::uint64_t>& bits : seen) {
                any |= acc & bits[i];
                acc |= bits[i];
            }
        }
        if (any) twice.store(true, std::memory_order_relaxed);
    });
    std::vector<std::vector<std::uint64_t>>().swap(seen);
    if (twice.load()) return false;
    std::size_t count = 0;
    for (const std::vector<std::string>& o : others) count += o.size();
    if (count > maxOthers) return false;
    std::unordered_set<std::string> named;
    named.reserve(count);
    for (std::vector<std::string>& o : others)
        for (std::string& id : o)
            if (!named.insert(std::move(id)).second) return false;
    std::vector<std::vector<std::string>>().swap(others);
    if (begins[0].load() == 0 && begins[1].load() == 0) return true;
    // Some identifier as read begins with a letter a record gets: each new
    // name of that letter looked up.
    ParallelFor(nc, threads, [&](std::size_t c) {
        std::string buffer, name;
        std::string_view id;
        Chunk::Walk(ix.chunks[c], [&](std::size_t, const Rec& r, std::uint64_t start, std::uint64_t) {
            if (!r.renamed() || begins[r.family() ? 1 : 0].load(std::memory_order_relaxed) == 0) return;
            if (failed.load(std::memory_order_relaxed) || !IdAt(in, ix, start, true, buffer, id)) return;
            name.assign(1, r.family() ? 'F' : 'I');
            name.append(id);
            if (named.count(name)) failed.store(true, std::memory_order_relaxed);
        });
    });
    return !failed.load();
}

}  // namespace

std::uint64_t Renames::OffsetOf(std::uint64_t g) const { return g >= records_ ? ix_->xrefs[g - records_] : starts_[g]; }

std::string_view Renames::IdOf(std::uint64_t g, std::string& buffer) const {
    std::string_view id;
    IdAt(in_, *ix_, OffsetOf(g), info_[g] & kRenamed, buffer, id);
    return id;
}

std::uint64_t Renames::Find(std::string_view id, std::uint64_t hash) const {
    if (slots_.empty()) return kNowhere;
    std::string buffer;
    for (std::uint64_t i = hash & mask_;; i = (i + 1) & mask_) {
        const std::uint64_t s = slots_[i];
        if (s == 0) return kNowhere;
        if ((s >> kTagShift) == Tag(hash) && IdOf((s & kPlace) - 1, buffer) == id) return (s & kPlace) - 1;
    }
}

std::uint64_t Renames::Find(std::string_view id) const { return Find(id, Hash(0, id)); }

std::size_t Renames::Apply(char* line, std::size_t n) const {
    if (!pointers_) return n;
    std::size_t at = 0;
    const std::string_view id = PointerOf(std::string_view(line, n), &at);
    if (id.empty()) return n;
    const std::uint64_t g = Find(id);
    if (g == kNowhere) return n;
    const std::uint8_t info = info_[g];
    if (!(info & kRenamed) || (info & kShared)) return n;
    std::size_t add = 1;
    char suffix[kRoom];
    if (info & kSuffixed) {
        suffix[0] = '_';
        add += 1 + Digits(suffixes_.at(OffsetOf(g)), suffix + 1);
    }
    std::memmove(line + at + id.size() + add, line + at + id.size(), n - at - id.size());
    std::memmove(line + at + 1, line + at, id.size());
    line[at] = LetterOf(info);
    std::memcpy(line + at + 1 + id.size(), suffix, add - 1);
    return n + add;
}

std::size_t Renames::FixHeader(std::uint64_t start, char* line, std::size_t n) const {
    const std::string_view id = XrefOf(std::string_view(line, n));
    char suffix[kRoom];
    suffix[0] = '_';
    const std::size_t add = 1 + Digits(suffixes_.at(start), suffix + 1);
    const std::size_t at = 3 + id.size();  // the closing "@"
    std::memmove(line + at + add, line + at, n - at);
    std::memcpy(line + at, suffix, add);
    return n + add;
}

Renames ResolveRenames(std::string_view in, Index& ix, unsigned threads) {
    Renames rn;
    if (ix.renamed == 0) return rn;
    rn.in_ = in;
    rn.ix_ = &ix;
    const std::size_t nc = ix.chunks.size();
    rn.firstRec_.assign(nc + 1, 0);
    for (std::size_t c = 0; c < nc; ++c) rn.firstRec_[c + 1] = rn.firstRec_[c] + ix.chunks[c].recs.size();
    rn.records_ = rn.firstRec_[nc];
    if (NothingToResolve(in, ix, rn.firstRec_, threads)) {
        // (Each plain number was told apart from the others there.)
        ix.plainIdsDistinct = true;
        return rn;
    }
    rn.starts_.resize(rn.records_);
    ParallelFor(nc, threads, [&](std::size_t c) {
        std::uint64_t* to = rn.starts_.data() + rn.firstRec_[c];
        Chunk::Walk(ix.chunks[c],
                    [to](std::size_t j, const Rec&, std::uint64_t start, std::uint64_t) { to[j] = start; });
    });
    const std::uint64_t total = rn.records_ + ix.xrefs.size();
    rn.info_.assign(total, 0);
    std::vector<std::uint64_t> hashes(total, 0);

    // Each identifier's hash, a chunk's records (or a part of the other
    // level-0 lines) a thread.
    constexpr std::size_t kPart = 65536;
    const std::size_t xrefParts = (ix.xrefs.size() + kPart - 1) / kPart;
    std::atomic<std::uint64_t> begins[2] = {0, 0};  // identifiers as read that begin with "I", with "F"
    ParallelFor(nc + xrefParts, threads, [&](std::size_t t) {
        std::string buffer;
        std::string_view id;
        std::uint64_t withI = 0, withF = 0;
        auto hash = [&](std::uint64_t g, std::uint64_t offset, bool renamed, char letter) {
            if (!IdAt(in, ix, offset, renamed, buffer, id)) return;
            withI += !id.empty() && id[0] == 'I';
            withF += !id.empty() && id[0] == 'F';
            std::uint8_t info = id.empty() ? 0 : kPresent;  // "@@" names nothing
            if (renamed) info |= kRenamed | (letter == 'F' ? kLetterF : 0);
            if (renamed && id.empty()) info |= kContested;  // its only name is the letter
            rn.info_[g] = info;
            hashes[g] = Hash(0, id);
        };
        if (t < nc) {
            std::uint64_t g = rn.firstRec_[t];
            for (const Rec& r : ix.chunks[t].recs) {
                hash(g, rn.starts_[g], r.renamed(), r.family() ? 'F' : 'I');
                ++g;
            }
        } else {
            const std::size_t from = (t - nc) * kPart, to = std::min(ix.xrefs.size(), from + kPart);
            for (std::size_t k = from; k < to; ++k) hash(rn.records_ + k, ix.xrefs[k], false, 0);
        }
        begins[0].fetch_add(withI, std::memory_order_relaxed);
        begins[1].fetch_add(withF, std::memory_order_relaxed);
    });

    // Into the table in input order (records, then the other lines), so
    // that the first place of an identifier is the one kept.
    std::uint64_t size = 16;
    while (size * 3 < total * 4) size *= 2;  // at most three quarters full
    rn.slots_.assign(size, 0);
    rn.mask_ = size - 1;
    {
        std::string a, b;
        constexpr std::uint64_t kAhead = 16;
        for (std::uint64_t g = 0; g < total; ++g) {
            if (g + kAhead < total) __builtin_prefetch(&rn.slots_[hashes[g + kAhead] & rn.mask_], 1);
            if (!(rn.info_[g] & kPresent)) continue;
            const std::uint64_t h = hashes[g];
            std::string_view id;
            for (std::uint64_t i = h & rn.mask_;; i = (i + 1) & rn.mask_) {
                std::uint64_t& s = rn.slots_[i];
                if (s == 0) {
                    s = (Tag(h) << kTagShift) | (g + 1);
                    break;
                }
                if ((s >> kTagShift) != Tag(h)) continue;
                if (id.empty()) id = rn.IdOf(g, a);
                const std::uint64_t other = (s & kPlace) - 1;
                if (rn.IdOf(other, b) == id) {
                    rn.info_[g] |= kNotFirst;
                    rn.info_[other] |= kShared;
                    break;
                }
            }
        }
    }
    std::vector<std::uint64_t>().swap(hashes);

    // A renamed record whose new name is the identifier of a line as read,
    // or whose identifier an earlier line heads too, is decided below, one
    // by one; the others simply get their letter.
    // (Only letters that some identifier as read begins with need a look.)
    ParallelFor(nc, threads, [&](std::size_t c) {
        std::string buffer;
        std::string_view id;
        const RecArray& recs = ix.chunks[c].recs;
        const std::uint64_t first = rn.firstRec_[c];
        // In blocks: the hashes first, each probe's slot asked for early.
        constexpr std::size_t kBlock = 32;
        std::uint64_t hash[kBlock];
        bool look[kBlock];
        for (std::size_t from = 0; from < recs.size(); from += kBlock) {
            const std::size_t n = std::min(kBlock, recs.size() - from);
            for (std::size_t j = 0; j < n; ++j) {
                look[j] = false;
                std::uint8_t& info = rn.info_[first + from + j];
                if (!(info & kRenamed) || (info & kContested)) continue;
                if (info & kNotFirst) {
                    info |= kContested;
                    continue;
                }
                const char letter = LetterOf(info);
                if (begins[letter == 'F' ? 1 : 0].load(std::memory_order_relaxed) == 0) continue;
                IdAt(in, ix, rn.starts_[first + from + j], true, buffer, id);
                hash[j] = Hash(letter, id);
                look[j] = true;
                __builtin_prefetch(&rn.slots_[hash[j] & rn.mask_]);
            }
            for (std::size_t j = 0; j < n; ++j) {
                if (!look[j]) continue;
                std::uint8_t& info = rn.info_[first + from + j];
                IdAt(in, ix, rn.starts_[first + from + j], true, buffer, id);
                std::string name(1, LetterOf(info));
                name.append(id);
                if (rn.Find(name, hash[j]) != kNowhere) info |= kContested;
            }
        }
    });

    std::set<std::uint64_t> pending;
    for (std::uint64_t g = 0; g < rn.records_; ++g)
        if (rn.info_[g] & kContested) pending.insert(g);
    std::unordered_set<std::string> given;  // the names given here so far
    std::string buffer;
    while (!pending.empty()) {
        const std::uint64_t g = *pending.begin();
        pending.erase(pending.begin());
        const std::uint8_t info = rn.info_[g];
        const char letter = LetterOf(info);
        const std::string old(rn.IdOf(g, buffer));
        const std::string plain = letter + old;
        // A name is taken by a line as read, by a name given here, or as the
        // new name of a record that simply gets its letter: one earlier
        // takes it, one later has to be decided here too.
        auto taken = [&](const std::string& name) {
            if (rn.Find(name) != kNowhere || given.count(name)) return true;
            const std::uint64_t owner = rn.Find(std::string_view(name).substr(1));
            if (owner == kNowhere || owner >= rn.records_) return false;
            const std::uint8_t o = rn.info_[owner];
            if (!(o & kRenamed) || (o & kContested) || LetterOf(o) != letter) return false;
            if (owner < g) return true;
            rn.info_[owner] |= kContested;
            pending.insert(owner);
            return false;
        };
        std::uint64_t k = 1;
        std::string name = plain;
        while (taken(name)) name = Suffixed(plain, ++k);
        given.insert(name);
        if (k > 1) {
            rn.info_[g] |= kSuffixed;
            rn.suffixes_[rn.OffsetOf(g)] = k;
            rn.suffixed.push_back({old, name, plain});
        }
    }

    // A suffixed record has no number any more: it goes after the numbered
    // ones of its kind.
    for (std::size_t c = 0; c < nc; ++c) {
        Chunk& ch = ix.chunks[c];
        bool changed = false;
        for (std::size_t j = 0; j < ch.recs.size(); ++j) {
            Rec& r = ch.recs[j];
            if (!(rn.info_[rn.firstRec_[c] + j] & kSuffixed)) continue;
            r.flags |= kSuffixFlag;
            if (!r.numbered()) continue;
            const int k = r.family() ? 1 : 0;
            --(r.big() ? ch.longer[k] : ch.small[k]);
            ++ch.unnumbered[k];
            ++ix.unnumbered[k];
            r.flags &= ~(kNumberedFlag | kBigFlag);
            changed = true;
        }
        if (!changed) continue;
        ch.highest[0] = ch.highest[1] = 0;
        for (const Rec& r : ch.recs)
            if (r.numbered() && !r.big()) {
                std::uint64_t& h = ch.highest[r.family() ? 1 : 0];
                h = std::max<std::uint64_t>(h, r.number);
            }
    }

    // The pointers follow the records that alone had their identifier.
    std::set<std::string> kept;
    for (std::uint64_t g = 0; g < rn.records_; ++g) {
        const std::uint8_t info = rn.info_[g];
        if (!(info & kRenamed)) continue;
        if (!(info & (kShared | kNotFirst))) {
            rn.pointers_ = true;
            continue;
        }
        std::string old(rn.IdOf(g, buffer));
        if (!old.empty() && kept.insert(old).second) rn.pointersKept.push_back(old);
    }
    // No line to look at: the table is not kept.
    if (ix.pointerLines == 0) rn.pointers_ = false;
    if (!rn.pointers_) {
        std::vector<std::uint64_t>().swap(rn.starts_);
        std::vector<std::uint64_t>().swap(rn.slots_);
        std::vector<std::uint8_t>().swap(rn.info_);
    }
    return rn;
}

}  // namespace gedcom::engine
