#include "platform/terminal_input.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using platform::InputDecoder;
using platform::MouseState;
namespace scan = platform::scan;

std::vector<int> Ext(std::uint8_t code) { return {0, code}; }

// Everything the bytes give once the escape timeout has passed.
struct Decoded {
    std::vector<int> keys;
    MouseState mouse;
};

Decoded DecodeAll(std::initializer_list<std::string> chunks, InputDecoder decoder = InputDecoder(50)) {
    std::deque<std::uint8_t> keys;
    Decoded d;
    long long t = 1000;
    for (const std::string& chunk : chunks) {
        decoder.Feed(chunk, t, keys);
        decoder.ApplyMouse(d.mouse, t);
        t += 5;  // pieces of one sequence arrive close together
    }
    decoder.Flush(t + 1000, keys);
    decoder.ApplyMouse(d.mouse, t + 1000);
    d.keys.assign(keys.begin(), keys.end());
    return d;
}

TEST(InputDecoder, KeysTable) {
    struct Case {
        std::string bytes;
        std::vector<int> keys;
    };
    const Case cases[] = {
        {"a", {'a'}},
        {"\xC3\xA9", {130}},  // é
        {"\xC3\x89", {144}},  // É
        {"\r", {13}},
        {"\x7f", {8}},
        {"\b", {8}},
        {"\t", {9}},
        {"\x01", {1}},  // Ctrl+A
        {"\x1b[A", Ext(scan::kUp)},
        {"\x1bOB", Ext(scan::kDown)},
        {"\x1b[C", Ext(scan::kRight)},
        {"\x1b[D", Ext(scan::kLeft)},
        {"\x1b[1;5A", Ext(scan::kUp)},  // modifiers are not DOS keys of their own here
        {"\x1b[H", Ext(scan::kHome)},
        {"\x1bOF", Ext(scan::kEnd)},
        {"\x1b[1~", Ext(scan::kHome)},
        {"\x1b[4~", Ext(scan::kEnd)},
        {"\x1b[5~", Ext(scan::kPgUp)},
        {"\x1b[6~", Ext(scan::kPgDn)},
        {"\x1b[2~", Ext(scan::kInsert)},
        {"\x1b[3~", Ext(scan::kDelete)},
        {"\x1bOP", Ext(scan::kF1)},
        {"\x1b[11~", Ext(scan::kF1)},
        {"\x1b[[A", Ext(scan::kF1)},  // Linux console
        {"\x1b[15~", Ext(63)},
        {"\x1b[21~", Ext(scan::kF10)},
        {"\x1b[23~", Ext(scan::kF11)},
        {"\x1b[24~", Ext(scan::kF12)},
        {"\x1b[Z", Ext(scan::kShiftTab)},
        {"\033f", Ext(scan::AltLetter('F'))},
        {"\033F", Ext(33)},
        {"\x1bq", Ext(16)},
        {"\0331", Ext(120)},
        {"\x1b", {27}},
        {"\x1b\x1b", {27, 27}},
        {"\x1b\x1b[A", {27, 0, scan::kUp}},
        {"\x1bO", Ext(scan::AltLetter('O'))},  // Alt+O, cut short of nothing
        {"\x1bOM", {13}},                      // keypad Enter
        {"\x1b[?1;2c", {}},                    // a terminal's reply: not a key
        {"\x1b[99~", {}},
        {std::string("\0", 1), {0, 3}},         // Ctrl+@
        {"\xE2\x82\xAC", Ext(scan::kRefused)},  // € has no CP437 byte
        {"\xE2\x98\xBA", Ext(scan::kRefused)},  // ☺ would read as Ctrl+A
        {"a\xE2\x82\254b", {'a', 0, scan::kRefused, 'b'}},
        {"\377a", {'a'}},   // a byte that starts nothing
        {"\xE6", Ext(33)},  // eighth-bit Meta: Alt+f
        {"\xE6"
         "x",
         {0, 33, 'x'}},
        {"\xC1", Ext(30)},        // Alt+A
        {"\303a", {0, 46, 'a'}},  // a cut sequence: Alt+C
        {"x\x1b[Ay", {'x', 0, scan::kUp, 'y'}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DecodeAll({c.bytes}).keys, c.keys) << testing::PrintToString(c.bytes);
    }
}

