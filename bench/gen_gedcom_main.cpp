// gen_gedcom: writes a large, realistic GEDCOM file for the normalisation
// benchmark: a French product's header with "1 CHAR ANSI", individuals and
// families in shuffled order with gaps in their numbers, French names and
// places with their accents in Windows-1252, notes with continuation lines,
// source citations, level-0 source and note records between the others,
// some trailing blanks, CR LF (or LF) line ends, and the trailer.
//
//   gen_gedcom [--individuals N] [--seed S] [--lf] [--no-char] [--tiny] OUT
//
// The output depends only on the arguments. About 330 bytes per individual
// (families included): 1,000,000 individuals give about 330 MB.
//
// --tiny: N individuals of two lines each ("0 @12@ INDI", "1 SEX M"), in
// shuffled order, every header without its "I", so that every record is
// renamed; about 27 bytes a record: 10,000,000 give about 270 MB.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench_random.h"

namespace {

using bench::Pick;
using bench::Rng;

// The texts are written here in UTF-8 and go out in Windows-1252 (Latin-1
// letters only, one byte each): see Ansi().
const char* const kMaleNames[] = {"Jean",   "Pierre",  "François", "Jean-Baptiste", "André",   "René", "Joseph",
                                  "Louis",  "Jérôme",  "Benoît",   "Théodore",      "Clément", "Noël", "Amédée",
                                  "Honoré", "Étienne", "Émile",    "Grégoire",      "Jacques", "Hervé"};
// Pick takes the length from the array's type, so a name can be added with no other change; the
// draw is then reduced by a new length, and the same seed gives other names.
const char* const kFemaleNames[] = {"Marie",     "Hélène", "Joséphine",  "Céline",  "Adèle",  "Françoise", "Anne",
                                    "Angélique", "Renée",  "Geneviève",  "Thérèse", "Zoé",    "Inès",      "Élise",
                                    "Bénédicte", "Gaëlle", "Marguerite", "Jeanne",  "Noémie", "Lucie"};
const char* const kSurnames[] = {"LEFÈVRE", "MARTIN",   "BERNARD", "DUBOIS",  "FRANÇOIS", "GUÉRIN", "ROUSSEAU",
                                 "LÉGER",   "BÉRANGER", "CHÂTEAU", "DUPRÉ",   "MOREAU",   "GIRARD", "ÉVRARD",
                                 "PRÉVOST", "FAURE",    "ANDRÉ",   "MERCIER", "BLANCHET", "CÔTÉ"};
// Three parts split by commas, as the header's "2 FORM Commune, Département, Pays" declares them.
const char* const kPlaces[] = {
    "Saint-Étienne, Loire, France", "Besançon, Doubs, France",  "Orléans, Loiret, France",    "Nîmes, Gard, France",
    "Châteauroux, Indre, France",   "Béziers, Hérault, France", "Quimper, Finistère, France", "Lyon, Rhône, France",
    "Sète, Hérault, France",        "Évreux, Eure, France",
};
const char* const kJobs[] = {"cultivateur", "journalier", "tisserand", "maréchal-ferrant", "instituteur",
                             "ménagère",    "couturière", "boucher",   "notaire",          "vigneron"};
const char* const kMonths[] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN", "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
const char* const kNotes[] = {
    "Né dans une famille de laboureurs, il reprend la ferme de son père après la guerre.",
    "Acte de baptême retrouvé aux archives départementales, registre paroissial.",
    "Témoins au mariage : son frère aîné et un cousin germain du côté maternel.",
};

// UTF-8 of Latin-1 letters to their Windows-1252 bytes.
std::string Ansi(const std::string& utf8) {
    std::string out;
    // Enough for the worst case: a two-byte letter shrinks to one byte and nothing grows.
    out.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        unsigned char b = static_cast<unsigned char>(utf8[i]);
        // The lead bytes C2 and C3 cover U+0080 to U+00FF; their low bits and the six of the next
        // byte make the code. "é" is C3 A9: 3 << 6 gives C0, with 29 it is E9. The test on i + 1
        // keeps a lead byte at the very end from reading past the text.
        if ((b == 0xC2 || b == 0xC3) && i + 1 < utf8.size()) {
            out.push_back(static_cast<char>(((b & 0x1F) << 6) | (static_cast<unsigned char>(utf8[++i]) & 0x3F)));
        } else {
            // ASCII passes unchanged, but so would the bytes of a letter beyond U+00FF: "œ" (C5
            // 93) would go out as two bytes, so the lists above must keep to Latin-1.
            out.push_back(static_cast<char>(b));
        }
    }
    return out;
}

