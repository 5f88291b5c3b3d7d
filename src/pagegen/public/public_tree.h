// The tree as the site may publish it, made once from the tree read and
// the year: who is living, every free text through PublicText, every date
// interpreted once under the rule of the last year shown, the events in
// date order, the children in birth order (the undated
// after), each person's unions by date, the French labels of the
// events, and the file name of each page. The renderers read it and
// nothing else; only the pictures' names are filled in later, by the code
// that copies the pictures (pagegen/site/pictures.h): those of people,
// events, families, sources and notes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "app/published_years.h"
#include "gedcom/dates.h"
#include "gedcom/tree.h"

namespace pagegen {

// No year after this one is shown, in a date or in a text.
using app::kLastShownYear;

// A picture of the tree, once copied into the site.
struct PublicPicture {
    std::string file;       // its copy's name in the picture folder; empty when it was not copied
    std::string thumbnail;  // its thumbnail's name there, when it has one
    int thumbnailWidth = 0, thumbnailHeight = 0;
};

// An event or an occupation as it may be shown.
class PublicEvent {
public:
    PublicEvent() = default;
    // The event read, its texts as they may be shown, in room of their own.
    explicit PublicEvent(const gedcom::Event& e);

    gedcom::Text place;  // tidied by the reader already (gedcom::TidyPlace)
    gedcom::List<gedcom::NoteIndex> notes;
    gedcom::List<gedcom::Citation> citations;
    gedcom::List<gedcom::Media> media;
    gedcom::List<PublicPicture> pictures;  // one for each of media

    std::string_view tag() const;  // BIRT, MARR, OCCU ...
    // "Naissance", the TYPE of an EVEN; empty for an occupation.
    std::string_view label() const;
    bool hasDate() const { return flags_ & kHasDate; }          // the file gives one, shown or not
    const gedcom::Text& type() const { return Detail(kType); }  // what kind of this event
    const gedcom::Text& value() const { return Detail(kValue); }
    const gedcom::Text& latitude() const { return Detail(kLatitude); }  // as written ("N48.85")
    const gedcom::Text& longitude() const { return Detail(kLongitude); }
    const gedcom::Text& cause() const { return Detail(kCause); }
    const gedcom::Text& age() const { return Detail(kAge); }  // in French ("42 ans")

    // Its date, interpreted under the rule of the last year shown: its
    // texts written out on each call, what it is worked out to at once.
    gedcom::DateView when() const;
    bool dated() const { return flags_ & kDated; }  // see gedcom::DateView
    bool dateHidden() const { return flags_ & kHidden; }
    long orderKey() const { return orderKey_; }
    long latestYear() const { return latestYear_; }
    int yearNumber() const { return yearNumber_; }

private:
    // Which digests what an event holds as it holds it.
    friend class PageDigests;
    // What few events have, kept beside the event in a block of just the
    // texts it has (details_, in this order; bit k of has_ says whether
    // the k-th is there), so that the common event (a date, a place)
    // stays small.
    enum Detail : std::uint8_t {
        kLabel,  // when it is not EventLabel(tag): the TYPE of an EVEN or a FACT
        kType,
        kValue,
        kLatitude,
        kLongitude,
        kCause,
        kAge,
        kTag,       // a tag that EventTags() does not hold
        kDateText,  // the date's texts, when it is not of the common forms
        kDateYear,
        kDetails
    };
    enum Flag : std::uint8_t {
        kHasDate = 1,
        kOwnLabel = 2,  // the label is the kLabel detail, not EventLabel(tag)
        kDated = 4,
        kHidden = 8,
        kCommonDate = 16,  // the date's texts are written from date_
    };
    const gedcom::Text& Detail(Detail d) const;

