// The family tree read from a GEDCOM file: individuals, families, their
// events and notes, and the links between them. Every text is UTF-8.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "gedcom/charset.h"
#include "gedcom/dates.h"
#include "gedcom/list.h"
#include "gedcom/text.h"

namespace gedcom {

// Notes are held once in Tree::notes and named by their index there, so a
// shared note cited by many records is never copied.
using NoteIndex = int;

// A citation of a source: "2 SOUR @S1@" with its PAGE and QUAY, or a
// source given as text ("2 SOUR Registre de la paroisse").
struct Citation {
    int source = -1;   // in Tree::sources; -1 for a text, or a pointer that leads nowhere
    Text ref;          // the pointer as written, without its "@"
    Text text;         // the source given as text, or the TEXT of its DATA
    Text page;         // PAGE: where in the source
    int quality = -1;  // QUAY, 0 (unreliable) to 3 (direct and primary); -1 when not given
};

// A picture or other file (OBJE) of a person, an event, a family, a source
// or a note, as the tree names it.
struct Media {
    Text file;   // FILE, as written (a DOS, Windows or relative path)
    Text title;  // TITL
    Text ref;    // an OBJE record pointed to, until it is read
};

// An event or an attribute. Its date and place are held in it; what few
// events have (a TYPE, a value, a map, a cause, an age) is kept in a block
// of just the texts given, so that the common event stays small: the tree
// holds several a person.
class Event {
public:
    // What a detail of the event is, in the order the block holds them.
    enum Detail : std::uint8_t {
        kType,      // TYPE: what an EVEN or a FACT is, or what kind of this event
        kValue,     // the line's own value (a title, a religion ...); "Y" is dropped
        kLatitude,  // MAP of the place, as written ("N48.85", "E2.35")
        kLongitude,
        kCause,   // CAUS
        kAge,     // AGE: of the person at the event, as written ("42y 3m")
        kOwnTag,  // a tag that is neither in EventTags() nor OCCU
        kDetails
    };
    using Details = std::array<std::string_view, kDetails>;

    Event() = default;
    // An event of a tag and a date, without details.
    Event(std::string_view tag, std::string_view date) : date(date) { Set(tag, {}); }

    Text date;  // as written; see InterpretDate
    Text place;
    List<NoteIndex> notes;
    List<Citation> citations;
    List<Media> media;

    std::string_view tag() const;  // BIRT, MARR, EVEN, OCCU ...
    const Text& type() const { return Get(kType); }
    const Text& value() const { return Get(kValue); }
    const Text& latitude() const { return Get(kLatitude); }
    const Text& longitude() const { return Get(kLongitude); }
    const Text& cause() const { return Get(kCause); }
    const Text& age() const { return Get(kAge); }
    const Text& Get(Detail d) const;
    // The tag and every detail at once (the empty ones are not kept).
    void Set(std::string_view tag, const Details& details);

private:
    List<Text> details_;
    std::uint8_t has_ = 0;                          // bit k: the k-th detail is in details_
    static constexpr std::uint8_t kUnlisted = 255;  // the tag is the kOwnTag detail
    std::uint8_t tag_ = kUnlisted;                  // in EventTags(), then OCCU, or kUnlisted
};

constexpr int kNone = -1;

// A name of a person besides the first one, with its TYPE as written
// ("aka", "married" ...).
struct OtherName {
    Text given, surname, suffix, type;
};

struct Person {
    Text id;  // the identifier without its "@"
    Text given;
    Text surname;   // as written, without the slashes
    Text suffix;    // after the slashes, or NSFX
    Text title;     // NPFX: "Dr.", "Mgr"
    Text nickname;  // NICK
    List<OtherName> otherNames;
    char sex = 'U';
    List<Event> events;
    List<Event> occupations;
    List<NoteIndex> notes;
    List<std::string> parentRefs;  // FAMC pointers as written
    List<std::string> spouseRefs;  // FAMS
    List<int> parentFamilies;      // resolved, in file order
    List<int> spouseFamilies;
    List<std::string> missingParentRefs;  // pointers that lead nowhere
    List<std::string> missingSpouseRefs;
    List<Citation> citations;  // of the person and of their names
    List<Media> media;
};

struct Family {
    Text id;
    Text husbandRef, wifeRef;
    List<std::string> childRefs;
    List<Event> events;
    List<NoteIndex> notes;
    int husband = kNone, wife = kNone;
    List<int> children;
    List<std::string> missingChildRefs;
    List<Citation> citations;
    List<Media> media;
};

// A SOUR record.
struct Source {
    Text id;
    Text title, author, publication, abbreviation, text;
    Text repository;  // the NAME of its REPO record (and call number), or the text given
    List<NoteIndex> notes;
    List<Media> media;  // a scan of it, most often
};

// The records of one kind by identifier. Most files number them ("I12",
// "F3"): an identifier that is the kind's letter and a number, without
// leading zeros, is found by that number in a list; any other in a table.
class IdIndex {
public:
    explicit IdIndex(char prefix) : prefix_(prefix) {}
    // Room for the numbers of about n records.
    void Reserve(std::size_t n);
    // The first record of an identifier is the one it leads to: false when
    // id is empty or already taken.
    bool Add(std::string_view id, int record);
    // The record of an identifier as written, or kNone.
    int Find(std::string_view id) const;
    // The record a pointer ("@I12@" or "I12") leads to, or kNone. A pointer
    // that matches no record is tried again with the kind's letter before
    // it, as the rewrite of the record headers adds it.
    int FindPointer(std::string_view pointer) const;
    // visit(record) for each identifier held.
    template <typename Visit>
    void ForEach(Visit visit) const {
        for (int record : byNumber_)
            if (record != kNone) visit(record);
        for (const auto& [id, record] : others_) visit(record);
    }

private:
    struct Hash {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>()(s); }
    };
    // The number of digits written without leading zeros, or -1.
    static long Number(std::string_view digits);
    // The number of an identifier that the list holds, or -1.
    long Listed(std::string_view id) const;
    int Other(std::string_view id) const;

