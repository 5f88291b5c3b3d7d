/*
 * Turns the GEDCOM file into a folder of linked HTML pages and adds links to them on the home
 * page. GenerateSite maps the file, has it parsed into a tree and hands that tree to a SiteWriter.
 * Run then opens the folders, records their names on disk, and calls Prepare to settle file names
 * and sort orders before any page is built, because links need the names of pages not yet written.
 * The page methods only append to a string, which Run passes to the right folder. The home page is
 * updated last.
 */
#include "pagegen/generator.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <memory>
#include <unordered_map>

#include "gedcom/dates.h"
#include "pagegen/file_names.h"
#include "pagegen/html.h"
#include "pagegen/page_folder.h"
#include "pagegen/style_sheet.h"
#include "gedcom/tree.h"
#include "gedcom/unicode.h"
#include "platform/dos_drive.h"
#include "platform/dos_error.h"

namespace pagegen {


namespace {

// Foot prints this under each generated page and does nothing more. What a page shows of a date is
// decided by InterpretDate, through the text and year it returns.
const char kPrivacyNote[] = "Pour le respect des lois, les dates après 1900 sont volontairement supprimées.";
const char kStyleSheet[] = "genealogie.css";

// GEDCOM.GED, read-only and mapped into memory.
class MappedFile {
public:
    // A constructor that throws gets no destructor call, so each failure after open closes the
    // descriptor itself. The mapping is the last thing that can fail, so it needs no such
    // clean-up.
    explicit MappedFile(const std::string& path) {
        int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            // errno is copied at once because later calls may overwrite it. A missing file gets
            // its own DOS error; other causes go through the general translation.
            int err = errno;
            if (err == ENOENT) throw dos::DosError(dos::kFileNotFound, "ReadGedcom");
            dos::ThrowErrno(err, "ReadGedcom");
        }
        struct stat st;
        // Opening a folder read-only succeeds on this system, so the type has to be tested here.
        // Folders, pipes and devices are refused before their size is used.
        if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
            close(fd);
            throw dos::DosError(dos::kPathFileAccessError, "ReadGedcom");
        }
        size_ = static_cast<std::size_t>(st.st_size);
        // mmap refuses a length of zero, so an empty file is left unmapped: data_ stays null, and
        // bytes() gives an empty view.
        if (size_ > 0) {
            void* p = mmap(nullptr, size_, PROT_READ, MAP_PRIVATE, fd, 0);
            if (p == MAP_FAILED) {
                int err = errno;
                close(fd);
                dos::ThrowErrno(err, "ReadGedcom");
            }
            data_ = static_cast<const char*>(p);
            // This is a hint to read ahead. Its result is ignored because a refusal costs speed
            // and nothing else.
            madvise(p, size_, MADV_SEQUENTIAL);
        }
        // The mapping stays valid after its descriptor is closed, so no descriptor is held during
        // the run.
        close(fd);
    }
    ~MappedFile() {
        if (data_) munmap(const_cast<char*>(data_), size_);
    }
    // The view points into the mapping and must not be used after this object is destroyed.
    std::string_view bytes() const { return {data_ ? data_ : "", size_}; }

private:
    const char* data_ = nullptr;
    std::size_t size_ = 0;
};

