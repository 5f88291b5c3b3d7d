// The page generator: reads GEDCOM.GED in the current folder and writes
// the site's pages into the folders of C:\SITE (app/site_layout.h), one
// kind of page after the other (pagegen/page_kinds.h), with the files
// beside them (pictures, style sheet, search script, site map), then adds
// its links to the home page C:\SITE\index.htm. A re-run over an unchanged
// tree writes nothing; a page that would be written as it is stays as it
// is. It writes nothing outside the site folder and never changes
// GEDCOM.GED.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "app/site_layout.h"

namespace pagegen {

// A stage of the work as the progress shows it: the reading of GEDCOM.GED,
// then one for each progress label of the page kinds, in their order
// (StageCount, StageLabel in pagegen/page_kinds.h).
enum class Stage : std::size_t { kReading = 0 };

// Told of the progress; the screen shows it.
class ProgressSink {
public:
    virtual ~ProgressSink() = default;
    // A stage starts; total is the count of its steps (bytes for the reading).
    virtual void Begin(Stage stage, std::size_t total) = 0;
    // done steps of the stage are finished.
    virtual void Advance(Stage stage, std::size_t done) = 0;
    // So far, written files of the site written anew and unchanged ones
    // found already holding what they should.
    virtual void Files(std::size_t written, std::size_t unchanged) {
        (void)written;
        (void)unchanged;
    }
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
    std::string homePage;       // the host path of index.htm
    std::size_t written = 0;    // files written anew
    std::size_t unchanged = 0;  // files that already held their content
    std::size_t removed = 0;    // pages of an earlier run that no longer belong
    // Files an earlier run wrote that no longer belong but are left in
    // place, by why: their bytes are no longer those written (the user's
    // now), they are no longer regular files (a link, a folder), or an older
    // list names them without what was written.
    std::size_t keptChanged = 0, keptNotFile = 0, keptUnrecorded = 0;
    std::vector<UnwrittenFile> unwritten;          // in the order tried
    std::size_t missingPictures = 0;               // OBJE files not found on the drive, or not images
    std::vector<std::string> missingPictureFiles;  // their names as the tree gives them, each once
    std::string missingPictureList;                // the host path of the file that names them (empty: none)
    std::size_t living = 0;                        // people held back as living (of people)
    std::size_t picturesCopied = 0;                // picture files on the site
    bool sitemapWritten = false;                   // sitemap.xml made from the site's address
    bool siteAddressRefused = false;               // ADRESSE-DU-SITE.TXT holds no address: no site map
    // Lines for the user, in French, that the rest of the summary does not
    // carry (why the site's address was ignored).
    std::vector<std::string> notes;
};

// Throws dos::DosError: "File not found" without GEDCOM.GED, "Path/File
// access error" when it is not a regular file or a site folder leads out of
// the start folder, "Device I/O error" when GEDCOM.GED changes while it is
// read, "Path not found" without the site folder. A page that cannot be
// written does not stop the others: it is listed in unwritten.
// processEnds: the program ends after the run, which then leaves what it
// made in memory for the process's end to let go.
SiteSummary GenerateSite(ProgressSink* sink, bool processEnds = false);

// The lines that say which file could not be written and why, in French
// (at most limit of them, then a line saying how many more).
std::vector<std::string> UnwrittenLines(const SiteSummary& summary, std::size_t limit);
// Why a file could not be written, in French, from its DOS error.
std::string UnwrittenReason(int code);
// The line that says how many files of an earlier run were left in place
// and why, in French; empty when none was.
std::string KeptLine(const SiteSummary& summary);

// The list of the files this generator wrote, beside GEDCOM.GED.
using app::kPageList;

// The line after which the generator's links stand in index.htm.
using app::kHomeMarker;

}  // namespace pagegen
