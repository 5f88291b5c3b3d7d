/*
 * Turns the source and version lines of a header into one product text and finds its verdict in a
 * fixed table. ScanHeader pulls lines from a callback and, at the first version line, passes the
 * values through SourceProduct and then LookUpProduct. The lookup is an exact comparison, so a
 * table row has to be spelled the way SourceProduct leaves a text, with "." for "," and single
 * blanks.
 */
#include "gedcom/source_products.h"

#include "platform/text_lines.h"
#include "text/helpers.h"

namespace gedcom {

namespace {

// Texts in code page 437: \x82 é, \x85 à, \x88 ê, \x8A è. A literal is split
// where an escape is followed by a letter that could be read as a hex digit.
const char kParentele[] = "Parent\x8Ale Version 2.5.1a";

using text::StartsWith;

}  // namespace

// The size must equal the number of rows: a missing row would leave a null text for LookUpProduct
// to compare with.
const std::array<TestedProduct, 25> kTestedProducts = {{
    {"AGF 2.00", Verdict::kNotWorking},
    {"BROSKEEP 5.2 WINDOWS", Verdict::kUntested},
    {"BROSKEEP 5.2", Verdict::kUntested},
    {"EFT AncestQuest V. 1.1", Verdict::kUntested},
    {"FamilyOrigins 5.1", Verdict::kNotWorking},
    {"FamilyOrigins 6.0", Verdict::kNotWorking},
    {"FSB 3.0", Verdict::kCompatible},
    {"FSB 2.02", Verdict::kCompatible},
    {"FTSK 1.51", Verdict::kUntested},
    {"FTSK 1.6", Verdict::kUntested},
    {"FTW 3.40", Verdict::kUntested},
    {"FTW 4.00", Verdict::kUntested},
    {"GENEATIQUE_POUR_WINDOWS 97.2 32 bits", Verdict::kNeedsTreatment},
    {"GENEATIQUE_POUR_WINDOWS 97.2", Verdict::kUntested},
    {"GENEATIQUE_POUR_WINDOWS 97.1", Verdict::kUntested},
    {"GensData/D90 versie 1.60", Verdict::kUntested},
    {"GENTREE 97.0", Verdict::kUntested},
    {"HEREDIS 98 PC 4.0", Verdict::kNeedsTreatment},
    {"HEREDIS PC 3.0", Verdict::kUntested},
    {"HEREDIS MAC 3.0", Verdict::kUntested},
    {kParentele, Verdict::kNeedsTreatment},
    {"REUNION V3.0", Verdict::kUntested},
    {"WINGAO 3.16", Verdict::kUntested},
    {"WINGAO 3.04", Verdict::kUntested},
    {"Win Genealogic 4.10", Verdict::kNotWorking},
}};

const char* VerdictName(Verdict verdict) {
    switch (verdict) {
        case Verdict::kUntested: return "Untested";
        case Verdict::kCompatible: return "Compatible";
        case Verdict::kNotWorking: return "NotWorking";
        case Verdict::kNeedsTreatment: return "NeedsTreatment";
    }
    return "Untested";
}

std::string SourceProduct(const std::string& source, const std::string& version) {
    std::string product = text::SquashBlanks(source + " " + version);
    product = text::ReplaceAll(product, ",", ".");
    product = text::ReplaceAll(product, std::string(1, '\xE8'), std::string(1, '\x8A'));
    // Works only after the two replacements: "2,5,1a" and a Windows "è" would not match the
    // literal before them.
    if (StartsWith(product, kParentele)) product = kParentele;
    return product;
}

// Case counts, and so does the full length: "heredis pc 3.0" is Untested although "HEREDIS PC 3.0"
// has a row.
Verdict LookUpProduct(const std::string& product) {
    Verdict verdict = Verdict::kUntested;
    for (const TestedProduct& row : kTestedProducts)
        if (product == row.text) verdict = row.verdict;
    return verdict;
}

HeaderScan ScanHeader(const std::function<bool(std::string&)>& next) {
    HeaderScan scan;
    std::string line;
    while (next(line)) {
        line = text::TrimTrailingBlanks(std::move(line));
        // A later source line replaces an earlier one. The length test matters because substr(7)
        // on the six characters of "1 SOUR" would throw.
        if (StartsWith(line, "1 SOUR")) scan.source = line.size() > 7 ? line.substr(7) : std::string();
        if (StartsWith(line, "2 VER")) {
            // "2 VER 3.0" gives "3.0", but "2 VERS 3.0" gives " 3.0"; the extra blank goes when
            // SourceProduct squashes blanks.
            scan.version = line.size() > 6 ? line.substr(6) : std::string();
            scan.versionFound = true;
            scan.product = SourceProduct(scan.source, scan.version);
            scan.verdict = LookUpProduct(scan.product);
            break;
        }
    }
    // Without a version line the source is still filled in, but the product stays empty and the
    // verdict Untested.
    return scan;
}

HeaderScan ScanGedcomHeader(const std::string& hostPath) {
    platform::TextFileReader reader(hostPath);
    return ScanHeader([&reader](std::string& line) { return reader.Next(line); });
}

}  // namespace gedcom
