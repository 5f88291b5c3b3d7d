// The webmaster details dialog on the screen model: the answers shown back,
// the choice by pointer and keys, the redo.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "site/details_dialog.h"
#include "support/site_fixture.h"
#include "ui/console.h"

namespace {

using namespace site_testing;
using site::DialogChoice;

// Nothing is added to SiteTest; the class gives these tests a suite name of their own. The tests
// queue keys and pointer moves on the scripted device first, then call the dialog, which reads
// them, and look at the screen and the stored answers last.
class DetailsDialog : public SiteTest {};

// The two attributes differ in their first argument alone, so a check of the attribute tells text
// left as it was typed from an answer drawn again by the dialog.
const std::uint8_t kTyped = video::MakeAttr(0, 7);
const std::uint8_t kShown = video::MakeAttr(6, 7);

TEST_F(DetailsDialog, WindowLabelsAndChoices) {
    // Three bare Enters answer the three questions with empty text, which is enough for AskDetails
    // to return.
    Type("\r\r\r");
    site::WebmasterDetails details;
    site::AskDetails(details);
    const video::Screen& s = screen();
    // The title is 24 characters long and the frame spans columns 4 to 77, 74 in all. Centred, it
    // starts (74 - 24) / 2 = 25 characters in, at column 29.
    EXPECT_EQ(s.Text(4, 4, 77).find(" ENTREZ VOS COORDONNEES "), std::size_t{25});
    EXPECT_EQ(s.at(4, 4).ch, 218);  // the frame around rows 5-20, columns 5-76
    EXPECT_EQ(s.at(21, 77).ch, 217);
    EXPECT_EQ(s.Text(10, 10, 20), "Votre Nom :");
    EXPECT_EQ(s.Text(12, 10, 23), "Votre Pr\x82nom :");
    EXPECT_EQ(s.Text(14, 10, 22), "Votre Email :");
    for (int row : {10, 12, 14}) EXPECT_EQ(s.at(row, 10).attr, kTyped);
    // The rule on screen row 19 joins the frame on both sides.
    EXPECT_EQ(s.at(19, 4).ch, 195);
    EXPECT_EQ(s.Text(19, 5, 76), std::string(72, '\xC4'));
    EXPECT_EQ(s.at(19, 77).ch, 180);
    // Each choice is drawn with a blank on either side, so the text read here is two columns wider
    // than the part that reacts to the pointer: <Correct> itself covers columns 25 to 33,
    // <Refaire> 48 to 56.
    EXPECT_EQ(s.Text(20, 24, 34), " <Correct> ");
    EXPECT_EQ(s.Text(20, 47, 57), " <Refaire> ");
    EXPECT_EQ(s.at(20, 25).attr, kTyped);
    EXPECT_EQ(s.at(20, 56).attr, kTyped);
    EXPECT_TRUE(s.pointerShown);
    // AskDetails leaves its window open, because the choice is still to be made in it.
    EXPECT_TRUE(ui::UiWindowIsOpen(1));
}

TEST_F(DetailsDialog, AnswersStoredAndShownBack) {
    const struct {
        const char* name;
        std::string typed[3];
        // What the dialog makes of the typed text. The surname goes to capitals, the first name
        // gets a capital at the start of each word and small letters after it, and the email keeps
        // its case. Accented bytes are not converted: \x82 stays \x82 in a surname, and the M
        // after \x90 becomes small because it does not start a word. Blanks around an unquoted
        // answer are dropped; quotes keep blanks and commas and are themselves removed.
        site::WebmasterDetails stored;
    } cases[] = {
        {"blanks around a lower-case surname",
         {"  dupont  ", "jean-pierre", "Jean.Dupont@Example.fr"},
         {"DUPONT", "Jean-Pierre", "Jean.Dupont@Example.fr"}},
        {"three empty answers", {"", "", ""}, {"", "", ""}},
        {"accents kept as typed",
         {"h\x82l\x8Ane d'arc", "\x90MILE", "\x82t\x82@x.fr"},
         {"H\x82L\x8ANE D'ARC", "\x90mile", "\x82t\x82@x.fr"}},
        {"quoted answers keep commas and blanks",
         {"\"  x, y\"", "\"marie, claire\"", "\" a,b \""},
         {"  X, Y", "Marie, Claire", " a,b "}},
        {"a 40-character surname",
         {std::string("abcdefghij") + "klmnopqrst" + "uvwxyzabcd" + "efghijklmn", "a", "b"},
         {std::string("ABCDEFGHIJ") + "KLMNOPQRST" + "UVWXYZABCD" + "EFGHIJKLMN", "A", "b"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new machine for each case, so that neither leftover keys nor the previous window can
        // influence the next one.
        Install(true);
        Type(c.typed[0] + "\r" + c.typed[1] + "\r" + c.typed[2] + "\r");
        site::WebmasterDetails details;
        site::AskDetails(details);
        EXPECT_EQ(details.name, c.stored.name);
        EXPECT_EQ(details.firstName, c.stored.firstName);
        EXPECT_EQ(details.email, c.stored.email);
        const struct {
            int row, col;
            // A reference, so the table has to follow AskDetails only in being read after it;
            // details outlives the loop. Each column is one blank past its label: "Votre Nom :"
            // fills 10 to 20, hence 22.
            const std::string& value;
        } fields[] = {{10, 22, details.name}, {12, 25, details.firstName}, {14, 24, details.email}};
        for (const auto& f : fields) {
            // The field is 30 columns wide. A shorter answer is followed by blanks, and the
            // 40-character surname shows its first 30 characters although it is stored whole.
            EXPECT_EQ(screen().Text(f.row, f.col, f.col + 29), Padded(f.value, 30)) << "row " << f.row;
            for (int col = f.col; col < f.col + 30; ++col) EXPECT_EQ(screen().at(f.row, col).attr, kShown);
        }
    }
}

TEST_F(DetailsDialog, TypedTextBeyondThe30ShownColumnsStaysAsTyped) {
    const std::string surname = std::string("abcdefghij") + "klmnopqrst" + "uvwxyzabcd" + "efghijklmn";
    // The surname is 40 characters long, so its echo runs from column 24 to column 63, past the
    // end of the field drawn over it.
    Type(surname + "\r\r\r");
    site::WebmasterDetails details;
    site::AskDetails(details);
    // Typed from column 24; the shown-back field covers columns 22 to 51.
    EXPECT_EQ(screen().Text(10, 52, 63), surname.substr(28));
    EXPECT_EQ(screen().at(10, 52).attr, kTyped);
    EXPECT_EQ(screen().at(10, 64).ch, ' ');
}

TEST_F(DetailsDialog, FirstNameWithACommaIsAskedAgain) {
    // An unquoted comma splits the line into two values where one is expected, so the first
    // attempt is refused and the same question comes back. Quoted, the same text is accepted. The
    // email then receives the fourth line, which shows that the surname was not asked again.
    Type("dupont\rjean, paul\r\"jean, paul\"\rj@x.fr\r");
    site::WebmasterDetails details;
    site::AskDetails(details);
    EXPECT_EQ(details.firstName, "Jean, Paul");
    EXPECT_EQ(details.email, "j@x.fr");
    EXPECT_EQ(screen().Text(13, 1, 16), "Redo from start ");
    EXPECT_EQ(screen().Text(12, 25, 54), Padded("Jean, Paul", 30));
}

// One poll's worth: where the pointer is, its buttons, a key pressed.
struct PointerStep {
    int row, col;
    bool left, right;
    // Empty when no key is pressed in this step.
    std::string key;
};
PointerStep At(int row, int col) { return {row, col, false, false, ""}; }
PointerStep Press(int row, int col) { return {row, col, true, false, ""}; }
PointerStep RightPress(int row, int col) { return {row, col, false, true, ""}; }
PointerStep KeyAt(int row, int col, std::string key) { return {row, col, false, false, std::move(key)}; }

struct ChoiceCase {
    const char* name;
    std::vector<PointerStep> steps;
    std::optional<DialogChoice> choice;  // nothing: the dialog keeps waiting
};

// A held left button or any key chooses the label under the pointer. C and R, in either case,
// choose from anywhere and win over the label pointed at. The cases at columns 24, 34, 47 and 57
// sit just outside the labels.
TEST_F(DetailsDialog, ChoiceByPointerAndKeys) {
    const std::string f1 = Ext(platform::scan::kF1);
    const std::vector<ChoiceCase> cases = {
        {"left button at column 25", {Press(20, 25)}, DialogChoice::kCorrect},
        {"left button at column 33", {Press(20, 33)}, DialogChoice::kCorrect},
        {"left button at column 24", {Press(20, 24)}, std::nullopt},
        {"left button at column 34", {Press(20, 34)}, std::nullopt},
        {"left button at column 48", {Press(20, 48)}, DialogChoice::kRedo},
        {"left button at column 56", {Press(20, 56)}, DialogChoice::kRedo},
        {"left button at column 47", {Press(20, 47)}, std::nullopt},
        {"left button at column 57", {Press(20, 57)}, std::nullopt},
        {"left button on row 19", {Press(19, 30)}, std::nullopt},
        {"left button on row 21", {Press(21, 50)}, std::nullopt},
        {"right button on <Correct>", {RightPress(20, 30)}, std::nullopt},
        {"right button on <Refaire>", {RightPress(20, 50)}, std::nullopt},
        {"pointer resting on <Correct>", {At(20, 30)}, std::nullopt},
        {"a key on <Correct>", {KeyAt(20, 30, "x")}, DialogChoice::kCorrect},
        {"Enter on <Refaire>", {KeyAt(20, 50, "\r")}, DialogChoice::kRedo},
        {"an extended key on <Refaire>", {KeyAt(20, 52, f1)}, DialogChoice::kRedo},
        {"a key elsewhere", {KeyAt(10, 10, "x"), KeyAt(20, 40, "\r")}, std::nullopt},
        {"C elsewhere", {KeyAt(10, 10, "C")}, DialogChoice::kCorrect},
        {"c elsewhere", {KeyAt(1, 1, "c")}, DialogChoice::kCorrect},
        {"R elsewhere", {KeyAt(10, 10, "R")}, DialogChoice::kRedo},
        {"r elsewhere", {KeyAt(25, 80, "r")}, DialogChoice::kRedo},
        {"C on <Refaire>", {KeyAt(20, 50, "C")}, DialogChoice::kCorrect},
        {"R on <Correct>", {KeyAt(20, 30, "R")}, DialogChoice::kRedo},
        {"held button dragged onto <Refaire>", {Press(20, 40), Press(20, 45), Press(20, 48)}, DialogChoice::kRedo},
        {"released before reaching <Correct>", {Press(20, 40), At(20, 30)}, std::nullopt},
    };
    for (const ChoiceCase& c : cases) {
        SCOPED_TRACE(c.name);
        testing_support::ScriptedDevice& dev = Install(true);
        for (const PointerStep& s : c.steps) {
            dev.Mouse(s.row, s.col, s.left, s.right);
            // A step without a key still needs an entry in the script, or the pointer would move
            // on without the dialog having seen this position.
            if (s.key.empty()) dev.Idle();
            else dev.Keys(s.key);
            dev.Idle(2);
        }
        if (c.choice) {
            EXPECT_EQ(site::WaitForChoice(true), *c.choice);
        } else {
            // Running out of script stands for a dialog that is still waiting: had it made a
            // choice, it would have returned before the end.
            EXPECT_THROW(site::WaitForChoice(true), testing_support::ScriptEnded);
        }
    }
}

// With no mouse there is no label under a pointer, so x, Enter and the space bar are read and
// ignored, and the wait goes on to the next key.
TEST_F(DetailsDialog, WithoutAMouseOnlyCAndRChoose) {
    const struct {
        std::string keys;
        std::optional<DialogChoice> choice;
    } cases[] = {
        {"x\r ", std::nullopt},
        {"xc", DialogChoice::kCorrect},
        {"\rR", DialogChoice::kRedo},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keys);
        testing_support::ScriptedDevice& dev = Install(false);
        dev.Idle();
        for (char k : c.keys) dev.Keys(std::string(1, k)).Idle();
        if (c.choice) {
            EXPECT_EQ(site::WaitForChoice(true), *c.choice);
        } else {
            EXPECT_THROW(site::WaitForChoice(true), testing_support::ScriptEnded);
        }
    }
}

TEST_F(DetailsDialog, KeysTypedBeforeTheWaitAreThrownAwayOnlyWhenAsked) {
    // A key already typed, with the pointer resting on <Correct>.
    for (bool flush : {true, false}) {
        SCOPED_TRACE(flush ? "flushed" : "kept");
        Install(true).Preload("x").Idle(3);
        // Without this check the flushed case would prove nothing, since a script with no key in
        // it ends the same way.
        ASSERT_TRUE(ui::M().KeyWaiting());
        ui::PlaceMousePointer(20, 30);
        if (flush) {
            EXPECT_THROW(site::WaitForChoice(true), testing_support::ScriptEnded);
        } else {
            EXPECT_EQ(site::WaitForChoice(false), DialogChoice::kCorrect);
        }
    }
}

TEST_F(DetailsDialog, RedoAsksAllThreeAgainInAFreshWindow) {
    // A copy, to be compared with the screen once both rounds are over.
    const video::Screen before = screen();
    // First round: the pointer rests on <Correct> and a key typed ahead of
    // the choice is thrown away; the button pressed on <Refaire> redoes.
    device().Mouse(20, 30).Idle();
    // The x after the third Enter is the key typed ahead. If it were kept, it would accept DUPONT
    // at once, with the pointer on <Correct>.
    Type("dupont\rjean\rj@x.fr\rx");
    device().Mouse(20, 50, true).Idle(2);
    // Second round: the button released, the pointer back on <Correct>;
    // now a key typed ahead is not thrown away and accepts the answers.
    device().Mouse(20, 30);
    Type("martin\rpaul\rp@y.fr\rx");
    site::WebmasterDetails details = site::RunDetailsDialog();
    // The second round's answers replace those of the first.
    EXPECT_EQ(details.name, "MARTIN");
    EXPECT_EQ(details.firstName, "Paul");
    EXPECT_EQ(details.email, "p@y.fr");
    EXPECT_TRUE(NoWindowOpen());
    EXPECT_TRUE(screen().pointerShown);
    EXPECT_EQ(screen().grid, before.grid);
}

TEST_F(DetailsDialog, SecondRoundStartsFromAnEmptyWindow) {
    device().Mouse(20, 50);
    Type("dupont\rjean\rj@x.fr\r");
    // R redoes the questions, and nothing is scripted after it to answer them.
    device().Keys("r").Idle(2);
    // Stops while the surname is asked again.
    EXPECT_THROW(site::RunDetailsDialog(), testing_support::ScriptEnded);
    // Window 1 open and window 2 not: the first round's window was closed before the new one
    // opened, instead of staying beneath it.
    EXPECT_TRUE(ui::UiWindowIsOpen(1));
    EXPECT_FALSE(ui::UiWindowIsOpen(2));
    EXPECT_FALSE(screen().pointerShown);
    EXPECT_EQ(screen().Text(10, 10, 25), "Votre Nom : ?   ");
    // The first name's label and answer from the first round are gone, as is <Correct> below,
    // because neither has been drawn yet in the new window.
    EXPECT_EQ(screen().Text(12, 10, 60), std::string(51, ' '));
    EXPECT_EQ(screen().Text(20, 25, 33), std::string(9, ' '));
}

}  // namespace
