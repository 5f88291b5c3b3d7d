/*
 * Finds out which product wrote GEDCOM.GED and lets the user decide what follows. The header scan
 * gives a verdict, the verdict picks an alert, and the button pressed either ends the program or
 * settles the decision handed back to the menu. The mouse pointer is hidden on entry and shown
 * only around the alert.
 */
#include "site/check_gedcom_source.h"

#include "app/fatal_report.h"
#include "app/program_end.h"
#include "app/site_layout.h"
#include "platform/dos_drive.h"
#include "platform/dos_files.h"
#include "ui/toolkit.h"

namespace site {

using gedcom::HeaderScan;
using gedcom::Verdict;

// For the first two verdicts the title and the text read as one sentence: "la compatibilité de X",
// then "n'a pas été testée". The text alone would not say what it is about.
VerdictAlert AlertFor(gedcom::Verdict verdict, const std::string& product) {
    const std::string about = "la compatibilit\x82 de " + product;
    switch (verdict) {
        case Verdict::kUntested:
            return {
                "|n'a pas \x82t\x82 test\x82"
                "e||souhaitez vous Continuez",
                "Non", "Oui", "", about};
        case Verdict::kNotWorking:
            return {
                "|a \x82t\x82 test\x82"
                "e et ne fonctionne pas||souhaitez vous Continuez",
                "Non", "Oui", "", about};
        case Verdict::kCompatible:
            return {"|est compatible avec TILBERON||nous contacter en cas de probl\x8Ame", "Continuer", "", "",
                    product};
        case Verdict::kNeedsTreatment:
            return {
                "|est compatible avec TILBERON|mais necessite un petit traitement|les caract\x8Ares accentu\x82s "
                "risquent d'\x88tre modifi\x82s",
                "Continuer", "Abandonner", "", product};
    }
    return {};
}

SourceDecision CheckGedcomSource() {
    ui::UiMouseHide();
    SourceDecision decision;
    dos::Drive& drive = dos::CurrentDrive();
    HeaderScan scan;
    try {
        scan = gedcom::ScanGedcomHeader(drive.Resolve(app::kGedcomFile));
    } catch (const dos::DosError& e) {
        // The report keeps its own line; the detail says which file, where.
        throw app::WithInputFileDetail(e, app::kGedcomFile, drive.Resolve(drive.CurrentFolder()));
    }
    // Every open file is closed, the home page's included.
    dos::OpenFiles().CloseAll();
    // Returns with normalise still false and the pointer still hidden.
    if (!scan.versionFound) return decision;

    VerdictAlert alert = AlertFor(scan.verdict, scan.product);
    ui::UiMouseShow();
    int answer = ui::UiAlertBox(ui::PrintMode::kCentred, alert.text, 11, 10, 17, 71, alert.label1, alert.label2,
                                alert.label3, alert.title);
    switch (scan.verdict) {
        case Verdict::kUntested:
        case Verdict::kNotWorking:
            // Button 1 is "Non" here but "Continuer" under kNeedsTreatment, which is why the two
            // tests are opposite.
            if (answer == 1) app::RefusalExit();
            decision.normalise = true;
            break;
        // One button only, so the answer is not looked at and no rewrite is asked for.
        case Verdict::kCompatible: break;
        case Verdict::kNeedsTreatment:
            if (answer != 1) app::RefusalExit();
            decision.normalise = true;
            break;
    }
    ui::UiMouseHide();
    return decision;
}

}  // namespace site
