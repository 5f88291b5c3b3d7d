#include "gedcom/tree.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <unordered_map>

#include "gedcom/source_charset.h"
#include "gedcom/unicode.h"
#include "platform/text_lines.h"

namespace gedcom {

namespace {

// A tag as a number: its first seven bytes and its length, so that the
// readers tell tags apart by one comparison (a switch) instead of a chain
// of text comparisons. A tag of more than seven bytes matches none of
// those they know.
constexpr std::uint64_t TagCode(std::string_view tag) {
    std::uint64_t code = static_cast<std::uint64_t>(std::min<std::size_t>(tag.size(), 255)) << 56;
    for (std::size_t k = 0; k < tag.size() && k < 7; ++k)
        code |= static_cast<std::uint64_t>(static_cast<unsigned char>(tag[k])) << (8 * k);
    return code;
}

// The place of a tag in EventTags(), EventTags().size() for OCCU; -1 for
// any other. By its code, found by halves among the codes in order.
int EventTagIndexOf(std::uint64_t code) {
    static const std::vector<std::pair<std::uint64_t, int>> known = [] {
        std::vector<std::pair<std::uint64_t, int>> codes;
        for (std::string_view t : EventTags()) codes.emplace_back(TagCode(t), static_cast<int>(codes.size()));
        codes.emplace_back(TagCode("OCCU"), static_cast<int>(codes.size()));
        std::sort(codes.begin(), codes.end());
        return codes;
    }();
    auto it = std::lower_bound(known.begin(), known.end(), std::pair<std::uint64_t, int>(code, -1));
    return it != known.end() && it->first == code ? it->second : -1;
}

bool IsEventCode(std::uint64_t code) {
    int at = EventTagIndexOf(code);
    return at >= 0 && at < static_cast<int>(EventTags().size());
}

struct Line {
    int level = 0;
    std::string_view xref;  // with its "@"
    std::string_view tag;
    std::uint64_t code = 0;  // TagCode(tag)
    std::string_view value;
    std::string extra;  // lines without a level that follow this one, as CONT text
};

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Splits one line of the file; false when it has no level number.
bool ParseLine(std::string_view s, Line& line) {
    std::size_t i = 0;
    while (i < s.size() && (IsBlank(s[i]) || s[i] == '\0')) ++i;
    std::size_t d = i;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i;
    if (i == d || i - d > 2 || (i < s.size() && !IsBlank(s[i]))) return false;
    line.level = 0;
    for (std::size_t k = d; k < i; ++k) line.level = line.level * 10 + (s[k] - '0');
    while (i < s.size() && IsBlank(s[i])) ++i;
    line.xref = {};
    if (i < s.size() && s[i] == '@') {
        std::size_t close = s.find('@', i + 1);
        if (close != std::string_view::npos && (close + 1 >= s.size() || IsBlank(s[close + 1]))) {
            line.xref = s.substr(i, close - i + 1);
            i = close + 1;
            while (i < s.size() && IsBlank(s[i])) ++i;
        }
    }
    std::size_t t = i;
    while (i < s.size() && !IsBlank(s[i])) ++i;
    line.tag = s.substr(t, i - t);
    line.code = TagCode(line.tag);
    if (i < s.size()) ++i;  // the one delimiter before the value
    line.value = s.substr(i);
    line.extra.clear();
    return !line.tag.empty();
}

// The non-empty lines of a buffer, NUL bytes dropped. A line that held
// NUL bytes is copied, and its copy stays until ReleaseCopies.
class LineSplitter {
public:
    explicit LineSplitter(std::string_view data) : scanner_(data) {}
    bool Next(std::string_view& line) {
        platform::Line l;
        while (scanner_.Next(l)) {
            lastCopied_ = l.hasNul;
            if (l.hasNul) {
                copies_.emplace_back();
                line = platform::LineText(l, copies_.back());
            } else {
                line = l.Raw();
            }
            if (!line.empty()) return true;
        }
        return false;
    }
    std::size_t position() const { return scanner_.Offset(); }
    // Drops the copies of the lines before the last one read.
    void ReleaseCopies() {
        while (copies_.size() > (lastCopied_ ? 1u : 0u)) copies_.pop_front();
    }

private:
    platform::LineScanner scanner_;
    std::deque<std::string> copies_;
    bool lastCopied_ = false;
};

// The text without blanks at either end, each run of them inside as one
// blank; made in the text's own room.
std::string Squash(std::string s) {
    std::size_t kept = 0;
    bool blank = false;
    for (std::size_t at = 0; at < s.size(); ++at) {
        char c = s[at];
        if (IsBlank(c)) {
            blank = kept != 0;
            continue;
        }
        // A blank kept stands for one read at least: kept stays below at.
        if (blank) s[kept++] = ' ';
        blank = false;
        s[kept++] = c;
    }
    s.resize(kept);
    return s;
}

// Whether TidyPlace leaves a place as it is: each part but the first after
// a comma and one blank, none empty, none with a blank at either end.
bool IsTidy(std::string_view place) {
    for (std::size_t from = 0;;) {
        std::size_t comma = place.find(',', from);
        std::string_view part = place.substr(from, comma == std::string_view::npos ? comma : comma - from);
        if (from != 0) {
            if (part.empty() || part.front() != ' ') return false;
            part.remove_prefix(1);
        }
        if (part.empty() ? from != 0 || comma != std::string_view::npos : IsBlank(part.front()) || IsBlank(part.back()))
            return false;
        if (comma == std::string_view::npos) return true;
        from = comma + 1;
    }
}

// TidyPlace, in the place's own room when it is tidy already.
std::string Tidied(std::string place) {
    if (IsTidy(place)) return place;
    return TidyPlace(place);
}

bool HasLetterOrDigit(std::string_view s) {
    for (std::size_t pos = 0; pos < s.size();) {
        std::uint32_t cp = NextCodePoint(s, pos);
        if (cp >= 0x80 && cp != kBadSequence && cp != 0xFFFD) return true;
        if ((cp >= '0' && cp <= '9') || (cp >= 'A' && cp <= 'Z') || (cp >= 'a' && cp <= 'z')) return true;
    }
    return false;
}

std::string StripAts(std::string_view p) {
    while (!p.empty() && (p.front() == '@' || IsBlank(p.front()))) p.remove_prefix(1);
    while (!p.empty() && (p.back() == '@' || IsBlank(p.back()))) p.remove_suffix(1);
    return std::string(p);
}

bool IsPointer(std::string_view v) { return v.size() >= 3 && v.front() == '@' && v.back() == '@' && v[1] != '#'; }

// A pointer's identifier; empty for GEDCOM 7's @VOID@, a pointer to nobody.
std::string Ref(std::string_view v) {
    std::string id = StripAts(v);
    return id == "VOID" ? std::string() : id;
}

// Events whose value is only "Y" (it happened) or "N" (it did not): the
// attributes, whose value is what they say, are not among them.
bool ValueIsItsOwn(std::uint64_t tag) {
    switch (tag) {
        case TagCode("RESI"):
        case TagCode("EDUC"):
        case TagCode("RELI"):
        case TagCode("TITL"):
        case TagCode("NATI"):
        case TagCode("CAST"):
        case TagCode("DSCR"):
        case TagCode("PROP"):
        case TagCode("NCHI"):
        case TagCode("NMR"):
        case TagCode("FACT"):
        case TagCode("OCCU"):
        case TagCode("IDNO"):
        case TagCode("SSN"): return true;
        default: return false;
    }
}

// An "@" is written "@@" in a value: everywhere before GEDCOM 7, only at
// the start of the line since.
void Unescape(std::string& bytes, std::size_t from, bool version7) {
    if (version7) {
        if (bytes.compare(from, 2, "@@") == 0) bytes.erase(from, 1);
        return;
    }
    for (std::size_t at = bytes.find("@@", from); at != std::string::npos; at = bytes.find("@@", at + 1))
        bytes.erase(at, 1);
}

// "Jean Pierre DUPONT": the given names, the surname in capitals, the
// suffix; empty without any.
std::string JoinedName(const Person& p) {
    std::string name = p.given;
    if (!p.surname.empty()) {
        if (!name.empty()) name += ' ';
        name += UpperText(p.surname);
    }
    if (!p.suffix.empty()) {
        if (!name.empty()) name += ' ';
        name += p.suffix;
    }
    return name;
}

// What was gathered of a record (its events, its pointers), as a list of
// just its size; the gathering is emptied for the next record, its room
// kept.
template <typename T>
List<T> TakeList(std::vector<T>& gathered) {
    List<T> list;
    list.reserve(gathered.size());
    for (T& e : gathered) list.push_back(std::move(e));
    gathered.clear();
    return list;
}

class RecordReader {
public:
    // indexed: the records are found by identifier in the tree's indexes
    // (not in a part of the file read on its own, joined afterwards).
    RecordReader(Tree& tree, const Decoder& decoder, bool version7, bool indexed = true)
        : tree_(tree), decoder_(decoder), version7_(version7), indexed_(indexed) {}

