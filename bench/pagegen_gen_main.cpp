// pagegen_gen: writes a GEDCOM file for the page generator's benchmark: a
// family tree of several generations (every child in its parents' family,
// FAMS, FAMC, HUSB, WIFE and CHIL lines agreeing), a few thousand surnames
// with French accents, given names, births, baptisms, deaths and burials
// from the seventeenth century to today (so that the privacy rule hides a
// part of them), marriages, occupations, places and notes with CONT and
// CONC lines, in Windows-1252 with "1 CHAR ANSI" and CR LF line ends. The
// record headers are as TILBERON's rewrite leaves them ("0 @I12@ INDI"),
// the pointers inside the records as a product writes them ("@12@").
//
//   pagegen_gen [--individuals N] [--seed S] [--note-mb M] OUT
//
// --note-mb M: the first person also cites a shared NOTE record of about M
// megabytes (lines of CONT and CONC, with years and dates in them), written
// after the people and before the families.
//
// The output depends only on the arguments.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench_random.h"

namespace {

using bench::Pick;
using bench::Rng;

// Windows-1252 bytes: é \xE9, è \xE8, ê \xEA, ç \xE7, É \xC9, È \xC8, â \xE2, ô \xF4.
const char* const kStarts[] = {"LE",   "DU",     "MAR",   "BER", "GU\xC9", "ROU", "L\xC9", "CH\xC2", "FAU", "MER",
                               "BLAN", "PR\xC9", "\xC9V", "DE",  "BOU",    "CHE", "GAR",   "PER",    "RI",  "THO"};
const char* const kMiddles[] = {"", "RI", "NA", "CH", "V", "LL", "SS", "R", "N", "T", "G", "D"};
const char* const kEnds[] = {"ET", "IN", "ARD", "EAU", "IER", "OT", "\xC8RE", "AN", "OND", "ON", "Y", "AS", "EL"};
const char* const kMale[] = {"Jean",        "Pierre",     "Fran\xE7ois", "Jean-Baptiste", "Andr\xE9",
                             "Ren\xE9",     "Joseph",     "Louis",       "J\xE9r\xF4me",  "Beno\xEEt",
                             "Th\xE9odore", "Cl\xE9ment", "No\xEBl",     "\xC9tienne"};
const char* const kFemale[] = {"Marie", "H\xE9l\xE8ne", "Jos\xE9phine", "C\xE9line",    "Ad\xE8le",      "Fran\xE7oise",
                               "Anne",  "Ang\xE9lique", "Ren\xE9\x65",  "Genevi\xE8ve", "Th\xE9r\xE8se", "Zo\xE9"};
const char* const kPlaces[] = {"Saint-\xC9tienne, Loire", "Besan\xE7on, Doubs",     "Orl\xE9\x61ns, Loiret",
                               "N\xEEmes, Gard",          "B\xE9ziers, H\xE9rault", "Quimper, Finist\xE8re",
                               "Lyon, Rh\xF4ne",          "\xC9vreux, Eure"};
const char* const kJobs[] = {"cultivateur", "journalier",     "tisserand",     "mar\xE9\x63hal-ferrant",
                             "instituteur", "m\xE9nag\xE8re", "couturi\xE8re", "notaire",
                             "vigneron"};
const char* const kMonths[] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN", "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};

struct Person {
    int surname;
    bool male;
    int born;
    int parents = 0;  // family number, 0 when none
    std::vector<int> spouseOf;
};

std::string Date(Rng& r, int year) {
    std::string d;
    switch (r.Below(10)) {
        case 0: d = "ABT "; break;
        case 1: d = "BEF "; break;
        default: break;
    }
    if (d.empty() && r.Chance(80)) d = std::to_string(1 + r.Below(28)) + " " + kMonths[r.Below(12)] + " ";
    return d + std::to_string(year);
}

}  // namespace

