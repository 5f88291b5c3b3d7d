// How the engine shares its work out between threads: items produced on
// worker threads and consumed in order on the calling thread, a parallel
// loop, and the number of threads for an input of a given size.
#pragma once

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

#include "rewrite/normalise_engine.h"

namespace gedcom::engine {

// Sharing work out: produce(i) for i = 0..n-1 on worker threads, consume(i)
// on the calling thread in increasing order as soon as produce(i) is done,
// with at most `window` items produced and not yet consumed. idle() runs on
// the calling thread about every 16 ms while it waits. With one thread,
// everything runs on the calling thread.

template <typename Produce, typename Consume, typename Idle>
void InOrder(std::size_t n, unsigned threads, std::size_t window, Produce produce, Consume consume, Idle idle) {
    if (threads <= 1 || n <= 1) {
        for (std::size_t i = 0; i < n; ++i) {
            produce(i);
            consume(i);
        }
        return;
    }
    struct Shared {
        std::mutex m;
        std::condition_variable cv;
        std::size_t next = 0, consumed = 0;
        bool stop = false;
        std::vector<char> done;
        std::vector<std::exception_ptr> errors;
    } sh;
    sh.done.assign(n, 0);
    sh.errors.resize(n);
    auto work = [&] {
        for (;;) {
            std::size_t i;
            {
                std::unique_lock<std::mutex> lock(sh.m);
                sh.cv.wait(lock, [&] { return sh.stop || sh.next >= n || sh.next < sh.consumed + window; });
                if (sh.stop || sh.next >= n) return;
                i = sh.next++;
            }
            std::exception_ptr error;
            try {
                produce(i);
            } catch (...) {
                error = std::current_exception();
            }
            {
                std::lock_guard<std::mutex> lock(sh.m);
                sh.done[i] = 1;
                sh.errors[i] = error;
            }
            sh.cv.notify_all();
        }
    };
    std::vector<std::thread> pool;
    struct Joiner {
        Shared& sh;
        std::vector<std::thread>& pool;
        ~Joiner() {
            {
                std::lock_guard<std::mutex> lock(sh.m);
                sh.stop = true;
            }
            sh.cv.notify_all();
            for (std::thread& t : pool) t.join();
        }
    } joiner{sh, pool};
    unsigned count = static_cast<unsigned>(std::min<std::size_t>(threads, n));
    for (unsigned t = 0; t < count; ++t) pool.emplace_back(work);
    for (std::size_t i = 0; i < n; ++i) {
        {
            std::unique_lock<std::mutex> lock(sh.m);
            while (!sh.done[i]) {
                if (!sh.cv.wait_for(lock, std::chrono::milliseconds(16), [&] { return sh.done[i] != 0; })) {
                    lock.unlock();
                    idle();
                    lock.lock();
                }
            }
            if (sh.errors[i]) std::rethrow_exception(sh.errors[i]);
        }
        consume(i);
        {
            std::lock_guard<std::mutex> lock(sh.m);
            sh.consumed = i + 1;
        }
        sh.cv.notify_all();
    }
}

// fn(i) for i = 0..n-1, shared out between up to `threads` threads.
template <typename Fn>
void ParallelFor(std::size_t n, unsigned threads, Fn fn) {
    if (threads <= 1 || n <= 1) {
        for (std::size_t i = 0; i < n; ++i) fn(i);
        return;
    }
    std::atomic<std::size_t> next{0};
    std::exception_ptr error;
    std::mutex m;
    auto work = [&] {
        for (std::size_t i; (i = next.fetch_add(1)) < n;) {
            try {
                fn(i);
            } catch (...) {
                std::lock_guard<std::mutex> lock(m);
                if (!error) error = std::current_exception();
            }
        }
    };
    std::vector<std::thread> pool;
    unsigned count = static_cast<unsigned>(std::min<std::size_t>(threads, n));
    for (unsigned t = 1; t < count; ++t) pool.emplace_back(work);
    work();
    for (std::thread& t : pool) t.join();
    if (error) std::rethrow_exception(error);
}

// The processors this process may run on (its affinity, which taskset and
// container limits narrow), not all those of the machine.
inline unsigned AvailableProcessors() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0)
        return static_cast<unsigned>(CPU_COUNT(&set));
    return std::max(1u, std::thread::hardware_concurrency());
}

inline unsigned ThreadCount(const EngineOptions& options, std::size_t size) {
    if (options.threads) return options.threads;
    if (size < (8u << 20)) return 1;
    return std::clamp(AvailableProcessors(), 1u, 8u);
}

}  // namespace gedcom::engine