TEST(InputDecoder, PiecesOfOneSequenceArrivingApart) {
    EXPECT_EQ(DecodeAll({"\x1b", "[", "A"}).keys, Ext(scan::kUp));
    EXPECT_EQ(DecodeAll({"\x1b[2", "1~"}).keys, Ext(scan::kF10));
    EXPECT_EQ(DecodeAll({"\xC3", "\xA9"}).keys, std::vector<int>{130});
    EXPECT_EQ(DecodeAll({"\x1b", "f"}).keys, Ext(33));
}

TEST(InputDecoder, LoneEscapeWaitsForTheTimeout) {
    InputDecoder decoder(50);
    std::deque<std::uint8_t> keys;
    decoder.Feed("\x1b", 1000, keys);
    EXPECT_TRUE(keys.empty());
    EXPECT_TRUE(decoder.Pending());
    EXPECT_EQ(decoder.MsUntilFlush(1010), 40);
    decoder.Flush(1049, keys);
    EXPECT_TRUE(keys.empty());
    decoder.Flush(1050, keys);
    EXPECT_EQ(std::vector<int>(keys.begin(), keys.end()), std::vector<int>{27});
    EXPECT_FALSE(decoder.Pending());
    EXPECT_EQ(decoder.MsUntilFlush(2000), -1);
    // After the timeout a letter is a letter, not Alt+letter.
    decoder.Feed("f", 1100, keys);
    EXPECT_EQ(std::vector<int>(keys.begin(), keys.end()), (std::vector<int>{27, 'f'}));
}

TEST(InputDecoder, TerminfoSequences) {
    InputDecoder decoder(50);
    decoder.AddKeySequence("\x1bOw", scan::kF11);
    decoder.AddKeySequence("\x1b[11^", scan::kF1);
    EXPECT_EQ(DecodeAll({"\x1bOw"}, decoder).keys, Ext(scan::kF11));
    EXPECT_EQ(DecodeAll({"\x1b[11", "^"}, decoder).keys, Ext(scan::kF1));
    EXPECT_EQ(DecodeAll({"\x1b[A"}, decoder).keys, Ext(scan::kUp));  // the usual ones still known
}

TEST(InputDecoder, SgrMouse) {
    struct Case {
        std::vector<std::string> reports;
        int row, col;
        bool left, right;
    };
    const Case cases[] = {
        {{"\x1b[<0;10;5M"}, 5, 10, true, false},                    // press
        {{"\x1b[<0;10;5M", "\x1b[<32;12;6M"}, 6, 12, true, false},  // dragged: still held
        {{"\x1b[<0;10;5M", "\x1b[<32;12;6M", "\x1b[<0;12;6m"}, 6, 12, false, false},
        {{"\x1b[<35;1;1M"}, 1, 1, false, false},                  // motion, nothing held
        {{"\x1b[<32;3;4M"}, 4, 3, true, false},                   // press missed, drag seen
        {{"\x1b[<0;3;4M", "\x1b[<35;3;4M"}, 4, 3, false, false},  // release missed, motion seen
        {{"\x1b[<2;7;8M"}, 8, 7, false, true},
        {{"\x1b[<2;7;8M", "\x1b[<0;7;8M", "\x1b[<2;7;8m"}, 8, 7, true, false},
        {{"\x1b[<1;7;8M"}, 8, 7, false, false},                         // middle: not a DOS button
        {{"\x1b[<0;7;8M", "\x1b[<64;9;9M"}, 9, 9, true, false},         // wheel moves only
        {{"\x1b[<35;120;40M"}, 25, 80, false, false},                   // beyond the screen
        {{"\x1b[<16;2;3M"}, 3, 2, true, false},                         // Ctrl held
        {{"\x1b[M \x2a\x25"}, 5, 10, true, false},                      // X10 press
        {{"\x1b[M \x2a\x25", "\x1b[M#\x2a\x25"}, 5, 10, false, false},  // X10 release
    };
    for (const Case& c : cases) {
        InputDecoder decoder;
        std::deque<std::uint8_t> keys;
        MouseState mouse;
        long long t = 0;
        for (const std::string& r : c.reports) {  // as a hand gives them: 100 ms apart
            decoder.Feed(r, t, keys);
            decoder.ApplyMouse(mouse, t);
            t += 100;
        }
        EXPECT_TRUE(keys.empty()) << testing::PrintToString(c.reports);
        EXPECT_TRUE(mouse.known);
        EXPECT_EQ(mouse.row, c.row) << testing::PrintToString(c.reports);
        EXPECT_EQ(mouse.col, c.col) << testing::PrintToString(c.reports);
        EXPECT_EQ(mouse.left, c.left) << testing::PrintToString(c.reports);
        EXPECT_EQ(mouse.right, c.right) << testing::PrintToString(c.reports);
    }
}