// stat follows symbolic links, so a link to a folder counts as one. A failure of stat, for
// whatever cause, gives false.
bool IsFolder(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// A sub-folder of the site: made when it is missing.
std::string LastName(const std::string& hostPath) { return hostPath.substr(hostPath.rfind('/') + 1); }

// The path is resolved a second time after the folder is made, so that the name used from then on
// is the one now on disk. Run takes the links' folder names from this path.
std::unique_ptr<PageFolder> OpenSubFolder(const std::string& dosPath) {
    dos::Drive& drive = dos::CurrentDrive();
    std::string host = drive.Resolve(dosPath);
    if (!IsFolder(host)) {
        drive.MakeFolder(dosPath);
        host = drive.Resolve(dosPath);
    }
    return std::make_unique<PageFolder>(host);
}

// What the lists need of a person, worked out once.
struct PersonInfo {
    std::string listName;
    std::string key, upper;  // the French order of listName
    // These order the people within one surname's page, where the surname is the same for all and
    // only the given name tells them apart.
    std::string givenKey, givenUpper;
    std::string years;       // "° 1850, † 1899", without hidden dates
    // Taken from the birth, or from the death when no birth year is visible. Zero means neither is
    // known, which sorts before years of our era and after those before it.
    int sortYear = 0;
    // Prepare first stores the order of appearance here, then replaces it with the position after
    // sorting.
    int surname = gedcom::kNone;     // index in the surnames
};

// One exact spelling of a surname and the people who bear it. The people are indices into the
// tree's list, and an empty text gathers those without a surname.
struct Surname {
    std::string text;  // as written
    std::string key, upper;
    std::string file;
    std::vector<int> people;
};

// The three levels run from coarse to fine: order key, then upper-case text, then the text as
// written. A later level counts only when the earlier ones are equal, so unequal texts still get a
// fixed order.
bool LessByKeys(const std::string& k1, const std::string& u1, const std::string& t1, const std::string& k2,
                const std::string& u2, const std::string& t2) {
    if (int c = k1.compare(k2)) return c < 0;
    if (int c = u1.compare(u2)) return c < 0;
    return t1 < t2;
}

// Reads the first run of digits, so text in front of the year does no harm. "1850" gives 1850, "52
// av. J.-C." gives -52, and text without digits gives 0. The minus sign puts years before our era
// in their right order.
int LeadingYear(const std::string& year) {
    std::size_t i = year.find_first_of("0123456789");
    if (i == std::string::npos) return 0;
    int v = std::atoi(year.c_str() + i);
    if (year.find("av. J.-C.") != std::string::npos) v = -v;
    return v;
}

// The first visible year among the events of the tags given, in order.
std::string FirstYear(const std::vector<gedcom::Event>& events, std::initializer_list<const char*> tags) {
    // The tags form the outer loop, so their order outranks the order of the events: with BIRT
    // before CHR, a birth wins even when the baptism is listed first. An event whose date shows no
    // year is passed over and the search goes on.
    for (const char* tag : tags)
        for (const gedcom::Event& e : events)
            if (e.tag == tag && !e.date.empty()) {
                gedcom::DateView d = gedcom::InterpretDate(e.date);
                if (!d.year.empty()) return d.year;
            }
    return std::string();
}

// Returns the text for display and sets sortYear as well. With a birth in 1850 and a death in 1899
// the text is "° 1850, † 1899" and sortYear is 1850; with the death alone they are "† 1899" and
// 1899.
std::string YearsOf(const gedcom::Person& p, int& sortYear) {
    std::string birth = FirstYear(p.events, {"BIRT", "CHR", "BAPM"});
    std::string death = FirstYear(p.events, {"DEAT", "BURI", "CREM"});
    sortYear = LeadingYear(birth.empty() ? death : birth);
    std::string out;
    if (!birth.empty()) out = "° " + birth;
    if (!death.empty()) out += (out.empty() ? "† " : ", † ") + death;
    return out;
}

// The first MARR event with a visible year is used. An empty result makes SpouseList leave the
// marriage out of its line.
std::string MarriageYear(const gedcom::Family& f) {
    for (const gedcom::Event& e : f.events)
        if (e.tag == "MARR" && !e.date.empty()) {
            gedcom::DateView d = gedcom::InterpretDate(e.date);
            if (!d.year.empty()) return d.year;
        }
    return std::string();
}

// The first letter of an order key, for the letter headings.
std::string Initial(const std::string& key) {
    // Empty keys and keys that start with a digit share the "#" heading. Otherwise the whole first
    // code point is returned, which may be several bytes, since cutting after one byte could break
    // a UTF-8 letter.
    if (key.empty()) return "#";
    std::size_t pos = 0;
    std::uint32_t cp = gedcom::NextCodePoint(key, pos);
    if (cp >= '0' && cp <= '9') return "#";
    return key.substr(0, pos);
}

// Holds what the pages share while one site is written. Run is meant for one call per object:
// Prepare appends to surnames_ without clearing it. The page methods are const and rely on names_,
// info_ and surnames_ being complete.
class SiteWriter {
public:
    SiteWriter(gedcom::Tree& tree, ProgressSink* sink) : tree_(tree), sink_(sink) {}

    SiteSummary Run();

private:
    void Prepare();
    void Begin(Stage s, std::size_t total) {
        // The sink may be null, when nobody follows the progress. Testing it here and in Advance
        // spares Run the test at each step.
        if (sink_) sink_->Begin(s, total);
    }
    void Advance(Stage s, std::size_t done) {
        if (sink_) sink_->Advance(s, done);
    }

    // Page frame.
    void Head(std::string& out, const std::string& title) const;
    void Foot(std::string& out) const;

    void PersonLink(std::string& out, int person, bool withYears = true) const;
    void FamilyLink(std::string& out, int family) const;
    void Missing(std::string& out, std::string_view pointer, const char* what) const;
    void EventRows(std::string& out, const std::vector<gedcom::Event>& events) const;
    void Notes(std::string& out, const std::vector<std::string>& notes) const;
    void AncestorChart(std::string& out, int person) const;
    void ChartCell(std::string& out, int person, const char* cls, int rowspan) const;
    int Father(int person) const;
    int Mother(int person) const;

    void PersonPage(std::string& out, int person) const;
    void FamilyPage(std::string& out, int family) const;
    // The list items of a family's children, linked, then those missing.
    void ChildItems(std::string& out, const gedcom::Family& family) const;
    void SurnameIndex(std::string& out) const;
    void SurnamePage(std::string& out, const Surname& s) const;
    void SpouseList(std::string& out, bool husbands) const;
    void UpdateHomePage(PageFolder& site) const;

    // Not const, because Prepare stores each page's file name in the person or family itself,
    // where the link methods read it. The tree belongs to the caller and has to outlive the
    // writer.
    gedcom::Tree& tree_;
    ProgressSink* sink_;
    // Parallel to the tree's people: the same index serves both.
    std::vector<PersonInfo> info_;
    std::vector<Surname> surnames_;
    // The names of the folders and files that the links lead to, as they
    // are on disk: TILBERON makes the folders in small letters, and a web
    // server on this system tells letter case apart.
    struct Names {
        std::string indiv, familles, patro, epoux, epouses, home, styleSheet;
    } names_;
};

void SiteWriter::Prepare() {
    // One namer for each folder, as names need to differ only within a folder. The surname namer
    // is given INDEX because Run writes index.htm beside the surname pages.
    FileNamer people, families, surnames({"INDEX"});
    info_.resize(tree_.people.size());
    std::unordered_map<std::string, int> bySurname;
    for (std::size_t i = 0; i < tree_.people.size(); ++i) {
        const gedcom::Person& p = tree_.people[i];
        tree_.people[i].file = people.Claim(SafeStem(p.id)) + ".htm";
        PersonInfo& in = info_[i];
        in.listName = gedcom::ListName(p);
        in.key = gedcom::OrderKey(in.listName);
        in.upper = gedcom::UpperText(in.listName);
        in.givenKey = gedcom::OrderKey(p.given);
        in.givenUpper = gedcom::UpperText(p.given);
        in.years = YearsOf(p, in.sortYear);
        // Grouping is by the exact text, so two spellings of a name that differ in case make two
        // entries. The index offered is used only for a surname not met before; a known one keeps
        // its first index.
        auto [it, added] = bySurname.emplace(p.surname, static_cast<int>(surnames_.size()));
        if (added) {
            Surname s;
            s.text = p.surname;
            s.key = gedcom::OrderKey(p.surname);
            s.upper = gedcom::UpperText(p.surname);
            surnames_.push_back(std::move(s));
        }
        in.surname = it->second;
        surnames_[it->second].people.push_back(static_cast<int>(i));
    }
    for (gedcom::Family& f : tree_.families) f.file = families.Claim(SafeStem(f.id)) + ".htm";
    // Surnames in French order, the people without one last.
    std::vector<int> order(surnames_.size());
    // Indices are sorted, not the surnames themselves, because the people still refer to the old
    // positions and the way from old to new is needed below.
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = static_cast<int>(i);
    std::sort(order.begin(), order.end(), [&](int a, int b) {
        const Surname &x = surnames_[a], &y = surnames_[b];
        // When just one of the two is empty, x comes first exactly when y is the empty one. This
        // has to precede the key comparison, which knows nothing of the rule.
        if (x.text.empty() != y.text.empty()) return y.text.empty();
        return LessByKeys(x.key, x.upper, x.text, y.key, y.upper, y.text);
    });
    std::vector<Surname> sorted;
    sorted.reserve(order.size());
    std::vector<int> newIndex(order.size());
    for (std::size_t i = 0; i < order.size(); ++i) {
        // This inverts the order. If order is 2, 0, 1, then old surname 2 moves to place 0, 0 to 1
        // and 1 to 2, so newIndex holds 1, 2, 0. A person who had surname 0 now has 1.
        newIndex[order[i]] = static_cast<int>(i);
        sorted.push_back(std::move(surnames_[order[i]]));
    }
    surnames_ = std::move(sorted);
    for (PersonInfo& in : info_) in.surname = newIndex[in.surname];
    for (Surname& s : surnames_) {
        // The group without a surname has no text to make a name from, so it gets a fixed stem.
        // File names are claimed after the sort, hence in French order.
        s.file = surnames.Claim(s.text.empty() ? std::string("__0") : SurnameStem(s.text)) + ".htm";
        // People with the same given name go from the earliest year to the latest. The index
        // settles the last ties, so the order does not vary from run to run.
        std::sort(s.people.begin(), s.people.end(), [&](int a, int b) {
            const PersonInfo &x = info_[a], &y = info_[b];
            if (x.givenKey != y.givenKey) return x.givenKey < y.givenKey;
            if (x.givenUpper != y.givenUpper) return x.givenUpper < y.givenUpper;
            if (x.sortYear != y.sortYear) return x.sortYear < y.sortYear;
            return a < b;
        });
    }
}

// Opens main and body, which Foot closes, so a page calls both. The links climb one folder, which
// suits pages in the sub-folders but would be wrong for one at the site's root. The title is given
// unescaped, as it is escaped here.
void SiteWriter::Head(std::string& out, const std::string& title) const {
    out += "<!DOCTYPE html>\n<html lang=\"fr\">\n<head>\n<meta charset=\"utf-8\">\n"
           "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n<title>";
    AppendEscaped(out, title);
    out += "</title>\n<link rel=\"stylesheet\" href=\"../" + names_.styleSheet + "\">\n</head>\n<body>\n";
    out += "<nav><a href=\"../" + names_.home + "\">Accueil</a> · <a href=\"../" + names_.patro +
           "/index.htm\">Patronymes</a> · <a href=\"../" + names_.epoux + "/index.htm\">Époux</a> · <a href=\"../" +
           names_.epouses + "/index.htm\">Épouses</a></nav>\n<main>\n";
}

void SiteWriter::Foot(std::string& out) const {
    out += "</main>\n<footer><p>";
    out += kPrivacyNote;
    out += "</p></footer>\n</body>\n</html>\n";
}

// Needs Prepare to have run, for both the file name and the years. Callers that show the years
// elsewhere, such as ChartCell, pass false to avoid writing them twice.
void SiteWriter::PersonLink(std::string& out, int person, bool withYears) const {
    const gedcom::Person& p = tree_.people[person];
    out += "<a href=\"../" + names_.indiv + "/";
    out += p.file;  // made of letters, digits, "-" and "_" only
    out += "\">";
    AppendEscaped(out, gedcom::DisplayName(p));
    out += "</a>";
    if (withYears && !info_[person].years.empty()) {
        out += " <span class=\"annees\">(";
        out += info_[person].years;
        out += ")</span>";
    }
}

// Writes the opening tag only. The caller adds its own text and the closing tag, which lets the
// same link read as a name in one list and as "Page de la famille" elsewhere.
void SiteWriter::FamilyLink(std::string& out, int family) const {
    out += "<a href=\"../" + names_.familles + "/";
    out += tree_.families[family].file;
    out += "\">";
}

// Shows a reference that leads to no record as text, without a link. A pointer I12 with "individu"
// reads "individu @I12@ (absent du fichier)".
void SiteWriter::Missing(std::string& out, std::string_view pointer, const char* what) const {
    out += "<span class=\"absent\">";
    out += what;
    out += " @";
    AppendEscaped(out, pointer);
    out += "@ (absent du fichier)</span>";
}

// Writes rows only, so the caller supplies the table. Each row has three cells: label with value,
// date, place. A note takes a row of its own, with an empty first cell and one spanning the other
// two, which keeps three columns.
void SiteWriter::EventRows(std::string& out, const std::vector<gedcom::Event>& events) const {
    for (const gedcom::Event& e : events) {
        gedcom::DateView d = gedcom::InterpretDate(e.date);
        out += "<tr><th scope=\"row\">";
        AppendEscaped(out, e.label);
        if (!e.value.empty()) {
            // The colon separates label and value, so an event without a label shows its value
            // alone.
            if (!e.label.empty()) out += " : ";
            AppendEscaped(out, e.value);
        }
        out += "</th><td>";
        AppendEscaped(out, d.text);
        out += "</td><td>";
        AppendEscaped(out, e.place);
        out += "</td></tr>\n";
        for (const std::string& n : e.notes) {
            out += "<tr><td></td><td colspan=\"2\" class=\"note\">";
            AppendEscapedLines(out, n);
            out += "</td></tr>\n";
        }
    }
}

void SiteWriter::Notes(std::string& out, const std::vector<std::string>& notes) const {
    if (notes.empty()) return;
    out += "<section>\n<h2>Notes</h2>\n";
    for (const std::string& n : notes) {
        out += "<p class=\"note\">";
        AppendEscapedLines(out, n);
        out += "</p>\n";
    }
    out += "</section>\n";
}

// Takes the husband of the first parent family that has one, so a family without a father does not
// hide one in the next. Passing kNone gives kNone back, which lets AncestorChart ask for a
// father's father without testing each step.
int SiteWriter::Father(int person) const {
    if (person == gedcom::kNone) return gedcom::kNone;
    for (int f : tree_.people[person].parentFamilies)
        if (tree_.families[f].husband != gedcom::kNone) return tree_.families[f].husband;
    return gedcom::kNone;
}

// Searched apart from the father, so for someone with several parent families the two may come
// from different ones.
int SiteWriter::Mother(int person) const {
    if (person == gedcom::kNone) return gedcom::kNone;
    for (int f : tree_.people[person].parentFamilies)
        if (tree_.families[f].wife != gedcom::kNone) return tree_.families[f].wife;
    return gedcom::kNone;
}

void SiteWriter::ChartCell(std::string& out, int person, const char* cls, int rowspan) const {
    out += "<td";
    if (rowspan > 1) out += " rowspan=\"" + std::to_string(rowspan) + "\"";
    out += " class=\"";
    out += cls;
    out += "\">";
    if (person == gedcom::kNone) {
        out += "?";
    } else {
        // The span doubles as a sign of who the cell is for: 4 is the person the page is about,
        // who gets plain text and not a link to the same page. A change to the chart's height has
        // to change this test too.
        if (rowspan == 4) AppendEscaped(out, gedcom::DisplayName(tree_.people[person]));  // the page's own person
        else PersonLink(out, person, false);
        if (!info_[person].years.empty()) {
            out += "<br><span class=\"annees\">";
            out += info_[person].years;
            out += "</span>";
        }
    }
    out += "</td>";
}

// The table has four rows: the person spans all four, each parent two, each grandparent one. A row
// lists only the cells that begin in it, so the mother appears in the third row, after the
// father's two are used up. Unknown ancestors still get a cell with "?", without which the later
// cells would shift.
void SiteWriter::AncestorChart(std::string& out, int person) const {
    int father = Father(person), mother = Mother(person);
    out += "<section>\n<h2>Ascendance</h2>\n<table class=\"ascendance\">\n<tr>";
    ChartCell(out, person, "g0", 4);
    ChartCell(out, father, "g1", 2);
    ChartCell(out, Father(father), "g2", 1);
    out += "</tr>\n<tr>";
    ChartCell(out, Mother(father), "g2", 1);
    out += "</tr>\n<tr>";
    ChartCell(out, mother, "g1", 2);
    ChartCell(out, Father(mother), "g2", 1);
    out += "</tr>\n<tr>";
    ChartCell(out, Mother(mother), "g2", 1);
    out += "</tr>\n</table>\n</section>\n";
}

void SiteWriter::PersonPage(std::string& out, int index) const {
    const gedcom::Person& p = tree_.people[index];
    const PersonInfo& in = info_[index];
    std::string name = gedcom::DisplayName(p);
    Head(out, name);
    out += "<h1>";
    AppendEscaped(out, name);
    out += "</h1>\n<p class=\"identite\">";
    out += p.sex == 'M' ? "Homme" : p.sex == 'F' ? "Femme" : "Sexe inconnu";
    // The link to the surname page is left out for people without a surname, although they too
    // have a page, reached from the surname index.
    if (!p.surname.empty()) {
        out += " · Patronyme : <a href=\"../" + names_.patro + "/";
        out += surnames_[in.surname].file;
        out += "\">";
        AppendEscaped(out, gedcom::UpperText(p.surname));
        out += "</a>";
    }
    out += "</p>\n";
    if (!p.otherNames.empty()) {
        out += "<p>Autres noms : ";
        for (std::size_t i = 0; i < p.otherNames.size(); ++i) {
            if (i) out += ", ";
            AppendEscaped(out, p.otherNames[i]);
        }
        out += "</p>\n";
    }
    if (!p.events.empty()) {
        out += "<section>\n<h2>Événements</h2>\n<table class=\"evenements\">\n";
        EventRows(out, p.events);
        out += "</table>\n</section>\n";
    }
    if (!p.occupations.empty()) {
        out += "<section>\n<h2>Profession</h2>\n<table class=\"evenements\">\n";
        EventRows(out, p.occupations);
        out += "</table>\n</section>\n";
    }

    // Parents.
    if (!p.parentFamilies.empty() || !p.missingParentRefs.empty()) {
        out += "<section>\n<h2>Parents</h2>\n";
        for (int fi : p.parentFamilies) {
            const gedcom::Family& f = tree_.families[fi];
            out += "<p>Père : ";
            // Three cases, here and for the mother and the spouses: a known person is linked, a
            // reference without a record is shown as missing, and no reference at all reads as
            // unknown.
            if (f.husband != gedcom::kNone) PersonLink(out, f.husband);
            else if (!f.husbandRef.empty()) Missing(out, f.husbandRef, "individu");
            else out += "inconnu";
            out += "<br>\nMère : ";
            if (f.wife != gedcom::kNone) PersonLink(out, f.wife);
            else if (!f.wifeRef.empty()) Missing(out, f.wifeRef, "individu");
            else out += "inconnue";
            out += "<br>\n";
            FamilyLink(out, fi);
            out += "Page de la famille</a></p>\n";
        }
        // References to families that have no record come after the real ones, so the reader sees
        // that the tree names a family the file does not hold.
        for (const std::string& r : p.missingParentRefs) {
            out += "<p>";
            Missing(out, r, "famille");
            out += "</p>\n";
        }
        out += "</section>\n";
    }

    // Unions.
    if (!p.spouseFamilies.empty() || !p.missingSpouseRefs.empty()) {
        out += "<section>\n<h2>Unions</h2>\n";
        for (int fi : p.spouseFamilies) {
            const gedcom::Family& f = tree_.families[fi];
            // The spouse is the other side of the family from this person, and the reference has
            // to be taken from that same side. The test is on the husband's index, not on the
            // person's sex.
            int spouse = f.husband == index ? f.wife : f.husband;
            const std::string& spouseRef = f.husband == index ? f.wifeRef : f.husbandRef;
            out += "<div class=\"union\">\n<h3>Avec ";
            if (spouse != gedcom::kNone) PersonLink(out, spouse);
            else if (!spouseRef.empty()) Missing(out, spouseRef, "individu");
            else out += "conjoint inconnu";
            out += "</h3>\n";
            if (!f.events.empty()) {
                out += "<table class=\"evenements\">\n";
                EventRows(out, f.events);
                out += "</table>\n";
            }
            if (!f.children.empty() || !f.missingChildRefs.empty()) {
                out += "<p>Enfants :</p>\n<ol>\n";
                ChildItems(out, f);
                out += "</ol>\n";
            }
            out += "<p>";
            FamilyLink(out, fi);
            out += "Page de la famille</a></p>\n</div>\n";
        }
        for (const std::string& r : p.missingSpouseRefs) {
            out += "<p>";
            Missing(out, r, "famille");
            out += "</p>\n";
        }
        out += "</section>\n";
    }
    AncestorChart(out, index);
    Notes(out, p.notes);
    Foot(out);
}

// Writes items only, for the list opened by the caller; the person and family pages both use it.
// Missing children follow the known ones, so the numbers of the ordered list need not match the
// order in the file.
void SiteWriter::ChildItems(std::string& out, const gedcom::Family& f) const {
    for (int c : f.children) {
        out += "<li>";
        PersonLink(out, c);
        out += "</li>\n";
    }
    for (const std::string& r : f.missingChildRefs) {
        out += "<li>";
        Missing(out, r, "individu");
        out += "</li>\n";
    }
}

void SiteWriter::FamilyPage(std::string& out, int index) const {
    const gedcom::Family& f = tree_.families[index];
    // The title uses "?" for a spouse who has no record, even when there is a reference. The lines
    // below it tell the two cases apart.
    std::string husband = f.husband != gedcom::kNone ? gedcom::DisplayName(tree_.people[f.husband]) : "?";
    std::string wife = f.wife != gedcom::kNone ? gedcom::DisplayName(tree_.people[f.wife]) : "?";
    std::string title = husband + " et " + wife;
    Head(out, title);
    out += "<h1>";
    AppendEscaped(out, title);
    out += "</h1>\n<section>\n<h2>Époux</h2>\n<p>Mari : ";
    if (f.husband != gedcom::kNone) PersonLink(out, f.husband);
    else if (!f.husbandRef.empty()) Missing(out, f.husbandRef, "individu");
    else out += "inconnu";
    out += "<br>\nÉpouse : ";
    if (f.wife != gedcom::kNone) PersonLink(out, f.wife);
    else if (!f.wifeRef.empty()) Missing(out, f.wifeRef, "individu");
    else out += "inconnue";
    out += "</p>\n</section>\n";
    if (!f.events.empty()) {
        out += "<section>\n<h2>Événements</h2>\n<table class=\"evenements\">\n";
        EventRows(out, f.events);
        out += "</table>\n</section>\n";
    }
    if (!f.children.empty() || !f.missingChildRefs.empty()) {
        out += "<section>\n<h2>Enfants</h2>\n<ol>\n";
        ChildItems(out, f);
        out += "</ol>\n</section>\n";
    }
    Notes(out, f.notes);
    Foot(out);
}

// Letter headings: the letters first as links, then each letter's list.
template <typename Item, typename KeyOf, typename WriteItem>
void LetterLists(std::string& out, const std::vector<Item>& items, KeyOf keyOf, WriteItem writeItem) {
    // The items must already be sorted by key. Only neighbours are compared, so an initial that
    // came back later would get a second heading. Initials A, A, B give two links, to lettre-1 and
    // lettre-2.
    std::vector<std::string> initials;
    for (const Item& it : items) {
        std::string i = Initial(keyOf(it));
        if (initials.empty() || initials.back() != i) initials.push_back(i);
    }
    if (initials.empty()) {
        out += "<p>Aucun nom.</p>\n";
        return;
    }
    out += "<p class=\"lettres\">";
    for (std::size_t i = 0; i < initials.size(); ++i) {
        if (i) out += " ";
        out += "<a href=\"#lettre-" + std::to_string(i + 1) + "\">";
        AppendEscaped(out, initials[i]);
        out += "</a>";
    }
    out += "</p>\n";
    // Headings are numbered by the same change of initial that built the links above. The two
    // loops have to split the items alike, or the links would lead to the wrong letter.
    std::size_t group = 0;
    std::string current;
    bool open = false;
    for (const Item& it : items) {
        std::string i = Initial(keyOf(it));
        // The open flag makes the first item start a group whatever its initial, and tells whether
        // there is a list to close before the next heading.
        if (!open || i != current) {
            if (open) out += "</ul>\n";
            ++group;
            out += "<h2 id=\"lettre-" + std::to_string(group) + "\">";
            AppendEscaped(out, i);
            out += "</h2>\n<ul class=\"liste\">\n";
            current = i;
            open = true;
        }
        out += "<li>";
        writeItem(out, it);
        out += "</li>\n";
    }
    if (open) out += "</ul>\n";
}

void SiteWriter::SurnameIndex(std::string& out) const {
    Head(out, "Index des patronymes");
    out += "<h1>Index des patronymes</h1>\n<p>";
    out += std::to_string(tree_.people.size()) + (tree_.people.size() > 1 ? " individus, " : " individu, ");
    std::size_t named = 0;
    // A bool adds 1 or 0, so this counts the surnames that are not empty.
    for (const Surname& s : surnames_) named += !s.text.empty();
    out += std::to_string(named) + (named > 1 ? " patronymes." : " patronyme.");
    out += "</p>\n";
    std::vector<const Surname*> withName;
    // One pointer is enough, since Prepare groups by text and so makes at most one entry with an
    // empty one. It is kept out of the letter lists and shown under its own heading.
    const Surname* without = nullptr;
    for (const Surname& s : surnames_) {
        if (s.text.empty()) without = &s;
        else withName.push_back(&s);
    }
    LetterLists(out, withName, [](const Surname* s) -> const std::string& { return s->key; },
                [](std::string& o, const Surname* s) {
                    // The link has no folder in front, because this index is written in the same
                    // folder as the surname pages.
                    o += "<a href=\"" + s->file + "\">";
                    AppendEscaped(o, s->text);
                    o += "</a> (" + std::to_string(s->people.size()) + ")";
                });
    if (without) {
        out += "<h2>Sans patronyme</h2>\n<ul class=\"liste\">\n<li><a href=\"" + without->file + "\">Individus sans patronyme</a> (" +
               std::to_string(without->people.size()) + ")</li>\n</ul>\n";
    }
    Foot(out);
}

void SiteWriter::SurnamePage(std::string& out, const Surname& s) const {
    std::string title = s.text.empty() ? std::string("Individus sans patronyme") : s.text;
    Head(out, title);
    out += "<h1>";
    AppendEscaped(out, title);
    out += "</h1>\n<p>" + std::to_string(s.people.size()) + (s.people.size() > 1 ? " individus." : " individu.") +
           " <a href=\"index.htm\">Tous les patronymes</a></p>\n<ul class=\"liste\">\n";
    for (int p : s.people) {
        out += "<li>";
        PersonLink(out, p);
        out += "</li>\n";
    }
    out += "</ul>\n";
    Foot(out);
}

void SiteWriter::SpouseList(std::string& out, bool husbands) const {
    struct Line {
        int family;
        int person;
    };
    // One line stands for one family, not one person, so someone married twice appears twice. A
    // family without a known person on the side asked for has no line.
    std::vector<Line> lines;
    for (std::size_t i = 0; i < tree_.families.size(); ++i) {
        int person = husbands ? tree_.families[i].husband : tree_.families[i].wife;
        if (person != gedcom::kNone) lines.push_back({static_cast<int>(i), person});
    }
    std::stable_sort(lines.begin(), lines.end(), [&](const Line& a, const Line& b) {
        const PersonInfo &x = info_[a.person], &y = info_[b.person];
        // The names decide only when one of their keys differs. Otherwise the year comes first,
        // then the position of the family, which puts the marriages of one person together in file
        // order.
        if (x.key != y.key || x.upper != y.upper) return LessByKeys(x.key, x.upper, x.listName, y.key, y.upper, y.listName);
        if (x.sortYear != y.sortYear) return x.sortYear < y.sortYear;
        return a.family < b.family;
    });
    const char* title = husbands ? "Liste des époux" : "Liste des épouses";
    Head(out, title);
    out += "<h1>";
    out += title;
    out += "</h1>\n";
    // The key returned is a reference into info_, which does not change while the list is written.
    // It is the same key the lines were sorted by, as LetterLists needs.
    LetterLists(out, lines, [&](const Line& l) -> const std::string& { return info_[l.person].key; },
                [&](std::string& o, const Line& l) {
                    const gedcom::Family& f = tree_.families[l.family];
                    FamilyLink(o, l.family);
                    AppendEscaped(o, info_[l.person].listName);
                    o += "</a>";
                    int spouse = husbands ? f.wife : f.husband;
                    o += husbands ? ", époux de " : ", épouse de ";
                    if (spouse != gedcom::kNone) AppendEscaped(o, info_[spouse].listName);
                    else o += husbands ? "épouse inconnue" : "époux inconnu";
                    std::string year = MarriageYear(f);
                    if (!year.empty()) o += ", mariage : " + year;
                });
    Foot(out);
}

// Adds the links and counts at the end of the user's own page and keeps what stands before them.
// The new text is built in memory and put in place by a rename, so a failed write leaves the old
// page as it was.
void SiteWriter::UpdateHomePage(PageFolder& site) const {
    std::string name = site.OnDisk(app::kIndexPage);
    std::string path = site.path() + "/" + name;
    std::string page;
    mode_t mode = 0644;
    {
        // O_NONBLOCK keeps the open from waiting for a writer if the name belongs to a pipe. The
        // type test that follows then refuses it.
        int fd = openat(site.fd(), name.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
        if (fd >= 0) {
            struct stat st;
            if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
                close(fd);
                throw dos::DosError(dos::kPathFileAccessError, "UpdateHomePage");
            }
            // A rename needs rights on the folder, not on the file it replaces, so a page marked
            // read-only would be overwritten without this test. It is refused when nobody has
            // write permission.
            if ((st.st_mode & 0222) == 0) {
                close(fd);
                throw dos::DosError(dos::kPathFileAccessError, "UpdateHomePage");
            }
            // The permissions are kept for the new file. A home page that did not exist gets 0644.
            mode = st.st_mode & 07777;
            char buf[65536];
            for (;;) {
                ssize_t n = read(fd, buf, sizeof buf);
                // A read interrupted by a signal has lost nothing and is simply tried again.
                if (n < 0 && errno == EINTR) continue;
                if (n < 0) {
                    int err = errno;
                    close(fd);
                    dos::ThrowErrno(err, "UpdateHomePage");
                }
                if (n == 0) break;
                page.append(buf, static_cast<std::size_t>(n));
            }
            close(fd);
        } else if (errno != ENOENT) {
            dos::ThrowErrno(errno, "UpdateHomePage");
        }
    }
    // What an earlier run added is replaced, not added again.
    std::size_t marker = page.find(kHomeMarker);
    if (marker != std::string::npos) {
        // The cut is at the start of the marker's line and runs to the end of the page, so text
        // placed after the marker goes too. In "abc\n" followed by the marker, lineStart is 3 and
        // the four characters "abc\n" stay. A marker on the first line leaves nothing.
        std::size_t lineStart = page.rfind('\n', marker);
        page.resize(lineStart == std::string::npos ? 0 : lineStart + 1);
    }
    if (!page.empty() && page.back() != '\n') page += "\r\n";
    std::size_t families = tree_.families.size(), people = tree_.people.size();
    page += kHomeMarker;
    // These links have no "../", as the home page is at the site's root. The accents are written
    // as entities, so the added wording reads the same whatever encoding the page uses.
    page += "\r\n<P ALIGN=\"CENTER\"><A HREF=\"" + names_.patro + "/index.htm\">Index des patronymes</A> - <A HREF=\"" +
            names_.epoux + "/index.htm\">Liste des &eacute;poux</A> - <A HREF=\"" + names_.epouses +
            "/index.htm\">Liste des &eacute;pouses</A></P>\r\n";
    page += "<P ALIGN=\"CENTER\">" + std::to_string(people) + (people > 1 ? " individus" : " individu") + " et " +
            std::to_string(families) + (families > 1 ? " familles" : " famille") + "</P>\r\n";

    // Written beside it and renamed over it only when complete.
    std::string temp = site.path() + "/.index.htm.XXXXXX";
    // mkostemp replaces the X's in the string itself, so from here on temp holds the real name,
    // which the clean-up and the rename need.
    int fd = mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) dos::ThrowErrno(errno, "UpdateHomePage");
    auto fail = [&](int err) {
        close(fd);
        unlink(temp.c_str());
        dos::ThrowErrno(err, "UpdateHomePage");
    };
    const char* p = page.data();
    std::size_t left = page.size();
    while (left > 0) {
        // write may take only part of the data, so the loop moves on by what was accepted until
        // nothing is left.
        ssize_t n = write(fd, p, left);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) fail(errno);
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    // mkostemp makes a file that only its owner can use, so the mode is set by hand. fsync comes
    // before the rename, so that the new name does not point to contents still waiting to reach
    // the disk.
    if (fchmod(fd, mode) != 0 || fsync(fd) != 0) fail(errno);
    if (close(fd) != 0) {
        unlink(temp.c_str());
        dos::ThrowErrno(errno, "UpdateHomePage");
    }
    if (rename(temp.c_str(), path.c_str()) != 0) {
        int err = errno;
        unlink(temp.c_str());
        dos::ThrowErrno(err, "UpdateHomePage");
    }
}

