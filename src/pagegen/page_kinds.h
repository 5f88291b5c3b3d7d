// The kinds of page of the site, in one list, in the order they are
// written: for each, the folder its pages go in, how many there are and how
// each is named and made, whether they go on the site map, the progress
// stage they count in, and its links in the navigation bar and on the home
// page. The site writer, the navigation bar, the home page's links and the
// progress window all read it: a new kind of page is the file that renders
// it and one line of the list (page_kinds.cpp). A kind that tells what
// each of its pages is made from (PageSet::inputs) has a page made again
// only when that changed; one that does not has all of them made each run.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>

#include "app/site_layout.h"
#include "pagegen/generator.h"
#include "pagegen/pages.h"

namespace pagegen {

class PageDigests;

// What a kind is made from once the renderers are ready.
struct PageInputs {
    const PublicTree& tree;
    const PageRenderer& pages;
    const SiteNames& names;
    // What the pages are made from (pagegen/page_inputs.h).
    const PageDigests& digests;
};

// The pages of one kind in a run.
struct PageSet {
    std::size_t count = 0;
    std::function<std::string(std::size_t)> name;
    // Called on another thread than the writer's: it only reads.
    std::function<void(std::string&, std::size_t)> make;
    // Which of them are public, for the site map; nothing: all of them.
    std::function<bool(std::size_t)> published = {};
    // The progress: how many steps they count for in their stage, and how
    // many of them are done once page k is written; nothing: a step a page.
    std::size_t steps = 0;
    std::function<std::size_t(std::size_t)> stepsDone = {};

    // The digest of what page k is made from (pagegen/page_inputs.h),
    // cheap to work out and never 0: a page whose digest and file are as
    // an earlier run left them is not made again (make must then be able
    // to make a page twice). Nothing: every page is made each run.
    std::function<std::uint64_t(std::size_t)> inputs = {};

    std::size_t Steps() const { return stepsDone ? steps : count; }
    std::size_t StepsDone(std::size_t k) const { return stepsDone ? stepsDone(k) : k + 1; }
};

struct PageKind {
    const char* name;  // what they are, in French
    app::Folder folder;
    PageSet (*pages)(const PageInputs&);
    // Whether those of them that are public go on the site map.
    bool mapped;
    // The label of its progress stage, in UTF-8: kinds next to each other
    // with the same label count in the same stage.
    const char* stage;
    // The links to its folder's index.htm: in every page's navigation bar,
    // on the home page (in HTML, with entities); none when nothing.
    const char* nav = nullptr;
    const char* homeLink = nullptr;
};

std::span<const PageKind> PageKinds();

// The stages of the progress, the reading included, and the label of each
// (in UTF-8); the stage a kind of the list counts in.
std::size_t StageCount();
const char* StageLabel(Stage stage);
Stage StageOf(std::size_t kind);
// The stage of the kind named so (the first when none is).
Stage StageOf(const char* kindName);

// The most stages the progress window has room for.
inline constexpr std::size_t kMostStages = 8;

}  // namespace pagegen
