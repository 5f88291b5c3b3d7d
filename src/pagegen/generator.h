// The page generator: reads GEDCOM.GED in the current folder and writes
// the pages of the site into C:\SITE (INDIV, FAMILLES, PATRO, EPOUX,
// EPOUSES), then adds the links to them to the home page C:\SITE\index.htm.
// It writes nothing outside the site folder and never changes GEDCOM.GED.
#pragma once

#include <cstddef>
#include <string>

#include "app/site_layout.h"

namespace pagegen {

enum class Stage { kReading, kIndividuals, kFamilies, kSurnames, kSpouseLists };
constexpr int kStageCount = 5;

// Told of the progress; the screen shows it.
class ProgressSink {
public:
    virtual ~ProgressSink() = default;
    // A stage starts; total is the count of its steps (bytes for the reading).
    virtual void Begin(Stage stage, std::size_t total) = 0;
    // done steps of the stage are finished.
    virtual void Advance(Stage stage, std::size_t done) = 0;
};

struct SiteSummary {
    std::size_t people = 0;
    std::size_t families = 0;
    std::size_t surnames = 0;
    std::string homePage;  // the host path of index.htm
};

// Throws dos::DosError: "File not found" without GEDCOM.GED, "Path not
// found" without the site folder, the mapped error of a failed write.
SiteSummary GenerateSite(ProgressSink* sink);

// The line after which the generator's links stand in index.htm.
using app::kHomeMarker;

}  // namespace pagegen
