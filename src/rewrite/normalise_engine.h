// The GEDCOM normalisation, without any screen: the header part first, then
// the individual records by increasing number (equal numbers in input order,
// records without a number after them in input order), then the families the
// same way, then the trailer, once; record headers fixed to "0 @I" / "0 @F",
// (a suffix when that name is taken: @1@ beside @I1@ becomes @I1_2@), and
// the pointers to them ("@ID@" values) with them unless several records had
// their identifier; the character set decided once from the header and the
// bytes (see gedcom/source_charset.h, and charset_folding.h for what is
// folded): UTF-8 and UTF-16 (decoded) are not folded, nor the bytes of a file
// that is not the ANSEL it declares; ANSEL and the rest are folded in every
// line before the first character-set declaration that stops the folding; a
// file that is UTF-8 without saying so gets "1 CHAR UTF-8" as the last line
// of its "0 HEAD" record; no trailing blanks but on the lines that a CONC
// line continues; every line ended with CR LF.
//
// The input is read in place (a read-only mapping of the file, so a file
// larger than the memory works too) and indexed by record, 16 bytes each,
// with no copy of its lines; each line is transformed as it is written.
// Observer calls all come from the calling thread, in input order in the
// first pass and in output order in the second.
//
// A file is never rewritten in place: the result goes to a temporary file
// of the program's own beside the target, is flushed to disk and only then
// renamed over the target.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/host_file.h"
#include "rewrite/charset_folding.h"
#include "rewrite/transform.h"

