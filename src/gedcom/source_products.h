// The source products of GEDCOM files: the header names the product
// ("1 SOUR") and its version ("2 VER..."); the two make one product text,
// looked up in the table of tested products.
#pragma once

#include <array>
#include <functional>
#include <string>
#include <string_view>

namespace gedcom {

enum class Verdict { kUntested = 0, kCompatible = 1, kNotWorking = 2, kNeedsTreatment = 3 };

// "Untested", "Compatible", "NotWorking", "NeedsTreatment".
const char* VerdictName(Verdict verdict);

struct TestedProduct {
    const char* text;  // code page 437
    Verdict verdict;
};
// The tested products, compared in this order.
extern const std::array<TestedProduct, 25> kTestedProducts;

// The product text of a source value and a version value: joined by one
// blank, blanks squashed, "," made ".", byte 232 (Windows "è") made byte 138
// (code page 437 "è"), and anything after "Parentèle Version 2.5.1a" dropped.
std::string SourceProduct(const std::string& source, const std::string& version);

// The verdict of a product text: that of the equal row, Untested when none.
Verdict LookUpProduct(const std::string& product);

struct HeaderScan {
    bool versionFound = false;  // the scan ended at a version line
    std::string source;         // value of the last source line before it
    std::string version;
    std::string product;  // only when versionFound
    Verdict verdict = Verdict::kUntested;
};

// Reads lines (next gives false at the end of the file) up to the first
// version line: "1 SOUR" lines give the source value (the line without its
// first seven characters), the first "2 VER" line the version value (without
// its first six), each after its trailing blanks are removed.
HeaderScan ScanHeader(const std::function<bool(std::string&)>& next);

// The header scan of a GEDCOM file on disk, read from its start through
// the DOS text-file rules. Throws dos::DosError when it cannot be read.
HeaderScan ScanGedcomHeader(const std::string& hostPath);

}  // namespace gedcom
