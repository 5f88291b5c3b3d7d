// The site writer: opens the folders of the site (app::kSiteFolders,
// making those missing, refusing one that leads out of the start folder),
// copies the tree's pictures, has the pages of every kind of the list
// (pagegen/page_kinds.h) rendered and written in their folders, writes the
// files beside them (style sheet, background, index.html, site map),
// appends the links to the lists to the home page, removes the pages of an
// earlier run that no longer belong, and leaves the page list with the
// record of the run. GenerateSite (pagegen/generator.h) reads GEDCOM.GED
// and runs it.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "pagegen/generator.h"
#include "pagegen/pages.h"
#include "pagegen/site/site_record.h"
#include "platform/host_file.h"

namespace pagegen {

class PageDigests;
class PageFolder;
struct PageInputs;

class SiteWriter {
public:
    // fingerprint: what the site is made from (see site_record.h); empty,
    // the next run makes every page again.
    // siteAddress: where the site is published (see sitemap.h); given, the
    // site map is written.
    // The tree's pictures are filled in by Run.
    SiteWriter(PublicTree& tree, ProgressSink* sink, std::string fingerprint = {},
               std::optional<std::string> siteAddress = std::nullopt);
    ~SiteWriter();

    // What Run does first, which reads no tree. The folders opened: may be
    // called on another thread while the tree is read, before Run. Throws
    // dos::DosError.
    void Prepare();
    // Then the lists of the earlier runs read, and the page list of this
    // run begun with them: started on a thread of their own once the tree
    // is read and its room given back (they are long in a large site), while
    // Run makes the renderers; Run waits for them before it writes anything
    // (or reads them itself when they were not started, or no thread could
    // be).
    void ReadListsAside();

    // Throws dos::DosError.
    SiteSummary Run();

private:
    // The steps of Run, in their order.
    // Every folder of the site, checked, the sub-folders made when missing.
    void OpenFolders();
    // The names the links lead to, as they are on disk.
    SiteNames NamesOnDisk() const;
    // The files of the earlier runs, read from their lists; then the page
    // list of this run begun with them, before anything is written.
    void ReadEarlierLists();
    void StartPageList();
    // The pictures, before the person pages that show those copied.
    void CopyPictures();
    // The pages of every kind of the list, in its order.
    // digestsReady: called once the kinds' pages are counted, before the
    // first page is made (the digests are worked out meanwhile).
    void WritePages(const PageInputs& inputs, const std::function<void()>& digestsReady);
    // The style sheet and the home page's background, each written when
    // missing or left by an earlier run; the user's own stays.
    void WriteStyleSheet(SiteRecord& record);
    void WriteBackground();
    // The home page's links; false when it is kept as it was (a link, a
    // folder, unreadable), which is then an unwritten file.
    bool WriteHomePage(const SiteNames& names);
    // index.html, the front door that web servers show first, unless the
    // user made one.
    void WriteFrontDoor(const PageRenderer& pages, const SiteNames& names);
    void WriteSitemap(const SiteNames& names, bool homeLeft);
    // The files of an earlier run that this one did not write, when they
    // are still as written; the others are counted as kept.
    void RemoveStalePages();
    // The page list, after the record when the run wrote all it had to.
    void WritePageList(SiteRecord record, std::size_t surnames, bool homeLeft);

    PageFolder& Opened(app::Folder f) const { return *folders_[static_cast<std::size_t>(f)]; }

    void Begin(Stage s, std::size_t total) {
        if (sink_) sink_->Begin(s, total);
    }
    void Advance(Stage s, std::size_t done) {
        if (sink_) sink_->Advance(s, done);
    }
    // Replaces what an earlier run appended to index.htm, or appends it;
    // false when the page already held it.
    bool UpdateHomePage(PageFolder& site, const SiteNames& names);

