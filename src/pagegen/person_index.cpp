// The index of every person that may be shown, cut into pages when it is
// long, and the search index: the same people, filed by the first two
// letters of each word of their name, one small script for each pair; a
// pair too crowded cut by the third letter, and so on.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

#include "gedcom/unicode.h"
#include "pagegen/html.h"
#include "pagegen/page_inputs.h"
#include "pagegen/pages.h"
#include "pagegen/search_script.h"

namespace pagegen {

namespace {

bool WordByte(unsigned char c) {
    return c >= 0x80 || (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

}  // namespace

namespace {

// A folded character of a search key: a to z and 0 to 9, "0" for the rest.
char KeyChar(char c) {
    if (c >= 'A' && c <= 'Z') return static_cast<char>(c - 'A' + 'a');
    if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) return c;
    return '0';
}

// A word's search key: its first kSearchKeyMost characters, folded as the
// search script folds what is typed (accents dropped, small letters, "0"
// for any other character), "0" after its end; and how many of them the
// word has.
using KeyText = std::array<char, kSearchKeyMost>;
struct SearchKey {
    KeyText key;
    std::uint8_t length;  // at most kSearchKeyMost: a byte, the keys being many (about three a person)
};

// A word's key, from its folded characters.
template <typename Next>
SearchKey KeyOf(Next next) {
    SearchKey k;
    k.key.fill('0');
    k.length = 0;
    while (k.length < kSearchKeyMost) {
        int c = next();
        if (c < 0) break;
        k.key[k.length++] = KeyChar(static_cast<char>(c));
    }
    return k;
}

// Adds to keys those of a name's words of two letters or more (a word of
// one letter is never what a search starts with), each once.
void AppendSearchKeys(std::vector<SearchKey>& keys, std::string_view name) {
    const std::size_t first = keys.size();
    std::size_t i = 0;
    while (i < name.size()) {
        while (i < name.size() && !WordByte(static_cast<unsigned char>(name[i]))) ++i;
        std::size_t start = i;
        bool ascii = true;
        for (; i < name.size() && WordByte(static_cast<unsigned char>(name[i])); ++i)
            ascii = ascii && static_cast<unsigned char>(name[i]) < 0x80;
        if (i == start) break;
        std::string_view word = name.substr(start, i - start);
        SearchKey k;
        if (ascii) {
            // Letters and digits only: folded as their order key folds them.
            std::size_t pos = 0;
            k = KeyOf([&]() -> int { return pos < word.size() ? word[pos++] : -1; });
        } else {
            // As its order key folds it ("Émile" and "Emile" give "em", "Œdipe" gives "oe").
            std::string folded = gedcom::OrderKey(word);
            std::size_t pos = 0;
            k = KeyOf([&]() -> int {
                if (pos >= folded.size()) return -1;
                std::uint32_t c = gedcom::NextCodePoint(folded, pos);
                return c < 0x80 ? static_cast<int>(c) : 0;
            });
        }
        if (k.length < 2) continue;
        bool again = false;
        for (std::size_t o = first; o < keys.size(); ++o) again = again || keys[o].key == k.key;
        if (!again) keys.push_back(k);
    }
}

// A person's entry in the search index: name, years, page (without its
// ".htm", which the script adds again) and number in the relationship
// finder's data.
void AppendSearchEntry(std::string& out, std::string_view name, std::string_view years, std::string_view file,
                       int number) {
    out += '[';
    AppendJsString(out, name);
    out += ',';
    AppendJsString(out, years);
    out += ',';
    AppendJsString(out, file.substr(0, file.size() - 4));
    out += ',' + std::to_string(number) + "]";
}

// A word's key with the entry (place in the person index) it leads to.
struct Word {
    SearchKey key;
    std::uint32_t entry;
};

// The runs of words, in order of their keys, that share the first two
// characters of their key: each given to f as [begin, end).
template <typename F>
void Starts(const std::vector<Word>& words, F f) {
    for (std::size_t i = 0; i < words.size();) {
        std::size_t j = i;
        while (j < words.size() && words[j].key.key[0] == words[i].key.key[0] &&
               words[j].key.key[1] == words[i].key.key[1])
            ++j;
        f(i, j);
        i = j;
    }
}

// Half of a key, as a number in the order of its characters.
std::uint64_t KeyHalf(const KeyText& key, std::size_t half) {
    std::uint64_t v;
    std::memcpy(&v, key.data() + half * 8, 8);
    return __builtin_bswap64(v);
}
static_assert(kSearchKeyMost == 16, "a key is two halves");

// In order of their keys, those of the same key in the order of the index.
void SortWords(std::vector<Word>& words) {
    std::sort(words.begin(), words.end(), [](const Word& a, const Word& b) {
        std::uint64_t x = KeyHalf(a.key.key, 0), y = KeyHalf(b.key.key, 0);
        if (x != y) return x < y;
        x = KeyHalf(a.key.key, 1), y = KeyHalf(b.key.key, 1);
        if (x != y) return x < y;
        return a.entry < b.entry;
    });
}

}  // namespace

void PageRenderer::PrepareIndexes() {
    PrepareLists();
    // In the order of the names, worked out once.
    indexOrder_.clear();
    for (int p : nameOrder_)
        if (Published(p)) indexOrder_.push_back(p);
    indexParts_.clear();
    if (indexOrder_.size() <= kEntriesPerPage) return;
    std::vector<std::string> initials;
    initials.reserve(indexOrder_.size());
    for (int p : indexOrder_) initials.push_back(ListInitial(info_[p].key));
    FileNamer namer({"INDEX"});
    indexParts_ = SplitByInitial(initials, kEntriesPerPage, namer);
}

std::string PageRenderer::PersonIndexFile(std::size_t page) const {
    return page == 0 ? std::string("index.htm") : indexParts_[page - 1].file;
}

void PageRenderer::PersonIndex(std::string& out, std::size_t page) const {
    auto entries = [&](std::size_t begin, std::size_t end) {
        out += "<ul class=\"colonnes\">\n";
        for (std::size_t i = begin; i < end; ++i) {
            // By the name as the list files it: "DUPONT Jean".
            const PersonInfo& in = info_[indexOrder_[i]];
            out += "<li><a href=\"../" + names_[app::Folder::kIndiv] + "/" + tree_.people[indexOrder_[i]].file + "\">";
            AppendEscaped(out, in.listName);
            out += "</a>";
            if (!in.years.empty()) out += " <span class=\"annees\">(" + in.years + ")</span>";
            out += "</li>\n";
        }
        out += "</ul>\n";
    };
    if (page > 0) {
        const ListPart& part = indexParts_[page - 1];
        std::string title = "Index des individus : " + PartTitle(part);
        Head(out, title);
        out += "<h1>" + title + "</h1>\n";
        PartLinks(out, indexParts_, page - 1, "index.htm");
        entries(part.begin, part.end);
        PartLinks(out, indexParts_, page - 1, "index.htm", true);
        Foot(out);
        return;
    }
    Head(out, "Index des individus");
    out += "<h1>Index des individus</h1>\n<p>";
    std::size_t shown = indexOrder_.size(), hidden = tree_.people.size() - shown;
    out += std::to_string(shown) + (shown > 1 ? " individus." : " individu.");
    if (hidden)
        out += " " + std::to_string(hidden) +
               (hidden > 1 ? " personnes vivantes ne sont pas listées." : " personne vivante n'est pas listée.");
    out += "</p>\n";
    if (!indexParts_.empty()) {
        PartTable(out, indexParts_, [&](std::size_t i) {
            std::string s;
            AppendEscaped(s, info_[indexOrder_[i]].listName);
            return s;
        });
        Foot(out);
        return;
    }
    // Short enough for one page: under letter headings.
    std::vector<std::pair<std::string, std::size_t>> letters;  // initial, first entry
    for (std::size_t i = 0; i < indexOrder_.size(); ++i) {
        std::string initial = ListInitial(info_[indexOrder_[i]].key);
        if (letters.empty() || letters.back().first != initial) letters.emplace_back(initial, i);
    }
    if (!letters.empty()) {
        out += "<p class=\"lettres\">";
        for (std::size_t l = 0; l < letters.size(); ++l) {
            out += "<a href=\"#lettre-" + std::to_string(l + 1) + "\">";
            AppendEscaped(out, letters[l].first);
            out += "</a> ";
        }
        out += "</p>\n";
    }
    for (std::size_t l = 0; l < letters.size(); ++l) {
        out += "<h2 id=\"lettre-" + std::to_string(l + 1) + "\">";
        AppendEscaped(out, letters[l].first);
        out += "</h2>\n";
        entries(letters[l].second, l + 1 < letters.size() ? letters[l + 1].second : indexOrder_.size());
    }
    Foot(out);
}

SearchFiles PageRenderer::SearchIndex(std::size_t most) const {
    // Each person's entry, how long it is and a digest of it; each
    // person's words' keys, and each word's key with the entry it leads to.
    // The people are read in the order of the tree, each entry at its
    // place in the index.
    const std::size_t count = indexOrder_.size();
    std::vector<std::uint32_t> place(tree_.people.size(), static_cast<std::uint32_t>(count));
    for (std::size_t e = 0; e < count; ++e) place[indexOrder_[e]] = static_cast<std::uint32_t>(e);
    std::vector<std::uint32_t> sizes(count);
    std::vector<std::uint64_t> digests(count);
    std::vector<SearchKey> keys;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> keysOf(count);  // [begin, end) in keys
    std::vector<Word> words;
    keys.reserve(count * 3);
    words.reserve(count * 3);
    std::string entry;
    for (std::size_t p = 0; p < tree_.people.size(); ++p) {
        std::uint32_t e = place[p];
        if (e == count) continue;
        const PersonInfo& in = info_[p];
        entry.clear();
        AppendSearchEntry(entry, in.listName, in.years, tree_.people[p].file, static_cast<int>(p));
        sizes[e] = static_cast<std::uint32_t>(entry.size());
        digests[e] = InputHash().Text(entry).value();
        std::size_t begin = keys.size();
        AppendSearchKeys(keys, in.listName);
        keysOf[e] = {static_cast<std::uint32_t>(begin), static_cast<std::uint32_t>(keys.size())};
        for (std::size_t k = begin; k < keys.size(); ++k) words.push_back({keys[k], e});
    }
    SortWords(words);

    SearchFiles out;
    // The keys of the words the files being cut are named after, from the
    // first ("jean" for "jean-ma-...").
    std::vector<KeyText> fixed;
    std::vector<std::uint32_t> people;
    std::vector<KeyText> mine, first;
    // The file of the words [begin, end) of ws, which share their first
    // depth characters (after prefix): the people of those words, each once,
    // in the order of the index. Only the files that hold someone are
    // made: the script takes a file it cannot load for one without
    // anybody. One too heavy for a telephone is cut by the next character
    // while the words go on, then by the start of another word of each
    // name, "jean-ma" for "MARTIN Jean", "jean-00" for "Jean" alone, and so
    // on ("jean-baptiste-ma"), until it is light or all its people have the
    // same words: a file cut says how (1 or 2) and holds no one.
    auto file = [&](auto& self, const std::vector<Word>& ws, std::size_t begin, std::size_t end, std::size_t depth,
                    const std::string& prefix) -> void {
        people.clear();
        bool longer = false;
        for (std::size_t i = begin; i < end; ++i) {
            people.push_back(ws[i].entry);
            longer = longer || ws[i].key.length > depth;
        }
        std::sort(people.begin(), people.end());
        people.erase(std::unique(people.begin(), people.end()), people.end());
        std::size_t bytes = 0;
        for (std::uint32_t e : people) bytes += sizes[e] + 2;
        SearchFiles::File f;
        f.key = prefix + std::string(ws[begin].key.key.data(), depth);
        bool heavy = bytes > most;
        bool byLetter = heavy && longer && depth < kSearchKeyMost;
        // Past the letters, the words of the file are all one key: each
        // person's other words, those of the person without any a key of
        // nothing ("00").
        std::vector<Word> others;
        bool same = true;
        if (heavy && !byLetter) {
            fixed.push_back(ws[begin].key.key);
            for (std::size_t n = 0; n < people.size(); ++n) {
                std::uint32_t e = people[n];
                mine.clear();
                for (std::size_t k = keysOf[e].first; k < keysOf[e].second; ++k) {
                    if (std::find(fixed.begin(), fixed.end(), keys[k].key) != fixed.end()) continue;
                    others.push_back({keys[k], e});
                    mine.push_back(keys[k].key);
                }
                if (mine.empty()) {
                    SearchKey none;
                    none.key.fill('0');
                    none.length = 0;
                    others.push_back({none, e});
                }
                std::sort(mine.begin(), mine.end());
                if (n == 0) first = mine;
                else same = same && mine == first;
            }
        }
        bool byWord = heavy && !byLetter && !same;
        f.cut = byLetter ? 1 : byWord ? 2 : 0;
        InputHash h;
        h.Text(f.key).Num(f.cut);
        f.begin = out.people.size();
        if (!f.cut) {
            for (std::uint32_t e : people) h.Num(digests[e]);
            out.people.insert(out.people.end(), people.begin(), people.end());
        }
        f.end = out.people.size();
        f.inputs = h.value();
        std::string key = f.key;
        out.files.push_back(std::move(f));
        if (byLetter) {
            for (std::size_t i = begin; i < end;) {
                std::size_t j = i;
                while (j < end && ws[j].key.key[depth] == ws[i].key.key[depth]) ++j;
                self(self, ws, i, j, depth + 1, prefix);
                i = j;
            }
        } else if (byWord) {
            SortWords(others);
            Starts(others, [&](std::size_t i, std::size_t j) { self(self, others, i, j, 2, key + "-"); });
        }
        if (heavy && !byLetter) fixed.pop_back();
    };
    Starts(words, [&](std::size_t i, std::size_t j) { file(file, words, i, j, 2, std::string()); });
    return out;
}

void PageRenderer::SearchFile(std::string& out, const SearchFiles& files, std::size_t file) const {
    const SearchFiles::File& f = files.files[file];
    out += "rechercheDonnees(";
    AppendJsString(out, f.key);
    out += ',';
    AppendJsString(out, names_[app::Folder::kIndiv] + "/");
    if (f.cut) {
        out += f.cut == 1 ? ",[],1);\n" : ",[],2);\n";
        return;
    }
    out += ",[\n";
    for (std::size_t i = f.begin; i < f.end; ++i) {
        if (i > f.begin) out += ",\n";
        int p = indexOrder_[files.people[i]];
        AppendSearchEntry(out, info_[p].listName, info_[p].years, tree_.people[p].file, p);
    }
    out += "\n]);\n";
}

}  // namespace pagegen