    void Record(const std::vector<Line>& lines) {
        if (lines.empty()) return;
        std::uint64_t tag = lines[0].code;
        if (tag == TagCode("INDI")) Individual(lines);
        else if (tag == TagCode("FAM")) FamilyRecord(lines);
        else if ((tag == TagCode("NOTE") || tag == TagCode("SNOTE")) && !lines[0].xref.empty()) NoteRecord(lines);
        else if (tag == TagCode("SOUR") && !lines[0].xref.empty()) SourceRecord(lines);
        else if (tag == TagCode("REPO") && !lines[0].xref.empty()) RepositoryRecord(lines);
        else if (tag == TagCode("OBJE") && !lines[0].xref.empty())
            mediaRecords_.emplace(StripAts(lines[0].xref), ReadMedia(lines, 0));
    }

    void Finish();
    // Joins the records of the part of the file that follows this one's,
    // read by its own reader, after those of this one: as they would be
    // had this one read them.
    void Append(Tree& part, RecordReader& partReader);

private:
    // The value of line i with its CONT and CONC lines, decoded.
    std::string FullValue(const std::vector<Line>& lines, std::size_t i) const {
        if (lines[i].extra.empty() && !Continued(lines, i) &&
            (version7_ ? !lines[i].value.starts_with("@@") : lines[i].value.find("@@") == std::string_view::npos))
            return decoder_.Decode(lines[i].value);  // the common value: one line, nothing to unescape
        std::string bytes(lines[i].value);
        bytes += lines[i].extra;
        Unescape(bytes, 0, version7_);
        for (std::size_t j = i + 1; j < lines.size() && lines[j].level > lines[i].level; ++j) {
            if (lines[j].level != lines[i].level + 1) continue;
            std::size_t from = bytes.size();
            if (lines[j].code == TagCode("CONC")) {
                bytes += lines[j].value;
                bytes += lines[j].extra;
            } else if (lines[j].code == TagCode("CONT")) {
                bytes += '\n';
                ++from;
                bytes += lines[j].value;
                bytes += lines[j].extra;
            } else {
                continue;
            }
            // A CONC line's start is not a line's start in the text.
            if (lines[j].code == TagCode("CONT") || !version7_) Unescape(bytes, from, version7_);
        }
        return decoder_.Decode(bytes);
    }

    // Whether line i has CONC or CONT lines.
    static bool Continued(const std::vector<Line>& lines, std::size_t i) {
        for (std::size_t j = i + 1; j < lines.size() && lines[j].level > lines[i].level; ++j)
            if (lines[j].level == lines[i].level + 1 &&
                (lines[j].code == TagCode("CONC") || lines[j].code == TagCode("CONT")))
                return true;
        return false;
    }

    std::string Decoded(std::string_view v) const { return Squash(decoder_.Decode(v)); }

    // The end of the sub-structure of line i.
    static std::size_t End(const std::vector<Line>& lines, std::size_t i) {
        std::size_t j = i + 1;
        while (j < lines.size() && lines[j].level > lines[i].level) ++j;
        return j;
    }

