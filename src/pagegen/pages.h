// The pages of the site as texts, made from the public tree
// (pagegen/public/public_tree.h) and nothing else: a person's page, a
// family's page, the surname index and each surname's page, the two spouse
// lists, the index of every person and the search index, the sources and
// the places, all in the same frame (head, navigation bar, footer).
// Nothing here touches a file: the site writer gives the names of the
// folders as they are on disk and writes what is rendered.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "app/site_layout.h"
#include "pagegen/front_door.h"
#include "pagegen/list_split.h"
#include "pagegen/public/public_tree.h"

namespace pagegen {

// The names of the folders and files that the links lead to, as they are
// on disk: TILBERON makes the folders in small letters, and a web server on
// this system tells letter case apart.
struct SiteNames {
    // Each folder of the site (app::kSiteFolders), by its last name.
    std::array<std::string, app::kFolderCount> folders;
    // In the site folder: the home page, the style sheet, the search script,
    // the front door.
    std::string home, styleSheet, searchScript, frontDoor;

    const std::string& operator[](app::Folder f) const { return folders[static_cast<std::size_t>(f)]; }
    std::string& operator[](app::Folder f) { return folders[static_cast<std::size_t>(f)]; }
};

// The relationship finder's data: its files (the name of each, and the
// people it holds, their links or their names; each made only when it is
// written, PageRenderer::KinshipFile), and the first person of each file
// of links (g0.js, g1.js ...) and of names (n0.js ...), blank-separated.
struct KinshipData {
    struct File {
        std::string name;
        std::size_t first = 0, end = 0, number = 0;
        bool names = false;
        std::uint64_t inputs = 0;  // a digest of its entries, as its page's inputs
    };
    std::vector<File> files;
    std::string linkStarts, nameStarts;
};

// The year of today's date, from which the living are counted.
int ThisYear();

struct SearchFiles;

class PageRenderer {
public:
    // Works out the lists' names, keys and order. The tree is read, never
    // changed, and must outlive the renderer; its pictures are filled in
    // before the first page is rendered.
    PageRenderer(const PublicTree& tree, SiteNames names);

    std::size_t SurnameCount() const { return surnames_.size(); }
    // The surnames that are not empty.
    std::size_t NamedSurnames() const;
    // Whether a person may be named on the site.
    bool Published(int person) const { return !tree_.people[person].living; }
    // Whether a family's events and notes may be shown: none of its spouses is hidden.
    bool FamilyPublished(const PublicFamily& f) const { return f.shown; }

    void PersonPage(std::string& out, int person) const;
    void FamilyPage(std::string& out, int family) const;
    void SurnameIndex(std::string& out) const;
    // A surname's page, cut into parts of at most kEntriesPerPage people.
    std::size_t SurnamePartCount(std::size_t surname) const { return surnameParts_[surname].size(); }
    const std::string& SurnamePartFile(std::size_t surname, std::size_t part) const {
        return surnameParts_[surname][part].file;
    }
    void SurnamePage(std::string& out, std::size_t surname, std::size_t part = 0) const;
    // A spouse list: index.htm, then its pages by letter when it is cut.
    std::size_t SpouseListCount(bool husbands) const { return spouseParts_[husbands].size() + 1; }
    std::string SpouseListFile(bool husbands, std::size_t page) const;
    void SpouseList(std::string& out, bool husbands, std::size_t page = 0) const;

    // The index of every person that may be shown: index.htm, then its
    // pages when the list is cut (person_index.cpp).
    std::size_t PersonIndexCount() const { return indexParts_.size() + 1; }
    std::string PersonIndexFile(std::size_t page) const;
    void PersonIndex(std::string& out, std::size_t page) const;
    // The search index, in files of the search folder (SearchFiles, in
    // search_script.h): their names and what each is made from, a file cut
    // once its people's entries are over most bytes; and the text of one.
    SearchFiles SearchIndex(std::size_t most) const;
    void SearchFile(std::string& out, const SearchFiles& files, std::size_t file) const;

    // The whole descendants of those whose page names only the first of
    // them, in parts (descendant_pages.cpp).
    std::size_t DescendantPageCount() const { return descendantPages_.size(); }
    const std::string& DescendantPageFile(std::size_t page) const;
    void DescendantPage(std::string& out, std::size_t page) const;

    // The sources: their index and a page for each (source_pages.cpp).
    std::size_t SourceCount() const { return tree_.sources.size(); }
    void SourceIndex(std::string& out) const;
    void SourcePage(std::string& out, std::size_t source) const;

    // The places: their index, then each place's pages (place_pages.cpp).
    // Page 0 is index.htm.
    std::size_t PlacePageCount() const;
    std::string PlacePageFile(std::size_t page) const;
    void PlacePage(std::string& out, std::size_t page) const;

