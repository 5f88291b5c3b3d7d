// The GEDCOM reader on any bytes: no crash, no read outside the input, and
// a tree whose links all lead to records of the tree, whose texts are all
// UTF-8 (the record identifiers excepted: pointers are matched as bytes),
// and whose places and dates the pages can then show.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "gedcom/dates.h"
#include "gedcom/tree.h"
#include "utf8_check.h"

namespace {

// Aborting is what makes libFuzzer report the input as a crash and keep it. The detail is printed
// by its length, since a string_view need not end in a zero byte.
[[noreturn]] void Fail(const char* what, std::string_view detail = {}) {
    std::fprintf(stderr, "gedcom_reader_fuzz: %s %.*s\n", what, static_cast<int>(detail.size()), detail.data());
    std::abort();
}

// The message gives the kind of text, not the text itself, whose bytes may not be printable.
void Text(std::string_view s, const char* what) {
    if (!fuzz_check::IsUtf8(s)) Fail("not UTF-8:", what);
}

// With three records, 0 to 2 pass and 3 fails. With none, no position passes, and only a link that
// may be absent can still hold kNone.
void Index(int i, std::size_t size, bool noneAllowed, const char* what) {
    if ((i == gedcom::kNone && noneAllowed) || (i >= 0 && static_cast<std::size_t>(i) < size)) return;
    Fail("index out of the tree:", what);
}

// The lists of the tree, whatever container holds them.
void Notes(const auto& notes, const gedcom::Tree& tree) {
    for (gedcom::NoteIndex n : notes) Index(n, tree.notes.size(), false, "note");
}

// A citation may lead to no source record, unlike a note link, and its own text and page are
// checked either way.
void Citations(const auto& citations, const gedcom::Tree& tree) {
    for (const gedcom::Citation& c : citations) {
        Index(c.source, tree.sources.size(), true, "source of a citation");
        // -1 is accepted besides 0 to 3, both ends included.
        if (c.quality < -1 || c.quality > 3) Fail("quality out of range");
        Text(c.text, "citation text");
        Text(c.page, "citation page");
    }
}

void Pictures(const auto& media) {
    for (const gedcom::Media& m : media) {
        Text(m.file, "picture file");
        Text(m.title, "picture title");
    }
}

// Serves people and families alike: checks what an event holds, then derives from it what a page
// would show.
void Events(const auto& events, const gedcom::Tree& tree) {
    for (const gedcom::Event& e : events) {
        for (std::string_view s : {e.tag(), e.type().view(), e.value().view(), e.date.view(), e.place.view(),
                                   e.latitude().view(), e.longitude().view(), e.cause().view(), e.age().view()})
            Text(s, "event");
        Notes(e.notes, tree);
        Citations(e.citations, tree);
        Pictures(e.media);
        // The place and date go through the same functions as for display, so a value that breaks
        // them stops the run here, even if the reader stored it well.
        Text(gedcom::TidyPlace(e.place), "tidied place");
        // Only the resulting text is checked here; the rule on the last year shown is tested by
        // dates_fuzz.
        const gedcom::DateView date = gedcom::InterpretDate(e.date, 1900);
        Text(date.text, "date text");
    }
}

// Reads each part of the tree as the pages would.
void Check(const gedcom::Tree& tree) {
    for (std::string_view note : tree.notes) Text(note, "note");
    for (const gedcom::Person& p : tree.people) {
        for (std::string_view s : {p.given, p.surname, p.suffix, p.title, p.nickname}) Text(s, "name");
        for (const gedcom::OtherName& n : p.otherNames)
            for (std::string_view s : {n.given, n.surname, n.suffix, n.type}) Text(s, "other name");
        Events(p.events, tree);
        Events(p.occupations, tree);
        Notes(p.notes, tree);
        Citations(p.citations, tree);
        // An entry in a family list must lead to a family: a person without one has an empty list,
        // not kNone. A family's husband or wife, being single fields, may be kNone.
        for (int f : p.parentFamilies) Index(f, tree.families.size(), false, "parents' family");
        for (int f : p.spouseFamilies) Index(f, tree.families.size(), false, "own family");
        Pictures(p.media);
    }
    for (const gedcom::Family& f : tree.families) {
        Index(f.husband, tree.people.size(), true, "husband");
        Index(f.wife, tree.people.size(), true, "wife");
        for (int c : f.children) Index(c, tree.people.size(), false, "child");
        Events(f.events, tree);
        Notes(f.notes, tree);
        Citations(f.citations, tree);
        Pictures(f.media);
    }
    for (const gedcom::Source& s : tree.sources) {
        for (std::string_view t : {s.title, s.author, s.publication, s.abbreviation, s.text, s.repository})
            Text(t, "source");
        Notes(s.notes, tree);
        Pictures(s.media);
    }
    // Pictures attached to notes are kept apart from the notes, keyed by note position, so the key
    // is checked as well.
    for (const auto& [note, media] : tree.noteMedia) {
        Index(note, tree.notes.size(), false, "note of a picture");
        Pictures(media);
    }
    // The identifier tables are walked in full because a bad position in them might not show
    // through any link checked above.
    tree.personById.ForEach([&](int at) { Index(at, tree.people.size(), false, "person by id"); });
    tree.familyById.ForEach([&](int at) { Index(at, tree.families.size(), false, "family by id"); });
    tree.sourceById.ForEach([&](int at) { Index(at, tree.sources.size(), false, "source by id"); });
}

}  // namespace

// Reads the input whole, checks that tree, then uses it as the reference for a reading in two
// parts.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const gedcom::Tree tree = gedcom::ReadTree(bytes);
    Check(tree);
    // The same bytes read in two parts, cut wherever they can be: the same
    // records, the same notes.
    gedcom::TwoPartReading reading(bytes, 0);
    // Input with no place to cut has nothing to compare, and the whole reading has already been
    // checked.
    if (!reading.twoParts()) return 0;
    // Both parts are read on this thread, one after the other, so the outcome does not hang on
    // timing. ReadFirst comes last because it returns the joined tree.
    reading.ReadSecond();
    const gedcom::Tree parts = reading.ReadFirst();
    Check(parts);
    // The equal counts make the indexing in the loop below valid, and the equal notes let note
    // positions be compared as plain numbers.
    if (parts.notes != tree.notes || parts.people.size() != tree.people.size() ||
        parts.families.size() != tree.families.size() || parts.sources.size() != tree.sources.size())
        Fail("read in two parts, another tree");
    // Links are compared as positions, which catches a second part joined without shifting them:
    // if the first part holds 3 families, the second part's first family must be linked as 3, not
    // 0.
    for (std::size_t i = 0; i < tree.people.size(); ++i)
        if (parts.people[i].id != tree.people[i].id || parts.people[i].notes != tree.people[i].notes ||
            parts.people[i].spouseFamilies != tree.people[i].spouseFamilies ||
            parts.people[i].parentFamilies != tree.people[i].parentFamilies)
            Fail("read in two parts, another person:", tree.people[i].id);
    return 0;
}
