// The site writer: opens the site folder and its sub-folders (making those
// missing), has each page rendered and written in its folder, writes the
// style sheet once, and appends the links to the lists to the home page.
// GenerateSite (pagegen/generator.h) reads GEDCOM.GED and runs it.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "gedcom/tree.h"
#include "pagegen/generator.h"
#include "pagegen/pages.h"
#include "pagegen/site/site_record.h"
#include "platform/host_file.h"

namespace pagegen {

class PageFolder;

class SiteWriter {
public:
    // fingerprint: what the site is made from (see site_record.h); empty,
    // the next run makes every page again.
    // siteAddress: where the site is published (see sitemap.h); given, the
    // site map is written.
    SiteWriter(gedcom::Tree& tree, ProgressSink* sink, std::string fingerprint = {},
               std::optional<std::string> siteAddress = std::nullopt)
        : tree_(tree), sink_(sink), fingerprint_(std::move(fingerprint)), siteAddress_(std::move(siteAddress)) {}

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
    // unnamed: the content already in an unnamed file of the folder.
    // False when it could not be written.
    bool Put(PageFolder& folder, const std::string& name, std::string_view content,
             platform::FileDescriptor unnamed = platform::FileDescriptor());

    // Pages of one kind, in one folder: their names and how each is made
    // (called from another thread: it only reads), what to tell once one is
    // written, and the progress stage that begins with them. Those that
    // mapped(k) allows go on the site map.
    struct PageRun {
        PageFolder* folder;
        std::string path;  // of the folder in the site: "indiv/", or "" for the site's own
        std::function<bool(std::size_t)> mapped;  // nothing: none of them
        std::size_t count;
        std::function<std::string(std::size_t)> name;
        std::function<void(std::string&, std::size_t)> make;
        std::function<void(std::size_t)> written = {};
        std::optional<Stage> stage = std::nullopt;
        std::size_t stageTotal = 0;
    };
    // Writes the pages of the runs in their order.
    void WriteRuns(const std::vector<PageRun>& runs);

    gedcom::Tree& tree_;
    ProgressSink* sink_;
    std::string fingerprint_;
    std::optional<std::string> siteAddress_;
    std::vector<std::string> mapped_;  // the public pages written, by path, for the site map
    std::vector<PictureSource> pictureSources_;  // the picture files copied, as read
    mutable std::uint64_t homeDigest_ = 0;  // of the home page as left
    SiteSummary summary_;
    // The names written (or tried) in each folder, in capitals.
    std::unordered_map<const PageFolder*, std::unordered_set<std::string>> wrote_;
};

}  // namespace pagegen
