// What a run of the generator did, in French lines of at most 64
// characters: the closing alert shows them, and a run without a screen
// writes them on standard output.
#pragma once

#include <string>
#include <vector>

#include "pagegen/generator.h"

namespace pagegen {

inline constexpr std::size_t kSummaryWidth = 64;

// The counts (people published and held back as living; files written,
// left as they were and removed; pictures copied; the site map), then, when
// there are any, the pictures not found and the file that names them, and
// a warning when more than half of the people are taken as living. UTF-8.
std::vector<std::string> SummaryLines(const SiteSummary& summary);

// Whether so many of the people are taken as living (more than half) that
// the export most likely lacks their dates.
bool MostlyLiving(const SiteSummary& summary);

// text cut into lines of at most width characters (UTF-8 characters
// counted), at blanks where there are any.
std::vector<std::string> WrapLine(const std::string& text, std::size_t width);

}  // namespace pagegen