    // The note of a NOTE or SNOTE line, kNone when it has none.
    NoteIndex NoteOf(const std::vector<Line>& lines, std::size_t i) {
        if (IsPointer(lines[i].value)) {
            std::string id = Ref(lines[i].value);
            if (id.empty()) return kNone;
            return SharedNote(id);
        }
        std::string text = FullValue(lines, i);
        if (text.empty()) return kNone;
        tree_.notes.push_back(std::move(text));
        noteRead_.push_back(true);
        NoteIndex note = static_cast<NoteIndex>(tree_.notes.size() - 1);
        NoteMedia(note, lines, i);
        return note;
    }

    // The OBJE lines under the NOTE line or record at line i.
    void NoteMedia(NoteIndex note, const std::vector<Line>& lines, std::size_t i) {
        for (std::size_t j = i + 1, stop = End(lines, i); j < stop; ++j)
            if (lines[j].level == lines[i].level + 1 && lines[j].code == TagCode("OBJE"))
                AddMedia(tree_.noteMedia[note], lines, j);
    }

    static bool IsNote(std::uint64_t tag) { return tag == TagCode("NOTE") || tag == TagCode("SNOTE"); }

    // The index of a shared note, given its text when its record is read.
    NoteIndex SharedNote(const std::string& id) {
        auto [it, added] = sharedNotes_.emplace(id, static_cast<NoteIndex>(tree_.notes.size()));
        if (added) {
            tree_.notes.emplace_back();
            noteRead_.push_back(false);
        }
        return it->second;
    }

    // happened is false for an event the file says did not happen.
    Event ReadEvent(const std::vector<Line>& lines, std::size_t i, bool& happened) {
        happened = true;
        Event e;
        std::uint64_t tag = lines[i].code;
        std::string type, cause, age, latitude, longitude;
        std::string value = Squash(FullValue(lines, i));
        if (!ValueIsItsOwn(tag)) {
            // "1 DIV N": no divorce; "1 DEAT Y": a death, its date unknown.
            if (value == "N" || value == "n") happened = false;
            if (value == "Y" || value == "y" || !happened) value.clear();
        }
        std::size_t end = End(lines, i);
        for (std::size_t j = i + 1; j < end; ++j) {
            if (lines[j].level != lines[i].level + 1) continue;
            std::uint64_t t = lines[j].code;
            if (t == TagCode("DATE")) e.date = Decoded(lines[j].value);
            else if (t == TagCode("PLAC")) {
                e.place = Tidied(Squash(FullValue(lines, j)));
                ReadMap(lines, j, latitude, longitude);
            } else if (t == TagCode("MAP")) ReadMap(lines, i, latitude, longitude);
            else if (t == TagCode("SOUR")) e.citations.push_back(ReadCitation(lines, j));
            else if (t == TagCode("TYPE")) type = Decoded(lines[j].value);
            else if (t == TagCode("CAUS")) cause = Squash(FullValue(lines, j));
            else if (t == TagCode("AGE")) age = Decoded(lines[j].value);
            else if (t == TagCode("OBJE")) AddMedia(e.media, lines, j);
            else if (IsNote(t)) {
                NoteIndex note = NoteOf(lines, j);
                if (note != kNone) e.notes.push_back(note);
            }
        }
        e.Set(lines[i].tag, {type, value, latitude, longitude, cause, age, {}});
        return e;
    }

    void Individual(const std::vector<Line>& lines) {
        events_.clear();
        occupations_.clear();
        parentRefs_.clear();
        spouseRefs_.clear();
        Person p;
        p.id = StripAts(lines[0].xref);
        bool named = false;
        for (std::size_t i = 1; i < lines.size(); ++i) {
            if (lines[i].level != 1) continue;
            std::uint64_t t = lines[i].code;
            if (t == TagCode("NAME")) {
                ReadName(lines, i, p, named);
                for (std::size_t j = i + 1, stop = End(lines, i); j < stop; ++j)
                    if (lines[j].level == 2 && lines[j].code == TagCode("SOUR"))
                        p.citations.push_back(ReadCitation(lines, j));
            } else if (t == TagCode("SEX")) {
                std::string v = Decoded(lines[i].value);
                p.sex = v.empty() ? 'U' : (v[0] == 'M' || v[0] == 'm') ? 'M' : (v[0] == 'F' || v[0] == 'f') ? 'F' : 'U';
            } else if (t == TagCode("FAMC")) {
                if (std::string r = Ref(lines[i].value); !r.empty()) parentRefs_.push_back(std::move(r));
            } else if (t == TagCode("FAMS")) {
                if (std::string r = Ref(lines[i].value); !r.empty()) spouseRefs_.push_back(std::move(r));
            } else if (IsNote(t)) {
                NoteIndex note = NoteOf(lines, i);
                if (note != kNone) p.notes.push_back(note);
            } else if (t == TagCode("SOUR")) {
                p.citations.push_back(ReadCitation(lines, i));
            } else if (t == TagCode("OBJE")) {
                AddMedia(p.media, lines, i);
            } else if (t == TagCode("OCCU")) {
                bool happened;
                occupations_.push_back(ReadEvent(lines, i, happened));
            } else if (IsEventCode(t)) {
                bool happened;
                Event e = ReadEvent(lines, i, happened);
                if (happened) events_.push_back(std::move(e));
            }
        }
        p.events = TakeList(events_);
        p.occupations = TakeList(occupations_);
        p.parentRefs = TakeList(parentRefs_);
        p.spouseRefs = TakeList(spouseRefs_);
        Add(tree_.personById, p.id, tree_.people.size());
        tree_.people.push_back(std::move(p));
    }

    // A name's text, "_" (written for a blank by some programs) as a blank.
    std::string NameText(std::string_view v) const {
        std::string text = decoder_.Decode(v);
        std::replace(text.begin(), text.end(), '_', ' ');
        return Squash(std::move(text));
    }