TEST(InputDecoder, EveryClickIsSeenHeldEvenWhenItsReportsCameTogether) {
    constexpr int kHold = InputDecoder::kMinButtonMs;
    struct Poll {
        int ms;  // after the reports came
        bool left, right;
        int col;
    };
    struct Case {
        std::string reports;      // all in one read, at 0 ms
        std::vector<Poll> polls;  // what polls at those times see
    };
    const Case cases[] = {
        {"\x1b[<0;5;5M\x1b[<0;5;5m", {{0, true, false, 5}, {kHold - 1, true, false, 5}, {kHold, false, false, 5}}},
        // A double click: press, release, press, release.
        {"\x1b[<0;5;5M\x1b[<0;5;5m\x1b[<0;6;5M\x1b[<0;6;5m",
         {{0, true, false, 5}, {kHold, false, false, 5}, {2 * kHold, true, false, 6}, {3 * kHold, false, false, 6}}},
        // Both buttons at once are not kept apart.
        {"\x1b[<0;5;5M\x1b[<2;5;5M\x1b[<0;5;5m\x1b[<2;5;5m", {{0, true, true, 5}, {kHold, false, false, 5}}},
        // Motion alone goes at once: the last place in one poll.
        {"\x1b[<35;1;1M\x1b[<35;2;1M\x1b[<35;3;1M", {{0, false, false, 3}}},
        // A drag: the press and the motion at once, the release later.
        {"\x1b[<0;1;1M\x1b[<32;2;1M\x1b[<32;3;1M\x1b[<0;3;1m", {{0, true, false, 3}, {kHold, false, false, 3}}},
    };
    for (const Case& c : cases) {
        InputDecoder decoder;
        std::deque<std::uint8_t> keys;
        MouseState mouse;
        const long long start = 5000;
        decoder.Feed(c.reports, start, keys);
        for (const Poll& poll : c.polls) {
            decoder.ApplyMouse(mouse, start + poll.ms);
            EXPECT_EQ(mouse.left, poll.left) << testing::PrintToString(c.reports) << " at " << poll.ms;
            EXPECT_EQ(mouse.right, poll.right) << testing::PrintToString(c.reports) << " at " << poll.ms;
            EXPECT_EQ(mouse.col, poll.col) << testing::PrintToString(c.reports) << " at " << poll.ms;
        }
        EXPECT_FALSE(decoder.MousePending()) << testing::PrintToString(c.reports);
    }
    // A press long after the last change goes at once; the wait is told.
    InputDecoder decoder;
    std::deque<std::uint8_t> keys;
    MouseState mouse;
    decoder.Feed("\x1b[<0;5;5M\x1b[<0;5;5m", 100, keys);
    EXPECT_EQ(decoder.MsUntilMouse(100), 0);
    decoder.ApplyMouse(mouse, 100);
    EXPECT_EQ(decoder.MsUntilMouse(120), kHold - 20);
    decoder.ApplyMouse(mouse, 100 + kHold);
    EXPECT_EQ(decoder.MsUntilMouse(100 + kHold), -1);
}

TEST(InputDecoder, MouseReportsPileUpNoFurtherThanABound) {
    InputDecoder decoder;
    std::deque<std::uint8_t> keys;
    std::string clicks;
    for (int i = 0; i < 2000; ++i) clicks += "\x1b[<0;5;5M\x1b[<0;5;5m";
    decoder.Feed(clicks, 0, keys);
    MouseState mouse;
    long long t = 0;
    decoder.ApplyMouse(mouse, t);
    int polls = 1;
    while (decoder.MousePending()) decoder.ApplyMouse(mouse, t += 1000), ++polls;
    EXPECT_LE(polls, 300);
    EXPECT_FALSE(mouse.left);
}

TEST(InputDecoder, MouseReportsBetweenKeysAndCutInPieces) {
    Decoded d = DecodeAll({"a\x1b[<0;4", ";2Mb"});
    EXPECT_EQ(d.keys, (std::vector<int>{'a', 'b'}));
    EXPECT_TRUE(d.mouse.left);
    EXPECT_EQ(d.mouse.row, 2);
    EXPECT_EQ(d.mouse.col, 4);
    EXPECT_FALSE(DecodeAll({"x"}).mouse.known);
}

}  // namespace