    char prefix_;
    long most_ = 1024;           // the numbers listed are below it
    std::vector<int> byNumber_;  // kNone where no record has the number
    std::unordered_map<std::string, int, Hash, std::equal_to<>> others_;
};

struct Tree {
    Charset charset = Charset::kUtf8;
    std::vector<Person> people;
    std::vector<Family> families;
    // Every note of the file, each once: the inline notes, the shared NOTE
    // and SNOTE records, and a short text for a pointer to a note that is
    // not in the file.
    std::vector<std::string> notes;
    // The files of the notes that have any (an OBJE under the NOTE line or
    // record), by note.
    std::unordered_map<NoteIndex, List<Media>> noteMedia;
    IdIndex personById{'I'}, familyById{'F'};
    std::vector<Source> sources;
    IdIndex sourceById{'S'};

    // The record a pointer ("@I12@" or "I12") leads to, or kNone. A pointer
    // that matches no record is tried again with the prefix that the
    // rewrite of the record headers adds ("I" for people, "F" for families).
    int FindPerson(std::string_view pointer) const;
    int FindFamily(std::string_view pointer) const;
    int FindSource(std::string_view pointer) const;
};

// Progress of the reading: called now and then with the bytes read so far.
using ReadProgress = void (*)(void* context, std::size_t done, std::size_t total);

// Reads a whole GEDCOM file held in memory (its bytes as on disk).
Tree ReadTree(std::string_view bytes, ReadProgress progress = nullptr, void* context = nullptr);

// The same file read in two parts at once: its bytes are cut at a record
// line near the middle, ReadSecond reads the second part (on another
// thread) while ReadFirst reads the first, then ReadFirst joins the second
// part's records after the first's: the tree is the one ReadTree makes.
// The bytes are held by the caller until ReadFirst returns (or tells the
// counts, see Counted).
class TwoPartReading {
public:
    // A file of fewer bytes, or without a record line to cut at, is read in
    // one part, by ReadFirst alone.
    static constexpr std::size_t kMinimumBytes = 256 * 1024;
    explicit TwoPartReading(std::string_view bytes, std::size_t minimumBytes = kMinimumBytes);
    ~TwoPartReading();
    TwoPartReading(const TwoPartReading&) = delete;
    TwoPartReading& operator=(const TwoPartReading&) = delete;

    bool twoParts() const;
    // Reads the second part, once; an error is ReadFirst's to tell. When
    // twoParts(), it is called before ReadFirst or while it runs.
    void ReadSecond();
    // Told, once both parts are read and before they are joined, of the
    // people and the families the tree is to hold. The bytes are not read
    // again after: the caller may let them go then.
    using Counted = std::function<void(std::size_t people, std::size_t families)>;
    // The tree: the first part read, the second joined once ReadSecond is
    // done, the links resolved. Progress is told of the bytes of both.
    Tree ReadFirst(ReadProgress progress = nullptr, void* context = nullptr, const Counted& counted = {});
    // Once read: the people and the families from the second part on,
    // those ReadSecond read (the end of the lists with one part).
    std::size_t secondPeople() const;
    std::size_t secondFamilies() const;

private:
    struct State;
    std::unique_ptr<State> state_;
};

// A place as the pages show it: its parts without the empty ones, a blank
// after each comma (",Versailles,,78646" gives "Versailles, 78646").
std::string TidyPlace(std::string_view place);

// The tags of the events and attributes the reader keeps (besides OCCU,
// kept as an occupation).
const std::vector<std::string_view>& EventTags();
bool IsEventTag(std::string_view tag);
// The place of a tag in EventTags(), EventTags().size() for OCCU; -1 for
// any other.
int EventTagIndex(std::string_view tag);

}  // namespace gedcom