    void ReadName(const std::vector<Line>& lines, std::size_t i, Person& p, bool& named) {
        std::string full = NameText(lines[i].value);
        std::string given, surname, suffix;
        std::size_t a = full.find('/');
        bool slashed = a != std::string::npos;
        if (slashed) {
            std::size_t b = full.find('/', a + 1);
            given = full.substr(0, a);
            surname = full.substr(a + 1, b == std::string::npos ? std::string::npos : b - a - 1);
            if (b != std::string::npos) suffix = full.substr(b + 1);
        } else {
            given = full;
        }
        std::string title, nickname, type;
        std::size_t end = End(lines, i);
        for (std::size_t j = i + 1; j < end; ++j) {
            if (lines[j].level != 2) continue;
            std::uint64_t tag = lines[j].code;
            if (tag == TagCode("SURN") && !slashed) surname = NameText(lines[j].value);
            else if (tag == TagCode("GIVN") && Squash(given).empty()) given = NameText(lines[j].value);
            else if (tag == TagCode("NSFX") && Squash(suffix).empty()) suffix = NameText(lines[j].value);
            else if (tag == TagCode("NPFX")) title = NameText(lines[j].value);
            else if (tag == TagCode("NICK")) nickname = NameText(lines[j].value);
            else if (tag == TagCode("TYPE")) type = NameText(lines[j].value);
        }
        given = Squash(std::move(given));
        surname = Squash(std::move(surname));
        suffix = Squash(std::move(suffix));
        if (!HasLetterOrDigit(surname)) surname.clear();
        if (!named) {
            p.given = given;
            p.surname = surname;
            p.suffix = suffix;
            if (p.title.empty()) p.title = title;
            if (p.nickname.empty()) p.nickname = nickname;
            named = !given.empty() || !surname.empty();
        } else {
            Person other;
            other.given = given;
            other.surname = surname;
            other.suffix = suffix;
            if ((!given.empty() || !surname.empty()) && JoinedName(other) != JoinedName(p))
                p.otherNames.push_back({given, surname, suffix, type});
            if (p.nickname.empty()) p.nickname = nickname;
        }
    }

    void FamilyRecord(const std::vector<Line>& lines) {
        events_.clear();
        childRefs_.clear();
        Family f;
        f.id = StripAts(lines[0].xref);
        for (std::size_t i = 1; i < lines.size(); ++i) {
            if (lines[i].level != 1) continue;
            std::uint64_t t = lines[i].code;
            if (t == TagCode("HUSB")) f.husbandRef = Ref(lines[i].value);
            else if (t == TagCode("WIFE")) f.wifeRef = Ref(lines[i].value);
            else if (t == TagCode("CHIL")) {
                if (std::string r = Ref(lines[i].value); !r.empty()) childRefs_.push_back(std::move(r));
            } else if (t == TagCode("SOUR")) {
                f.citations.push_back(ReadCitation(lines, i));
            } else if (t == TagCode("OBJE")) {
                AddMedia(f.media, lines, i);
            } else if (IsNote(t)) {
                NoteIndex note = NoteOf(lines, i);
                if (note != kNone) f.notes.push_back(note);
            } else if (IsEventCode(t)) {
                bool happened;
                Event e = ReadEvent(lines, i, happened);
                if (happened) events_.push_back(std::move(e));
            }
        }
        f.events = TakeList(events_);
        f.childRefs = TakeList(childRefs_);
        Add(tree_.familyById, f.id, tree_.families.size());
        tree_.families.push_back(std::move(f));
    }

    // The MAP under line i (a PLAC, or the event itself): LATI and LONG.
    void ReadMap(const std::vector<Line>& lines, std::size_t i, std::string& latitude, std::string& longitude) const {
        std::size_t end = End(lines, i);
        for (std::size_t j = i + 1; j < end; ++j) {
            if (lines[j].code != TagCode("MAP")) continue;
            for (std::size_t k = j + 1, under = End(lines, j); k < under; ++k) {
                if (lines[k].code == TagCode("LATI")) latitude = Decoded(lines[k].value);
                else if (lines[k].code == TagCode("LONG")) longitude = Decoded(lines[k].value);
            }
        }
    }

    Citation ReadCitation(const std::vector<Line>& lines, std::size_t i) {
        Citation c;
        if (IsPointer(lines[i].value)) c.ref = StripAts(lines[i].value);
        else c.text = FullValue(lines, i);
        std::size_t end = End(lines, i);
        for (std::size_t j = i + 1; j < end; ++j) {
            std::uint64_t t = lines[j].code;
            int depth = lines[j].level - lines[i].level;
            if (t == TagCode("PAGE") && depth == 1) {
                c.page = Squash(FullValue(lines, j));
            } else if (t == TagCode("QUAY") && depth == 1) {
                std::string q = Decoded(lines[j].value);
                if (q.size() == 1 && q[0] >= '0' && q[0] <= '3') c.quality = q[0] - '0';
            } else if (t == TagCode("TEXT") && (depth == 1 || (depth == 2 && IsUnder(lines, i, j, "DATA")))) {
                std::string text = FullValue(lines, j);
                if (!text.empty()) c.text += (c.text.empty() ? "" : "\n") + text;
            }
        }
        return c;
    }

    // Whether line j's parent line is a tag under line i.
    static bool IsUnder(const std::vector<Line>& lines, std::size_t i, std::size_t j, std::string_view tag) {
        for (std::size_t k = j; k-- > i;)
            if (lines[k].level == lines[j].level - 1) return lines[k].tag == tag;
        return false;
    }

