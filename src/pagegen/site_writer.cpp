/*
 * Makes the site in one pass: GenerateSite checks the inputs, maps the GEDCOM file and reads it
 * into a tree, then SiteWriter::Run renders and writes the pages folder by folder. One string
 * serves as the buffer of the pages in turn, cleared before each. The home page comes last, so an
 * exception thrown earlier leaves it as it was. Progress goes to an optional sink, stage by stage.
 */
#include "pagegen/site_writer.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

#include "app/site_layout.h"
#include "pagegen/page_folder.h"
#include "pagegen/pages.h"
#include "pagegen/style_sheet.h"
#include "platform/dos_drive.h"
#include "platform/dos_error.h"
#include "platform/host_file.h"

namespace pagegen {

namespace {

// A link to a folder counts as one, since stat follows links; a path that cannot be examined does
// not.
bool IsFolder(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// With no slash, rfind gives npos, which plus one wraps to 0, and the whole path is returned.
std::string LastName(const std::string& hostPath) { return hostPath.substr(hostPath.rfind('/') + 1); }

// A sub-folder of the site: made when it is missing.
std::unique_ptr<PageFolder> OpenSubFolder(const std::string& dosPath) {
    dos::Drive& drive = dos::CurrentDrive();
    std::string host = drive.Resolve(dosPath);
    if (!IsFolder(host)) {
        drive.MakeFolder(dosPath);
        // Looked up again, since the first path was worked out before the folder existed.
        host = drive.Resolve(dosPath);
    }
    return std::make_unique<PageFolder>(host);
}

// The context is the sink GenerateSite hands to ReadTree. It is not tested for null because this
// function is passed only when there is a sink. The total was already given to Begin.
void ReadingProgress(void* context, std::size_t done, std::size_t total) {
    auto* sink = static_cast<ProgressSink*>(context);
    (void)total;
    sink->Advance(Stage::kReading, done);
}

}  // namespace

void SiteWriter::UpdateHomePage(PageFolder& site, const std::string& patro, const std::string& epoux,
                                const std::string& epouses) const {
    std::string name = site.OnDisk(app::kIndexPage);
    std::string path = site.path() + "/" + name;
    std::string page;
    mode_t mode = 0644;
    {
        // O_NONBLOCK keeps the open from waiting if a pipe stands in the page's place; the test
        // below then refuses anything but a regular file.
        platform::FileDescriptor fd(openat(site.fd(), name.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
        if (fd.valid()) {
            struct stat st;
            // A page without any write permission is refused here, because a rename over it needs
            // rights on the folder only and would replace it all the same.
            if (fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode) || (st.st_mode & 0222) == 0)
                throw dos::DosError(dos::kPathFileAccessError, "UpdateHomePage");
            // The new file takes the permissions of the old one; 0644 serves only when there was
            // no page.
            mode = st.st_mode & 07777;
            char buf[65536];
            for (;;) {
                ssize_t n = read(fd.get(), buf, sizeof buf);
                if (n < 0 && errno == EINTR) continue;
                if (n < 0) dos::ThrowErrno(errno, "UpdateHomePage");
                if (n == 0) break;
                page.append(buf, static_cast<std::size_t>(n));
            }
        } else if (errno != ENOENT) {
            // A missing page is no error: the text stays empty and the page is created with the
            // links alone.
            dos::ThrowErrno(errno, "UpdateHomePage");
        }
    }
    // What an earlier run added is replaced, not added again.
    std::size_t marker = page.find(app::kHomeMarker);
    if (marker != std::string::npos) {
        // The cut runs from the start of the marker's line to the end of the page. With "A\r\n"
        // before the marker, the line feed is at 2 and three bytes are kept; with the marker on
        // the first line, nothing is.
        std::size_t lineStart = page.rfind('\n', marker);
        page.resize(lineStart == std::string::npos ? 0 : lineStart + 1);
    }
    // The marker must start a line of its own, otherwise the next run would cut the user's last
    // line along with it.
    if (!page.empty() && page.back() != '\n') page += "\r\n";
    std::size_t families = tree_.families.size(), people = tree_.people.size();
    page += app::kHomeMarker;
    page += "\r\n<P ALIGN=\"CENTER\"><A HREF=\"" + patro + "/index.htm\">Index des patronymes</A> - <A HREF=\"" + epoux +
            "/index.htm\">Liste des &eacute;poux</A> - <A HREF=\"" + epouses +
            "/index.htm\">Liste des &eacute;pouses</A></P>\r\n";
    // Zero takes the singular, as in French: "0 individu", "2 individus".
    page += "<P ALIGN=\"CENTER\">" + std::to_string(people) + (people > 1 ? " individus" : " individu") + " et " +
            std::to_string(families) + (families > 1 ? " familles" : " famille") + "</P>\r\n";

    // Written beside it and renamed over it only when complete.
    platform::ReplaceFile(path, page, mode, "UpdateHomePage");
}

SiteSummary SiteWriter::Run() {
    dos::Drive& drive = dos::CurrentDrive();
    std::string siteHost = drive.Resolve(app::kSiteFolder);
    auto site = std::make_unique<PageFolder>(siteHost);
    auto indiv = OpenSubFolder(app::kIndivFolder);
    auto familles = OpenSubFolder(app::kFamillesFolder);
    auto patro = OpenSubFolder(app::kPatroFolder);
    auto epoux = OpenSubFolder(app::kEpouxFolder);
    auto epouses = OpenSubFolder(app::kEpousesFolder);

    // Links are built from the names the folders and files have on disk, because a host that tells
    // capitals from small letters would not find them under another spelling.
    SiteNames names;
    names.indiv = LastName(indiv->path());
    names.familles = LastName(familles->path());
    names.patro = LastName(patro->path());
    names.epoux = LastName(epoux->path());
    names.epouses = LastName(epouses->path());
    names.home = site->OnDisk(app::kIndexPage);
    names.styleSheet = site->OnDisk(kStyleSheetFile);
    PageRenderer pages(tree_, names);
    std::string page;
    page.reserve(1 << 16);

    Begin(Stage::kIndividuals, tree_.people.size());
    for (std::size_t i = 0; i < tree_.people.size(); ++i) {
        page.clear();
        pages.PersonPage(page, static_cast<int>(i));
        indiv->Write(tree_.people[i].file, page);
        Advance(Stage::kIndividuals, i + 1);
    }
    Begin(Stage::kFamilies, tree_.families.size());
    for (std::size_t i = 0; i < tree_.families.size(); ++i) {
        page.clear();
        pages.FamilyPage(page, static_cast<int>(i));
        familles->Write(tree_.families[i].file, page);
        Advance(Stage::kFamilies, i + 1);
    }
    // One step more than the surnames, for their index. With 3 surnames the total is 4: the index
    // is step 1 and the last page, i = 2, reports step 4.
    Begin(Stage::kSurnames, pages.SurnameCount() + 1);
    page.clear();
    pages.SurnameIndex(page);
    patro->Write(app::kIndexPage, page);
    Advance(Stage::kSurnames, 1);
    for (std::size_t i = 0; i < pages.SurnameCount(); ++i) {
        page.clear();
        pages.SurnamePage(page, i);
        patro->Write(pages.SurnameFile(i), page);
        Advance(Stage::kSurnames, i + 2);
    }
    Begin(Stage::kSpouseLists, 2);
    page.clear();
    // The flag chooses the list: true for the husbands' folder, false below for the wives'.
    pages.SpouseList(page, true);
    epoux->Write(app::kIndexPage, page);
    Advance(Stage::kSpouseLists, 1);
    page.clear();
    pages.SpouseList(page, false);
    epouses->Write(app::kIndexPage, page);
    Advance(Stage::kSpouseLists, 2);

    // The style sheet is written once: a sheet the user changed stays.
    if (!site->Exists(kStyleSheetFile)) site->Write(names.styleSheet, StyleSheet());
    UpdateHomePage(*site, names.patro, names.epoux, names.epouses);

    SiteSummary summary;
    summary.people = tree_.people.size();
    summary.families = tree_.families.size();
    // The summary takes NamedSurnames, whereas the loop above ran over SurnameCount.
    summary.surnames = pages.NamedSurnames();
    // The name is asked for again because the home page may not have existed until the call above.
    summary.homePage = siteHost + "/" + site->OnDisk(app::kIndexPage);
    return summary;
}

SiteSummary GenerateSite(ProgressSink* sink) {
    dos::Drive& drive = dos::CurrentDrive();
    // Both inputs are checked before anything is written.
    platform::FileDescriptor fd = platform::OpenRegularFile(drive.Resolve(app::kGedcomFile), "ReadGedcom");
    struct stat st;
    // The size is taken from the open descriptor, so it belongs to the very file that is mapped.
    if (fstat(fd.get(), &st) != 0) dos::ThrowErrno(errno, "ReadGedcom");
    platform::MappedFile gedcom(fd.get(), static_cast<std::size_t>(st.st_size), "ReadGedcom");
    gedcom.Advise(MADV_SEQUENTIAL);
    // A mapping stays valid after its descriptor is closed. It is declared before the tree, so it
    // also outlasts it.
    fd.Close();
    std::string siteHost = drive.Resolve(app::kSiteFolder);
    // Only the sub-folders are made when missing; the site folder itself must exist.
    if (!IsFolder(siteHost)) throw dos::DosError(dos::kPathNotFound, "OpenSiteFolder");

    // The reading stage is counted in bytes of the file, the later ones in pages.
    if (sink) sink->Begin(Stage::kReading, gedcom.view().size());
    gedcom::Tree tree = gedcom::ReadTree(gedcom.view(), sink ? ReadingProgress : nullptr, sink);
    SiteWriter writer(tree, sink);
    return writer.Run();
}

}  // namespace pagegen
