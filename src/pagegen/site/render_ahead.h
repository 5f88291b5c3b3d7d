// Pages made on a second thread while this one writes them: making a page
// and writing it cost about the same, so on two processors the two halves
// overlap. The pages reach write in their order; an exception thrown while
// making them is thrown again here. With one processor, or few pages, they
// are made and written in turn, as they are when the system has no room
// for a second thread. A page is a string, or anything with clear() that
// is emptied before it is made again and size() that tells its bytes. The
// pages made ahead are bounded in bytes as well as in number, so that long
// pages (a long note cited by many) are never held by the hundred. When
// writing is the longer half, the second thread, rather than wait for room,
// takes part of the writing of the batch being written, from its end.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <type_traits>
#include <vector>

namespace pagegen {

// make(out, i) makes page i in out (it must be safe to call from another
// thread while write runs); write(i, page) takes page i. told(from, pages,
// n), when given, is told of pages from to from + n - 1 once they are made,
// before the first of them is written. help(i, page), when given, is the
// part of writing page i that the second thread may do, once told of its
// batch and before write(i, page) is called for it; it must be safe to call
// while write runs on other pages, and an exception from it only means the
// page is left to write.
template <typename Page = std::string>
void RenderAhead(std::size_t count, const std::type_identity_t<std::function<void(Page&, std::size_t)>>& make,
                 const std::type_identity_t<std::function<void(std::size_t, Page&)>>& write,
                 const std::type_identity_t<std::function<void(std::size_t, const Page*, std::size_t)>>& told = nullptr,
                 const std::type_identity_t<std::function<void(std::size_t, Page&)>>& help = nullptr) {
    constexpr std::size_t kBatch = 128;
    constexpr std::size_t kBatchesAhead = 3;
    // A batch ends at this many bytes; a page written that was longer than
    // kKeptBytes gives its room back, so that the batches kept for reuse
    // do not hold the room of the longest pages they ever had.
    constexpr std::size_t kBatchBytes = 4 << 20;
    constexpr std::size_t kKeptBytes = 16 << 10;
    auto inTurn = [&] {
        Page page;
        for (std::size_t i = 0; i < count; ++i) {
            page.clear();
            make(page, i);
            if (told) told(i, &page, 1);
            write(i, page);
        }
    };
    if (count < 2 * kBatch || std::thread::hardware_concurrency() < 2) return inTurn();
    std::mutex m;
    std::condition_variable changed;
    std::deque<std::vector<Page>> ready;
    std::vector<std::vector<Page>> spare;  // batches written, for reuse
    bool stop = false;
    std::exception_ptr failure;
    // The batch being written, once told: the writer has taken its pages
    // before taken, the maker those from helped on (done when marked).
    std::vector<Page>* current = nullptr;
    std::size_t currentFrom = 0, taken = 0, helped = 0;
    std::vector<char> done;
    std::thread maker;
    auto makeAll = [&] {
        try {
            for (std::size_t from = 0; from < count;) {
                std::vector<Page> batch;
                {
                    std::unique_lock<std::mutex> lock(m);
                    // While there is no room: the last page of the batch being
                    // written that the writer has not taken yet.
                    while (!stop && ready.size() >= kBatchesAhead) {
                        if (!help || !current || helped <= taken) {
                            changed.wait(lock);
                            continue;
                        }
                        std::size_t k = --helped;
                        lock.unlock();
                        try {
                            help(currentFrom + k, (*current)[k]);
                        } catch (...) {
                            // Left to write.
                        }
                        lock.lock();
                        done[k] = 1;
                        changed.notify_all();
                    }
                    if (stop) return;
                    if (!spare.empty()) {
                        batch = std::move(spare.back());
                        spare.pop_back();
                    }
                }
                batch.resize(std::min(kBatch, count - from));
                std::size_t n = 0, bytes = 0;
                while (n < batch.size() && bytes < kBatchBytes) {
                    batch[n].clear();
                    make(batch[n], from + n);
                    bytes += batch[n++].size();
                }
                batch.resize(n);
                from += n;
                std::lock_guard<std::mutex> lock(m);
                ready.push_back(std::move(batch));
                changed.notify_all();
            }
        } catch (...) {
            std::lock_guard<std::mutex> lock(m);
            failure = std::current_exception();
            changed.notify_all();
        }
    };
    try {
        maker = std::thread(makeAll);
    } catch (const std::system_error&) {
        // No room for a second thread: one does it all.
        return inTurn();
    }
    try {
        for (std::size_t from = 0; from < count;) {
            std::vector<Page> batch;
            {
                std::unique_lock<std::mutex> lock(m);
                changed.wait(lock, [&] { return !ready.empty() || failure; });
                if (ready.empty()) std::rethrow_exception(failure);
                batch = std::move(ready.front());
                ready.pop_front();
                changed.notify_all();
            }
            if (told) told(from, batch.data(), batch.size());
            if (help) {
                std::lock_guard<std::mutex> lock(m);
                current = &batch;
                currentFrom = from;
                taken = 0;
                helped = batch.size();
                done.assign(batch.size(), 0);
                changed.notify_all();
            }
            try {
                for (std::size_t k = 0; k < batch.size(); ++k) {
                    if (help) {
                        // Taken before the maker reaches it, or waited for.
                        std::unique_lock<std::mutex> lock(m);
                        if (k < helped) taken = k + 1;
                        else changed.wait(lock, [&] { return done[k] != 0; });
                    }
                    write(from + k, batch[k]);
                    if (batch[k].size() > kKeptBytes) batch[k] = Page();
                }
            } catch (...) {
                // Not before the maker is done with the page it helps on.
                {
                    std::lock_guard<std::mutex> lock(m);
                    stop = true;
                    changed.notify_all();
                }
                maker.join();
                throw;
            }
            from += batch.size();
            std::lock_guard<std::mutex> lock(m);
            current = nullptr;
            spare.push_back(std::move(batch));
        }
    } catch (...) {
        {
            std::lock_guard<std::mutex> lock(m);
            stop = true;
            changed.notify_all();
        }
        if (maker.joinable()) maker.join();
        throw;
    }
    maker.join();
}

}  // namespace pagegen