    void SourceRecord(const std::vector<Line>& lines) {
        Source s;
        s.id = StripAts(lines[0].xref);
        for (std::size_t i = 1; i < lines.size(); ++i) {
            if (lines[i].level != 1) continue;
            std::uint64_t t = lines[i].code;
            if (t == TagCode("TITL")) s.title = Squash(FullValue(lines, i));
            else if (t == TagCode("AUTH")) s.author = Squash(FullValue(lines, i));
            else if (t == TagCode("PUBL")) s.publication = Squash(FullValue(lines, i));
            else if (t == TagCode("ABBR")) s.abbreviation = Squash(FullValue(lines, i));
            else if (t == TagCode("TEXT")) s.text += (s.text.empty() ? "" : "\n") + FullValue(lines, i);
            else if (t == TagCode("REPO")) {
                // A pointer is resolved once every record is read; one that
                // holds the byte parting it from its call number is text.
                std::string_view v = lines[i].value;
                s.repository = IsPointer(v) && v.find('\x1f') == std::string_view::npos ? std::string(v)
                                                                                        : Squash(FullValue(lines, i));
                for (std::size_t j = i + 1, stop = End(lines, i); j < stop; ++j)
                    if (lines[j].code == TagCode("CALN") && !lines[j].value.empty())
                        s.repository += "\x1f" + Decoded(lines[j].value);
            } else if (t == TagCode("OBJE")) {
                AddMedia(s.media, lines, i);
            } else if (IsNote(t)) {
                NoteIndex note = NoteOf(lines, i);
                if (note != kNone) s.notes.push_back(note);
            }
        }
        Add(tree_.sourceById, s.id, tree_.sources.size());
        tree_.sources.push_back(std::move(s));
    }

    void RepositoryRecord(const std::vector<Line>& lines) {
        for (std::size_t i = 1; i < lines.size(); ++i)
            if (lines[i].level == 1 && lines[i].code == TagCode("NAME")) {
                repositories_.emplace(StripAts(lines[0].xref), Squash(FullValue(lines, i)));
                return;
            }
    }

    // The files of an OBJE structure (inline or a record) at line i; a
    // pointer to a record, to be resolved once every record is read.
    List<Media> ReadMedia(const std::vector<Line>& lines, std::size_t i) const {
        List<Media> files;
        if (IsPointer(lines[i].value)) {
            Media m;
            m.ref = StripAts(lines[i].value);
            for (std::size_t j = i + 1, stop = End(lines, i); j < stop; ++j)
                if (lines[j].level == lines[i].level + 1 && lines[j].code == TagCode("TITL"))
                    m.title = Squash(FullValue(lines, j));
            files.push_back(std::move(m));
            return files;
        }
        std::string title;
        for (std::size_t j = i + 1, stop = End(lines, i); j < stop; ++j) {
            if (lines[j].level != lines[i].level + 1) continue;
            if (lines[j].code == TagCode("TITL")) title = Squash(FullValue(lines, j));
            else if (lines[j].code == TagCode("FILE")) {
                Media m;
                m.file = Squash(FullValue(lines, j));
                for (std::size_t k = j + 1, under = End(lines, j); k < under; ++k)
                    if (lines[k].level == lines[j].level + 1 && lines[k].code == TagCode("TITL"))
                        m.title = Squash(FullValue(lines, k));
                files.push_back(std::move(m));
            }
        }
        for (Media& m : files)
            if (m.title.empty()) m.title = title;
        return files;
    }

    void AddMedia(List<Media>& media, const std::vector<Line>& lines, std::size_t i) const {
        for (Media& m : ReadMedia(lines, i)) media.push_back(std::move(m));
    }

    // Pointers to OBJE records as the files of those records.
    void ResolveMedia(List<Media>& media) const {
        List<Media> out;
        for (Media& m : media) {
            if (m.ref.empty()) {
                out.push_back(std::move(m));
                continue;
            }
            auto it = mediaRecords_.find(m.ref);
            if (it == mediaRecords_.end()) continue;
            for (Media r : it->second) {
                if (!m.title.empty()) r.title = m.title;
                out.push_back(std::move(r));
            }
        }
        media = std::move(out);
    }

    // A source's repository pointer as its name, then its call number.
    void ResolveRepository(Source& s) const {
        std::size_t sep = s.repository.find('\x1f');
        std::string name = s.repository.substr(0, sep);
        std::string number = sep == std::string::npos ? std::string() : s.repository.substr(sep + 1);
        if (IsPointer(name)) {
            auto it = repositories_.find(StripAts(name));
            name = it != repositories_.end() ? it->second : std::string();
        }
        s.repository = name;
        if (!number.empty()) s.repository += (name.empty() ? "cote " : ", cote ") + number;
    }

    void ResolveCitations(List<Citation>& citations) const {
        for (Citation& c : citations)
            if (!c.ref.empty()) c.source = tree_.FindSource(c.ref);
    }

    void NoteRecord(const std::vector<Line>& lines) {
        NoteIndex at = SharedNote(StripAts(lines[0].xref));
        if (noteRead_[at]) return;  // the first record of an identifier counts
        noteRead_[at] = true;
        tree_.notes[at] = FullValue(lines, 0);
        NoteMedia(at, lines, 0);
    }

    void Add(IdIndex& index, std::string_view id, std::size_t record) const {
        if (indexed_) index.Add(id, static_cast<int>(record));
    }

