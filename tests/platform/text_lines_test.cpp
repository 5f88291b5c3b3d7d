#include "platform/text_lines.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace {

using platform::Line;
using platform::LineFilter;
using platform::LineRun;

// What the scanner hands over, in order: a run (its bytes, its counts, and
// whether it has a flaw) or a line looked at (its bytes).
struct Step {
    bool run;
    std::size_t begin, end;
    std::uint64_t lines = 0, atEnds = 0;
    bool flawed = false;
    bool operator==(const Step&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Step& s) {
    return os << (s.run ? "run " : "line ") << s.begin << ".." << s.end << " lines " << s.lines << " @ " << s.atEnds
              << (s.flawed ? " flawed" : "");
}

// The filter as the record index uses it: a line beginning with "1 CHAR"
// turns the watch and the high bytes off for the lines after it.
// Bytes after the text may be read (up to `readable` more).
std::vector<Step> Scanned(std::string_view text, LineFilter filter, std::size_t readable = 0) {
    std::vector<Step> steps;
    const char* base = text.data();
    platform::ScanLines(
        base, base + text.size(), base + text.size() + readable, filter,
        [&](const LineRun& r) {
            steps.push_back(Step{true, static_cast<std::size_t>(r.begin - base), static_cast<std::size_t>(r.end - base),
                                 r.lines, r.atEnds, r.flaws != 0});
        },
        [&](const Line& line) {
            steps.push_back(
                Step{false, static_cast<std::size_t>(line.begin - base), static_cast<std::size_t>(line.next - base)});
            if (line.Raw().starts_with("1 CHAR")) {
                filter.watch = {};
                filter.high = false;
            }
        });
    return steps;
}

// The same, line by line from the plain scanner, by the rules as written.
std::vector<Step> Expected(std::string_view text, LineFilter filter) {
    std::vector<Step> steps;
    platform::LineScanner scanner(text);
    Line line;
    const char* base = text.data();
    while (scanner.Next(line)) {
        const std::string_view raw = line.Raw();
        const bool high =
            std::any_of(raw.begin(), raw.end(), [](char c) { return static_cast<unsigned char>(c) >= 126; });
        const bool flawed = !line.EndsWithCrLf() || (filter.high && high);
        const bool atEnd = !raw.empty() && raw.back() == '@';
        const bool looked = line.hasNul || (!raw.empty() && raw.back() == ' ') || line.next == line.contentEnd ||
                            (!raw.empty() && raw[0] == filter.lead) ||
                            (!filter.watch.empty() && raw.starts_with(filter.watch)) ||
                            (filter.high && !raw.empty() && static_cast<unsigned char>(raw[0]) >= 126) ||
                            (filter.flawsLookedAt && flawed) || (filter.atEndLookedAt && atEnd);
        const std::size_t b = static_cast<std::size_t>(line.begin - base),
                          e = static_cast<std::size_t>(line.next - base);
        if (looked) {
            steps.push_back(Step{false, b, e});
            if (raw.starts_with("1 CHAR")) {
                filter.watch = {};
                filter.high = false;
            }
        } else if (!steps.empty() && steps.back().run) {
            Step& r = steps.back();
            r.end = e;
            ++r.lines;
            r.atEnds += atEnd;
            r.flawed = r.flawed || flawed;
        } else {
            steps.push_back(Step{true, b, e, 1, atEnd ? 1u : 0u, flawed});
        }
    }
    return steps;
}

// Texts of random fragments (line ends of every kind, NUL, blanks, "@",
// high bytes, the lead and the watched text, long lines across the 64-byte
// blocks): the scanner hands over exactly what the rules say, under every
// filter.
TEST(LineScanner, RunsAndLinesLookedAtFollowTheRules) {
    const std::vector<std::string> fragments = {"\r\n",
                                                "\n",
                                                "\r",
                                                std::string(1, '\0'),
                                                " ",
                                                "@",
                                                "0 @I1@",
                                                "1",
                                                "1 CHAR ANSI",
                                                "\xE9",
                                                "~",
                                                "abc",
                                                std::string(61, 'x'),
                                                std::string(130, 'y'),
                                                "\r\n1 NAME x\r\n"};
    std::uint64_t seed = 7;
    auto next = [&seed] {
        seed = seed * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<std::size_t>(seed >> 33);
    };
    for (int round = 0; round < 2000; ++round) {
        std::string text;
        const std::size_t parts = next() % 60;
        for (std::size_t i = 0; i < parts; ++i) text += fragments[next() % fragments.size()];
        LineFilter filter;
        filter.lead = '0';
        if (next() % 2) filter.watch = "1 CHAR";
        filter.high = next() % 2;
        filter.flawsLookedAt = next() % 2;
        filter.atEndLookedAt = next() % 2;
        const std::vector<Step> expected = Expected(text, filter);
        ASSERT_EQ(Scanned(text, filter), expected) << "round " << round;
        // The same text followed by bytes that are no part of it.
        static constexpr char kAfter[] = "\r\n0 @I1@\0 \xE9@\n1 CHAR";  // a NUL among them
        const std::string more = text + std::string(kAfter, sizeof kAfter - 1) + std::string(64, '\n');
        ASSERT_EQ(Scanned(std::string_view(more).substr(0, text.size()), filter, more.size() - text.size()), expected)
            << "round " << round << " with bytes after it";
    }
}

// Every set of instructions the processor has gives the masks byte by byte.
TEST(LineScanner, BlockMasksOfEveryInstructionSet) {
    std::string text;
    for (int i = 0; i < 64 * 8; ++i) text.push_back(static_cast<char>((i * 37 + i / 64) % 256));
    text.replace(100, 6, "1 CHAR");
    for (char lead : {'0', '\0'})
        for (int set = 0; set < 3; ++set) {
            platform::detail::BlockMasks got[8];
            if (!platform::detail::MaskBlocksWith(set, text.data(), 8, lead, '1', got)) continue;
            for (int k = 0; k < 8; ++k)
                EXPECT_EQ(got[k], platform::detail::MaskTail(text.data() + 64 * k, 64, lead, '1'))
                    << "set " << set << " block " << k;
        }
}

}  // namespace
