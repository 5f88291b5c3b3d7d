// The index of every person that may be shown, cut into pages when it is
// long, and the search index: the same people, filed by the first two
// letters of each word of their name, one small script for each pair; a
// pair too crowded cut by the third letter, and so on.
#include <algorithm>
#include <array>

#include "gedcom/unicode.h"
#include "pagegen/html.h"
#include "pagegen/pages.h"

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
    if (c >= '0' && c <= '9') return c;
    return '0';
}

// A word's search key: its first kSearchKeyMost characters, folded as the
// search script folds what is typed (accents dropped, small letters, "0"
// for any other character), "0" after its end; and how many of them the
// word has.
struct SearchKey {
    std::array<char, kSearchKeyMost> key;
    std::size_t length;
};

// The keys of a name's words of two letters or more (a word of one letter
// is never what a search starts with), each once.
std::vector<SearchKey> SearchKeys(std::string_view name) {
    std::vector<SearchKey> keys;
    std::size_t i = 0;
    while (i < name.size()) {
        while (i < name.size() && !WordByte(static_cast<unsigned char>(name[i]))) ++i;
        std::size_t start = i;
        while (i < name.size() && WordByte(static_cast<unsigned char>(name[i]))) ++i;
        if (i == start) break;
        // As its order key folds it ("Émile" and "Emile" give "em", "Œdipe" gives "oe").
        std::string folded = gedcom::OrderKey(name.substr(start, i - start));
        SearchKey k;
        k.key.fill('0');
        k.length = 0;
        std::size_t pos = 0;
        while (pos < folded.size() && k.length < kSearchKeyMost) {
            std::uint32_t c = gedcom::NextCodePoint(folded, pos);
            k.key[k.length++] = KeyChar(c < 0x80 ? static_cast<char>(c) : '\0');
        }
        if (k.length < 2) continue;
        bool again = false;
        for (const SearchKey& other : keys) again = again || other.key == k.key;
        if (!again) keys.push_back(k);
    }
    return keys;
}

// The runs of words, in order of their keys, that share the first two
// characters of their key: each given to f as [begin, end).
template <typename Words, typename F>
void Starts(const Words& words, F f) {
    for (std::size_t i = 0; i < words.size();) {
        std::size_t j = i;
        while (j < words.size() && words[j].key.key[0] == words[i].key.key[0] &&
               words[j].key.key[1] == words[i].key.key[1])
            ++j;
        f(i, j);
        i = j;
    }
}

}  // namespace

void PageRenderer::PrepareIndexes() {
    PrepareLists();
    indexOrder_.clear();
    for (std::size_t i = 0; i < tree_.people.size(); ++i)
        if (Published(static_cast<int>(i))) indexOrder_.push_back(static_cast<int>(i));
    std::sort(indexOrder_.begin(), indexOrder_.end(), [&](int a, int b) {
        const PersonInfo &x = info_[a], &y = info_[b];
        if (x.key != y.key || x.upper != y.upper || x.listName != y.listName)
            return LessByKeys(x.key, x.upper, x.listName, y.key, y.upper, y.listName);
        if (x.sortYear != y.sortYear) return x.sortYear < y.sortYear;
        return a < b;
    });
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

std::vector<std::pair<std::string, std::string>> PageRenderer::SearchIndex() const {
    // Each person's entry, and each word's key with the entry it leads to.
    std::vector<std::string> entries;
    entries.reserve(indexOrder_.size());
    struct Word {
        SearchKey key;
        std::size_t entry;
    };
    std::vector<Word> words;
    for (int p : indexOrder_) {
        const PublicPerson& person = tree_.people[p];
        std::string entry = "[";
        AppendJsString(entry, info_[p].listName);
        entry += ',';
        AppendJsString(entry, info_[p].years);
        entry += ',';
        // Every page's name ends with ".htm"; the script adds it again.
        AppendJsString(entry, std::string_view(person.file).substr(0, person.file.size() - 4));
        // The person's number in the relationship finder's data.
        entry += ',' + std::to_string(p) + "]";
        for (const SearchKey& k : SearchKeys(info_[p].listName)) words.push_back({k, entries.size()});
        entries.push_back(std::move(entry));
    }
    std::stable_sort(words.begin(), words.end(), [](const Word& a, const Word& b) { return a.key.key < b.key.key; });
    const std::string dir = names_[app::Folder::kIndiv] + "/";
    std::vector<std::pair<std::string, std::string>> out;
    // The file of the words [begin, end) of ws, which share their first
    // depth characters (after prefix): the people of those words, each once,
    // in the order of the index. Only the files that hold someone are
    // written: the script takes a file it cannot load for one without
    // anybody. One too heavy for a telephone is cut by the next character
    // while the words go on, then (once, for the words a file is named
    // after) by the start of another word of each name, "jean-ma" for
    // "MARTIN Jean", "jean-00" for "Jean" alone: it then says how (1 or 2)
    // and holds no one.
    auto file = [&](auto& self, const std::vector<Word>& ws, std::size_t begin, std::size_t end, std::size_t depth,
                    const std::string& prefix) -> void {
        std::vector<std::size_t> people;
        bool longer = false;
        for (std::size_t i = begin; i < end; ++i) {
            people.push_back(ws[i].entry);
            longer = longer || ws[i].key.length > depth;
        }
        std::sort(people.begin(), people.end());
        people.erase(std::unique(people.begin(), people.end()), people.end());
        std::size_t bytes = 0;
        for (std::size_t e : people) bytes += entries[e].size() + 2;
        const std::string key = prefix + std::string(ws[begin].key.key.data(), depth);
        bool heavy = bytes > kSearchFileMost;
        bool byLetter = heavy && longer && depth < kSearchKeyMost;
        bool byWord = heavy && !byLetter && prefix.empty();
        std::string content = "rechercheDonnees(";
        AppendJsString(content, key);
        content += ',';
        AppendJsString(content, dir);
        if (byLetter || byWord) {
            content += byLetter ? ",[],1);\n" : ",[],2);\n";
        } else {
            content += ",[\n";
            for (std::size_t k = 0; k < people.size(); ++k) {
                if (k) content += ",\n";
                content += entries[people[k]];
            }
            content += "\n]);\n";
        }
        out.emplace_back(key + ".js", std::move(content));
        if (byLetter) {
            for (std::size_t i = begin; i < end;) {
                std::size_t j = i;
                while (j < end && ws[j].key.key[depth] == ws[i].key.key[depth]) ++j;
                self(self, ws, i, j, depth + 1, prefix);
                i = j;
            }
        } else if (byWord) {
            // Each person's other words; none: a key of nothing ("00").
            std::vector<Word> others;
            for (std::size_t e : people) {
                bool any = false;
                for (const SearchKey& k : SearchKeys(info_[indexOrder_[e]].listName)) {
                    if (k.key == ws[begin].key.key) continue;
                    others.push_back({k, e});
                    any = true;
                }
                if (!any) {
                    SearchKey none;
                    none.key.fill('0');
                    none.length = 0;
                    others.push_back({none, e});
                }
            }
            std::stable_sort(others.begin(), others.end(),
                             [](const Word& x, const Word& y) { return x.key.key < y.key.key; });
            Starts(others, [&](std::size_t i, std::size_t j) { self(self, others, i, j, 2, key + "-"); });
        }
    };
    Starts(words, [&](std::size_t i, std::size_t j) { file(file, words, i, j, 2, std::string()); });
    return out;
}

}  // namespace pagegen