    Tree& tree_;
    const Decoder& decoder_;
    bool version7_;
    bool indexed_;
    // The shared notes by identifier, and whether the text of each note of
    // Tree::notes is known (a shared note's once its record is read).
    std::unordered_map<std::string, NoteIndex> sharedNotes_;
    std::vector<bool> noteRead_;
    std::unordered_map<std::string, std::string> repositories_;  // REPO identifier -> NAME
    std::unordered_map<std::string, List<Media>> mediaRecords_;  // OBJE identifier -> its files
    // The events and pointers of the record being read, gathered here so
    // that its own lists are made once at their size.
    std::vector<Event> events_, occupations_;
    std::vector<std::string> parentRefs_, spouseRefs_, childRefs_;
};

void RecordReader::Append(Tree& part, RecordReader& partReader) {
    // The part's notes after this part's, in the part's order, as the line
    // that first names each would have placed it; but a shared note that
    // this part names already keeps its place, and takes the part's text
    // (and files) when only the part holds its record.
    std::vector<const std::string*> sharedId(part.notes.size(), nullptr);
    for (const auto& [id, at] : partReader.sharedNotes_) sharedId[at] = &id;
    std::vector<NoteIndex> moved(part.notes.size());
    std::vector<bool> taken(part.notes.size(), true);  // the part's text is the note's
    for (std::size_t k = 0; k < part.notes.size(); ++k) {
        NoteIndex at = static_cast<NoteIndex>(tree_.notes.size());
        if (sharedId[k]) {
            auto [it, added] = sharedNotes_.emplace(*sharedId[k], at);
            if (!added) {
                moved[k] = it->second;
                taken[k] = !noteRead_[it->second] && partReader.noteRead_[k];
                if (taken[k]) {
                    tree_.notes[it->second] = std::move(part.notes[k]);
                    noteRead_[it->second] = true;
                }
                continue;
            }
        }
        moved[k] = at;
        tree_.notes.push_back(std::move(part.notes[k]));
        noteRead_.push_back(partReader.noteRead_[k]);
    }
    for (auto& [note, media] : part.noteMedia)
        if (taken[note]) tree_.noteMedia[moved[note]] = std::move(media);
    auto notes = [&moved](List<NoteIndex>& list) {
        for (NoteIndex& n : list) n = moved[n];
    };
    auto events = [&notes](List<Event>& list) {
        for (Event& e : list) notes(e.notes);
    };
    for (Person& p : part.people) {
        notes(p.notes);
        events(p.events);
        events(p.occupations);
        Add(tree_.personById, p.id, tree_.people.size());
        tree_.people.push_back(std::move(p));
    }
    for (Family& f : part.families) {
        notes(f.notes);
        events(f.events);
        Add(tree_.familyById, f.id, tree_.families.size());
        tree_.families.push_back(std::move(f));
    }
    for (Source& s : part.sources) {
        notes(s.notes);
        Add(tree_.sourceById, s.id, tree_.sources.size());
        tree_.sources.push_back(std::move(s));
    }
    // The first record of an identifier counts.
    repositories_.merge(partReader.repositories_);
    mediaRecords_.merge(partReader.mediaRecords_);
    part = Tree();
}

void AddUnique(List<int>& v, int x) {
    if (x != kNone && std::find(v.begin(), v.end(), x) == v.end()) v.push_back(x);
}

void RecordReader::Finish() {
    // A shared note that is not in the file.
    for (const auto& [id, at] : sharedNotes_)
        if (!noteRead_[at]) tree_.notes[at] = "(note @" + Squash(decoder_.Decode(id)) + "@ absente du fichier)";
    // Sources: their repositories, and the citations' pointers.
    for (Source& s : tree_.sources) {
        ResolveRepository(s);
        ResolveMedia(s.media);
    }
    for (auto& [note, media] : tree_.noteMedia) ResolveMedia(media);
    std::erase_if(tree_.noteMedia, [](const auto& n) { return n.second.empty(); });
    auto resolve = [this](List<Event>& events) {
        for (Event& e : events) {
            ResolveCitations(e.citations);
            ResolveMedia(e.media);
        }
    };
    for (Person& p : tree_.people) {
        ResolveMedia(p.media);
        ResolveCitations(p.citations);
        resolve(p.events);
        resolve(p.occupations);
    }
    for (Family& f : tree_.families) {
        ResolveMedia(f.media);
        ResolveCitations(f.citations);
        resolve(f.events);
    }
    // Links, from both sides: the family's HUSB, WIFE and CHIL lines and the
    // individual's FAMS and FAMC lines.
    for (std::size_t fi = 0; fi < tree_.families.size(); ++fi) {
        Family& f = tree_.families[fi];
        int fam = static_cast<int>(fi);
        if (!f.husbandRef.empty()) f.husband = tree_.FindPerson(f.husbandRef);
        if (!f.wifeRef.empty()) f.wife = tree_.FindPerson(f.wifeRef);
        for (const std::string& c : f.childRefs) {
            int child = tree_.FindPerson(c);
            if (child == kNone) f.missingChildRefs.push_back(c);
            else AddUnique(f.children, child);
        }
        if (f.husband != kNone) AddUnique(tree_.people[f.husband].spouseFamilies, fam);
        if (f.wife != kNone && f.wife != f.husband) AddUnique(tree_.people[f.wife].spouseFamilies, fam);
        for (int c : f.children) AddUnique(tree_.people[c].parentFamilies, fam);
    }
    for (std::size_t pi = 0; pi < tree_.people.size(); ++pi) {
        Person& p = tree_.people[pi];
        int me = static_cast<int>(pi);
        for (const std::string& r : p.parentRefs) {
            int fam = tree_.FindFamily(r);
            if (fam == kNone) {
                p.missingParentRefs.push_back(r);
                continue;
            }
            AddUnique(p.parentFamilies, fam);
            AddUnique(tree_.families[fam].children, me);
        }
        for (const std::string& r : p.spouseRefs) {
            int fam = tree_.FindFamily(r);
            if (fam == kNone) {
                p.missingSpouseRefs.push_back(r);
                continue;
            }
            AddUnique(p.spouseFamilies, fam);
            Family& f = tree_.families[fam];
            if (f.husband == me || f.wife == me) continue;
            // A family that does not name this spouse: the FAMS line does.
            if (f.husband == kNone && f.husbandRef.empty() && p.sex != 'F') f.husband = me;
            else if (f.wife == kNone && f.wifeRef.empty()) f.wife = me;
        }
    }
}

}  // namespace

void IdIndex::Reserve(std::size_t n) {
    // Once an identifier is held, where each is looked for stays as it is.
    if (!byNumber_.empty() || !others_.empty()) return;
    most_ = std::max<long>(most_, static_cast<long>(std::min<std::size_t>(n, 1u << 28)) * 4 + 1024);
}

long IdIndex::Number(std::string_view digits) {
    if (digits.empty() || digits.size() > 9 || (digits[0] == '0' && digits.size() > 1)) return -1;
    long n = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') return -1;
        n = n * 10 + (c - '0');
    }
    return n;
}

long IdIndex::Listed(std::string_view id) const {
    if (id.size() < 2 || id[0] != prefix_) return -1;
    long n = Number(id.substr(1));
    return n < most_ ? n : -1;
}