    gedcom::List<gedcom::Text> details_;
    std::int64_t orderKey_ = 0;
    std::int32_t latestYear_ = 0;
    std::int32_t yearNumber_ = 0;
    std::uint16_t has_ = 0;
    std::uint8_t tag_ = 0;  // in EventTags(), then OCCU, then the kTag detail
    std::uint8_t flags_ = 0;
    // A date of the common forms, but its year (yearNumber_).
    gedcom::CommonDateForm::Qualifier qualifier_ = gedcom::CommonDateForm::kExact;
    std::uint8_t day_ = 0, month_ = 0;
};

struct PublicPerson {
    // The record, its texts as they may be shown; its events and
    // occupations are the two lists below, the record's own left empty.
    gedcom::Person record;
    gedcom::List<PublicEvent> events, occupations;  // in date order, undated last
    bool living = false;                            // nothing of them is published but that they exist
    gedcom::Text file;                              // the page's file name in INDIV
    gedcom::List<PublicPicture> pictures;           // one for each of record.media
};

struct PublicFamily {
    gedcom::Family record;  // the children in birth order; events below
    gedcom::List<PublicEvent> events;
    // No spouse is living: its events, notes and citations may be shown.
    // A living spouse's union is theirs.
    bool shown = true;
    gedcom::Text file;                     // the page's file name in FAMILLES
    gedcom::List<PublicPicture> pictures;  // one for each of record.media
};

struct PublicSource {
    gedcom::Source record;
    gedcom::Text file;                     // the page's file name in SOURCES
    gedcom::List<PublicPicture> pictures;  // one for each of record.media
};

// The pictures of a note, shown with it.
struct NotePictures {
    gedcom::List<gedcom::Media> media;
    gedcom::List<PublicPicture> pictures;  // one for each of media
};

struct PublicTree {
    std::vector<PublicPerson> people;
    std::vector<PublicFamily> families;
    std::vector<PublicSource> sources;
    std::vector<std::string> notes;                                    // gedcom::Tree::notes, as they may be shown
    std::unordered_map<gedcom::NoteIndex, NotePictures> notePictures;  // of the notes that have any
};

// The page a picture is shown on: a person's, a family's or a source's.
struct PictureHome {
    enum class Kind { kPerson, kFamily, kSource } kind;
    int index;
    bool operator==(const PictureHome&) const = default;
};

// Calls visit(media, picture, home) for each picture the site may show,
// with the page it belongs to: a person's own and their events' (the
// living left out), a family's own and its events' (a union that is shown),
// a source's, and a note's with each of those that shows the note. Tree is
// PublicTree, const or not.
template <typename Tree, typename Visit>
void ForEachShownPicture(Tree& tree, Visit visit) {
    auto list = [&](auto& media, auto& pictures, PictureHome home) {
        for (std::size_t k = 0; k < media.size() && k < pictures.size(); ++k) visit(media[k], pictures[k], home);
    };
    auto notes = [&](const gedcom::List<gedcom::NoteIndex>& notes, PictureHome home) {
        for (gedcom::NoteIndex n : notes)
            if (auto it = tree.notePictures.find(n); it != tree.notePictures.end() && !tree.notes[n].empty())
                list(it->second.media, it->second.pictures, home);
    };
    auto events = [&](auto& events, PictureHome home) {
        for (auto& e : events) {
            list(e.media, e.pictures, home);
            notes(e.notes, home);
        }
    };
    for (std::size_t i = 0; i < tree.people.size(); ++i) {
        auto& p = tree.people[i];
        if (p.living) continue;
        PictureHome home{PictureHome::Kind::kPerson, static_cast<int>(i)};
        list(p.record.media, p.pictures, home);
        events(p.events, home);
        events(p.occupations, home);
        notes(p.record.notes, home);
    }
    for (std::size_t i = 0; i < tree.families.size(); ++i) {
        auto& f = tree.families[i];
        if (!f.shown) continue;
        PictureHome home{PictureHome::Kind::kFamily, static_cast<int>(i)};
        list(f.record.media, f.pictures, home);
        events(f.events, home);
        notes(f.record.notes, home);
    }
    for (std::size_t i = 0; i < tree.sources.size(); ++i) {
        auto& s = tree.sources[i];
        PictureHome home{PictureHome::Kind::kSource, static_cast<int>(i)};
        list(s.record.media, s.pictures, home);
        notes(s.record.notes, home);
    }
}

// currentYear: the year the rule on the living counts from.
PublicTree MakePublicTree(const gedcom::Tree& tree, int currentYear);
// The public tree of a GEDCOM file's bytes, which are let go once read.
// A large file is read and made public in two parts at once, this thread
// and a second one, each part's records made public on the thread that
// read them, so that the room they held is taken again by the public ones
// as it is let go.
PublicTree ReadPublicTree(std::string& bytes, int currentYear, gedcom::ReadProgress progress = nullptr,
                          void* context = nullptr);
// The same, taking the tree over instead of copying it.
PublicTree MakePublicTree(gedcom::Tree&& tree, int currentYear);

// A date as the site may show it: hidden when it holds a year after
// kLastShownYear.
gedcom::DateView PublicDate(std::string_view value);
// The same into view; true when it is shown and of the common forms, then
// *common is set (gedcom::CommonDateView gives the view again).
bool PublicDate(std::string_view value, gedcom::DateView& view, gedcom::CommonDateForm* common);

// Names: "Jean Pierre DUPONT" (given names, the surname as ShownSurname writes it, the
// suffix), or "(sans nom)" when the record has no name.
std::string DisplayName(const gedcom::Person& p);
// "DUPONT Jean Pierre", for the alphabetical lists.
std::string ListName(const gedcom::Person& p);
// A surname as the pages write it: in capitals, but for the particles
// written in small letters ("de ROHAN", "a VIRAU", "d'ARC").
std::string ShownSurname(std::string_view surname);
// Another name with what the tree says it is: "Guy ROHAN (nom marital)".
std::string OtherNameText(const gedcom::OtherName& n);

// The French label of an event or attribute tag; empty for the tags whose
// events the reader keeps without one of their own.
const char* EventLabel(std::string_view tag);

}  // namespace pagegen
