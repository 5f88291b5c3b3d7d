// What a run of the generator leaves for the next one, as the first line of
// the site's page list: the fingerprint of what the site was made from (the
// bytes of GEDCOM.GED, the year the living are counted from, and the
// generator itself), the counts the closing alert tells, and the digests of
// the home page and the style sheet as the run left them. A re-run whose
// fingerprint is the same, and whose home page and pages are all still
// there as they were left, has nothing to rewrite.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace pagegen {

struct SiteRecord {
    std::string fingerprint;
    std::size_t people = 0, families = 0, surnames = 0, missingPictures = 0;
    std::size_t living = 0;   // of people, held back as living
    std::uint64_t home = 0;   // digest of index.htm as left
    std::uint64_t sheet = 0;  // digest of the style sheet as left (0: none written)
};

// A picture file as a run read it: the path the tree's name led to, and
// where it really was, every link followed, both in the start folder (the
// page list is published with the site: it names no folder of the user's
// machine); and what tells that its content changed without reading it.
// Listed after the record, one line each, so that a re-run sees whether the
// pictures are as they were.
struct PictureSource {
    std::string resolved, real;
    std::uint64_t device = 0, inode = 0, size = 0, modified = 0, changed = 0;  // times in ns
};

// The source of a file open as fd, from the host paths on drive C: that
// led to it.
PictureSource SourceOf(int fd, const std::string& resolved, const std::string& real);
// Whether the tree's name still leads to that same file on drive C:,
// unchanged.
bool StillTheSame(const PictureSource& source);

// The source's line in the page list, and a source read back from one.
std::string PictureLine(const PictureSource& source);
std::optional<PictureSource> ParsePictureLine(std::string_view line);

// A 64-bit digest of bytes (not for secrets: it tells changes apart).
std::uint64_t Digest(std::string_view bytes);

// The fingerprint of a run on gedcom in year, for the site at siteAddress
// (hexadecimal).
std::string Fingerprint(std::string_view gedcom, int year, std::string_view siteAddress = {});

// The record's line ("#" first, so that no folder's line is taken for it),
// without its line end; and the record read back from such a line.
std::string RecordLine(const SiteRecord& record);
std::optional<SiteRecord> ParseRecordLine(std::string_view line);

}  // namespace pagegen