int IdIndex::Other(std::string_view id) const {
    if (others_.empty()) return kNone;
    auto it = others_.find(id);
    return it != others_.end() ? it->second : kNone;
}

bool IdIndex::Add(std::string_view id, int record) {
    if (id.empty()) return false;
    long n = Listed(id);
    if (n < 0) return others_.emplace(std::string(id), record).second;
    if (n >= static_cast<long>(byNumber_.size()))
        byNumber_.resize(std::min<std::size_t>(std::max<std::size_t>(n + 1, byNumber_.size() * 2), most_), kNone);
    if (byNumber_[n] != kNone) return false;
    byNumber_[n] = record;
    return true;
}

int IdIndex::Find(std::string_view id) const {
    long n = Listed(id);
    if (n < 0) return Other(id);
    return n < static_cast<long>(byNumber_.size()) ? byNumber_[n] : kNone;
}

int IdIndex::FindPointer(std::string_view pointer) const {
    while (!pointer.empty() && (pointer.front() == '@' || IsBlank(pointer.front()))) pointer.remove_prefix(1);
    while (!pointer.empty() && (pointer.back() == '@' || IsBlank(pointer.back()))) pointer.remove_suffix(1);
    if (pointer.empty()) return kNone;
    if (int found = Find(pointer); found != kNone) return found;
    if (long n = Number(pointer); n >= 0 && n < most_)
        return n < static_cast<long>(byNumber_.size()) ? byNumber_[n] : kNone;
    if (others_.empty()) return kNone;
    std::string prefixed(1, prefix_);
    prefixed += pointer;
    return Other(prefixed);
}

int Tree::FindPerson(std::string_view pointer) const { return personById.FindPointer(pointer); }
int Tree::FindFamily(std::string_view pointer) const { return familyById.FindPointer(pointer); }
int Tree::FindSource(std::string_view pointer) const { return sourceById.FindPointer(pointer); }

std::string TidyPlace(std::string_view place) {
    std::string out;
    std::size_t from = 0;
    for (;;) {
        std::size_t comma = place.find(',', from);
        std::string_view part =
            place.substr(from, comma == std::string_view::npos ? std::string_view::npos : comma - from);
        while (!part.empty() && IsBlank(part.front())) part.remove_prefix(1);
        while (!part.empty() && IsBlank(part.back())) part.remove_suffix(1);
        if (!part.empty()) {
            if (!out.empty()) out += ", ";
            out.append(part);
        }
        if (comma == std::string_view::npos) break;
        from = comma + 1;
    }
    return out;
}

namespace {

struct RecordCount {
    std::size_t people = 0, families = 0;
};

// The people and the families of a file, counted by their record lines
// beforehand, to make room for them: a list that grows would hold twice
// its room, and once more while it moves. Only a guess (a line ended by CR
// alone is not looked at), so that a file it misreads is read all the same.
RecordCount CountRecords(std::string_view data) {
    RecordCount count;
    Line line;
    for (std::size_t at = 0; at < data.size();) {
        std::size_t end = data.find('\n', at);
        if (end == std::string_view::npos) end = data.size();
        std::size_t first = at, last = end;
        while (first < end && (IsBlank(data[first]) || data[first] == '\0')) ++first;
        if (last > first && data[last - 1] == '\r') --last;
        if (first + 1 < last && data[first] == '0' && IsBlank(data[first + 1]) &&
            ParseLine(data.substr(at, last - at), line) && line.level == 0) {
            if (line.tag == "INDI") ++count.people;
            else if (line.tag == "FAM") ++count.families;
        }
        at = end + 1;
    }
    return count;
}

// Reads the records of data, which starts at a record's line, through
// reader; at(offset) at the start of each record after the first.
template <typename AtRecord>
void ReadRecords(std::string_view data, RecordReader& reader, AtRecord at) {
    LineSplitter split(data);
    std::vector<Line> record;
    std::string_view s;
    Line line;
    while (split.Next(s)) {
        if (!ParseLine(s, line)) {
            // A line without a level: the rest of the line before it.
            if (!record.empty()) {
                record.back().extra += '\n';
                record.back().extra += s;
            }
            continue;
        }
        if (line.level == 0) {
            reader.Record(record);
            record.clear();
            split.ReleaseCopies();
            at(split.position());
        }
        record.push_back(line);
    }
    reader.Record(record);
}

// Where to cut data in two parts read on their own: the start of the first
// record line from the middle on that every reading splits the same way
// (after a line feed, "0" and a blank at its very start, no NUL byte nor
// carriage return in it); 0 when there is none.
std::size_t CutAt(std::string_view data) {
    Line line;
    for (std::size_t at = data.find('\n', data.size() / 2); at != std::string_view::npos; at = data.find('\n', at)) {
        ++at;
        std::size_t end = std::min(data.find('\n', at), data.size());
        std::string_view s = data.substr(at, end - at);
        if (!s.empty() && s.back() == '\r') s.remove_suffix(1);
        if (s.size() >= 2 && s[0] == '0' && IsBlank(s[1]) &&
            s.find_first_of(std::string_view("\0\r", 2)) == std::string_view::npos && ParseLine(s, line) &&
            line.level == 0)
            return at;
    }
    return 0;
}

}  // namespace

struct TwoPartReading::State {
    State(std::string_view bytes, std::size_t minimumBytes)
        : decision(DecideCharset(bytes)), decoder(decision.reading) {
        data = bytes.substr(decision.bomLength);
        if (decision.utf16()) {
            converted = Utf16ToUtf8(data, decision.charset == SourceCharset::kUtf16Be);
            data = converted;
        }
        cut = data.size() >= minimumBytes ? CutAt(data) : 0;
        if (cut == 0) cut = data.size();
    }

