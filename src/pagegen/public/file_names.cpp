/*
 * Turns identifiers and surnames into file stems and hands each stem out once per FileNamer.
 * SafeStem encodes bytes, and SurnameStem folds a surname first and then passes it through
 * SafeStem. FileNamer keeps the taken stems in capitals in one string, indexed by an
 * open-addressing hash table. Claim tries the base, then numbered suffixes, until Take accepts
 * one.
 */
#include "pagegen/public/file_names.h"

#include <functional>
#include <stdexcept>

#include "gedcom/unicode.h"
#include "gedcom/unicode_tables.h"
#include "text/helpers.h"

namespace pagegen {

namespace {

constexpr std::size_t kMaxStem = 96;

bool Kept(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
}

}  // namespace

std::string SafeStem(std::string_view text) {
    static const char kHex[] = "0123456789ABCDEF";
    if (text.empty()) return "__0";
    std::string out;
    for (char ch : text) {
        unsigned char c = static_cast<unsigned char>(ch);
        // Room for a whole escape is required even before a plain letter, so "_XX" is never cut in
        // half and a stem stays within 96 bytes.
        if (out.size() + 3 > kMaxStem) break;  // the rest is told apart by FileNamer
        if (Kept(c)) {
            out.push_back(ch);
        } else {
            out.push_back('_');
            out.push_back(kHex[c >> 4]);
            out.push_back(kHex[c & 15]);
        }
    }
    return out;
}

std::string SurnameStem(std::string_view surname) {
    std::string folded;
    for (std::size_t pos = 0; pos < surname.size();) {
        std::size_t start = pos;
        std::uint32_t cp = gedcom::NextCodePoint(surname, pos);
        if (cp == ' ' || cp == '\'' || cp == 0x2019 || cp == '-') {
            // A run of separators gives one "-" and leading ones give none, so "de  la" becomes
            // "DE-LA".
            if (!folded.empty() && folded.back() != '-') folded.push_back('-');
            continue;
        }
        if (cp < 0x80) {
            folded.push_back(static_cast<char>(cp >= 'a' && cp <= 'z' ? cp - 32 : cp));
            continue;
        }
        // A character whose key does not start with an ASCII byte keeps its own bytes, which
        // SafeStem then escapes.
        std::string base = gedcom::OrderKey(surname.substr(start, pos - start));
        if (!base.empty() && static_cast<unsigned char>(base[0]) < 0x80) folded += base;
        else folded.append(surname.substr(start, pos - start));
    }
    while (!folded.empty() && folded.back() == '-') folded.pop_back();
    return SafeStem(folded);
}

FileNamer::FileNamer(std::initializer_list<const char*> reserved) {
    // The slot count must stay a power of two, since probing wraps with a mask of slots - 1.
    Grow(64);
    // Names that DOS and Windows keep for devices.
    for (const char* d : {"CON", "PRN", "AUX", "NUL", "CLOCK$"}) Take(d);
    for (int i = 1; i <= 9; ++i) {
        Take("COM" + std::to_string(i));
        Take("LPT" + std::to_string(i));
    }
    for (const char* r : reserved) Take(text::UpperAscii(r));
}

void FileNamer::Reserve(std::size_t n) {
    std::size_t slots = slots_.size();
    while (slots < 2 * (taken_ + n)) slots *= 2;
    if (slots > slots_.size()) Grow(slots);
}

// Only the slots move; keys_ is untouched, so the stored offsets stay valid while each stem is
// hashed again.
void FileNamer::Grow(std::size_t slots) {
    std::vector<std::uint64_t> old = std::move(slots_);
    slots_.assign(slots, kEmpty);
    for (std::uint64_t slot : old) {
        if (slot == kEmpty) continue;
        std::size_t at = std::hash<std::string_view>()(Key(slot)) & (slots - 1);
        while (slots_[at] != kEmpty) at = (at + 1) & (slots - 1);
        slots_[at] = slot;
    }
}

bool FileNamer::Take(std::string_view key) {
    std::size_t mask = slots_.size() - 1;
    std::size_t at = std::hash<std::string_view>()(key) & mask;
    for (; slots_[at] != kEmpty; at = (at + 1) & mask)
        if (Key(slots_[at]) == key) return false;
    // Offset and length must each fit in 32 bits; this also keeps a real slot from equalling
    // kEmpty.
    if (keys_.size() + key.size() > 0xFFFFFFFFu) throw std::length_error("FileNamer: too many names");
    slots_[at] = (static_cast<std::uint64_t>(keys_.size()) << 32) | key.size();
    keys_.append(key);
    // Never more than half full, so that a search ends soon.
    if (2 * ++taken_ > slots_.size()) Grow(slots_.size() * 2);
    return true;
}

// The comparison ignores case but the result keeps it: after "Ab", claiming "AB" gives "AB__2".
std::string FileNamer::Claim(const std::string& base) {
    std::string key = text::UpperAscii(base);
    if (Take(key)) return base;
    for (int n = 2;; ++n) {
        std::string suffix = "__" + std::to_string(n);
        if (Take(key + suffix)) return base + suffix;
    }
}

}  // namespace pagegen
