// A file read in two parts at once makes the tree that one reading of the
// whole file makes, wherever the cut falls: the same records in the same
// order, the same notes at the same places, the same links.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "gedcom/tree.h"

namespace {

// Everything a tree holds, as text.
class Dump {
public:
    // Each helper appends to out_, so the order of the calls here is the format of the dump. Two
    // trees give equal text only when the records, notes and links written here agree, and come in
    // the same order.
    explicit Dump(const gedcom::Tree& tree) {
        out_ << "charset " << static_cast<int>(tree.charset) << '\n';
        for (const gedcom::Person& p : tree.people) Person(p, tree);
        for (const gedcom::Family& f : tree.families) Family(f, tree);
        for (const gedcom::Source& s : tree.sources) {
            // The number after the @ is what FindSource returns for this identifier. Two records
            // that share an identifier both print the same answer, so the dump also shows which of
            // them a lookup finds.
            out_ << "SOUR " << s.id << '|' << s.title << '|' << s.author << '|' << s.publication << '|'
                 << s.abbreviation << '|' << s.text << '|' << s.repository << " @" << tree.FindSource(s.id) << '\n';
            Notes(s.notes);
            Media(s.media);
        }
        // Records print their notes as NoteIndex values, not as text. Writing each text with its
        // position here makes a swap or a shift of two notes show up.
        for (std::size_t i = 0; i < tree.notes.size(); ++i) out_ << "note " << i << ": " << tree.notes[i] << '\n';
        // The keys are sorted first so that the text does not depend on the order in which
        // noteMedia is walked.
        std::vector<int> pictured;
        for (const auto& entry : tree.noteMedia) pictured.push_back(entry.first);
        std::sort(pictured.begin(), pictured.end());
        for (int n : pictured) {
            out_ << "note media " << n << '\n';
            Media(tree.noteMedia.at(n));
        }
    }
    std::string str() const { return out_.str(); }

private:
    template <typename T>
    void Each(const char* what, const gedcom::List<T>& list) {
        // The label is written even for an empty list, so an empty list gives "notes:" on a line
        // of its own. Media, Citations and Events write nothing when empty.
        out_ << what << ':';
        for (const T& t : list) out_ << ' ' << t;
        out_ << '\n';
    }
    void Notes(const gedcom::List<gedcom::NoteIndex>& notes) { Each("notes", notes); }
    void Media(const gedcom::List<gedcom::Media>& media) {
        for (const gedcom::Media& m : media) out_ << "OBJE " << m.file << '|' << m.title << '|' << m.ref << '\n';
    }
    void Citations(const gedcom::List<gedcom::Citation>& citations) {
        for (const gedcom::Citation& c : citations)
            out_ << "cite " << c.source << '|' << c.ref << '|' << c.text << '|' << c.page << '|' << c.quality << '\n';
    }
    void Events(const gedcom::List<gedcom::Event>& events) {
        for (const gedcom::Event& e : events) {
            out_ << "event " << e.tag() << '|' << e.date << '|' << e.place;
            // The cast needs the Detail values to run from 0 to kDetails - 1. An empty detail
            // still gets its bar, so a value that moves from one detail to another changes the
            // line.
            for (int d = 0; d < gedcom::Event::kDetails; ++d)
                out_ << '|' << e.Get(static_cast<gedcom::Event::Detail>(d));
            out_ << '\n';
            Notes(e.notes);
            Citations(e.citations);
            Media(e.media);
        }
    }
    void Person(const gedcom::Person& p, const gedcom::Tree& tree) {
        out_ << "INDI " << p.id << '|' << p.given << '|' << p.surname << '|' << p.suffix << '|' << p.title << '|'
             << p.nickname << '|' << p.sex << " @" << tree.FindPerson(p.id) << '\n';
        for (const gedcom::OtherName& n : p.otherNames)
            out_ << "name " << n.given << '|' << n.surname << '|' << n.suffix << '|' << n.type << '\n';
        Events(p.events);
        Events(p.occupations);
        Notes(p.notes);
        // The references as read, the links resolved from them and the references left without a
        // target are all written. A link joined wrongly between two parts therefore shows even
        // when the references themselves are right.
        Each("FAMC", p.parentRefs);
        Each("FAMS", p.spouseRefs);
        Each("parents", p.parentFamilies);
        Each("unions", p.spouseFamilies);
        Each("missing FAMC", p.missingParentRefs);
        Each("missing FAMS", p.missingSpouseRefs);
        Citations(p.citations);
        Media(p.media);
    }
    void Family(const gedcom::Family& f, const gedcom::Tree& tree) {
        out_ << "FAM " << f.id << '|' << f.husbandRef << '|' << f.wifeRef << '|' << f.husband << '|' << f.wife << " @"
             << tree.FindFamily(f.id) << '\n';
        Each("CHIL", f.childRefs);
        Each("children", f.children);
        Each("missing CHIL", f.missingChildRefs);
        Events(f.events);
        Notes(f.notes);
        Citations(f.citations);
        Media(f.media);
    }

