// The pictures on the pages (of a person, an event, a family, a source, a
// note) and the gallery: every picture shown, once, by its title, each
// with the pages it is shown on.
#include <algorithm>

#include "gedcom/unicode.h"
#include "pagegen/html.h"
#include "pagegen/pages.h"

namespace pagegen {

namespace {

// A picture's name when the tree gives it no title: its copy's, without
// its kind ("acte-naissance").
std::string FileTitle(const std::string& copy) { return copy.substr(0, copy.rfind('.')); }

}  // namespace

// The two lists run in parallel: picture k is the published copy of media k. The title comes from
// the tree's media and the file names from the copy, so reordering or filtering one list alone
// would put titles under the wrong images. The loop stops at the end of the shorter list.
void PageRenderer::Figures(std::string& out, const gedcom::List<gedcom::Media>& media,
                           const gedcom::List<PublicPicture>& pictures, std::string_view alt) const {
    for (std::size_t k = 0; k < pictures.size() && k < media.size(); ++k) {
        const PublicPicture& m = pictures[k];
        const std::string& title = media[k].title;
        if (m.file.empty()) continue;  // never a broken image
        // The path climbs one folder first, so the page using it has to sit in a folder directly
        // under the site's root.
        const std::string picture = "../" + names_[app::Folder::kImages] + "/" + m.file;
        out += "<figure class=\"image\">";
        // A thumbnail leads to the picture itself.
        if (!m.thumbnail.empty())
            out += "<a href=\"" + picture + "\"><img src=\"../" + names_[app::Folder::kImages] + "/" + m.thumbnail +
                   "\" width=\"" + std::to_string(m.thumbnailWidth) + "\" height=\"" +
                   std::to_string(m.thumbnailHeight) + "\" alt=\"";
        else out += "<img src=\"" + picture + "\" alt=\"";
        // The caller's alt text stands in only when the tree gives no title. The caption below has
        // no such fallback: an untitled picture gets no figcaption at all.
        AppendEscaped(out, title.empty() ? alt : std::string_view(title));
        out += "\" loading=\"lazy\">";
        if (!m.thumbnail.empty()) out += "</a>";
        if (!title.empty()) {
            out += "<figcaption>";
            AppendEscaped(out, title);
            out += "</figcaption>";
        }
        out += "</figure>\n";
    }
}

// The figures are built in a string of their own first, because Figures can skip each entry.
// Testing that string, and not the size of the lists, avoids an "Images" heading with nothing
// under it.
void PageRenderer::Pictures(std::string& out, const gedcom::List<gedcom::Media>& media,
                            const gedcom::List<PublicPicture>& pictures, std::string_view alt) const {
    std::string figures;
    Figures(figures, media, pictures, alt);
    if (!figures.empty()) out += "<section>\n<h2>Images</h2>\n" + figures + "</section>\n";
}

// A note with no entry in the map adds nothing. The figures come without a section or heading, so
// they can stand inside whatever the caller is writing.
void PageRenderer::NoteFigures(std::string& out, gedcom::NoteIndex note) const {
    auto it = tree_.notePictures.find(note);
    if (it != tree_.notePictures.end()) Figures(out, it->second.media, it->second.pictures, "Image de la note");
}

// Fills gallery_ and galleryParts_, which GalleryPage reads, so it has to run before any gallery
// page is written. Pictures are merged by the name of their copy, then titled, sorted and split
// into pages.
void PageRenderer::PrepareGallery() {
    std::unordered_map<std::string, std::size_t> byFile;  // the copy's name -> its entry
    ForEachShownPicture(tree_, [&](const gedcom::Media& m, const PublicPicture& picture, PictureHome home) {
        if (picture.file.empty()) return;
        // The value offered is the index a new entry would get. With two entries present, a new
        // file gets 2 and is pushed at 2; a file already known keeps its old index and nothing is
        // pushed.
        auto [it, added] = byFile.emplace(picture.file, gallery_.size());
        // The entry keeps the picture's address, not a copy, so the picture has to stay in place
        // for as long as gallery_ is used.
        if (added) gallery_.push_back({&picture, {}, {}});
        GalleryEntry& entry = gallery_[it->second];
        // The first title the tree gives it.
        if (entry.title.empty()) entry.title = m.title;
        // A picture attached twice to the same person, family or source lists that page once.
        if (std::find(entry.homes.begin(), entry.homes.end(), home) == entry.homes.end()) entry.homes.push_back(home);
    });
    // This waits until each use has been seen, so that a title met late still wins over the file
    // name. An untitled "acte-naissance.jpg" becomes "acte-naissance".
    for (GalleryEntry& e : gallery_)
        if (e.title.empty()) e.title = FileTitle(e.picture->file);
    // In French order of their titles, then as they were met.
    std::vector<std::string> titles;
    titles.reserve(gallery_.size());
    for (const GalleryEntry& e : gallery_) titles.emplace_back(e.title);
    std::vector<GalleryEntry> sorted;
    sorted.reserve(gallery_.size());
    // FrenchOrder works on indices, so the entries can be moved one by one into their new places.
    // The old vector holds moved-from entries until it is replaced.
    for (std::size_t i : FrenchOrder(titles)) sorted.push_back(std::move(gallery_[i]));
    gallery_ = std::move(sorted);
    // No picture, no gallery.
    if (!gallery_.empty()) galleryParts_ = SplitByCount(gallery_.size(), kPicturesPerPage, app::kIndexPage);
}

// The page argument is an index into galleryParts_ and is not checked. An empty gallery leaves no
// parts, so there is then no valid page to ask for.
void PageRenderer::GalleryPage(std::string& out, std::size_t page) const {
    const ListPart& part = galleryParts_[page];
    std::string title = "Galerie d'images";
    if (part.number) title += " (" + std::to_string(part.number) + ")";
    Head(out, title);
    out += "<h1>";
    AppendEscaped(out, title);
    out += "</h1>\n";
    std::size_t n = gallery_.size();
    out += "<p>" + FrenchNumber(n) + (n > 1 ? " images" : " image") + ", chacune avec les pages où elle paraît.</p>\n";
    PartLinks(out, galleryParts_, page, nullptr);
    out += "<ul class=\"galerie\">\n";
    const std::string images = "../" + names_[app::Folder::kImages] + "/";
    for (std::size_t i = part.begin; i < part.end; ++i) {
        const GalleryEntry& e = gallery_[i];
        const PublicPicture& m = *e.picture;
        // The link leads to the full picture even when there is no thumbnail. Width and height are
        // written for a thumbnail only, since those are the sizes used here.
        out += "<li><figure class=\"image\"><a href=\"" + images + m.file + "\">";
        const bool thumbnail = !m.thumbnail.empty();
        out += "<img src=\"" + images + (thumbnail ? m.thumbnail : m.file) + "\"";
        if (thumbnail)
            out += " width=\"" + std::to_string(m.thumbnailWidth) + "\" height=\"" + std::to_string(m.thumbnailHeight) +
                   "\"";
        out += " alt=\"";
        AppendEscaped(out, e.title);
        out += "\" loading=\"lazy\"></a><figcaption>";
        AppendEscaped(out, e.title);
        out += "<br>\n";
        for (std::size_t h = 0; h < e.homes.size(); ++h) {
            if (h) out += ", ";
            const PictureHome& home = e.homes[h];
            if (home.kind == PictureHome::Kind::kPerson) {
                PersonLink(out, home.index, false);
            } else if (home.kind == PictureHome::Kind::kFamily) {
                // FamilyLink leaves its anchor open, so the text and the closing tag are added
                // here.
                FamilyLink(out, home.index);
                out += "Famille ";
                AppendEscaped(out, SpousesText(tree_.families[home.index].record, false));
                out += "</a>";
            } else {
                const PublicSource& s = tree_.sources[home.index];
                out += "<a href=\"../" + names_[app::Folder::kSources] + "/" + s.file + "\">Source ";
                AppendEscaped(out, SourceTitle(s.record));
                out += "</a>";
            }
        }
        out += "</figcaption></figure></li>\n";
    }
    out += "</ul>\n";
    PartLinks(out, galleryParts_, page, nullptr, true);
    Foot(out);
}

}  // namespace pagegen
