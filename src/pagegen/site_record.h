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
    std::uint64_t home = 0;   // digest of index.htm as left
    std::uint64_t sheet = 0;  // digest of the style sheet as left (0: none written)
};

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