    // The one stream shared by the constructor and the helpers; str() copies it out once the
    // constructor has filled it.
    std::ostringstream out_;
};

// Where two dumps part: the first line that differs, of each.
std::string Difference(const std::string& a, const std::string& b) {
    std::istringstream x(a), y(b);
    std::string p, q;
    for (int line = 1;; ++line) {
        bool more = static_cast<bool>(std::getline(x, p)), other = static_cast<bool>(std::getline(y, q));
        if (!more && !other) return std::string();
        // A text that ends before the other counts as different even if the lines before its end
        // were equal.
        if (!more || !other || p != q) return "line " + std::to_string(line) + ": " + p + " / " + q;
    }
}

// Reads a copy of the file through TwoPartReading and returns the dump of the tree. The copy
// matters because the callback below overwrites it while the caller still needs its own bytes. On
// return, cut tells whether the reading had two parts.
std::string InTwoParts(const std::string& file, bool& cut) {
    std::string bytes = file;
    gedcom::TwoPartReading reading(bytes, 0);
    cut = reading.twoParts();
    // The second part is read first, and only if there is one. ReadFirst then returns the tree of
    // the whole file, joined or not.
    if (cut) reading.ReadSecond();
    // Told once, before the join, of the records the tree ends with.
    int told = 0;
    std::size_t people = 0, families = 0;
    // The bytes are not read again once told: spoilt then, they change
    // nothing.
    gedcom::Tree tree = reading.ReadFirst(nullptr, nullptr, [&](std::size_t p, std::size_t f) {
        // The lambda captures by reference, so the counts it is given outlive the call and can be
        // held against the finished tree below.
        ++told;
        people = p;
        families = f;
        std::fill(bytes.begin(), bytes.end(), '1');
    });
    EXPECT_EQ(told, 1);
    EXPECT_EQ(people, tree.people.size());
    EXPECT_EQ(families, tree.families.size());
    EXPECT_LE(reading.secondPeople(), tree.people.size());
    return Dump(tree).str();
}

// Records whose parts lean on each other across any cut: shared notes
// cited before and after their records, a note record twice, notes that
// are nowhere, identifiers given twice, links both ways, sources,
// repositories and files read after their pointers.
const char kBody[] =
    "0 @I1@ INDI\n1 NAME Jean /Dupont/\n1 NOTE @N1@\n1 NOTE @N9@\n1 FAMS @F1@\n1 SOUR @S2@\n2 PAGE p. 3\n"
    "1 BIRT\n2 DATE 1850\n2 NOTE Une note de naissance\n3 CONT suite\n2 OBJE @O2@\n"
    "0 @N2@ NOTE Partagée avant\n1 OBJE\n2 FILE n2.jpg\n"
    "0 @S1@ SOUR\n1 TITL Registre\n1 REPO @R1@\n2 CALN 12\n1 NOTE @N3@\n"
    "0 @I2@ INDI\n1 NAME Marie /Martin/\n1 NAME Marie /Dupont/\n2 TYPE married\n1 SEX F\n1 FAMS @F1@\n"
    "1 NOTE Une note\n2 OBJE\n3 FILE note.jpg\n1 OCCU Lingère\n2 NOTE @N2@\n"
    "0 @N3@ NOTE Première\n"
    "0 @F1@ FAM\n1 HUSB @I1@\n1 WIFE @I2@\n1 CHIL @I3@\n1 CHIL @I9@\n1 MARR\n2 DATE 1875\n2 NOTE @N4@\n"
    "0 @O1@ OBJE\n1 FILE premier.jpg\n"
    "0 @I3@ INDI\n1 NAME Paul /Dupont/\n1 FAMC @F1@\n1 FAMS @F2@\n1 FAMS @F8@\n1 OBJE @O1@\n1 NOTE @N1@\n"
    "suite sans niveau\n"
    "0 @I1@ INDI\n1 NAME Double /Dupont/\n1 NOTE @N5@\n"
    "0 @N3@ NOTE Seconde\n1 OBJE\n2 FILE jamais.jpg\n"
    "0 @F2@ FAM\n1 WIFE @I4@\n1 DIV N\n1 NOTE @N2@\n1 SOUR @S1@\n"
    "0 @I4@ INDI\n1 NAME Anne /Durand/\n1 FAMS @F2@\n1 NOTE @N6@\n1 DEAT Y\n"
    "0 @N1@ NOTE Partagée après\n2 CONC , fin\n1 OBJE @O2@\n"
    "0 @S2@ SOUR\n1 TITL Cadastre\n1 NOTE @N4@\n1 OBJE @O1@\n"
    "0 @N6@ NOTE Celle d'Anne\n"
    "0 @R1@ REPO\n1 NAME Archives\n"
    "0 @O2@ OBJE\n1 FILE second.jpg\n1 TITL Le second\n"
    "0 @O1@ OBJE\n1 FILE autre.jpg\n"
    "0 @R1@ REPO\n1 NAME Autres archives\n"
    "0 @N5@ NOTE\n"
    "0 TRLR\n";

// The body after a header and a filler record of pad bytes, before one of
// trail bytes: the middle of the file moves across every record.
std::string Padded(std::size_t pad, std::size_t trail, const std::string& newline) {
    std::string bytes = "0 HEAD\n1 CHAR UTF-8\n";
    // A filler record takes 13 bytes besides its pad: 7 for its first line, 5 before the letters
    // and 1 for the newline. A pad of zero leaves the record out altogether.
    if (pad) bytes += "0 _PAD\n1 _X " + std::string(pad, 'x') + "\n";
    bytes += kBody;
    // The last 7 bytes are "0 TRLR\n", so the filler goes just before the trailer. This holds only
    // while the lines still end in a single byte, which is why newlines are replaced afterwards.
    if (trail) bytes.insert(bytes.size() - 7, "0 _PAD\n1 _X " + std::string(trail, 'y') + "\n");
    std::string out;
    for (char c : bytes) c == '\n' ? out += newline : out += c;
    return out;
}

TEST(TwoPartReading, MakesTheTreeOfOneReadingWhereverTheCutFalls) {
    const std::size_t body = sizeof kBody;
    for (const char* newline : {"\n", "\r\n"}) {
        std::string whole = Dump(gedcom::ReadTree(Padded(0, 0, newline))).str();
        // Guards the body itself: without a note that has media, that part of the dump would be
        // compared without being tested.
        ASSERT_NE(whole.find("note media"), std::string::npos);
        int cuts = 0;
        // With "\n" and a body of L bytes, a leading filler puts the middle (L - 33 - pad) / 2
        // bytes into the body: 20 bytes of header and 13 of filler make the 33. Each step of 3
        // moves it back a byte and a half, and the extra 40 carry it past the body's start.
        for (std::size_t pad = 0; pad <= body + 40; pad += 3) {
            // A trail of zero puts the filler in front and moves the middle towards the body's
            // start; a trail equal to pad puts it at the end and moves the middle the other way.
            for (std::size_t trail : {std::size_t{0}, pad}) {
                std::string bytes = Padded(trail ? 0 : pad, trail, newline);
                bool cut = false;
                std::string parts = InTwoParts(bytes, cut);
                cuts += cut;
                std::string padded = Dump(gedcom::ReadTree(bytes)).str();
                ASSERT_EQ(Difference(parts, padded), "") << "pad " << pad << " trail " << trail;
                // The filler changes nothing but its bytes.
                ASSERT_EQ(Difference(padded, whole), "") << "pad " << pad << " trail " << trail;
            }
        }
        // Without at least one real cut, the comparisons above would only set one reading against
        // another.
        EXPECT_GT(cuts, 0);
    }
}

TEST(TwoPartReading, ReadsInOnePartWhatCannotBeCut) {
    bool cut = true;
    // The string is built below from an explicit length, since a plain conversion would stop at
    // the first NUL. The length is one less than the array's to drop the literal's own terminator.
    static const char kNuls[] = "0 HEAD\n0 @I1@ INDI\0\n1 NAME A\n0 @I2@ INDI\0\n1 NAME C\n";
    // No record line after the middle, one record, lines ended by CR alone,
    // a NUL in each record line.
    for (const std::string& bytes : {std::string("0 HEAD\n0 @I1@ INDI\n1 NAME A /B/\n"), std::string("0 @I1@ INDI\n"),
                                     std::string("0 HEAD\r0 @I1@ INDI\r1 NAME A /B/\r0 @I2@ INDI\r1 NAME C /D/\r"),
                                     std::string(kNuls, sizeof kNuls - 1)}) {
        std::string parts = InTwoParts(bytes, cut);
        EXPECT_EQ(Difference(parts, Dump(gedcom::ReadTree(bytes)).str()), "");
        EXPECT_FALSE(cut) << bytes;
    }
    // InTwoParts passes 0 as second argument and gets small files cut; with the default, a file of
    // this size stays whole.
    gedcom::TwoPartReading small(Padded(0, 0, "\n"));
    EXPECT_FALSE(small.twoParts());
}

TEST(TwoPartReading, TellsTheProgressOfBothParts) {
    // Three mebibytes of filler make the file large enough to be cut under the default argument.
    std::string bytes = Padded(3u << 20, 0, "\n");
    gedcom::TwoPartReading reading(bytes);
    ASSERT_TRUE(reading.twoParts());
    std::vector<std::pair<std::size_t, std::size_t>> told;
    // The lambda captures nothing so that it can serve as a plain function; the vector reaches it
    // through the context pointer.
    auto progress = [](void* context, std::size_t done, std::size_t total) {
        static_cast<decltype(told)*>(context)->emplace_back(done, total);
    };
    reading.ReadSecond();
    gedcom::Tree tree = reading.ReadFirst(progress, &told);
    ASSERT_GE(told.size(), 2u);
    // The bytes done may stand still but not go back, and the total is the size of the whole file
    // in each report, not that of one part.
    for (std::size_t i = 1; i < told.size(); ++i) {
        EXPECT_LE(told[i - 1].first, told[i].first);
        EXPECT_EQ(told[i].second, bytes.size());
    }
    EXPECT_EQ(told.back().first, bytes.size());
    // The body has five INDI records: I1, I2, I3, I1 again and I4. The repeated identifier still
    // makes a person of its own.
    EXPECT_EQ(tree.people.size(), 5u);
}

TEST(TwoPartReading, MakesTheTreeOfOneReadingOfEachCorpusFile) {
    const std::filesystem::path corpus = TILBERON_CORPUS_DIR;
    if (!std::filesystem::is_directory(corpus)) GTEST_SKIP() << "no corpus in " << corpus;
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(corpus)) {
        std::string name = entry.path().filename().string();
        if (entry.path().extension() != ".ged") continue;
        // Binary mode keeps the line ends as they are on disk, since the reading is tested on
        // exact bytes.
        std::ifstream in(entry.path(), std::ios::binary);
        std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        bool cut = false;
        std::string parts = InTwoParts(bytes, cut);
        EXPECT_EQ(Difference(parts, Dump(gedcom::ReadTree(bytes)).str()), "") << name;
        files += cut;
    }
    // At least one file must really have been cut, or the loop would have shown nothing about the
    // join.
    EXPECT_GT(files, 0);
}

}  // namespace