    // The character set, decided as the rewrite decides it.
    const CharsetDecision decision;
    const Decoder decoder;
    std::string converted;  // a UTF-16 file, as UTF-8
    std::string_view data;
    std::size_t cut;  // where the second part starts; the end when there is one part
    // The second part's records, read on their own.
    Tree second;
    std::unique_ptr<RecordReader> secondReader;
    std::atomic<std::size_t> secondAt{0};  // how far its reading is
    std::mutex mutex;
    std::condition_variable changed;
    bool counted = false, done = false;  // its records counted, read
    RecordCount secondCount;
    std::exception_ptr error;
    std::size_t secondPeople = 0, secondFamilies = 0;
};

TwoPartReading::TwoPartReading(std::string_view bytes, std::size_t minimumBytes)
    : state_(std::make_unique<State>(bytes, minimumBytes)) {}

TwoPartReading::~TwoPartReading() = default;

bool TwoPartReading::twoParts() const { return state_->cut < state_->data.size(); }
std::size_t TwoPartReading::secondPeople() const { return state_->secondPeople; }
std::size_t TwoPartReading::secondFamilies() const { return state_->secondFamilies; }

void TwoPartReading::ReadSecond() {
    State& st = *state_;
    try {
        const std::string_view part = st.data.substr(st.cut);
        RecordCount count = CountRecords(part);
        {
            std::lock_guard lock(st.mutex);
            st.secondCount = count;
            st.counted = true;
        }
        st.changed.notify_all();
        st.second.people.reserve(count.people);
        st.second.families.reserve(count.families);
        st.secondReader = std::make_unique<RecordReader>(st.second, st.decoder, st.decision.gedcom7, false);
        ReadRecords(part, *st.secondReader,
                    [&st](std::size_t at) { st.secondAt.store(at, std::memory_order_relaxed); });
    } catch (...) {
        st.error = std::current_exception();
    }
    {
        std::lock_guard lock(st.mutex);
        st.counted = st.done = true;
    }
    st.changed.notify_all();
}

Tree TwoPartReading::ReadFirst(ReadProgress progress, void* context, const Counted& counted) {
    State& st = *state_;
    const bool two = twoParts();
    Tree tree;
    tree.charset = st.decision.reading;
    RecordReader reader(tree, st.decoder, st.decision.gedcom7);
    const std::string_view first = st.data.substr(0, st.cut);
    RecordCount count = CountRecords(first);
    if (two) {
        std::unique_lock lock(st.mutex);
        st.changed.wait(lock, [&st] { return st.counted; });
        count.people += st.secondCount.people;
        count.families += st.secondCount.families;
    }
    tree.people.reserve(count.people);
    tree.families.reserve(count.families);
    tree.personById.Reserve(count.people);
    tree.familyById.Reserve(count.families);
    // The bytes read so far, of both parts.
    std::size_t nextReport = 0;
    auto report = [&](std::size_t at) {
        std::size_t done = at + (two ? st.secondAt.load(std::memory_order_relaxed) : 0);
        if (progress && done >= nextReport) {
            progress(context, done, st.data.size());
            nextReport = done + (1 << 20);
        }
    };
    ReadRecords(first, reader, report);
    if (two) {
        std::unique_lock lock(st.mutex);
        while (!st.changed.wait_for(lock, std::chrono::milliseconds(20), [&st] { return st.done; })) {
            lock.unlock();
            report(first.size());
            lock.lock();
        }
        if (st.error) std::rethrow_exception(st.error);
        st.secondPeople = tree.people.size();
        st.secondFamilies = tree.families.size();
        if (counted) counted(st.secondPeople + st.second.people.size(), st.secondFamilies + st.second.families.size());
        reader.Append(st.second, *st.secondReader);
        st.secondReader.reset();
    } else {
        st.secondPeople = tree.people.size();
        st.secondFamilies = tree.families.size();
        if (counted) counted(st.secondPeople, st.secondFamilies);
    }
    std::string().swap(st.converted);
    reader.Finish();
    if (progress) progress(context, st.data.size(), st.data.size());
    return tree;
}

Tree ReadTree(std::string_view bytes, ReadProgress progress, void* context) {
    return TwoPartReading(bytes, std::string_view::npos).ReadFirst(progress, context);
}

const std::vector<std::string_view>& EventTags() {
    static const std::vector<std::string_view> tags = {
        "BIRT", "CHR",  "BAPM", "DEAT", "BURI", "CREM", "ADOP", "BARM", "BASM", "BLES", "CHRA",
        "CONF", "FCOM", "ORDN", "NATU", "EMIG", "IMMI", "CENS", "PROB", "WILL", "GRAD", "RETI",
        "EVEN", "FACT", "RESI", "EDUC", "RELI", "TITL", "NATI", "CAST", "DSCR", "PROP", "NCHI",
        "NMR",  "MARR", "DIV",  "DIVF", "ENGA", "MARB", "MARC", "MARL", "MARS", "ANUL",
    };
    return tags;
}

bool IsEventTag(std::string_view tag) { return IsEventCode(TagCode(tag)); }

int EventTagIndex(std::string_view tag) { return EventTagIndexOf(TagCode(tag)); }

std::string_view Event::tag() const {
    return tag_ == kUnlisted ? Get(kOwnTag).view() : (tag_ < EventTags().size() ? EventTags()[tag_] : "OCCU");
}

const Text& Event::Get(Detail d) const {
    static const Text none;
    if (!(has_ & 1u << d)) return none;
    return details_[static_cast<std::size_t>(std::popcount(static_cast<unsigned>(has_ & ((1u << d) - 1))))];
}

void Event::Set(std::string_view tag, const Details& details) {
    int at = EventTagIndex(tag);
    tag_ = at < 0 ? kUnlisted : static_cast<std::uint8_t>(at);
    Details all = details;
    all[kOwnTag] = at < 0 ? tag : std::string_view();
    has_ = 0;
    details_.clear();
    std::size_t count = 0;
    for (std::string_view d : all) count += !d.empty();
    details_.reserve(count);
    for (std::size_t k = 0; k < kDetails; ++k)
        if (!all[k].empty()) {
            has_ = static_cast<std::uint8_t>(has_ | 1u << k);
            details_.emplace_back(all[k]);
        }
}

}  // namespace gedcom
