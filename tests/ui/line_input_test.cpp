// The console line input: editing keys, the length limit, what the screen
// shows, and the answer taken from the typed line.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "support/site_fixture.h"
#include "ui/console.h"
#include "ui/line_input.h"

namespace {

using namespace site_testing;
namespace scan = platform::scan;

// Takes the scripted machine from the site fixture, under a name of its own for the test reports.
class LineInput : public SiteTest {};

// The keys go in as one burst ending in Enter; beeps is the number of keys the editor must refuse.
struct EditCase {
    const char* name;
    std::string keys;
    std::string line;
    int beeps;
};

TEST_F(LineInput, EditingKeys) {
    // Insert mode is the starting state. In the row "overwrite at the end appends", Left puts the
    // cursor on the b, X replaces it, and Y and Z then lengthen the line to "aXYZ". Refused keys
    // leave the line as it was: the control row has four of them, code 1, tab, DEL and line feed,
    // hence four beeps.
    const std::vector<EditCase> cases = {
        {"plain", "dupont\r", "dupont", 0},
        {"insert before the cursor", "abc" + Ext(scan::kLeft) + Ext(scan::kLeft) + "X\r", "aXbc", 0},
        {"Insert toggles overwrite", "abc" + Ext(scan::kHome) + Ext(scan::kInsert) + "XY\r", "XYc", 0},
        {"overwrite at the end appends", "ab" + Ext(scan::kInsert) + Ext(scan::kLeft) + "XYZ\r", "aXYZ", 0},
        {"Insert twice is insert again", "ab" + Ext(scan::kInsert) + Ext(scan::kInsert) + Ext(scan::kHome) + "X\r",
         "Xab", 0},
        {"Delete under the cursor", "abc" + Ext(scan::kHome) + Ext(scan::kDelete) + "\r", "bc", 0},
        {"Delete at the end does nothing", "ab" + Ext(scan::kDelete) + "\r", "ab", 0},
        {"Backspace", "abc\b\r", "ab", 0},
        {"Backspace in the middle", "abc" + Ext(scan::kLeft) + "\b\r", "ac", 0},
        {"Backspace at the start beeps", "\ba\r", "a", 1},
        {"End after Home", "abc" + Ext(scan::kHome) + Ext(scan::kEnd) + "d\r", "abcd", 0},
        {"Right stops at the end", "ab" + Ext(scan::kRight) + "c\r", "abc", 0},
        {"Left stops at the start", Ext(scan::kLeft) + "ab" + Ext(scan::kHome) + Ext(scan::kLeft) + "X\r", "Xab", 0},
        {"Escape clears the line", "abcdef\033de\r", "de", 0},
        {"control bytes and DEL refused", std::string("a\x01\t\x7f\nb\r"), "ab", 4},
        {"unused extended keys refused", "a" + Ext(scan::kF1) + Ext(scan::kUp) + "b\r", "ab", 2},
        {"a character outside the code page refused", "a" + Ext(scan::kRefused) + "b\r", "ab", 1},
        {"code page 437 letters kept", "h\x82l\x8Ane \xE1\xFF\r", "h\x82l\x8Ane \xE1\xFF", 0},
        {"empty line", "\r", "", 0},
    };
    for (const EditCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A new machine for each case starts the beep count at 0 and leaves insert mode and screen
        // contents of the previous case behind.
        testing_support::ScriptedDevice& dev = Install(true);
        dev.Keys(c.keys);
        ui::Color(0, 7);
        ui::Locate(5, 10);
        ui::Print("? ");
        EXPECT_EQ(ui::EditLine(), c.line);
        EXPECT_EQ(dev.beeps(), c.beeps);
        // The line as it stands, shown in the current colours right after
        // the prompt; whatever was removed is blanked.
        EXPECT_EQ(screen().Text(5, 10, 21 + 12), Padded("? " + c.line, 24));
        // The prompt fills columns 10 and 11, so character i of the line stands at column 12 + i.
        for (std::size_t i = 0; i < c.line.size(); ++i)
            EXPECT_EQ(screen().at(5, 12 + static_cast<int>(i)).attr, video::MakeAttr(0, 7));
        // Enter leaves the cursor after the line, on its row.
        EXPECT_EQ(ui::CursorRow(), 5);
        EXPECT_EQ(ui::CursorCol(), 12 + static_cast<int>(c.line.size()));
    }
}

TEST_F(LineInput, At255CharactersALongerLineIsRefusedWithABeep) {
    const std::string full(255, 'x');
    // The limit concerns length, not typing: overwriting keeps 255 characters and is accepted. In
    // the last row Backspace leaves 254, the a makes 255 again, and the b is refused with the
    // single beep.
    struct LimitCase {
        const char* name;
        std::string keys;
        std::string line;
        int beeps;
    } cases[] = {
        {"the 256th key", full + "y\r", full, 1},
        {"insert into a full line", full + Ext(scan::kHome) + "y\r", full, 1},
        {"overwrite in a full line", full + Ext(scan::kHome) + Ext(scan::kInsert) + "y\r", "y" + full.substr(1), 0},
        {"room again after Backspace", full + "\bab\r", full.substr(1) + "a", 1},
    };
    for (const LimitCase& c : cases) {
        SCOPED_TRACE(c.name);
        testing_support::ScriptedDevice& dev = Install(true);
        dev.Keys(c.keys);
        ui::Locate(10, 22);
        ui::Print("? ");
        EXPECT_EQ(ui::EditLine(), c.line);
        EXPECT_EQ(dev.beeps(), c.beeps);
    }
}

TEST_F(LineInput, ALongLineWrapsAtColumn80) {
    // From row 10, column 24 the 255 characters fill the row to column 80,
    // then rows 11 and 12, and end on row 13 at column 38.
    std::string line;
    // A running alphabet makes a slip at a wrap visible, because the rows start with different
    // letters: offsets 57, 137 and 217 give f, h and j.
    for (int i = 0; i < 255; ++i) line.push_back(static_cast<char>('a' + i % 26));
    device().Keys(line + "\r");
    ui::Locate(10, 22);
    ui::Print("? ");
    EXPECT_EQ(ui::EditLine(), line);
    // Columns 24 to 80 hold 57 characters, and two full rows bring the count to 57 + 160 = 217.
    // The last 38 fill row 13 up to column 38, leaving the cursor on the blank at 39.
    EXPECT_EQ(screen().Text(10, 24, 80), line.substr(0, 57));
    EXPECT_EQ(screen().Text(11), line.substr(57, 80));
    EXPECT_EQ(screen().Text(12), line.substr(137, 80));
    EXPECT_EQ(screen().Text(13, 1, 39), line.substr(217) + " ");
    EXPECT_EQ(ui::CursorRow(), 13);
    EXPECT_EQ(ui::CursorCol(), 39);
}

TEST_F(LineInput, ALineEndingInColumn80LeavesTheCursorOnItsRow) {
    // The prompt takes columns 1 and 2, so 78 characters end exactly in column 80.
    device().Keys(std::string(78, 'z') + "\r");
    ui::Locate(3, 1);
    ui::Print("? ");
    EXPECT_EQ(ui::EditLine(), std::string(78, 'z'));
    // Filling the last column must not move the cursor down yet, or the output that follows would
    // skip a row.
    EXPECT_EQ(ui::CursorRow(), 3);
    ui::PrintLine("!");  // the next output goes on the following row
    EXPECT_EQ(screen().at(4, 1).ch, '!');
    EXPECT_EQ(screen().at(3, 80).ch, 'z');
}

TEST_F(LineInput, AnswerTakenFromTheLine) {
    // No value means the line is refused, which differs from an empty answer. Without quotes,
    // blanks around the text are dropped and a comma refuses the line. Inside quotes everything is
    // kept, and a missing closing quote takes the rest, trailing blank included. After a closing
    // quote only blanks may follow: even a tab refuses the line.
    const struct {
        std::string line;
        std::optional<std::string> answer;
    } cases[] = {
        {"dupont", "dupont"},
        {"  \t\n dupont   ", "dupont"},
        {"jean paul", "jean paul"},
        {"\"a, b\"", "a, b"},
        {"  \"  a \"   ", "  a "},
        {"\"unclosed, quote ", "unclosed, quote "},
        {"\"\"", ""},
        {"", ""},
        {"   ", ""},
        {"a,b", std::nullopt},
        {"a,", std::nullopt},
        {" , ", std::nullopt},
        {"\"a\"b", std::nullopt},
        {"\"a\" ,", std::nullopt},
        {"\"a\"\t", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("line [" + c.line + "]");
        // The comparison covers both outcomes, since an optional without a value equals only
        // another one without a value.
        EXPECT_EQ(ui::TakeAnswer(c.line), c.answer);
    }
}

TEST_F(LineInput, RefusedLineIsAskedAgainAfterRedoFromStart) {
    // A comma outside quotes, then text after a closing quote, then a good line.
    device().Keys("a,b\r\"x\"y\rok\r");
    ui::Color(0, 7);
    ui::Locate(10, 22);
    // InputAnswer prints the "? " itself, at the cursor for the first attempt and at column 1 for
    // the later ones.
    EXPECT_EQ(ui::InputAnswer(), "ok");
    EXPECT_EQ(screen().Text(10, 22, 28), "? a,b  ");
    EXPECT_EQ(screen().Text(11, 1, 16), "Redo from start ");
    EXPECT_EQ(screen().Text(12, 1, 7), "? \"x\"y ");
    EXPECT_EQ(screen().Text(13, 1, 16), "Redo from start ");
    EXPECT_EQ(screen().Text(14, 1, 5), "? ok ");
    EXPECT_EQ(screen().at(11, 1).attr, video::MakeAttr(0, 7));
    // Each refusal uses two rows, one for the line and one for the message, so the third attempt
    // is on row 10 + 4 = 14. "? ok" fills columns 1 to 4 and leaves the cursor at 5.
    EXPECT_EQ(ui::CursorRow(), 14);
    EXPECT_EQ(ui::CursorCol(), 5);
}

}  // namespace