namespace gedcom {

enum class Phase {
    kReading,             // first pass: the input, line by line
    kWritingHeader,       // the lines before the first record
    kWritingIndividuals,  // the individual records, in order
    kWritingFamilies,     // the family records, in order
    kCommitting,          // flushing the new file to disk and putting it in place
};

struct PhaseInfo {
    // For the two record phases: how many records of the kind, and the
    // digits of the highest number ("" when no record of the kind has one).
    std::uint64_t records = 0;
    std::string_view highest;
};

// What the engine reports while it works. Calls are cheap and frequent (one
// per record): an observer that draws decides itself how often it does.
class ProgressObserver {
public:
    virtual ~ProgressObserver() = default;
    virtual void PhaseStarted(Phase, const PhaseInfo&) {}
    // First pass: a record header has been read. record holds the record's
    // bytes as read, its header line first (valid until the normalisation
    // returns; RecordKeyOf gives its five-column key); lines counts the
    // lines read so far, the header line included.
    virtual void RecordSeen(RecordKind, std::string_view /*record*/, std::uint64_t /*lines*/) {}
    // Second pass: a record is about to be written; number holds its digits
    // ("" when it has none); lines counts the lines written so far in the
    // second pass (header part included).
    virtual void RecordWritten(RecordKind, std::string_view /*number*/, std::uint64_t /*lines*/) {}
    // The lines read (first pass) or written (second pass) so far: at least
    // every 65536 lines, and at the end of every phase.
    virtual void Lines(std::uint64_t) {}
    virtual void PhaseEnded(Phase, std::uint64_t /*lines*/) {}
};

// The five-column key of a record (see RecordKey), from its bytes as read.
std::string RecordKeyOf(std::string_view record, RecordKind kind);

// How the work is shared out. Large inputs are read in chunks and written
// in slices by several threads; the result is the same for any setting.
struct EngineOptions {
    unsigned threads = 0;        // 0: as many as the process may run on, at most 8
    std::size_t chunkBytes = 0;  // first pass; 0: chosen from the size
    std::size_t sliceBytes = 0;  // second pass; 0: 1 MiB
    // Inputs larger than the memory available (or this process's control
    // group allows) are written in windows of this many input bytes, each
    // gathered in one pass over the input in input order, so that a file
    // larger than the memory is read sequentially a few times instead of at
    // random. 0: only then, with windows chosen from the memory; set, always.
    std::size_t windowBytes = 0;
    // What writes the new file and the backup in NormaliseFile: write(2)
    // when nullptr; tests give one that fails or is slow.
    platform::WriteFunction write = nullptr;
};

// Where the normalised bytes go; Write is called with large blocks.
class OutputSink {
public:
    virtual ~OutputSink() = default;
    virtual void Write(const char* data, std::size_t size) = 0;
};

// The bytes appended to a string.
class StringSink : public OutputSink {
public:
    explicit StringSink(std::string& out) : out_(out) {}
    void Write(const char* data, std::size_t size) override { out_.append(data, size); }

private:
    std::string& out_;
};

struct NormaliseSummary {
    std::uint64_t lines = 0;
    std::uint64_t headerLines = 0;
    std::uint64_t individuals = 0;
    std::uint64_t families = 0;
    std::uint64_t unnumberedIndividuals = 0;
    std::uint64_t unnumberedFamilies = 0;
    std::string highestIndividual;  // digits, "" when none
    std::string highestFamily;
    bool charsetDeclared = false;
    std::uint64_t bytesWritten = 0;
    // The character set decided from the header, and on what.
    SourceCharset charset = SourceCharset::kOther;
    std::string charsetReason;
    bool charLineAdded = false;         // "1 CHAR UTF-8" added to the header record
    std::uint64_t renamedRecords = 0;   // headers that got their "I" or "F"
    std::uint64_t renamedPointers = 0;  // pointers that followed them
    // Records whose new name was taken: their identifier, the name they got
    // instead (a suffix before its closing "@") and the name taken.
    struct Suffixed {
        std::string id, name, taken;
    };
    std::vector<Suffixed> suffixed;
    // Identifiers of renamed records that more than one record had: their
    // pointers stay as they are.
    std::vector<std::string> pointersKept;
    std::uint64_t trailers = 0;  // trailer lines in the input (one is written, last)
    // A trailer was not the input's last line (it is always written last).
    bool trailerMoved = false;
};

// The normalised form of a text held in memory.
NormaliseSummary NormaliseText(std::string_view input, OutputSink& out, ProgressObserver* observer = nullptr,
                               const EngineOptions& options = {});
std::string NormaliseToString(std::string_view input, const EngineOptions& options = {});

// Normalises the file inputPath into outputPath, which may be the same file
// (then it is replaced). outputPath is only ever replaced whole, by rename,
// after the new content is on disk; on any failure it is left exactly as it
// was, the temporary file is removed, and a dos::DosError is thrown: "File
// not found" for a missing input, "Path/File access error" for an output
// without write permission (by its mode bits, also for root), "Disk full"...
//
// Rewritten in place (the input is the output), the original is first kept
// beside it under its stem and "BAK" (GEDCOM.BAK), unless a file of that
// name exists: that one holds an older original and is never replaced.
// An input that changes while it is read (shrunk, written to) gives "Device
// I/O error" under the operation kInputChanged, nothing replaced.
constexpr const char* kInputChanged = "InputChanged";
NormaliseSummary NormaliseFile(const std::string& inputPath, const std::string& outputPath,
                               ProgressObserver* observer = nullptr, const EngineOptions& options = {});

// What normalising the file would do, without writing anything (the
// summary of NormaliseFile). Throws dos::DosError as NormaliseFile does.
NormaliseSummary CheckFile(const std::string& inputPath);

// The temporary files of this program are named ".tilberon-" + process id
// + ".tmp": no DOS name can begin with a dot.
bool IsWorkFileName(std::string_view name);
// Removes the temporary files that a killed run left in a folder (those of
// processes that no longer run); gives the errno of the first that could
// not be deleted, 0 when none failed. The first form cleans the DOS current
// folder, where GEDCOM.GED lives, at the user's quit: a file it cannot
// delete is a DosError, "Path/File access error" when access is refused
// and "File not found" for any other refusal.
void RemoveLeftOverWorkFiles();
int RemoveLeftOverWorkFiles(const std::string& hostFolder);

}  // namespace gedcom