// Writes one converted line at a time to a file that main opens and closes. Each call of Line
// draws from the shared generator at least once, so a line added or left out anywhere changes all
// the random choices after it.
class Out {
public:
    Out(std::FILE* f, bool lf) : f_(f), lf_(lf) {}
    void Line(Rng& r, const std::string& utf8) {
        std::string text = Ansi(utf8);
        std::fwrite(text.data(), 1, text.size(), f_);
        // About three lines in a hundred end in one or two blanks; the second draw is made only
        // for those.
        if (r.Chance(3)) std::fwrite("  ", 1, 1 + r.Below(2), f_);  // trailing blanks
        if (lf_) std::fputc('\n', f_);
        else std::fwrite("\r\n", 1, 2, f_);
    }

private:
    std::FILE* f_;
    bool lf_;
};

// Days stop at 28, so the date exists in any month. The year runs from "from" to from + span - 1:
// 1780 and 150 give 1780 to 1929.
std::string Date(Rng& r, int from, int span) {
    return std::to_string(1 + r.Below(28)) + " " + kMonths[r.Below(12)] + " " + std::to_string(from + r.Below(span));
}

}  // namespace

int main(int argc, char** argv) {
    std::uint64_t individuals = 1000000, seed = 1;
    bool lf = false, withChar = true, tiny = false;
    const char* path = nullptr;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // An option that lacks its value fails this test and, as it begins with "-", ends in the
        // usage message; so does a second output path.
        if (a == "--individuals" && i + 1 < argc) individuals = std::strtoull(argv[++i], nullptr, 10);
        else if (a == "--seed" && i + 1 < argc) seed = std::strtoull(argv[++i], nullptr, 10);
        else if (a == "--lf") lf = true;
        else if (a == "--no-char") withChar = false;
        else if (a == "--tiny") tiny = true;
        else if (a[0] != '-' && !path) path = argv[i];
        else {
            std::fprintf(stderr, "usage: gen_gedcom [--individuals N] [--seed S] [--lf] [--no-char] [--tiny] OUT\n");
            return 2;
        }
    }
    if (!path) {
        std::fprintf(stderr, "usage: gen_gedcom [--individuals N] [--seed S] [--lf] [--no-char] [--tiny] OUT\n");
        return 2;
    }
    // Binary mode, so that the line ends reach the file exactly as written.
    std::FILE* f = std::fopen(path, "wb");
    if (!f) {
        std::perror(path);
        return 1;
    }
    // Static because the stream uses it until fclose, and a megabyte is a lot for the stack.
    // setvbuf has to come before the first write.
    static char buffer[1 << 20];
    std::setvbuf(f, buffer, _IOFBF, sizeof buffer);
    Rng r{seed};
    Out out(f, lf);

    if (tiny) {
        out.Line(r, "0 HEAD");
        out.Line(r, "1 GEDC");
        out.Line(r, "2 VERS 5.5");
        if (withChar) out.Line(r, "1 CHAR ANSI");
        std::vector<std::uint32_t> order(individuals);
        for (std::uint32_t i = 0; i < order.size(); ++i) order[i] = i + 1;
        // Fisher-Yates from the end: place i - 1 receives one of the first i entries and is then
        // settled.
        for (std::size_t i = order.size(); i > 1; --i)
            std::swap(order[i - 1], order[r.Below(static_cast<std::uint32_t>(i))]);
        for (std::uint32_t n : order) {
            const std::string header = "0 @" + std::to_string(n) + "@ INDI";
            const char* sex = n % 2 ? "1 SEX M" : "1 SEX F";
            for (const char* l : {header.c_str(), sex}) {
                std::fputs(l, f);
                std::fputs(lf ? "\n" : "\r\n", f);
            }
        }
        out.Line(r, "0 TRLR");
        // The last buffered bytes are written only here, so a failure at this point must still
        // change the exit status.
        if (std::fclose(f) != 0) {
            std::perror(path);
            return 1;
        }
        return 0;
    }

    // Numbers with gaps: about one number in ten is skipped.
    const std::uint64_t families = individuals * 2 / 5;
    // Strictly rising, so no number comes twice: after 7 comes 8, or, one time in ten, 9 to 11.
    // The step averages 1.2, so the last number is about 1.2 times the count.
    auto numbers = [&r](std::uint64_t count) {
        std::vector<std::uint32_t> v(count);
        std::uint32_t n = 0;
        for (auto& x : v) x = n += 1 + (r.Chance(10) ? 1 + r.Below(3) : 0);
        return v;
    };
    std::vector<std::uint32_t> indi = numbers(individuals), fam = numbers(families);
    // At least one, since the citations below draw a number modulo this count.
    const std::uint32_t sources = static_cast<std::uint32_t>(std::max<std::uint64_t>(1, individuals / 100));

    out.Line(r, "0 HEAD");
    out.Line(r, "1 SOUR HEREDIS");
    out.Line(r, "2 VERS 98 PC 4.0");
    out.Line(r, "2 NAME Hérédis pour Windows");
    out.Line(r, "1 DEST ANSTFILE");
    out.Line(r, "1 DATE " + Date(r, 2020, 5));
    out.Line(r, "2 TIME 10:22:11");
    out.Line(r, "1 GEDC");
    out.Line(r, "2 VERS 5.5");
    out.Line(r, "2 FORM LINEAGE-LINKED");
    // Without this line the text is still Windows-1252, only undeclared. Its draw is missing too,
    // so the records differ from those of the same seed with the line; --lf changes nothing but
    // the line ends.
    if (withChar) out.Line(r, "1 CHAR ANSI");
    out.Line(r, "1 FILE gedcom.ged");
    out.Line(r, "1 PLAC");
    out.Line(r, "2 FORM Commune, Département, Pays");

    // Every record, individuals and families mixed, in shuffled order.
    std::vector<std::uint32_t> order(individuals + families);
    // Values below "individuals" are indexes into indi, the rest, less "individuals", into fam:
    // with 1000 people and 400 families, 999 is the last person and 1000 the first family.
    for (std::uint32_t i = 0; i < order.size(); ++i) order[i] = i;
    for (std::size_t i = order.size(); i > 1; --i)
        std::swap(order[i - 1], order[r.Below(static_cast<std::uint32_t>(i))]);

    std::uint32_t nextSource = 1, nextNote = 1;
    for (std::uint32_t k : order) {
        if (k < individuals) {
            // The parity of the index, not of the printed number, sets the sex; the HUSB and WIFE
            // lines below rely on it.
            bool male = (k % 2) == 0;
            std::string given = male ? Pick(r, kMaleNames) : Pick(r, kFemaleNames);
            std::string surname = Pick(r, kSurnames);
            out.Line(r, "0 @I" + std::to_string(indi[k]) + "@ INDI");
            out.Line(r, "1 NAME " + given + " /" + surname + "/");
            out.Line(r, "2 GIVN " + given);
            out.Line(r, "2 SURN " + surname);
            out.Line(r, male ? "1 SEX M" : "1 SEX F");
            out.Line(r, "1 BIRT");
            out.Line(r, "2 DATE " + Date(r, 1780, 150));
            out.Line(r, std::string("2 PLAC ") + Pick(r, kPlaces));
            // The number may belong to a source record that comes later in the file, or to one
            // that the draws never produce.
            if (r.Chance(60)) out.Line(r, "2 SOUR @S" + std::to_string(1 + r.Below(sources)) + "@");
            if (r.Chance(60)) {
                out.Line(r, "1 DEAT");
                out.Line(r, "2 DATE " + Date(r, 1830, 150));
                out.Line(r, std::string("2 PLAC ") + Pick(r, kPlaces));
            }
            out.Line(r, std::string("1 OCCU ") + Pick(r, kJobs));
            if (r.Chance(15)) {
                out.Line(r, std::string("1 NOTE ") + Pick(r, kNotes));
                out.Line(r, std::string("2 CONT ") + Pick(r, kNotes));
            }
            // Both families exist in the file, but they are drawn without regard to the HUSB, WIFE
            // and CHIL lines, so the links do not agree in both directions.
            out.Line(r, "1 FAMS @F" + std::to_string(fam[r.Below(static_cast<std::uint32_t>(families))]) + "@");
            out.Line(r, "1 FAMC @F" + std::to_string(fam[r.Below(static_cast<std::uint32_t>(families))]) + "@");
        } else {
            std::uint64_t f2 = k - individuals;
            out.Line(r, "0 @F" + std::to_string(fam[f2]) + "@ FAM");
            // Even indexes are men and odd ones women, so family 3 joins people 6 and 7, and
            // nobody is a spouse in two families. With two families for five people the index
            // stays below "individuals".
            out.Line(r, "1 HUSB @I" + std::to_string(indi[(2 * f2) % individuals]) + "@");
            out.Line(r, "1 WIFE @I" + std::to_string(indi[(2 * f2 + 1) % individuals]) + "@");
            // None to three children, each drawn from everybody, so a child may appear in several
            // families.
            for (unsigned c = r.Below(4); c > 0; --c)
                out.Line(r, "1 CHIL @I" + std::to_string(indi[r.Below(static_cast<std::uint32_t>(individuals))]) + "@");
            out.Line(r, "1 MARR");
            out.Line(r, "2 DATE " + Date(r, 1800, 130));
            out.Line(r, std::string("2 PLAC ") + Pick(r, kPlaces));
        }
        // Now and then a source or a note record of its own.
        if (r.Chance(1) && nextSource <= sources) {
            // Numbered in file order until "sources" is reached. A million people make 1,400,000
            // records and about 14,000 chances for 10,000 sources, so they normally run out before
            // the end; the draws after that can only yield notes.
            out.Line(r, "0 @S" + std::to_string(nextSource++) + "@ SOUR");
            out.Line(r, "1 TITL Registres paroissiaux et d'état civil");
            out.Line(r, "1 AUTH Archives départementales");
        } else if (r.Chance(1)) {
            // The text stands on the header line itself, and no other record points to these
            // notes.
            out.Line(r, "0 @N" + std::to_string(nextNote++) + "@ NOTE " + Pick(r, kNotes));
        }
    }
    out.Line(r, "0 TRLR");
    if (std::fclose(f) != 0) {
        std::perror(path);
        return 1;
    }
    return 0;
}
