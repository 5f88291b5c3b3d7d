/*
 * Lists the kinds of page the site is made of, in one table, and builds for each a set that says
 * how many files there are, what each is called, how to write it and which digest it has. Nothing
 * is rendered when a set is built: the functions in it are called later, by file number. The
 * navigation bar and the stages of the progress display are drawn from the same table, so the
 * order of its entries matters to both.
 */
#include "pagegen/page_kinds.h"

#include <iterator>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

#include "pagegen/kinship_script.h"
#include "pagegen/page_inputs.h"
#include "pagegen/search_script.h"

namespace pagegen {

namespace {

using app::Folder;

// The functions in the set keep references to the tree, the renderer and the digests, which must
// therefore outlive it. The third one says which pages go on the site map.
PageSet PersonPages(const PageInputs& in) {
    const PublicTree& tree = in.tree;
    const PageRenderer& pages = in.pages;
    PageSet set{tree.people.size(), [&tree](std::size_t i) { return tree.people[i].file; },
                [&pages](std::string& out, std::size_t i) { pages.PersonPage(out, static_cast<int>(i)); },
                [&pages](std::size_t i) { return pages.Published(static_cast<int>(i)); }};
    // The digest is read when this is called, not when the set is built, so Compute has to be done
    // by the first call and no earlier.
    set.inputs = [&d = in.digests](std::size_t i) { return d.PersonPage(static_cast<int>(i)); };
    return set;
}

PageSet DescendantPages(const PageInputs& in) {
    const PageRenderer& pages = in.pages;
    PageSet set{pages.DescendantPageCount(), [&pages](std::size_t i) { return pages.DescendantPageFile(i); },
                [&pages](std::string& out, std::size_t i) { pages.DescendantPage(out, i); }};
    set.inputs = [&d = in.digests](std::size_t i) { return d.DescendantPage(i); };
    return set;
}

// A family is put forward for the site map by FamilyPublished, which takes the family itself,
// where the persons' test takes a number.
PageSet FamilyPages(const PageInputs& in) {
    const PublicTree& tree = in.tree;
    const PageRenderer& pages = in.pages;
    PageSet set{tree.families.size(), [&tree](std::size_t i) { return tree.families[i].file; },
                [&pages](std::string& out, std::size_t i) { pages.FamilyPage(out, static_cast<int>(i)); },
                [&pages, &tree](std::size_t i) { return pages.FamilyPublished(tree.families[i]); }};
    set.inputs = [&d = in.digests](std::size_t i) { return d.FamilyPage(static_cast<int>(i)); };
    return set;
}

// A folder's own first page.
std::string IndexName(std::size_t) { return app::kIndexPage; }

// The surname index counts as the first step of the surnames, each surname
// as one more, done with its last part.
PageSet SurnameIndex(const PageInputs& in) {
    const PageRenderer& pages = in.pages;
    PageSet set{1, IndexName, [&pages](std::string& out, std::size_t) { pages.SurnameIndex(out); }};
    set.inputs = [&d = in.digests](std::size_t) { return d.SurnameIndex(); };
    return set;
}

PageSet SurnamePages(const PageInputs& in) {
    const PageRenderer& pages = in.pages;
    // Flattens surnames and parts into one numbering: surnames of 2 and 1 parts give (0,0), (0,1),
    // (1,0). The functions share the list, which lives as long as the last of them.
    auto parts = std::make_shared<std::vector<std::pair<std::size_t, std::size_t>>>();  // surname, part
    for (std::size_t i = 0; i < pages.SurnameCount(); ++i)
        for (std::size_t part = 0; part < pages.SurnamePartCount(i); ++part) parts->emplace_back(i, part);
    PageSet set{parts->size(),
                [&pages, parts](std::size_t k) { return pages.SurnamePartFile((*parts)[k].first, (*parts)[k].second); },
                [&pages, parts](std::string& out, std::size_t k) {
                    pages.SurnamePage(out, (*parts)[k].first, (*parts)[k].second);
                }};
    set.inputs = [&d = in.digests, parts](std::size_t k) {
        return d.SurnamePage((*parts)[k].first, (*parts)[k].second);
    };
    // Progress is counted in surnames and not in files, so a surname cut into many parts is still
    // one step.
    set.steps = pages.SurnameCount();
    set.stepsDone = [parts](std::size_t k) {
        std::size_t surname = (*parts)[k].first;
        // Works because the parts of a surname stand together. With the pairs (0,0), (0,1), (1,0)
        // the steps done are 0, 1 and 2: a surname counts once its last part is reached. The test
        // for the end of the list comes first, so the next pair is never read past it.
        bool last = k + 1 == parts->size() || (*parts)[k + 1].first != surname;
        return last ? surname + 1 : surname;
    };
    return set;
}

// The flag is captured by value, since the parameter is gone by the time the functions run.
PageSet SpouseList(const PageInputs& in, bool husbands) {
    const PageRenderer& pages = in.pages;
    PageSet set{pages.SpouseListCount(husbands),
                [&pages, husbands](std::size_t i) { return pages.SpouseListFile(husbands, i); },
                [&pages, husbands](std::string& out, std::size_t i) { pages.SpouseList(out, husbands, i); }};
    set.inputs = [&d = in.digests, husbands](std::size_t i) { return d.SpouseList(husbands, i); };
    return set;
}
PageSet HusbandList(const PageInputs& in) { return SpouseList(in, true); }
PageSet WifeList(const PageInputs& in) { return SpouseList(in, false); }

PageSet PersonIndex(const PageInputs& in) {
    const PageRenderer& pages = in.pages;
    PageSet set{pages.PersonIndexCount(), [&pages](std::size_t i) { return pages.PersonIndexFile(i); },
                [&pages](std::string& out, std::size_t i) { pages.PersonIndex(out, i); }};
    set.inputs = [&d = in.digests](std::size_t i) { return d.PersonIndex(i); };
    return set;
}

// The search index: which people each of its files holds, worked out
// once; a file is made only when what it holds changed.
PageSet SearchIndex(const PageInputs& in) {
    const PageRenderer& pages = in.pages;
    // This is worked out while the set is being built, ahead of any writing, because the number of
    // files depends on it. The digests come with the files and not from PageDigests.
    auto files = std::make_shared<SearchFiles>(pages.SearchIndex(kSearchFileMost));
    PageSet set{files->files.size(), [files](std::size_t i) { return files->files[i].key + ".js"; },
                [&pages, files](std::string& out, std::size_t i) { pages.SearchFile(out, *files, i); }};
    set.inputs = [files](std::size_t i) { return files->files[i].inputs; };
    return set;
}

PageSet SearchScriptFile(const PageInputs& in) {
    // Only a reference to the name is kept, so the names must outlive the set as well.
    const std::string& name = in.names.searchScript;
    PageSet set{1, [&name](std::size_t) { return name; }, [](std::string& out, std::size_t) { out += SearchScript(); }};
    // The same script for every tree.
    set.inputs = [](std::size_t) { return std::uint64_t{1}; };
    return set;
}

PageSet SourceIndex(const PageInputs& in) {
    const PageRenderer& pages = in.pages;
    PageSet set{1, IndexName, [&pages](std::string& out, std::size_t) { pages.SourceIndex(out); }};
    set.inputs = [&d = in.digests](std::size_t) { return d.SourceIndex(); };
    return set;
}

PageSet SourcePages(const PageInputs& in) {
    const PublicTree& tree = in.tree;
    const PageRenderer& pages = in.pages;
    PageSet set{pages.SourceCount(), [&tree](std::size_t i) { return tree.sources[i].file; },
                [&pages](std::string& out, std::size_t i) { pages.SourcePage(out, i); }};
    set.inputs = [&d = in.digests](std::size_t i) { return d.SourcePage(i); };
    return set;
}

PageSet PlacePages(const PageInputs& in) {
    const PageRenderer& pages = in.pages;
    PageSet set{pages.PlacePageCount(), [&pages](std::size_t i) { return pages.PlacePageFile(i); },
                [&pages](std::string& out, std::size_t i) { pages.PlacePage(out, i); }};
    set.inputs = [&d = in.digests](std::size_t i) { return d.PlacePage(i); };
    return set;
}

PageSet GalleryPages(const PageInputs& in) {
    // The one set here with no inputs function: PageDigests has no call for the gallery.
    const PageRenderer& pages = in.pages;
    return {pages.GalleryPageCount(), [&pages](std::size_t i) { return pages.GalleryPageFile(i); },
            [&pages](std::string& out, std::size_t i) { pages.GalleryPage(out, i); }};
}

PageSet StatisticsPage(const PageInputs& in) {
    const PageRenderer& pages = in.pages;
    PageSet set{1, IndexName, [&pages](std::string& out, std::size_t) { pages.StatisticsPage(out); }};
    set.inputs = [&d = in.digests](std::size_t) { return d.StatisticsPage(); };
    return set;
}

// The relationship finder: its page, its script, then its data, where its
// files are cut and what each holds worked out once, each file made only
// when it is written and what it holds changed, as the search index's. Only
// the page goes on the site map.
PageSet KinshipFinder(const PageInputs& in) {
    const PageRenderer& pages = in.pages;
    auto data = std::make_shared<KinshipData>(pages.Kinship());
    // The page and the script take numbers 0 and 1, so data file n is number n + 2: number 2 is
    // files[0]. The name, the writer and the digest below must all keep to this shift.
    PageSet set{data->files.size() + 2,
                [data](std::size_t i) {
                    return i == 0   ? std::string(app::kIndexPage)
                           : i == 1 ? std::string(app::kKinshipScriptFile)
                                    : data->files[i - 2].name;
                },
                [&pages, data](std::string& out, std::size_t i) {
                    if (i == 0) pages.KinshipPage(out, *data);
                    else if (i == 1) out += KinshipScript();
                    else pages.KinshipFile(out, *data, i - 2);
                },
                [](std::size_t i) { return i == 0; }};
    // The page shows where the files begin; the script is the same for
    // every tree.
    const std::uint64_t page = InputHash().Text(data->linkStarts).Text(data->nameStarts).value();
    set.inputs = [data, page](std::size_t i) {
        return i == 0 ? page : i == 1 ? std::uint64_t{1} : data->files[i - 2].inputs;
    };
    return set;
}

// Texts in UTF-8.
constexpr PageKind kKinds[] = {
    {"individus", Folder::kIndiv, PersonPages, true, "Pages des individus"},
    {"descendances", Folder::kDescendance, DescendantPages, true, "Pages des individus"},
    {"familles", Folder::kFamilles, FamilyPages, true, "Pages des familles"},
    {"index des patronymes", Folder::kPatro, SurnameIndex, true, "Pages des patronymes", "Patronymes",
     "Index des patronymes"},
    {"patronymes", Folder::kPatro, SurnamePages, true, "Pages des patronymes"},
    {"époux", Folder::kEpoux, HusbandList, true, "Listes des époux et des épouses", "Époux", "Liste des &eacute;poux"},
    {"épouses", Folder::kEpouses, WifeList, true, "Listes des époux et des épouses", "Épouses",
     "Liste des &eacute;pouses"},
    {"index des individus", Folder::kPersonnes, PersonIndex, true, "Index des individus et recherche", "Individus",
     "Index des individus"},
    {"index de recherche", Folder::kRecherche, SearchIndex, false, "Index des individus et recherche"},
    {"script de recherche", Folder::kSite, SearchScriptFile, false, "Index des individus et recherche"},
    {"index des sources", Folder::kSources, SourceIndex, true, "Pages des sources, lieux et images", "Sources",
     "Index des sources"},
    {"sources", Folder::kSources, SourcePages, true, "Pages des sources, lieux et images"},
    {"lieux", Folder::kLieux, PlacePages, true, "Pages des sources, lieux et images", "Lieux", "Index des lieux"},
    // Linked from the front door when it has pictures.
    {"galerie", Folder::kGalerie, GalleryPages, true, "Pages des sources, lieux et images"},
    // Linked from the front door, not from every page's bar.
    {"statistiques", Folder::kStatistiques, StatisticsPage, true, "Statistiques et lien de parenté"},
    {"lien de parenté", Folder::kParente, KinshipFinder, true, "Statistiques et lien de parenté"},
};

// The stage of each kind: the reading is stage 0, and each kind that does
// not share its neighbour's label begins the next.
struct Stages {
    std::size_t of[std::size(kKinds)] = {};
    // One more than the kinds, for the reading at 0: there is room even if each kind had a label
    // of its own.
    const char* label[std::size(kKinds) + 1] = {};
    std::size_t count = 1;
};

constexpr Stages MakeStages() {
    Stages s;
    s.label[0] = "Lecture de GEDCOM.GED";
    for (std::size_t k = 0; k < std::size(kKinds); ++k) {
        // Labels are compared by their text, not by address. "individus" and "descendances" share
        // one and are both stage 1, "familles" opens stage 2, and so on to 7 for the last two
        // kinds, which leaves count at 8. The test on k comes first, as there is no entry before
        // the first.
        if (k == 0 || std::string_view(kKinds[k].stage) != kKinds[k - 1].stage) s.label[s.count++] = kKinds[k].stage;
        s.of[k] = s.count - 1;
    }
    return s;
}

constexpr Stages kStages = MakeStages();

// A label may not come back after another: its stage would begin twice.
constexpr bool EachLabelOnce() {
    // MakeStages compares neighbours only, so a label that came back later would open a second
    // stage. Comparing all pairs finds that while compiling, the reading's label included.
    for (std::size_t i = 0; i < kStages.count; ++i)
        for (std::size_t j = i + 1; j < kStages.count; ++j)
            if (std::string_view(kStages.label[i]) == kStages.label[j]) return false;
    return true;
}
static_assert(EachLabelOnce(), "kKinds: the kinds of a stage stand together");
static_assert(kStages.count <= kMostStages, "kKinds: more stages than the progress window shows");

}  // namespace

// The span looks at a constant table that lasts as long as the program, so a caller may keep it.
std::span<const PageKind> PageKinds() { return kKinds; }

std::size_t StageCount() { return kStages.count; }

// The number is not checked: a stage must be below StageCount().
const char* StageLabel(Stage stage) { return kStages.label[static_cast<std::size_t>(stage)]; }

// Takes a position in the table, the same as in the span from PageKinds.
Stage StageOf(std::size_t kind) { return static_cast<Stage>(kStages.of[kind]); }

Stage StageOf(const char* kindName) {
    for (std::size_t k = 0; k < std::size(kKinds); ++k)
        if (std::string_view(kKinds[k].name) == kindName) return StageOf(k);
    // An unknown name counts as the reading, stage 0, and raises no error. The name must match the
    // table exactly, accents included: "époux" gives 4, "epoux" gives 0.
    return Stage::kReading;
}

}  // namespace pagegen