int main(int argc, char** argv) {
    long individuals = 100000;
    std::uint64_t seed = 1;
    long noteMb = 0;
    const char* path = nullptr;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--individuals" && i + 1 < argc) individuals = std::strtol(argv[++i], nullptr, 10);
        else if (a == "--seed" && i + 1 < argc) seed = std::strtoull(argv[++i], nullptr, 10);
        else if (a == "--note-mb" && i + 1 < argc) noteMb = std::strtol(argv[++i], nullptr, 10);
        else if (a[0] != '-' && !path) path = argv[i];
        else {
            std::fprintf(stderr, "usage: pagegen_gen [--individuals N] [--seed S] [--note-mb M] OUT\n");
            return 2;
        }
    }
    if (!path || individuals < 2) {
        std::fprintf(stderr, "usage: pagegen_gen [--individuals N] [--seed S] [--note-mb M] OUT\n");
        return 2;
    }
    Rng r{seed};
    std::vector<std::string> surnames;
    for (const char* s : kStarts)
        for (const char* m : kMiddles)
            for (const char* e : kEnds) surnames.push_back(std::string(s) + m + e);

    // The people generation by generation: couples of the generation before
    // have the children of the next one.
    std::vector<Person> people;
    struct Family {
        int husband, wife, married;
        std::vector<int> children;
    };
    std::vector<Family> families;
    people.reserve(individuals);
    int firstGeneration = static_cast<int>(std::min<long>(individuals, 2000));
    for (int i = 0; i < firstGeneration; ++i)
        people.push_back(
            {static_cast<int>(r.Below(surnames.size())), i % 2 == 0, 1640 + static_cast<int>(r.Below(30)), 0, {}});
    std::size_t unmarried = 0;
    while (static_cast<long>(people.size()) < individuals) {
        // The next couple: a man and a woman not married yet.
        while (unmarried + 1 < people.size() && (!people[unmarried].male || !people[unmarried].spouseOf.empty()))
            ++unmarried;
        std::size_t wife = unmarried + 1;
        while (wife < people.size() && (people[wife].male || !people[wife].spouseOf.empty())) ++wife;
        if (wife >= people.size()) break;
        int husband = static_cast<int>(unmarried);
        int married = std::max(people[husband].born, people[wife].born) + 20 + static_cast<int>(r.Below(10));
        families.push_back({husband, static_cast<int>(wife), married, {}});
        int fam = static_cast<int>(families.size());
        people[husband].spouseOf.push_back(fam);
        people[wife].spouseOf.push_back(fam);
        int children = 1 + static_cast<int>(r.Below(5));
        for (int c = 0; c < children && static_cast<long>(people.size()) < individuals; ++c) {
            Person child{people[husband].surname, r.Chance(50), married + 1 + 2 * c, 0, {}};
            child.parents = fam;
            families.back().children.push_back(static_cast<int>(people.size()));
            people.push_back(child);
        }
        ++unmarried;
    }

    std::FILE* out = std::fopen(path, "wb");
    if (!out) {
        std::perror(path);
        return 1;
    }
    std::string b;
    auto line = [&](const std::string& s) {
        b += s;
        b += "\r\n";
        if (b.size() > (1 << 20)) {
            std::fwrite(b.data(), 1, b.size(), out);
            b.clear();
        }
    };
    line("0 HEAD");
    line("1 SOUR BENCH");
    line("1 CHAR ANSI");
    for (std::size_t i = 0; i < people.size(); ++i) {
        const Person& p = people[i];
        std::string n = std::to_string(i + 1);
        line("0 @I" + n + "@ INDI");
        line(std::string("1 NAME ") + (p.male ? Pick(r, kMale) : Pick(r, kFemale)) + " /" + surnames[p.surname] + "/");
        line(std::string("1 SEX ") + (p.male ? "M" : "F"));
        line("1 BIRT");
        line("2 DATE " + Date(r, p.born));
        line(std::string("2 PLAC ") + Pick(r, kPlaces));
        if (r.Chance(40)) {
            line("1 CHR");
            line("2 DATE " + Date(r, p.born));
        }
        int died = p.born + 20 + static_cast<int>(r.Below(70));
        if (died < 2024) {
            line("1 DEAT");
            line("2 DATE " + Date(r, died));
            line(std::string("2 PLAC ") + Pick(r, kPlaces));
            if (r.Chance(50)) {
                line("1 BURI");
                line(std::string("2 PLAC ") + Pick(r, kPlaces));
            }
        }
        if (r.Chance(60)) line(std::string("1 OCCU ") + Pick(r, kJobs));
        if (r.Chance(15)) {
            line("1 NOTE Acte trouv\xE9 dans les registres paroissiaux, page " + std::to_string(r.Below(300)));
            line("2 CONC , avec la mention des t\xE9moins.");
            line("2 CONT Seconde ligne de la note.");
        }
        if (i == 0 && noteMb > 0) line("1 NOTE @N1@");
        if (p.parents) line("1 FAMC @" + std::to_string(p.parents) + "@");
        for (int f : p.spouseOf) line("1 FAMS @" + std::to_string(f) + "@");
    }
    if (noteMb > 0) {
        // Sentences of a parish register, some with a year after the last
        // one shown or a date: CONT starts a line of the text, CONC goes on
        // with the one before.
        line("0 @N1@ NOTE Relev\xE9 complet des registres de la paroisse.");
        const std::size_t size = static_cast<std::size_t>(noteMb) << 20;
        std::size_t written = 0;
        std::string text;
        while (written < size) {
            text = std::string("Le ") + std::to_string(1 + r.Below(28)) + " " + kMonths[r.Below(12)] + " " +
                   std::to_string(1650 + r.Below(300)) + ", bapt\xEAme de " + Pick(r, kMale) + ", fils de " +
                   Pick(r, kMale) + " " + surnames[r.Below(surnames.size())] + " et de " + Pick(r, kFemale) +
                   ", \xE0 " + Pick(r, kPlaces) + ".";
            if (r.Chance(10)) text += " Mention ajout\351e le 12/03/" + std::to_string(10 + r.Below(90)) + ".";
            std::string tag = r.Chance(30) ? "1 CONC " : "1 CONT ";
            line(tag + text);
            written += tag.size() + text.size() + 2;
        }
    }
    for (std::size_t i = 0; i < families.size(); ++i) {
        const Family& f = families[i];
        line("0 @F" + std::to_string(i + 1) + "@ FAM");
        line("1 HUSB @" + std::to_string(f.husband + 1) + "@");
        line("1 WIFE @" + std::to_string(f.wife + 1) + "@");
        line("1 MARR");
        line("2 DATE " + Date(r, f.married));
        line(std::string("2 PLAC ") + Pick(r, kPlaces));
        for (int c : f.children) line("1 CHIL @" + std::to_string(c + 1) + "@");
    }
    line("0 TRLR");
    std::fwrite(b.data(), 1, b.size(), out);
    if (std::fclose(out) != 0) {
        std::perror(path);
        return 1;
    }
    std::fprintf(stderr, "%zu individuals, %zu families, %zu surnames\n", people.size(), families.size(),
                 surnames.size());
    return 0;
}
