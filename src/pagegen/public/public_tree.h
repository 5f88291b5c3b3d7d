// The tree as the site may publish it, made once from the tree read and
// the year: who is living, every free text through PublicText, every date
// interpreted once under the rule of the last year shown, the events in
// date order, the children in birth order (the undated
// after), each person's unions by date, the French labels of the
// events, and the file name of each page. The renderers read it and
// nothing else; only the pictures' names are filled in later, by the code
// that copies the pictures (pagegen/site/pictures.h).
#pragma once

#include <string>
#include <vector>

#include "app/published_years.h"
#include "gedcom/dates.h"
#include "gedcom/tree.h"

namespace pagegen {

// No year after this one is shown, in a date or in a text.
using app::kLastShownYear;

// An event or an occupation as it may be shown.
struct PublicEvent : gedcom::Event {
    gedcom::Text label;     // "Naissance", the TYPE of an EVEN; empty for an occupation
    gedcom::DateView when;  // its date, interpreted under the rule of the last year shown
};

// A picture of a person, once copied into the site.
struct PublicPicture {
    std::string file;       // its copy's name in the picture folder; empty when it was not copied
    std::string thumbnail;  // its thumbnail's name there, when it has one
    int thumbnailWidth = 0, thumbnailHeight = 0;
};

struct PublicPerson {
    // The record, its texts as they may be shown; its events and
    // occupations are the two lists below, the record's own left empty.
    gedcom::Person record;
    std::vector<PublicEvent> events, occupations;  // in date order, undated last
    bool living = false;                           // nothing of them is published but that they exist
    gedcom::Text file;                             // the page's file name in INDIV
    std::vector<PublicPicture> pictures;           // one for each of record.media
};

struct PublicFamily {
    gedcom::Family record;  // the children in birth order; events below
    std::vector<PublicEvent> events;
    // No spouse is living: its events, notes and citations may be shown.
    // A living spouse's union is theirs.
    bool shown = true;
    gedcom::Text file;  // the page's file name in FAMILLES
};

struct PublicSource {
    gedcom::Source record;
    gedcom::Text file;  // the page's file name in SOURCES
};

struct PublicTree {
    std::vector<PublicPerson> people;
    std::vector<PublicFamily> families;
    std::vector<PublicSource> sources;
    std::vector<std::string> notes;  // gedcom::Tree::notes, as they may be shown
};

// currentYear: the year the rule on the living counts from.
PublicTree MakePublicTree(const gedcom::Tree& tree, int currentYear);
// The same, taking the tree over instead of copying it.
PublicTree MakePublicTree(gedcom::Tree&& tree, int currentYear);

// A date as the site may show it: hidden when it holds a year after
// kLastShownYear.
gedcom::DateView PublicDate(std::string_view value);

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
