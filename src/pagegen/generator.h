// The page generator: reads GEDCOM.GED in the current folder and writes
// the pages of the site into C:\SITE (INDIV, FAMILLES, PATRO, EPOUX,
// EPOUSES), then adds the links to them to the home page C:\SITE\index.htm.
// It writes nothing outside the site folder and never changes GEDCOM.GED.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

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

// A file of the site that could not be written.
struct UnwrittenFile {
    std::string path;  // host path
    int code = 0;      // its DOS error
};

struct SiteSummary {
    std::size_t people = 0;
    std::size_t families = 0;
    std::size_t surnames = 0;
    std::string homePage;  // the host path of index.htm
    std::size_t written = 0;    // files written anew
    std::size_t unchanged = 0;  // files that already held their content
    std::size_t removed = 0;    // pages of an earlier run that no longer belong
    std::vector<UnwrittenFile> unwritten;  // in the order tried
    std::size_t missingPictures = 0;       // OBJE files not found on the drive, or not images
    bool siteAddressRefused = false;       // ADRESSE-DU-SITE.TXT holds no address: no site map
};

// Throws dos::DosError: "File not found" without GEDCOM.GED, "Path/File
// access error" when it is not a regular file or a site folder leads out of
// the start folder, "Device I/O error" when GEDCOM.GED changes while it is
// read, "Path not found" without the site folder. A page that cannot be
// written does not stop the others: it is listed in unwritten.
SiteSummary GenerateSite(ProgressSink* sink);

// The lines that say which file could not be written and why, in French
// (at most limit of them, then a line saying how many more).
std::vector<std::string> UnwrittenLines(const SiteSummary& summary, std::size_t limit);
// Why a file could not be written, in French, from its DOS error.
std::string UnwrittenReason(int code);

// A line for the user that the fatal report does not carry (which folder
// was refused, and why): straight to standard error when no screen is up or
// standard error is not the terminal, else kept for TakeNotes.
void TellUser(const std::string& line);
// The lines kept by TellUser, given once.
std::vector<std::string> TakeNotes();

// The list of the pages this generator wrote, in the site folder, one
// "FOLDER/NAME" a line: a later run removes those of them that no longer
// belong to the tree, and never a file it did not write.
inline constexpr const char kPageList[] = ".pages-du-site";

// The line after which the generator's links stand in index.htm.
using app::kHomeMarker;

}  // namespace pagegen
