// How the engine shares its work out between threads: items produced on
// worker threads and consumed in order on the calling thread, a parallel
// loop, the threads kept for a whole run, and the number of threads for an
// input of a given size.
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

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

#include "rewrite/normalise_engine.h"

namespace gedcom::engine {

// The threads of one run of the engine, kept from one step to the next: a
// thread started anew, like one that has gone to sleep, can take
// milliseconds to run, so an idle worker waits a little for the next step
// (giving way to any other thread of this processor) before it sleeps.
// InOrder and ParallelFor called on the thread that made them share their
// work out to them; elsewhere (or when the job asks for more of them) they
// start threads of their own.
class Workers {
public:
    explicit Workers(unsigned count) : previous_(current_) {
        current_ = this;
        try {
            for (unsigned k = 0; k < count; ++k) threads_.emplace_back([this, k] { Loop(k); });
        } catch (...) {
            Stop();
            throw;
        }
    }
    ~Workers() { Stop(); }
    Workers(const Workers&) = delete;
    Workers& operator=(const Workers&) = delete;

    // The workers made on this thread, or nullptr.
    static Workers* Current() { return current_; }
    unsigned size() const { return static_cast<unsigned>(threads_.size()); }
    // A job of them is running (a crew made while one runs has its own threads).
    bool busy() const { return busy_; }

    // job(k) on worker k, for k < count (at most size()); returns at once.
    // The job must not throw. Wait() before the next Start.
    template <typename Job>
    void Start(unsigned count, Job& job) {
        busy_ = true;
        {
            std::lock_guard<std::mutex> lock(m_);
            count_ = count;
            ctx_ = &job;
            call_ = [](void* ctx, unsigned k) { (*static_cast<Job*>(ctx))(k); };
            active_.store(count, std::memory_order_relaxed);
            ++generation_;
        }
        cv_.notify_all();
    }
    // Until every part of the job started last has returned.
    void Wait() {
        WaitFor([this] { return active_.load(std::memory_order_acquire) == 0; }, done_);
        busy_ = false;
    }

private:
    // Spins (giving way) for up to kPatience, then sleeps on cv until ready().
    template <typename Ready>
    void WaitFor(Ready ready, std::condition_variable& cv) {
        const auto since = std::chrono::steady_clock::now();
        for (unsigned round = 0; !ready(); ++round) {
            if (round < 64) {
                Pause();
            } else if (std::chrono::steady_clock::now() - since < kPatience) {
                std::this_thread::yield();
            } else {
                std::unique_lock<std::mutex> lock(m_);
                cv.wait(lock, ready);
                return;
            }
        }
    }
    static void Pause() {
#if defined(__x86_64__) || defined(__i386__)
        _mm_pause();
#endif
    }
    void Loop(unsigned k) {
        std::uint64_t seen = 0;
        for (;;) {
            WaitFor([&] { return generation_.load(std::memory_order_acquire) != seen; }, cv_);
            void (*call)(void*, unsigned);
            void* ctx;
            {
                std::lock_guard<std::mutex> lock(m_);
                if (stop_) return;
                seen = generation_.load(std::memory_order_relaxed);
                if (k >= count_) continue;
                call = call_;
                ctx = ctx_;
            }
            call(ctx, k);
            if (active_.fetch_sub(1, std::memory_order_acq_rel) == 1) {
                std::lock_guard<std::mutex> lock(m_);
                done_.notify_all();
            }
        }
    }
    void Stop() {
        {
            std::lock_guard<std::mutex> lock(m_);
            stop_ = true;
            ++generation_;
        }
        cv_.notify_all();
        for (std::thread& t : threads_) t.join();
        current_ = previous_;
    }

    static constexpr std::chrono::milliseconds kPatience{2};
    static inline thread_local Workers* current_ = nullptr;
    Workers* previous_;
    std::vector<std::thread> threads_;
    std::mutex m_;
    std::condition_variable cv_, done_;
    std::atomic<std::uint64_t> generation_{0};
    std::atomic<unsigned> active_{0};
    unsigned count_ = 0;
    void (*call_)(void*, unsigned) = nullptr;
    void* ctx_ = nullptr;
    bool stop_ = false;
    bool busy_ = false;  // (the owner's thread alone reads and writes it)
};

// Runs job(k) for k < count: on the workers of this thread when there are
// enough of them, else on threads of its own; the crew's end waits for all
// of them, also when the caller's part (or a thread's start) throws. The
// job must not throw.
class Crew {
public:
    Crew() = default;
    template <typename Job>
    void Start(unsigned count, Job& job) {
        Workers* w = Workers::Current();
        if (w && !w->busy() && count <= w->size()) {
            workers_ = w;
            w->Start(count, job);
        } else {
            for (unsigned k = 0; k < count; ++k) own_.emplace_back([&job, k] { job(k); });
        }
    }
    ~Crew() {
        if (workers_) workers_->Wait();
        for (std::thread& t : own_) t.join();
    }
    Crew(const Crew&) = delete;
    Crew& operator=(const Crew&) = delete;

private:
    Workers* workers_ = nullptr;
    std::vector<std::thread> own_;
};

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
    auto work = [&](unsigned) {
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
    // (The stopper, made after the crew, stops the producers before they
    // are waited for.)
    Crew crew;
    struct Stopper {
        Shared& sh;
        ~Stopper() {
            {
                std::lock_guard<std::mutex> lock(sh.m);
                sh.stop = true;
            }
            sh.cv.notify_all();
        }
    } stopper{sh};
    crew.Start(static_cast<unsigned>(std::min<std::size_t>(threads, n)), work);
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
    auto work = [&](unsigned) {
        for (std::size_t i; (i = next.fetch_add(1)) < n;) {
            try {
                fn(i);
            } catch (...) {
                std::lock_guard<std::mutex> lock(m);
                if (!error) error = std::current_exception();
            }
        }
    };
    {
        Crew crew;
        crew.Start(static_cast<unsigned>(std::min<std::size_t>(threads, n)) - 1, work);
        work(0);
    }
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