    // Writes one file of the site; a failure is noted and the others go on.
    // made: the inode of the content already made at that name
    // (PageFolder::MadeAhead). False when it could not be written.
    // known: what is known of the file already (its digest; whether it is
    // in the page list).
    struct Known {
        std::uint64_t digest = 0, inputs = 0;
        bool listed = false;
    };
    bool Put(PageFolder& folder, const std::string& name, std::string_view content,
             std::optional<std::uint64_t> made = std::nullopt, std::optional<Known> known = std::nullopt);
    // A page an earlier run made from the same inputs, when its list says
    // so: what it wrote; null otherwise. Safe to call while pages are
    // written.
    // (The place of the line in earlier_, kNoLine for none.)
    std::uint32_t MadeBefore(const PageFolder& folder, const std::string& name, std::uint64_t inputs) const;
    // Whether that page is still the file the run left: the file of that
    // very name, regular, of the same inode and size (a page is replaced
    // through a new file whenever it is written). Looked at once for every
    // page of the earlier list, as the folders are opened (before this run
    // writes a page): safe to call while pages are written.
    bool StillAsLeft(std::uint32_t before) const { return asLeft_[before] != 0; }
    void LookAtEarlierPages();
    // Such a page kept as it is, as written by this run.
    void KeepPage(std::uint32_t before);
    // Whether an earlier run recorded the bytes now in the file name of
    // folder as its own (an older list, which records none, counts when
    // olderCounts).
    bool WrittenBefore(const PageFolder& folder, const std::string& name, bool olderCounts) const;
    // What the earlier runs wrote in the file of that folder key and name,
    // in any letters: the lines [first, second) of earlier_.
    std::pair<std::size_t, std::size_t> Earlier(std::string_view key, std::string_view name) const;
    // The key of a folder in the page list, and the folder of a line of
    // earlier_ (null for none).
    const char* KeyOf(const PageFolder& folder) const;
    PageFolder* FolderOf(const FileTable::Row& line) const;

    PublicTree& tree_;
    ProgressSink* sink_;
    std::string fingerprint_;
    std::optional<std::string> siteAddress_;
    std::string siteHost_;                                                // the host path of the site folder
    std::array<std::unique_ptr<PageFolder>, app::kFolderCount> folders_;  // in the order of app::kSiteFolders
    std::vector<std::string> mapped_;            // the public pages written, by path, for the site map
    std::vector<PictureSource> pictureSources_;  // the picture files copied, as read
    std::uint64_t homeDigest_ = 0;               // of the home page as left
    SiteSummary summary_;
    // The files written (or tried), each as the digest of its folder's key
    // and its name in capitals (a file of an earlier run whose digest is
    // among them is never removed as stale).
    std::uint64_t WroteDigest(const PageFolder& folder, const std::string& name) const;
    void Wrote(const PageFolder& folder, const std::string& name);
    std::vector<std::uint64_t> wrote_;
    // The page list: as the earlier runs left it (the record of the last,
    // and every file), and as this run goes.
    std::optional<SiteRecord> before_;
    std::optional<ListAsRead> listRead_;  // the list beside GEDCOM.GED as read, when it holds every earlier file
    FileTable earlier_;                   // in the order of SameFileBefore (site_writer.cpp)
    // The last line of each file of earlier_, found by folder key and name
    // as spelt there: its place in earlier_, in an open table of twice as
    // many slots (kNoLine where none).
    static constexpr std::uint32_t kNoLine = 0xFFFFFFFF;
    static std::size_t SpeltHash(std::string_view key, std::string_view name) {
        return std::hash<std::string_view>()(name) * 31 + std::hash<std::string_view>()(key);
    }
    std::uint32_t LastSpelt(std::string_view key, std::string_view name) const;
    std::vector<std::uint32_t> lastOf_;
    std::vector<bool> kept_;  // of earlier_: the pages this run kept as they were
    // Of earlier_: the last line of a file whose file is still as that
    // line says (StillAsLeft).
    std::vector<std::uint8_t> asLeft_;
    std::unique_ptr<PageJournal> journal_;
    // The files this run wrote, in order, each in a few bytes until the
    // list is written: one kept as an earlier run left it by its place in
    // earlier_, another with kWritten and its place in written_, which
    // holds its folder, its name and what was written.
    static constexpr std::uint32_t kWritten = 0x80000000;
    void List(const WrittenFile& file);
    std::vector<std::uint32_t> listed_;
    FileTable written_;
    std::vector<WrittenFile> failed_;  // the files it could not write
    bool oldList_ = false;             // an older list in the site, to remove
    bool prepared_ = false;
    // The lists being read aside (ReadListsAside), until Run waits for them.
    void ReadLists();
    void WaitForLists();
    std::future<void> lists_;
    bool listsRead_ = false;
    // What the pages were made from, let go with the writer (or never, at
    // the end of a program: see GenerateSite).
    std::unique_ptr<const PageRenderer> pages_;
    std::unique_ptr<PageDigests> digests_;
};

}  // namespace pagegen
