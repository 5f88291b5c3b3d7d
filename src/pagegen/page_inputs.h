// What each page is made from, as a 64-bit digest, worked out from the
// public tree and the renderer's lists without rendering anything: a page
// whose digest is the one recorded for it by the run that wrote it is the
// same page again. Each record gets two digests once: all of it (what its
// own page shows) and what a link to it shows (its name, years, file and
// whether it is living); a page's digest is its record's own, those of the
// records it links to, and how they are laid out (the parts of a cut list,
// the entries in each). A field added to the public tree joins the digest
// of its record here (the sizes checked in page_inputs.cpp tell when one
// is added).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "pagegen/pages.h"

namespace pagegen {

// Mixes values, in order, into one digest (not for secrets).
class InputHash {
public:
    explicit InputHash(std::uint64_t seed = 0) : h_(seed ^ 0x6A09E667F3BCC909ull) {}
    InputHash& Num(std::uint64_t v);
    InputHash& Text(std::string_view s);
    // Never 0, which stands for "no digest".
    std::uint64_t value() const { return h_ ? h_ : 1; }

private:
    std::uint64_t h_;
};

class PageDigests {
public:
    // The renderer must be prepared (its lists worked out) and outlive this.
    // The digests of the records are worked out by Compute, before any
    // other call (it only reads the renderer and the tree, so it may run on
    // another thread while the renderer is read elsewhere).
    explicit PageDigests(const PageRenderer& pages);
    void Compute();

    std::uint64_t PersonPage(int person) const;
    std::uint64_t FamilyPage(int family) const;
    std::uint64_t DescendantPage(std::size_t page) const;
    std::uint64_t SurnameIndex() const;
    std::uint64_t SurnamePage(std::size_t surname, std::size_t part) const;
    std::uint64_t SpouseList(bool husbands, std::size_t page) const;
    std::uint64_t PersonIndex(std::size_t page) const;
    std::uint64_t SourceIndex() const;
    std::uint64_t SourcePage(std::size_t source) const;
    std::uint64_t PlacePage(std::size_t page) const;
    // Worked out on each call, over everyone: it is called once a run.
    std::uint64_t StatisticsPage() const;

private:
    using PlaceEvent = PageRenderer::PlaceEvent;
    // All of a person's record, all of a family's (each of its own item,
    // so that they are worked out in halves); then the lists' layouts and
    // the places.
    std::uint64_t PersonDigest(std::size_t person) const;
    std::uint64_t FamilyDigest(std::size_t family) const;
    void PartsAndPlaces();
    void Events(InputHash& h, const gedcom::List<PublicEvent>& events) const;
    void Citations(InputHash& h, const gedcom::List<gedcom::Citation>& citations) const;
    void Notes(InputHash& h, const gedcom::List<gedcom::NoteIndex>& notes) const;
    // A record's citations, pictures as named and as copied, in that order.
    void Attached(InputHash& h, const gedcom::List<gedcom::Citation>& citations,
                  const gedcom::List<gedcom::Media>& media, const gedcom::List<PublicPicture>& pictures) const;
    // A family as a person's page shows it: the family, its spouses and
    // children as linked.
    void Block(InputHash& h, int family) const;
    void Spouses(InputHash& h, const gedcom::Family& f) const;
    void Entry(InputHash& h, const PlaceEvent& e) const;
    std::uint64_t Link(int person) const { return person == gedcom::kNone ? 0 : link_[person]; }
    std::string_view PersonFile(int person) const;
    std::string_view FamilyFile(int family) const;

    const PageRenderer& r_;
    const PublicTree& tree_;
    std::vector<std::uint64_t> note_, source_, person_, link_, family_, place_;
    // Of each family, as Block shows it; of each person, their unions and
    // descendants over three generations, as their page shows them.
    std::vector<std::uint64_t> block_, descendants_;
    std::uint64_t placeIndex_ = 0, placeIndexParts_ = 0, indexParts_ = 0, spouseParts_[2] = {0, 0};
    std::vector<std::uint64_t> surnameParts_;
    // The file of each place's first page, by the place as events name it.
    std::unordered_map<std::string_view, std::string_view> placeFile_;
};

}  // namespace pagegen
