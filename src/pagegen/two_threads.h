// Work shared by two threads: the page generator runs on two processors,
// and the steps over the whole tree that do not depend on each other run
// side by side. When no second thread can be started, the work is done on
// the calling one, in the same order, with the same result.
#pragma once

#include <cstddef>
#include <future>
#include <system_error>

namespace pagegen {

// first() on a second thread while second() runs on this one; both done on
// return (an exception of either is thrown here, once both are over).
template <typename First, typename Second>
void SideBySide(const First& first, const Second& second) {
    std::future<void> other;
    try {
        // A copy of it goes to the thread, so that it is still whole here
        // when no thread could be started.
        other = std::async(std::launch::async, first);
    } catch (const std::system_error&) {}
    if (!other.valid()) first();
    try {
        second();
    } catch (...) {
        if (other.valid()) other.wait();
        throw;
    }
    if (other.valid()) other.get();
}

// Below this many records, a second thread costs more than it saves (a
// few hundred records take about as long as starting one).
inline constexpr std::size_t kLeastHalf = 512;

// work(from, to) over [0, count) in two halves, the first half on a second
// thread, when count is at least least (below it, a thread costs more than
// it saves): each half must write only what belongs to its own items.
template <typename Work>
void InHalves(std::size_t count, std::size_t least, const Work& work) {
    if (count < least) {
        work(std::size_t{0}, count);
        return;
    }
    SideBySide([&work, count] { work(std::size_t{0}, count / 2); }, [&work, count] { work(count / 2, count); });
}

}  // namespace pagegen
