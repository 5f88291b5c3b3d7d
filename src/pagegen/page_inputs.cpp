/*
 * Turns what a page is made from into one 64-bit number, so that an unchanged page can be told
 * without rendering it. Compute works from the leaves up: notes, then sources, links to persons,
 * persons, families, family blocks and descendants, each step reading arrays filled before it. The
 * calls for single pages then mostly combine those stored numbers, following the renderer's own
 * lists and part limits. The order of mixing counts, so a list that is only rearranged gives a new
 * digest too.
 */
#include "pagegen/page_inputs.h"

#include <algorithm>

#include "pagegen/site/site_record.h"
#include "pagegen/two_threads.h"

namespace pagegen {

// A field added to these is shown somewhere, or changes what is: it joins
// the digests below, then the size here.
static_assert(sizeof(gedcom::Person) == 200, "a field of gedcom::Person: add it to its digest (page_inputs.cpp)");
static_assert(sizeof(gedcom::Family) == 112, "a field of gedcom::Family: add it to its digest (page_inputs.cpp)");
static_assert(sizeof(gedcom::Source) == 128, "a field of gedcom::Source: add it to its digest (page_inputs.cpp)");
static_assert(sizeof(gedcom::Event) == 72, "a field of gedcom::Event: add it to its digest (page_inputs.cpp)");
static_assert(sizeof(gedcom::Citation) == 56, "a field of gedcom::Citation: add it to its digest (page_inputs.cpp)");
static_assert(sizeof(gedcom::Media) == 48, "a field of gedcom::Media: add it to its digest (page_inputs.cpp)");
static_assert(sizeof(gedcom::OtherName) == 64, "a field of gedcom::OtherName: add it to its digest (page_inputs.cpp)");
// A size includes padding, so a build for another target or standard library can trip these checks
// with no field added.
static_assert(sizeof(PublicEvent) == 80, "a field of PublicEvent: add it to its digest (page_inputs.cpp)");
static_assert(sizeof(PublicPerson) == 248, "a field of PublicPerson: add it to its digest (page_inputs.cpp)");
static_assert(sizeof(PublicFamily) == 152, "a field of PublicFamily: add it to its digest (page_inputs.cpp)");
static_assert(sizeof(PublicSource) == 152, "a field of PublicSource: add it to its digest (page_inputs.cpp)");
static_assert(sizeof(PublicPicture) == 72, "a field of PublicPicture: add it to its digest (page_inputs.cpp)");

// Each step can be undone (an exclusive or, a multiplication by an odd number, a shift folded back
// in), so from one state two different values never lead to the same next state. Changing a
// constant or a step changes the digests of all pages.
InputHash& InputHash::Num(std::uint64_t v) {
    constexpr std::uint64_t kMul = 0x9E3779B97F4A7C15ull;
    h_ = (h_ ^ v) * kMul;
    h_ ^= h_ >> 31;
    h_ *= 0xBF58476D1CE4E5B9ull;
    h_ ^= h_ >> 29;
    return *this;
}

InputHash& InputHash::Text(std::string_view s) {
    // Its bytes mixed in as a digest's are, then its last bytes and its
    // length mixed in whole: most texts are a word or two (many empty).
    std::uint64_t tail = MixWords(h_, s);
    // The length marks where a text ends: "ab" then "c" and "a" then "bc" hold the same bytes, but
    // mix in the lengths 2, 1 and 1, 2.
    return Num(tail).Num(s.size());
}

namespace {

void Strings(InputHash& h, const gedcom::List<std::string>& texts) {
    // The count keeps two lists in a row apart. One text in each mixes as 1, A, 1, B, while both
    // in the first list mix as 2, A, B, 0.
    h.Num(texts.size());
    for (const std::string& t : texts) h.Text(t);
}

// The limits go in with the file names, so an entry that moves from one part to the next changes
// the digest of the layout even when no file is renamed.
void Parts(InputHash& h, const std::vector<ListPart>& parts) {
    h.Num(parts.size());
    for (const ListPart& p : parts)
        h.Text(p.initial).Num(static_cast<std::uint64_t>(p.number)).Num(p.begin).Num(p.end).Text(p.file);
}

void Media(InputHash& h, const gedcom::List<gedcom::Media>& media) {
    h.Num(media.size());
    for (const gedcom::Media& m : media) h.Text(m.file).Text(m.title).Text(m.ref);
}

// The pictures as copied into the site.
void Pictures(InputHash& h, const gedcom::List<PublicPicture>& pictures) {
    h.Num(pictures.size());
    for (const PublicPicture& m : pictures)
        h.Text(m.file)
            .Text(m.thumbnail)
            .Num(static_cast<std::uint64_t>(m.thumbnailWidth))
            .Num(static_cast<std::uint64_t>(m.thumbnailHeight));
}

std::uint64_t PartsDigest(const std::vector<ListPart>& parts) {
    InputHash h;
    Parts(h, parts);
    return h.value();
}

}  // namespace

// Returns a view into the tree, with no copy, and an empty one for nobody. Records take in their
// relatives by file alone; the relatives' names are added later, through link_.
std::string_view PageDigests::PersonFile(int person) const {
    return person == gedcom::kNone ? std::string_view() : tree_.people[person].file.view();
}

std::string_view PageDigests::FamilyFile(int family) const {
    return family == gedcom::kNone ? std::string_view() : tree_.families[family].file.view();
}

void PageDigests::Notes(InputHash& h, const gedcom::List<gedcom::NoteIndex>& notes) const {
    h.Num(notes.size());
    // The stored digest stands for the whole note, so a changed text reaches each record that
    // refers to it. It needs note_ to be complete, pictures included.
    for (gedcom::NoteIndex n : notes) h.Num(note_[n]);
}

void PageDigests::Citations(InputHash& h, const gedcom::List<gedcom::Citation>& citations) const {
    // A citation without a source mixes 0, which no source digest can be, since value() never
    // gives it. The source's digest goes in whole, so a corrected title changes the records that
    // cite it.
    h.Num(citations.size());
    for (const gedcom::Citation& c : citations)
        h.Num(c.source == gedcom::kNone ? 0 : source_[c.source])
            .Text(c.ref)
            .Text(c.text)
            .Text(c.page)
            .Num(static_cast<std::uint64_t>(c.quality));
}

void PageDigests::Attached(InputHash& h, const gedcom::List<gedcom::Citation>& citations,
                           const gedcom::List<gedcom::Media>& media,
                           const gedcom::List<PublicPicture>& pictures) const {
    Citations(h, citations);
    Media(h, media);
    Pictures(h, pictures);
}

void PageDigests::Events(InputHash& h, const gedcom::List<PublicEvent>& events) const {
    h.Num(events.size());
    // Small fields are packed side by side into one number to save rounds of mixing: a tag of 3
    // with flags of 1 gives 3 + 256 = 259. The casts to unsigned types matter, as a negative
    // qualifier or year would otherwise spread its sign over the fields packed above it.
    for (const PublicEvent& e : events) {
        // What the event holds, as it holds it: all it shows (its tag and
        // label, its details, its date's texts) is written from that.
        h.Num(std::uint64_t{e.tag_} | std::uint64_t{e.flags_} << 8 | std::uint64_t{e.has_} << 16 |
              std::uint64_t{static_cast<std::uint8_t>(e.qualifier_)} << 32 | std::uint64_t{e.day_} << 40 |
              std::uint64_t{e.month_} << 48)
            .Num(static_cast<std::uint64_t>(e.orderKey_))
            .Num(std::uint64_t{static_cast<std::uint32_t>(e.latestYear_)} |
                 std::uint64_t{static_cast<std::uint32_t>(e.yearNumber_)} << 32);
        h.Num(e.details_.size());
        for (const gedcom::Text& t : e.details_) h.Text(t);
        h.Text(e.place);
        Notes(h, e.notes);
        Citations(h, e.citations);
        Media(h, e.media);
        Pictures(h, e.pictures);
        // The page its place links to.
        auto it = placeFile_.find(e.place.view());
        // The target is mixed in as well as the name, because the file of a place can change while
        // the event stays the same. A place that has no page gives an empty text.
        h.Text(it == placeFile_.end() ? std::string_view() : it->second);
    }
}

PageDigests::PageDigests(const PageRenderer& pages) : r_(pages), tree_(pages.tree_) {}

// Meant for one call per object, since several arrays are filled by appending. The order of the
// steps below is fixed by what each one reads, and no page digest may be asked for before the end.
void PageDigests::Compute() {
    placeFile_.reserve(r_.placeByText_.size());
    // The map holds views of the renderer's own texts, so those lists must not change while this
    // object is in use. Each place needs at least one part, as the first is read without a check.
    for (const auto& [text, place] : r_.placeByText_) placeFile_.emplace(text, r_.places_[place].parts[0].file);
    note_.reserve(tree_.notes.size());
    for (const std::string& n : tree_.notes) note_.push_back(Digest(n));
    // A note's pictures are shown with it.
    for (const auto& [n, pictures] : tree_.notePictures) {
        // The digest of the text becomes the seed and the result takes its place. This must come
        // before the sources and records, which read note_ and would otherwise miss a change of
        // picture.
        InputHash h(note_[n]);
        Media(h, pictures.media);
        Pictures(h, pictures.pictures);
        note_[n] = h.value();
    }
    source_.reserve(tree_.sources.size());
    for (const PublicSource& ps : tree_.sources) {
        const gedcom::Source& s = ps.record;
        InputHash h;
        h.Text(s.id)
            .Text(s.title)
            .Text(s.author)
            .Text(s.publication)
            .Text(s.abbreviation)
            .Text(s.text)
            .Text(s.repository);
        Notes(h, s.notes);
        Media(h, s.media);
        Pictures(h, ps.pictures);
        h.Text(ps.file);
        source_.push_back(h.value());
    }
    // The records' digests, each of its own item, in halves on two threads:
    // what a link to a person shows, and what the lists file them by, then
    // all of each person (which holds that).
    const std::size_t people = tree_.people.size(), families = tree_.families.size();
    // Sized before the threads start: each half then writes only its own elements, and nothing is
    // moved in memory while the other half works.
    link_.resize(people);
    person_.resize(people);
    InHalves(people, kLeastHalf, [this](std::size_t from, std::size_t to) {
        for (std::size_t i = from; i < to; ++i) {
            const PublicPerson& pp = tree_.people[i];
            const PageRenderer::PersonInfo& in = r_.info_[i];
            InputHash h;
            // A link digest stays small on purpose: a change to a person's notes or events leaves
            // it alone, so pages that merely name the person keep theirs.
            h.Num(pp.living).Text(pp.file).Text(pp.record.given).Text(pp.record.surname).Text(pp.record.suffix);
            h.Text(in.listName).Text(in.years).Text(in.key);
            link_[i] = h.value();
        }
        // PersonDigest reads link_ for this same person only, so a half can go on to it without
        // waiting for the other half.
        for (std::size_t i = from; i < to; ++i) person_[i] = PersonDigest(i);
    });
    // Family blocks read link_ for any spouse or child, whichever half they were in, so this step
    // must follow the complete pass over the people.
    family_.resize(families);
    block_.resize(families);
    InHalves(families, kLeastHalf, [this](std::size_t from, std::size_t to) {
        for (std::size_t fi = from; fi < to; ++fi) family_[fi] = FamilyDigest(fi);
        // A family as a person's page shows it (a page shows those of many).
        for (std::size_t fi = from; fi < to; ++fi) {
            const gedcom::Family& f = tree_.families[fi].record;
            InputHash h;
            // No count of children is needed here, as the family's digest already holds it.
            h.Num(family_[fi]).Num(Link(f.husband)).Num(Link(f.wife));
            for (int c : f.children) h.Num(link_[c]);
            block_[fi] = h.value();
        }
    });
    // A person's descendants over one, two and three generations, each once.
    std::vector<std::uint64_t> shallower, deeper(people);
    // Each pass adds one generation by reusing the pass before. Pass 1 takes a person's own
    // unions, whose blocks show the children; pass 2 adds the children's unions, and so the
    // grandchildren; pass 3 the great-grandchildren. Three passes over everyone replace a walk
    // down from each person.
    for (int depth = 1; depth <= 3; ++depth) {
        InHalves(people, kLeastHalf, [&](std::size_t from, std::size_t to) {
            for (std::size_t i = from; i < to; ++i) {
                InputHash h;
                for (int fi : tree_.people[i].record.spouseFamilies) {
                    h.Num(block_[fi]);
                    // On the first pass shallower is still empty, and this test keeps it from
                    // being read.
                    if (depth > 1)
                        for (int c : tree_.families[fi].record.children) h.Num(shallower[c]);
                }
                deeper[i] = h.value();
            }
        });
        // The result becomes the input of the next pass. After the first swap deeper is the empty
        // vector, so it has to be given its size again before the threads write to it.
        shallower.swap(deeper);
        deeper.resize(people);
    }
    descendants_ = std::move(shallower);
    PartsAndPlaces();
}

std::uint64_t PageDigests::PersonDigest(std::size_t i) const {
    const PublicPerson& pp = tree_.people[i];
    const gedcom::Person& p = pp.record;
    const PageRenderer::PersonInfo& in = r_.info_[i];
    // Starts from the link digest, so whatever changes a link to a person changes the person's own
    // digest as well.
    InputHash h(link_[i]);
    h.Text(p.id).Text(p.title).Text(p.nickname).Num(static_cast<unsigned char>(p.sex));
    h.Num(p.otherNames.size());
    for (const gedcom::OtherName& n : p.otherNames) h.Text(n.given).Text(n.surname).Text(n.suffix).Text(n.type);
    // The record's own events are left empty: the public ones are shown.
    h.Num(p.events.size()).Num(p.occupations.size());
    Events(h, pp.events);
    Events(h, pp.occupations);
    Notes(h, p.notes);
    Strings(h, p.parentRefs);
    Strings(h, p.spouseRefs);
    h.Num(p.parentFamilies.size());
    for (int f : p.parentFamilies) h.Text(FamilyFile(f));
    h.Num(p.spouseFamilies.size());
    for (int f : p.spouseFamilies) h.Text(FamilyFile(f));
    Strings(h, p.missingParentRefs);
    Strings(h, p.missingSpouseRefs);
    Attached(h, p.citations, p.media, pp.pictures);
    // The surname's page is linked from here, so its file and text count, though neither is in the
    // record. A person filed under no surname adds nothing.
    if (in.surname != gedcom::kNone) h.Text(r_.surnames_[in.surname].file).Text(r_.surnames_[in.surname].text);
    return h.value();
}

std::uint64_t PageDigests::FamilyDigest(std::size_t fi) const {
    const PublicFamily& pf = tree_.families[fi];
    const gedcom::Family& f = pf.record;
    InputHash h;
    h.Text(f.id).Text(f.husbandRef).Text(f.wifeRef);
    Strings(h, f.childRefs);
    h.Num(f.events.size());
    Events(h, pf.events);
    Notes(h, f.notes);
    // Spouses and children go in by file only, so this digest does not follow their names; Block
    // and the page digests add the links where names are shown.
    h.Text(PersonFile(f.husband)).Text(PersonFile(f.wife));
    h.Num(f.children.size());
    for (int c : f.children) h.Text(PersonFile(c));
    Strings(h, f.missingChildRefs);
    Attached(h, f.citations, f.media, pf.pictures);
    h.Num(pf.shown).Text(pf.file);
    return h.value();
}

void PageDigests::PartsAndPlaces() {
    // The layouts of the cut lists, which each of their pages shows.
    for (const std::vector<ListPart>& parts : r_.surnameParts_) surnameParts_.push_back(PartsDigest(parts));
    indexParts_ = PartsDigest(r_.indexParts_);
    // Index 0 is the wives' list and 1 the husbands', as SpouseList indexes the same arrays with
    // its bool.
    for (int husbands = 0; husbands < 2; ++husbands) spouseParts_[husbands] = PartsDigest(r_.spouseParts_[husbands]);
    placeIndexParts_ = PartsDigest(r_.placeIndexParts_);
    InputHash places;
    // This digest of all the places goes into each place page, so one place added, or one event
    // more in any of them, changes the digests of them all.
    places.Num(r_.places_.size());
    for (const PageRenderer::Place& p : r_.places_)
        places.Text(p.text).Text(p.key).Text(p.parts[0].file).Num(p.events.size());
    placeIndex_ = places.value();
    // What each page of a place shows of it all: its parts, and the
    // coordinates it gives, the first an event of it has.
    place_.reserve(r_.places_.size());
    for (const PageRenderer::Place& p : r_.places_) {
        InputHash h;
        Parts(h, p.parts);
        h.Text(p.text).Num(p.events.size());
        // Only the few events that give coordinates are looked into.
        constexpr unsigned kCoordinates = 1u << PublicEvent::kLatitude | 1u << PublicEvent::kLongitude;
        // The position is mixed in with the coordinates, so the same coordinates found on another
        // event give another digest.
        for (std::size_t k = 0; k < p.events.size(); ++k)
            if (const PublicEvent& e = *p.events[k].event; e.has_ & kCoordinates)
                h.Num(k).Text(e.latitude()).Text(e.longitude());
        place_.push_back(h.value());
    }
}

void PageDigests::Block(InputHash& h, int family) const { h.Num(block_[family]); }

// The stored digests cover the record itself and its descendants; only the relatives above and
// beside the person are walked through here, on each call.
std::uint64_t PageDigests::PersonPage(int person) const {
    const gedcom::Person& p = tree_.people[person].record;
    InputHash h(person_[person]);
    // Parents, brothers and sisters, the half ones.
    for (int fi : p.parentFamilies) {
        Block(h, fi);
        const gedcom::Family& f = tree_.families[fi].record;
        // All the unions of both parents are taken in, which brings the half brothers and sisters.
        // The parents' common family comes round again and is mixed twice, which does no harm, as
        // it happens the same way in each run.
        for (int parent : {f.husband, f.wife})
            if (parent != gedcom::kNone)
                for (int other : tree_.people[parent].record.spouseFamilies) Block(h, other);
    }
    // Unions, children and their descendants over three generations, and
    // the pages of them all when there are more than the page names.
    h.Num(descendants_[person]);
    std::size_t own = r_.DescendantsOf(person);
    // The value -1 means that the person has no descendant pages of their own; otherwise the
    // number is a place in descendantParts_, not a person.
    if (own != static_cast<std::size_t>(-1)) Parts(h, r_.descendantParts_[own]);
    // Three generations of ancestors above the parents' (the lists kept
    // from one page to the next by each thread).
    thread_local std::vector<int> generation, next;
    // The lists keep the contents of the last call on this thread, so the first must be reset to
    // the person alone.
    generation.assign(1, person);
    // Pass 0 mixes the families the person was born to or joined as a child, pass 1 the
    // grandparents' and pass 2 the great-grandparents'. An ancestor reached by two lines is mixed
    // twice, and the fixed number of passes ends the walk even if the data loops.
    for (int g = 0; g < 3 && !generation.empty(); ++g) {
        next.clear();
        for (int q : generation)
            for (int fi : tree_.people[q].record.parentFamilies) {
                const gedcom::Family& f = tree_.families[fi].record;
                h.Num(family_[fi]).Num(Link(f.husband)).Num(Link(f.wife));
                for (int parent : {f.husband, f.wife})
                    if (parent != gedcom::kNone) next.push_back(parent);
            }
        generation.swap(next);
    }
    return h.value();
}

std::uint64_t PageDigests::DescendantPage(std::size_t page) const {
    // Its owner's descendants over three generations as linked, their
    // unions, and the parts of the whole list.
    auto [owner, part] = r_.descendantPages_[page];
    const int person = r_.descendantPeople_[owner];
    InputHash h(descendants_[person]);
    h.Num(link_[person]).Num(part);
    Parts(h, r_.descendantParts_[owner]);
    return h.value();
}

std::uint64_t PageDigests::FamilyPage(int family) const {
    InputHash h;
    Block(h, family);
    return h.value();
}

std::uint64_t PageDigests::SurnameIndex() const {
    InputHash h;
    h.Num(tree_.people.size()).Num(r_.surnames_.size());
    for (const PageRenderer::Surname& s : r_.surnames_) h.Text(s.text).Text(s.key).Text(s.file).Num(s.people.size());
    return h.value();
}

std::uint64_t PageDigests::SurnamePage(std::size_t surname, std::size_t part) const {
    const PageRenderer::Surname& s = r_.surnames_[surname];
    const ListPart& p = r_.surnameParts_[surname][part];
    InputHash h(surnameParts_[surname]);
    h.Text(s.text).Text(s.file).Num(s.people.size()).Num(part);
    // Only the people from begin up to, but not including, end are on this page. A renamed person
    // elsewhere under the surname leaves it alone, unless the layout moves.
    for (std::size_t i = p.begin; i < p.end; ++i) h.Num(link_[s.people[i]]);
    return h.value();
}

void PageDigests::Spouses(InputHash& h, const gedcom::Family& f) const { h.Num(Link(f.husband)).Num(Link(f.wife)); }

std::uint64_t PageDigests::SpouseList(bool husbands, std::size_t page) const {
    const auto& lines = r_.spouseLines_[husbands];
    InputHash h(spouseParts_[husbands]);
    h.Num(page).Num(lines.size()).Num(r_.spouseLiving_[husbands]);
    std::size_t begin = 0, end = lines.size();
    // Page 0 takes in the whole list, and page n the lines of part n - 1: page 2 reads the limits
    // of part 1.
    if (page > 0) {
        begin = r_.spouseParts_[husbands][page - 1].begin;
        end = r_.spouseParts_[husbands][page - 1].end;
    }
    for (std::size_t i = begin; i < end; ++i) {
        h.Num(family_[lines[i].family]).Num(link_[lines[i].person]);
        Spouses(h, tree_.families[lines[i].family].record);
    }
    return h.value();
}

std::uint64_t PageDigests::PersonIndex(std::size_t page) const {
    InputHash h(indexParts_);
    h.Num(page).Num(tree_.people.size()).Num(r_.indexOrder_.size());
    std::size_t begin = 0, end = r_.indexOrder_.size();
    // The pages are numbered as in SpouseList: 0 is everyone, the others one part each.
    if (page > 0) {
        begin = r_.indexParts_[page - 1].begin;
        end = r_.indexParts_[page - 1].end;
    }
    for (std::size_t i = begin; i < end; ++i) h.Num(link_[r_.indexOrder_[i]]);
    return h.value();
}

std::uint64_t PageDigests::SourceIndex() const {
    InputHash h;
    h.Num(tree_.sources.size());
    // citedBy_ runs parallel to the sources; only the number of mentions matters to the index, and
    // SourcePage goes through them one by one.
    for (std::size_t i = 0; i < tree_.sources.size(); ++i) h.Num(source_[i]).Num(r_.citedBy_[i].size());
    return h.value();
}

std::uint64_t PageDigests::SourcePage(std::size_t source) const {
    InputHash h(source_[source]);
    const auto& mentions = r_.citedBy_[source];
    h.Num(mentions.size());
    for (const PageRenderer::Mention& m : mentions) {
        // The 1 or 2 in front says whether a person or a family follows, so the two kinds of
        // mention cannot be taken for each other.
        if (m.person != gedcom::kNone) {
            h.Num(1).Num(link_[m.person]);
        } else {
            h.Num(2).Num(family_[m.family]);
            Spouses(h, tree_.families[m.family].record);
        }
        h.Text(m.what).Text(m.citation->page).Num(static_cast<std::uint64_t>(m.citation->quality));
    }
    return h.value();
}

void PageDigests::Entry(InputHash& h, const PlaceEvent& pe) const {
    // Its label, from what it is written from: its tag, and its own label
    // or its own tag when it has one.
    const PublicEvent& e = *pe.event;
    const bool own = e.flags_ & PublicEvent::kOwnLabel;
    const auto text = own ? PublicEvent::kLabel : PublicEvent::kTag;
    const bool has = e.has_ & 1u << text;
    // The two answers sit above the tag: a tag of 5 with its own label present gives 5 + 256 + 512
    // = 773. The text is mixed only when it is there, and the upper bit records that.
    h.Num(std::uint64_t{e.tag_} | std::uint64_t{own} << 8 | std::uint64_t{has} << 9)
        .Num(static_cast<std::uint64_t>(pe.year()));
    if (has) h.Text(e.Detail(text));
    if (pe.person != gedcom::kNone) {
        h.Num(1).Num(link_[pe.person]);
    } else {
        h.Num(2).Text(FamilyFile(pe.family));
        Spouses(h, tree_.families[pe.family].record);
    }
}

std::uint64_t PageDigests::PlacePage(std::size_t page) const {
    InputHash h(placeIndex_);
    h.Num(placeIndexParts_).Num(page);
    // Page 0, and a page whose entry has no place, end here with the digest of the index. Testing
    // page first also keeps page - 1 from wrapping round.
    if (page == 0 || r_.placePages_[page - 1].first == gedcom::kNone) return h.value();
    auto [placeIndex, partIndex] = r_.placePages_[page - 1];
    const PageRenderer::Place& p = r_.places_[placeIndex];
    const ListPart& part = p.parts[partIndex];
    h.Num(place_[placeIndex]).Num(static_cast<std::uint64_t>(partIndex));
    for (std::size_t i = part.begin; i < part.end; ++i) Entry(h, p.events[i]);
    return h.value();
}

std::uint64_t PageDigests::StatisticsPage() const {
    // Of each person it counts (those not living), their sex, their first
    // given name and their shown dates, as they are held; the surnames and
    // places it may name, with how many each counts and the page it leads to.
    InputHash h;
    h.Num(tree_.people.size());
    for (const PublicPerson& pp : tree_.people) {
        if (pp.living) {
            // A living person still takes up a place in the sequence, but none of their details
            // reach the digest.
            h.Num(0);
            continue;
        }
        // Without a space find gives npos and substr keeps the whole text: "Jean Pierre" gives
        // "Jean", and "Jean" stays "Jean".
        const std::string_view given = pp.record.given.view();
        h.Num(static_cast<unsigned char>(pp.record.sex)).Text(given.substr(0, given.find(' ')));
        h.Num(pp.events.size());
        for (const PublicEvent& e : pp.events) {
            // Undated events and hidden dates are passed over, so a change to such a date leaves
            // this digest alone; their number still counts, through the size above.
            if (!e.dated() || e.dateHidden()) continue;
            h.Text(e.tag())
                .Num(std::uint64_t{e.flags_} | std::uint64_t{static_cast<std::uint8_t>(e.qualifier_)} << 8 |
                     std::uint64_t{e.day_} << 16 | std::uint64_t{e.month_} << 24)
                .Num(static_cast<std::uint64_t>(e.orderKey_))
                .Num(std::uint64_t{static_cast<std::uint32_t>(e.latestYear_)} |
                     std::uint64_t{static_cast<std::uint32_t>(e.yearNumber_)} << 32);
            if (!(e.flags_ & PublicEvent::kCommonDate))
                h.Text(e.Detail(PublicEvent::kDateText)).Text(e.Detail(PublicEvent::kDateYear));
        }
    }
    h.Num(r_.surnames_.size());
    for (std::size_t s = 0; s < r_.surnames_.size(); ++s) {
        const PageRenderer::Surname& surname = r_.surnames_[s];
        // Counted afresh without the living, so a person who passes from living to not living
        // changes the surname's figure even when its list is the same.
        const auto counted =
            std::count_if(surname.people.begin(), surname.people.end(), [&](int p) { return !tree_.people[p].living; });
        h.Text(surname.text).Num(static_cast<std::uint64_t>(counted)).Text(r_.SurnamePartFile(s, 0));
    }
    h.Num(r_.places_.size());
    for (const PageRenderer::Place& p : r_.places_) h.Text(p.text).Num(p.events.size()).Text(p.parts[0].file);
    return h.value();
}

}  // namespace pagegen
