// Pages made ahead on a second thread reach the writer whole and in order,
// and a failure on either side ends the run with that failure.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "pagegen/site/render_ahead.h"

namespace {

TEST(RenderAhead, EveryPageInOrderWhateverTheCount) {
    for (std::size_t count : {0u, 1u, 255u, 256u, 1000u, 5001u}) {
        SCOPED_TRACE(count);
        std::vector<std::string> written;
        pagegen::RenderAhead(
            count, [](std::string& out, std::size_t i) { out += "page " + std::to_string(i); },
            [&](std::size_t i, const std::string& page) {
                EXPECT_EQ(i, written.size());
                written.push_back(page);
            });
        ASSERT_EQ(written.size(), count);
        for (std::size_t i = 0; i < count; ++i) ASSERT_EQ(written[i], "page " + std::to_string(i));
    }
}

TEST(RenderAhead, LongPagesAreMadeAheadByTheFewNotByTheHundred) {
    // Pages of a megabyte, written slower than they are made: a few dozen
    // at most are made and not yet written.
    std::atomic<std::size_t> made{0}, written{0}, most{0};
    pagegen::RenderAhead(
        600,
        [&](std::string& out, std::size_t i) {
            out.assign(1 << 20, static_cast<char>('a' + i % 26));
            std::size_t ahead = ++made - written.load();
            std::size_t seen = most.load();
            while (ahead > seen && !most.compare_exchange_weak(seen, ahead)) {}
        },
        [&](std::size_t i, const std::string& page) {
            ASSERT_EQ(page.size(), std::size_t{1} << 20);
            ASSERT_EQ(page[0], static_cast<char>('a' + i % 26));
            std::this_thread::sleep_for(std::chrono::microseconds(200));
            ++written;
        });
    EXPECT_EQ(written.load(), 600u);
    EXPECT_LE(most.load(), 100u);
}

// Writing slower than making: the maker takes part of the writing, only of
// pages it was told of, each page helped once at most and written once, in
// order, after its help; a help that fails leaves the page to write.
TEST(RenderAhead, TheMakerHelpsWithThePagesItWasToldOf) {
    if (std::thread::hardware_concurrency() < 2) GTEST_SKIP() << "one processor: pages made and written in turn";
    constexpr std::size_t kCount = 3000;
    std::atomic<std::size_t> toldUpTo{0};
    std::vector<int> helps(kCount, 0);  // 1 helped, 2 the help failed
    std::size_t helped = 0, written = 0;
    pagegen::RenderAhead(
        kCount, [](std::string& out, std::size_t i) { out += "page " + std::to_string(i); },
        [&](std::size_t i, std::string& page) {
            ASSERT_EQ(i, written);
            EXPECT_EQ(page, "page " + std::to_string(i) + (helps[i] == 1 ? " helped" : ""));
            helped += helps[i] == 1;
            ++written;
            std::this_thread::sleep_for(std::chrono::microseconds(50));
        },
        [&](std::size_t from, const std::string*, std::size_t n) { toldUpTo = from + n; },
        [&](std::size_t i, std::string& page) {
            EXPECT_LT(i, toldUpTo.load());
            EXPECT_EQ(helps[i], 0);
            if (i % 7 == 0) {
                helps[i] = 2;
                throw std::runtime_error("help");
            }
            helps[i] = 1;
            page += " helped";
        });
    EXPECT_EQ(written, kCount);
    EXPECT_GT(helped, 0u);
}

TEST(RenderAhead, AFailureOnEitherSideIsThrownToTheCaller) {
    std::size_t written = 0;
    EXPECT_THROW(pagegen::RenderAhead(
                     5000,
                     [](std::string& out, std::size_t i) {
                         if (i == 3000) throw std::runtime_error("make");
                         out += "x";
                     },
                     [&](std::size_t, const std::string&) { ++written; }),
                 std::runtime_error);
    EXPECT_LE(written, 3000u);
    EXPECT_THROW(pagegen::RenderAhead(
                     5000, [](std::string& out, std::size_t) { out += "x"; },
                     [](std::size_t i, const std::string&) {
                         if (i == 700) throw std::length_error("write");
                     }),
                 std::length_error);
}

}  // namespace