    // The front door, in the site folder, from what the home page says
    // (front_door.cpp); the statistics (statistics_page.cpp); the
    // relationship finder and its data (kinship_data.cpp).
    void FrontDoor(std::string& out, const HomeDetails& home) const;
    // The gallery: every picture shown, once, in pages of at most
    // kPicturesPerPage, index.htm first; no page without a picture
    // (gallery.cpp).
    std::size_t GalleryPictureCount() const { return gallery_.size(); }
    std::size_t GalleryPageCount() const { return galleryParts_.size(); }
    const std::string& GalleryPageFile(std::size_t page) const { return galleryParts_[page].file; }
    void GalleryPage(std::string& out, std::size_t page) const;
    void StatisticsPage(std::string& out) const;
    KinshipData Kinship() const;
    void KinshipPage(std::string& out, const KinshipData& data) const;
    void KinshipFile(std::string& out, const KinshipData& data, std::size_t file) const;

private:
    // What each page is made from reads the lists worked out here.
    friend class PageDigests;

    // What the lists need of a person, worked out once.
    struct PersonInfo {
        gedcom::Text listName;
        gedcom::Text key, upper;  // the French order of listName
        gedcom::Text years;       // "° 1850, † 1899", without hidden dates
        int sortYear = 0;
        int surname = gedcom::kNone;  // index in the surnames
    };
    struct Surname {
        std::string text;  // as shown: "MONTFORT (de)"
        std::string name;  // as written, without its particle: "Montfort"
        std::string key, upper;
        std::string file;
        std::vector<int> people;
    };

    void Prepare();
    // Everyone in the order of the names (nameOrder_), and each one's rank
    // among the keys alone and among the keys and capitals, which the
    // lists are sorted on.
    void PrepareNameOrder();
    void PrepareIndexes();
    // The citations of an event, a person or a family, linked to their
    // sources; as a section of the page when heading is given.
    void Citations(std::string& out, const gedcom::List<gedcom::Citation>& citations) const;
    void CitationSection(std::string& out, const gedcom::List<gedcom::Citation>& citations) const;
    void PrepareSources();
    void PreparePlaces();
    void PrepareLists();
    // The pictures of a person, a family or a source that were copied into
    // the site, in a section of their own; the figures alone; alt names
    // those without a title (gallery.cpp).
    void Pictures(std::string& out, const gedcom::List<gedcom::Media>& media,
                  const gedcom::List<PublicPicture>& pictures, std::string_view alt) const;
    void Figures(std::string& out, const gedcom::List<gedcom::Media>& media,
                 const gedcom::List<PublicPicture>& pictures, std::string_view alt) const;
    // The figures of a note's pictures.
    void NoteFigures(std::string& out, gedcom::NoteIndex note) const;
    void PrepareGallery();
    // Four generations of ancestors, three of descendants (charts.cpp).
    void PedigreeChart(std::string& out, int person) const;
    void PedigreeCell(std::string& out, int person, bool self) const;
    // A person's descendants as their pages list them: each union with
    // children (the person's, then that of the person's first child ...),
    // then its children, each followed by the child's own unions, over three
    // generations; at most room children, room counting down.
    struct DescentLine {
        int family;
        int person;  // the child, or for a union the descendant whose union it is
        int generation;
        bool isUnion;
    };
    void DescentLines(std::vector<DescentLine>& lines, int person, int generation, std::size_t& room) const;
    void PrepareDescendants();
    // The descendants section of a person's page.
    void DescendantList(std::string& out, int person) const;
    // The place of a person in descendantPeople_, -1 when they have no pages.
    std::size_t DescendantsOf(int person) const;
    // Brothers and sisters, then the half ones with the parent they share.
    void Siblings(std::string& out, int person) const;
    // The earliest and latest years of the dates shown (statistics_page.cpp),
    // worked out once with the lists.
    std::pair<int, int> ShownYears() const { return shownYears_; }
    std::pair<int, int> CountShownYears() const;
    // An event's place, linked to its page (which gives its coordinates).
    void PlaceCell(std::string& out, const PublicEvent& e) const;

    // Page frame. base leads from the page to the site folder; search:
    // the search box in the navigation bar.
    void Head(std::string& out, const std::string& title, const std::string& base = "../", bool search = true) const;
    void Foot(std::string& out) const;
    void PersonLink(std::string& out, int person, bool withYears = true) const;
    void FamilyLink(std::string& out, int family) const;
    void Missing(std::string& out, std::string_view pointer, const char* what) const;
    // A spouse or a parent named by a family: linked, else the pointer that
    // leads nowhere, else unknown ("inconnue").
    void RelativeLink(std::string& out, int person, const std::string& pointer, const char* unknown) const;
    // "A et B", the spouses of a family as the site names them (as the lists
    // file them when listOrder), "?" for one the family does not give.
    std::string SpousesText(const gedcom::Family& f, bool listOrder) const;