SiteSummary SiteWriter::Run() {
    dos::Drive& drive = dos::CurrentDrive();
    // The site's folder is opened but not made here; GenerateSite has already checked that it
    // exists. The five sub-folders are made when needed.
    std::string siteHost = drive.Resolve(app::kSiteFolder);
    auto site = std::make_unique<PageFolder>(siteHost);
    auto indiv = OpenSubFolder(app::kIndivFolder);
    auto familles = OpenSubFolder(app::kFamillesFolder);
    auto patro = OpenSubFolder(app::kPatroFolder);
    auto epoux = OpenSubFolder(app::kEpouxFolder);
    auto epouses = OpenSubFolder(app::kEpousesFolder);

    // The names are read back from the opened folders and not from the constants, so that the
    // letter case in the links matches the disk. This has to come before the first page, since
    // Head and the link methods use them.
    names_.indiv = LastName(indiv->path());
    names_.familles = LastName(familles->path());
    names_.patro = LastName(patro->path());
    names_.epoux = LastName(epoux->path());
    names_.epouses = LastName(epouses->path());
    names_.home = site->OnDisk(app::kIndexPage);
    names_.styleSheet = site->OnDisk(kStyleSheet);
    Prepare();
    std::string page;
    // One buffer serves for all the pages. clear() empties it but in practice keeps its memory, so
    // it need not grow anew for each page.
    page.reserve(1 << 16);

    Begin(Stage::kIndividuals, tree_.people.size());
    for (std::size_t i = 0; i < tree_.people.size(); ++i) {
        page.clear();
        PersonPage(page, static_cast<int>(i));
        indiv->Write(tree_.people[i].file, page);
        Advance(Stage::kIndividuals, i + 1);
    }
    Begin(Stage::kFamilies, tree_.families.size());
    for (std::size_t i = 0; i < tree_.families.size(); ++i) {
        page.clear();
        FamilyPage(page, static_cast<int>(i));
        familles->Write(tree_.families[i].file, page);
        Advance(Stage::kFamilies, i + 1);
    }
    // The extra one is the index, which is counted as step 1. The page of surname i is therefore
    // step i + 2, and the last one reaches the total.
    Begin(Stage::kSurnames, surnames_.size() + 1);
    page.clear();
    SurnameIndex(page);
    patro->Write(app::kIndexPage, page);
    Advance(Stage::kSurnames, 1);
    for (std::size_t i = 0; i < surnames_.size(); ++i) {
        page.clear();
        SurnamePage(page, surnames_[i]);
        patro->Write(surnames_[i].file, page);
        Advance(Stage::kSurnames, i + 2);
    }
    Begin(Stage::kSpouseLists, 2);
    page.clear();
    SpouseList(page, true);
    epoux->Write(app::kIndexPage, page);
    Advance(Stage::kSpouseLists, 1);
    page.clear();
    SpouseList(page, false);
    epouses->Write(app::kIndexPage, page);
    Advance(Stage::kSpouseLists, 2);

    // The style sheet is written once: a sheet the user changed stays.
    if (!site->Exists(kStyleSheet)) site->Write(names_.styleSheet, StyleSheet());
    // Done after all the other pages, so that the home page links to lists already written. An
    // exception on the way leaves it untouched.
    UpdateHomePage(*site);

    SiteSummary summary;
    summary.people = tree_.people.size();
    summary.families = tree_.families.size();
    // The group without a surname has a page but is not counted as a surname, as in the figure on
    // the index.
    for (const Surname& s : surnames_) summary.surnames += !s.text.empty();
    summary.homePage = siteHost + "/" + site->OnDisk(app::kIndexPage);
    return summary;
}

// A plain function, because the parser takes a function and a context pointer. The context is the
// sink, and it needs no null test: GenerateSite passes this function only when there is a sink.
// The total was already given to Begin.
void ReadingProgress(void* context, std::size_t done, std::size_t total) {
    auto* sink = static_cast<ProgressSink*>(context);
    (void)total;
    sink->Advance(Stage::kReading, done);
}

}  // namespace

SiteSummary GenerateSite(ProgressSink* sink) {
    dos::Drive& drive = dos::CurrentDrive();
    // Both inputs are checked before anything is written.
    MappedFile gedcom(drive.Resolve(app::kGedcomFile));
    std::string siteHost = drive.Resolve(app::kSiteFolder);
    if (!IsFolder(siteHost)) throw dos::DosError(dos::kPathNotFound, "OpenSiteFolder");

    if (sink) sink->Begin(Stage::kReading, gedcom.bytes().size());
    // The tree is a local variable that the writer holds by reference and completes with file
    // names. Both live until Run returns, and the summary is returned by value.
    gedcom::Tree tree = gedcom::ReadTree(gedcom.bytes(), sink ? ReadingProgress : nullptr, sink);
    SiteWriter writer(tree, sink);
    return writer.Run();
}

}  // namespace pagegen
