// The site writer: opens the site folder and its sub-folders (making those
// missing), has each page rendered and written in its folder, writes the
// style sheet once, and appends the links to the lists to the home page.
// GenerateSite (pagegen/generator.h) reads GEDCOM.GED and runs it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "gedcom/tree.h"
#include "pagegen/generator.h"
#include "pagegen/pages.h"

namespace pagegen {

class PageFolder;

class SiteWriter {
public:
    // fingerprint: what the site is made from (see site_record.h); empty,
    // the next run makes every page again.
    SiteWriter(gedcom::Tree& tree, ProgressSink* sink, std::string fingerprint = {})
        : tree_(tree), sink_(sink), fingerprint_(std::move(fingerprint)) {}

    // Throws dos::DosError.
    SiteSummary Run();

private:
    void Begin(Stage s, std::size_t total) {
        if (sink_) sink_->Begin(s, total);
    }
    void Advance(Stage s, std::size_t done) {
        if (sink_) sink_->Advance(s, done);
    }
    // Replaces what an earlier run appended to index.htm, or appends it;
    // false when the page already held it.
    bool UpdateHomePage(PageFolder& site, const SiteNames& names) const;

    // Writes one file of the site; a failure is noted and the others go on.
    void Put(PageFolder& folder, const std::string& name, std::string_view content);

    gedcom::Tree& tree_;
    ProgressSink* sink_;
    std::string fingerprint_;
    mutable std::uint64_t homeDigest_ = 0;  // of the home page as left
    SiteSummary summary_;
    // The names written (or tried) in each folder, in capitals.
    std::unordered_map<const PageFolder*, std::unordered_set<std::string>> wrote_;
};

}  // namespace pagegen