    // Person page.
    void EventRows(std::string& out, const gedcom::List<PublicEvent>& events) const;
    // The rows in a table, in a section under heading when one is given;
    // nothing when no row has anything to show.
    void EventTable(std::string& out, const gedcom::List<PublicEvent>& events, const char* heading) const;
    void Notes(std::string& out, const gedcom::List<gedcom::NoteIndex>& notes) const;
    int Father(int person) const;
    int Mother(int person) const;
    // A person's entry in the relationship finder's data: their links, or
    // their name (kinship_data.cpp).
    void KinshipEntry(std::string& out, int person, bool name) const;

    // The list items of a family's children, linked, then those missing.
    void ChildItems(std::string& out, const gedcom::Family& family) const;

    const PublicTree& tree_;
    SiteNames names_;
    std::vector<PersonInfo> info_;
    std::vector<Surname> surnames_;
    // Worked out once for the lists, let go once they are made: everyone by
    // key, capitals, name, year and place in the tree; the rank of each
    // one's key and of their key and capitals in that order (equal ones,
    // equal ranks).
    std::vector<int> nameOrder_, keyRank_, keyUpperRank_;

    // The all-persons index: the people shown, in order, and its pages.
    std::vector<int> indexOrder_;
    std::vector<ListPart> indexParts_;
    // The parts of each surname's page; the lines of the two spouse lists
    // (wives, husbands), in order, the living left out, and their pages.
    std::vector<std::vector<ListPart>> surnameParts_;
    struct SpouseLine {
        int family;
        int person;
    };
    std::vector<SpouseLine> spouseLines_[2];
    std::size_t spouseLiving_[2] = {0, 0};
    std::vector<ListPart> spouseParts_[2];
    // Those who have descendants pages, in order, the parts of each, and
    // each page: whose (in descendantPeople_) and which part.
    std::vector<int> descendantPeople_;
    std::vector<std::vector<ListPart>> descendantParts_;
    std::vector<std::pair<std::size_t, std::size_t>> descendantPages_;
    // Who cites each source: a person or a family, what of theirs, and how.
    struct Mention {
        int person = gedcom::kNone, family = gedcom::kNone;
        std::string what;  // the event's label, empty for the record itself
        const gedcom::Citation* citation = nullptr;
    };
    std::vector<std::vector<Mention>> citedBy_;
    // The places named by the events that may be shown, in order, each
    // with its events and the pages they take.
    // (16 bytes: a tree names its places in most of its events.)
    struct PlaceEvent {
        int person = gedcom::kNone, family = gedcom::kNone;
        const PublicEvent* event = nullptr;
        int year() const { return event->yearNumber(); }
    };
    struct Place {
        std::string text, key, upper;
        std::vector<PlaceEvent> events;
        std::vector<ListPart> parts;
    };
    std::vector<Place> places_;
    std::unordered_map<std::string, int> placeByText_;
    std::pair<int, int> shownYears_{0, 0};
    std::vector<ListPart> placeIndexParts_;        // the index's own pages when it is cut
    std::vector<std::pair<int, int>> placePages_;  // page -> place and part; the index's parts first
    // The gallery: each picture copied, once, by its title, with the pages
    // it is shown on.
    struct GalleryEntry {
        const PublicPicture* picture = nullptr;
        std::string title;
        std::vector<PictureHome> homes;
    };
    std::vector<GalleryEntry> gallery_;
    std::vector<ListPart> galleryParts_;
};

// The most pictures a gallery page holds.
inline constexpr std::size_t kPicturesPerPage = 60;

// What names a source in links and lists.
std::string SourceTitle(const gedcom::Source& s);

// The most bytes of the people in a search file before it is cut by the
// next letter, and the most letters of its name.
inline constexpr std::size_t kSearchFileMost = 400 * 1024;
inline constexpr std::size_t kSearchKeyMost = 16;

// The most descendants a person's page lists; one who has more has pages
// of their descendants.
inline constexpr std::size_t kDescendantsShown = 200;

// Said where a living person would be named.
inline constexpr const char kLivingPerson[] = "Personne vivante";

// The first eight bytes of a key as a number, in the keys' order: two keys
// whose numbers differ are in the order of their numbers (a sort compares
// those first, the keys only when they are equal).
std::uint64_t KeyPrefix(std::string_view key);

// The order of two list names: by order key, then capitals, then as written.
bool LessByKeys(std::string_view k1, std::string_view u1, std::string_view t1, std::string_view k2, std::string_view u2,
                std::string_view t2);
// The places of texts in that order, equal texts as they were given.
std::vector<std::size_t> FrenchOrder(const std::vector<std::string>& texts);

}  // namespace pagegen
