// The normalisation as the menu runs it: GEDCOM.GED in the DOS current
// folder rewritten in place (safely: see normalise_engine.h), with the
// progress window "CONVERSION DE VOTRE GEDCOM".
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

#include "rewrite/normalise_engine.h"

namespace site {

// Hides the pointer, opens the progress window (which names the file by
// stem, as the check gave it), rewrites GEDCOM.GED, closes the window. A
// failure throws dos::DosError with GEDCOM.GED untouched; the window is then
// left for the fatal report to cover.
void NormaliseGedcom(const std::string& stem);

// The progress window. As an observer of the engine it keeps the state of
// every element and draws it on the screen model at most once a frame (and
// always at the end of each phase), so that the display costs nothing
// measurable on a file of millions of lines.
class ProgressWindow : public gedcom::ProgressObserver {
public:
    // frame: the least time between two drawings; zero draws at every event.
    explicit ProgressWindow(std::string stem, std::chrono::nanoseconds frame = std::chrono::milliseconds(16));

    void Open();
    void Close();

    void PhaseStarted(gedcom::Phase phase, const gedcom::PhaseInfo& info) override;
    void RecordSeen(gedcom::RecordKind kind, std::string_view record, std::uint64_t lines) override;
    void RecordWritten(gedcom::RecordKind kind, std::string_view number, std::uint64_t lines) override;
    void Lines(std::uint64_t lines) override;
    void PhaseEnded(gedcom::Phase phase, std::uint64_t lines) override;

    // The filled cells of a 68-cell bar at number n of highest: n × 68 /
    // highest rounded to the nearest integer, a half to the even one.
    static int BarWidth(std::string_view n, std::string_view highest);

private:
    void Tick();
    void Draw();
    void DrawSpinner();
    int SpinnerState() const;

    std::string stem_;
    std::chrono::nanoseconds frame_;
    std::chrono::steady_clock::time_point lastDraw_{};
    unsigned calls_ = 0;
    int handle_ = 0;

    bool secondPass_ = false;
    gedcom::RecordKind writing_ = gedcom::RecordKind::kNone;
    std::uint64_t readLines_ = 0;     // first pass
    std::uint64_t writtenLines_ = 0;  // second pass
    // Record numbers tried in the second pass (modulo 4, all the spinner needs).
    unsigned triedBefore_ = 0;  // by the finished kinds
    unsigned tried_ = 0;        // by the kind being written
    std::uint64_t unnumbered_ = 0;
    std::uint64_t drawnEvents_ = UINT64_MAX;
    std::uint64_t events_ = 0;  // events seen; the spinner is drawn again when it changed
    std::uint8_t colours_ = 0;  // the colours set last

    std::string_view individual_, family_;  // the last records seen
    bool individualDirty_ = false, familyDirty_ = false;

    std::string highest_;
    std::string number_;
    bool numberDirty_ = false;
};

}  // namespace site
