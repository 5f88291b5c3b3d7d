// The compatibility check as the menu runs it: the verdict on GEDCOM.GED's
// source product is told to the user, whose answer decides whether the file
// is normalised, used as it is, or the program ends.
#pragma once

#include <string>

#include "gedcom/source_products.h"

namespace site {

// The alert that tells a verdict.
struct VerdictAlert {
    std::string text;
    std::string label1, label2, label3;
    std::string title;
};
VerdictAlert AlertFor(gedcom::Verdict verdict, const std::string& product);

// What the check leaves the menu to do.
struct SourceDecision {
    bool normalise = false;       // the user accepted the rewrite of GEDCOM.GED
    std::string stem = "GEDCOM";  // the file's base name as shown to the user
};

// The check as the menu runs it: scans GEDCOM.GED in the DOS current folder
// (a missing file throws dos::DosError "File not found"), closes every open
// file, shows the verdict and acts on the answer: the rewrite is wanted, or
// not, or the program ends by the refusal exit. A header with no version
// line shows no alert and wants no rewrite.
SourceDecision CheckGedcomSource();

}  // namespace site
