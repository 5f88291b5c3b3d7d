/*
 * Rewrites GEDCOM.GED through the normalising engine while a window shows how far it has got. The
 * engine calls the observer methods, which mostly store counts and record names and raise dirty
 * flags; Draw later paints what is flagged and refreshes the screen. Tick and Lines hold drawing
 * back to the frame interval, and PhaseEnded draws at once so that the final figures of a phase
 * appear. Open must come before the events, and the header phase before the record phases, because
 * it switches the display to the second pass.
 */
#include "site/normalise_gedcom.h"

#include <cmath>
#include <string>

#include "app/site_layout.h"
#include "platform/dos_drive.h"
#include "platform/dos_files.h"
#include "screen/screen.h"
#include "ui/console.h"
#include "ui/machine.h"
#include "ui/toolkit.h"

namespace site {

namespace {

// From column 7, 68 cells end at column 74, inside the interior that ends at column 76.
constexpr int kBarCells = 68;
constexpr char kFullBlock = '\xDB';
constexpr char kLightShade = '\xB0';
// The widest counter that stays inside the window (columns 39 to 76).
constexpr std::size_t kCounterWidth = 38;

// Two digits are enough because 100 is a multiple of 4: "1234" gives 34 % 4 = 2. Numbers of any
// length therefore work without overflow.
unsigned Mod4(std::string_view digits) {
    unsigned v = 0;
    std::size_t from = digits.size() > 2 ? digits.size() - 2 : 0;
    for (std::size_t i = from; i < digits.size(); ++i) v = v * 10 + static_cast<unsigned>(digits[i] - '0');
    return v % 4;
}

// Any 19-digit number is below 2^64, whereas some 20-digit ones are not, so the digit count alone
// decides.
bool FitsU64(std::string_view digits) { return digits.size() <= 19; }

// Expects decimal digits only, at most 19 of them as FitsU64 checks; there is no overflow test
// here.
std::uint64_t ToU64(std::string_view digits) {
    std::uint64_t v = 0;
    for (char c : digits) v = v * 10 + static_cast<std::uint64_t>(c - '0');
    return v;
}

long double ToLongDouble(std::string_view digits) {
    long double v = 0;
    for (char c : digits) v = v * 10 + (c - '0');
    return v;
}

// Ends with PrintLine, so the cursor is left at the start of the next row and the screen's current
// colours are changed.
void Put(int row, int col, int fore, int back, const std::string& text) {
    ui::Color(fore, back);
    ui::Locate(row, col);
    ui::PrintLine(text);
}

}  // namespace

// Gives 0 when there is nothing to divide by or no number yet. Numbers of up to 19 digits are
// computed exactly in integers, longer ones in floating point, and the result is held between 0
// and 68.
int ProgressWindow::BarWidth(std::string_view n, std::string_view highest) {
    if (highest.empty() || highest == "0" || n.empty()) return 0;
    int w;
    if (FitsU64(n) && FitsU64(highest)) {
        // 128 bits are needed because a 19-digit number times 68 no longer fits in 64.
        unsigned __int128 num = static_cast<unsigned __int128>(ToU64(n)) * kBarCells;
        unsigned __int128 den = ToU64(highest);
        unsigned __int128 q = num / den, r = num % den;
        // Rounds half to even: 3 of 8 is 25.5 and goes up to 26, while 1 of 8 is 8.5 and stays at
        // 8.
        if (2 * r > den || (2 * r == den && (q & 1))) ++q;
        w = q > kBarCells ? kBarCells : static_cast<int>(q);
    } else {
        long double x = ToLongDouble(n) * kBarCells / ToLongDouble(highest);
        // In the default rounding mode nearbyint also takes a half to the even integer, matching
        // the exact branch.
        w = static_cast<int>(std::nearbyint(x));
    }
    return w < 0 ? 0 : (w > kBarCells ? kBarCells : w);
}

ProgressWindow::ProgressWindow(std::string stem, std::chrono::nanoseconds frame)
    : stem_(std::move(stem)), frame_(frame) {}

void ProgressWindow::Open() {
    handle_ = ui::UiFreeWindowHandle();
    ui::UiOpenWindow(handle_, ui::DialogWindow(5, 5, 20, 76, "CONVERSION DE VOTRE GEDCOM"));
    ui::UiWindowPrint(ui::PrintMode::kCentred, "");
    ui::UiWindowPrint(ui::PrintMode::kCentred, "Lecture " + stem_ + ".GED");
    ui::UiWindowRule(3);
    ui::UiWindowRule(6);
    ui::UiWindowRule(11);
    ui::UiWindowPrint(ui::PrintMode::kCentred, "");
    ui::UiWindowPrint(ui::PrintMode::kCentred, "Convertion de votre GEDCOM en cours patience ...");
    ui::Color(0, 7);
    // Kept in step with the Color call above, since the spinner takes its colours from here.
    colours_ = ui::MakeAttr(0, 7);
    ui::M().Refresh();
    lastDraw_ = std::chrono::steady_clock::now();
}

void ProgressWindow::Close() {
    ui::UiCloseWindow(handle_);
    handle_ = 0;
    ui::M().Refresh();
}

// Gives 0 before any step, then cycles 1, 2, 3, 4: the fifth step gives 1 again. Only the sum
// modulo 4 matters, which is why some of its terms can be stored already reduced.
int ProgressWindow::SpinnerState() const {
    std::uint64_t steps = readLines_ + writtenLines_ + triedBefore_ + tried_ + unnumbered_;
    if (steps == 0) return 0;
    return static_cast<int>((steps - 1) % 4) + 1;
}

void ProgressWindow::DrawSpinner() {
    // The counter starts at its largest value, so the first call never looks already drawn. After
    // that, a redraw with no new event leaves the symbol alone.
    if (drawnEvents_ == events_) return;
    drawnEvents_ = events_;
    int state = SpinnerState();
    if (state == 0) return;
    // Each symbol is three characters wide and so fully covers the one before it.
    static const char* const kSymbols[] = {" \xB3 ", " / ", "\xC4\xC4\xC4", " \\ "};
    // The Put calls in Draw may have changed the current colours, so the spinner sets its own
    // again from the stored attribute.
    ui::Color(colours_ & 0x0F, (colours_ >> 4) & 7);
    ui::Locate(9, 39);
    ui::Print(kSymbols[state - 1]);
}

// Paints only the elements whose dirty flag is set, then clears the flags. Several events between
// two drawings therefore cost one painting, with the latest values.
void ProgressWindow::Draw() {
    if (!secondPass_) {
        if (individualDirty_)
            Put(14, 17, 0, 7,
                "Individu N\xF8 " + gedcom::RecordKeyOf(individual_, gedcom::RecordKind::kIndividual) + " trait\x82");
        // The final "e" is a separate literal because it is a hexadecimal digit and would
        // otherwise be read as part of the \x82 escape.
        if (familyDirty_)
            Put(18, 17, 0, 7,
                "Famille N\xF8 " + gedcom::RecordKeyOf(family_, gedcom::RecordKind::kFamily) +
                    " trait\x82"
                    "e");
        individualDirty_ = familyDirty_ = false;
    } else if (numberDirty_ && writing_ != gedcom::RecordKind::kNone) {
        bool individuals = writing_ == gedcom::RecordKind::kIndividual;
        std::string counter = " " + number_ + "/ " + highest_;
        if (counter.size() > kCounterWidth) counter.resize(kCounterWidth);
        Put(individuals ? 12 : 16, 39, 0, 7, counter);
        // Full blocks go over the shaded cells that PhaseStarted laid down, and the rest of the
        // bar stays shaded.
        Put(individuals ? 14 : 18, 7, 1, 7,
            std::string(static_cast<std::size_t>(BarWidth(number_, highest_)), kFullBlock));
        numberDirty_ = false;
    }
    DrawSpinner();
    ui::M().Refresh();
    lastDraw_ = std::chrono::steady_clock::now();
}

// With a frame interval set, the clock is read on one call in 256, which keeps the cost per record
// low. A zero interval skips the countdown and draws on every call.
void ProgressWindow::Tick() {
    if (frame_.count() != 0 && (++calls_ & 255) != 0) return;
    if (std::chrono::steady_clock::now() - lastDraw_ >= frame_) Draw();
}

void ProgressWindow::PhaseStarted(gedcom::Phase phase, const gedcom::PhaseInfo& info) {
    switch (phase) {
        case gedcom::Phase::kReading: secondPass_ = false; break;
        case gedcom::Phase::kWritingHeader:
            secondPass_ = true;
            writing_ = gedcom::RecordKind::kNone;
            break;
        case gedcom::Phase::kWritingIndividuals:
        case gedcom::Phase::kWritingFamilies: {
            bool individuals = phase == gedcom::Phase::kWritingIndividuals;
            writing_ = individuals ? gedcom::RecordKind::kIndividual : gedcom::RecordKind::kFamily;
            // Copied because the counter and the bar need it for the whole phase.
            highest_ = std::string(info.highest);
            // Clears the number of the previous kind so that it cannot be drawn against the new
            // highest one.
            number_.clear();
            numberDirty_ = false;
            tried_ = 0;
            unnumbered_ = 0;
            Put(individuals ? 12 : 16, 7, 0, 7,
                individuals ? "Ecriture des individus en cours" : "Ecriture des familles en cours");
            Put(individuals ? 14 : 18, 7, 8, 7, std::string(kBarCells, kLightShade));
            colours_ = ui::MakeAttr(8, 7);
            break;
        }
        case gedcom::Phase::kCommitting: break;
    }
}

void ProgressWindow::RecordSeen(gedcom::RecordKind kind, std::string_view record, std::uint64_t lines) {
    readLines_ = lines;
    ++events_;
    if (kind == gedcom::RecordKind::kIndividual) {
        // The views are stored without copying the bytes, so the record's text must stay valid
        // until Draw has used it.
        individual_ = record;
        individualDirty_ = true;
    } else {
        family_ = record;
        familyDirty_ = true;
    }
    Tick();
}

void ProgressWindow::RecordWritten(gedcom::RecordKind, std::string_view number, std::uint64_t lines) {
    // The line count is a running total and is assigned, not added.
    writtenLines_ = lines;
    ++events_;
    if (number.empty()) {
        ++unnumbered_;
    } else {
        // Every number up to this one has been tried.
        number_.assign(number);
        numberDirty_ = true;
        // Taken from the number itself rather than counted up, so gaps in the numbering also count
        // as steps.
        tried_ = Mod4(number);
        colours_ = ui::MakeAttr(1, 7);
    }
    Tick();
}

void ProgressWindow::Lines(std::uint64_t lines) {
    (secondPass_ ? writtenLines_ : readLines_) = lines;
    ++events_;
    // Looks at the clock on every call, without the countdown that Tick uses.
    if (std::chrono::steady_clock::now() - lastDraw_ >= frame_) Draw();
}

void ProgressWindow::PhaseEnded(gedcom::Phase phase, std::uint64_t lines) {
    if (phase == gedcom::Phase::kCommitting) return;
    (phase == gedcom::Phase::kReading ? readLines_ : writtenLines_) = lines;
    ++events_;
    // Must come before writing_ is reset below, because Draw skips the counter and the bar when no
    // kind is being written.
    Draw();
    if (phase == gedcom::Phase::kWritingIndividuals || phase == gedcom::Phase::kWritingFamilies) {
        // Folds the finished kind into the carried total without moving the spinner: 3 + 2 + 4 = 9
        // is kept as 1, the same position in the cycle of four.
        triedBefore_ = static_cast<unsigned>((triedBefore_ + tried_ + unnumbered_) % 4);
        tried_ = 0;
        unnumbered_ = 0;
        writing_ = gedcom::RecordKind::kNone;
    }
}

void NormaliseGedcom(const std::string& stem) {
    ui::UiMouseHide();
    ProgressWindow window(stem);
    window.Open();
    // Closes what earlier steps left open, such as the home page, before the file is replaced.
    dos::OpenFiles().CloseAll();
    const std::string path = dos::CurrentDrive().Resolve(app::kGedcomFile);
    // Source and destination are the same path, which asks the engine to rewrite in place.
    gedcom::NormaliseFile(path, path, &window);
    window.Close();
}

}  // namespace site
