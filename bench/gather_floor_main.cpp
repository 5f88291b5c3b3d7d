// The least a rewrite of this design can cost: the input mapped and read
// once in order (every cache line touched, on two threads), then copied in
// the output's record order (the header part, the individuals, the families,
// each by number; found beforehand and not timed) into buffers of a
// megabyte on two threads while a third writes them, and the output flushed
// to disk as the rewrite does it. Prints the seconds of each part.
//
//   gather_floor FILE OUT
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double Since(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

struct Mapping {
    const char* data = nullptr;
    std::size_t size = 0;
    int fd = -1;
    explicit Mapping(const char* path) {
        fd = open(path, O_RDONLY | O_CLOEXEC);
        struct stat st;
        if (fd < 0 || fstat(fd, &st) != 0 || st.st_size == 0) return;
        size = static_cast<std::size_t>(st.st_size);
        void* p = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
        data = p == MAP_FAILED ? nullptr : static_cast<const char*>(p);
    }
    ~Mapping() {
        if (data) munmap(const_cast<char*>(data), size);
        if (fd >= 0) close(fd);
    }
};

// The sort key of the record whose header line begins at p: the
// individuals ("INDI"), then the families ("FAM"), each by the number after
// "@" (and the kind's letter, when it is there), then the other records.
std::uint64_t RecordKey(const char* p, const char* end) {
    const char* lf = static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)));
    std::string_view line(p, static_cast<std::size_t>((lf ? lf : end) - p));
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    const std::uint64_t kind = line.ends_with("@ INDI") ? 1 : line.ends_with("@ FAM") ? 2 : 3;
    std::size_t d = 3;
    if (kind < 3 && d < line.size() && line[d] == (kind == 1 ? 'I' : 'F')) ++d;
    return (kind << 60) | (kind < 3 ? std::strtoull(p + d, nullptr, 10) : 0);
}

// The records' byte ranges in output order: each level-0 line begins one.
std::vector<std::pair<std::size_t, std::size_t>> OutputOrder(const char* path) {
    Mapping in(path);
    std::vector<std::pair<std::uint64_t, std::size_t>> keyed;  // sort key, record
    std::vector<std::size_t> starts;
    for (std::size_t at = 0; in.data && at < in.size;) {
        const char* p = in.data + at;
        if (p[0] == '0' && at + 4 < in.size) {
            std::uint64_t key = 0;  // the header part first
            if (p[2] == '@') key = RecordKey(p, in.data + in.size);
            else if (p[2] == 'T') key = std::uint64_t{4} << 60;  // the trailer last
            if (!starts.empty() || key != 0) {
                starts.push_back(at);
                keyed.emplace_back(key, keyed.size());
            }
        }
        const void* lf = std::memchr(p, '\n', in.size - at);
        at = lf ? static_cast<std::size_t>(static_cast<const char*>(lf) - in.data) + 1 : in.size;
    }
    std::vector<std::pair<std::size_t, std::size_t>> order;
    order.emplace_back(0, starts.empty() ? in.size : starts[0]);
    starts.push_back(in.size);
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [key, r] : keyed) order.emplace_back(starts[r], starts[r + 1]);
    return order;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: gather_floor FILE OUT\n");
        return 2;
    }
    constexpr std::size_t kBuffer = 1 << 20, kRing = 4;
    const auto order = OutputOrder(argv[1]);
    const Clock::time_point start = Clock::now();
    Mapping in(argv[1]);
    if (!in.data) {
        std::fprintf(stderr, "gather_floor: cannot map %s\n", argv[1]);
        return 1;
    }
    madvise(const_cast<char*>(in.data), in.size, MADV_SEQUENTIAL);
    std::uint64_t sums[2] = {0, 0};
    {
        std::thread other([&] {
            for (std::size_t i = in.size / 2; i < in.size; i += 64) sums[1] += static_cast<unsigned char>(in.data[i]);
        });
        for (std::size_t i = 0; i < in.size / 2; i += 64) sums[0] += static_cast<unsigned char>(in.data[i]);
        other.join();
    }
    madvise(const_cast<char*>(in.data), in.size, MADV_NORMAL);
    const double read = Since(start);

    const int out = open(argv[2], O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (out < 0) {
        std::fprintf(stderr, "gather_floor: cannot write %s\n", argv[2]);
        return 1;
    }
    // A ring of buffers, each of about a megabyte of records (cut
    // beforehand): two gatherers fill every other one, the writer empties
    // them in order.
    std::vector<std::size_t> cuts{0};
    for (std::size_t i = 0, bytes = 0; i < order.size(); ++i) {
        bytes += order[i].second - order[i].first;
        if (bytes >= kBuffer || i + 1 == order.size()) {
            cuts.push_back(i + 1);
            bytes = 0;
        }
    }
    const std::size_t buffers = cuts.size() - 1;
    std::vector<std::vector<char>> ring(kRing);
    std::vector<std::size_t> holds(kRing, SIZE_MAX);  // the buffer each place holds, once filled
    std::mutex m;
    std::condition_variable cv;
    std::size_t emptied = 0;
    const Clock::time_point gather = Clock::now();
    auto gatherer = [&](std::size_t first) {
        for (std::size_t k = first; k < buffers; k += 2) {
            {
                std::unique_lock<std::mutex> lock(m);
                cv.wait(lock, [&] { return k - emptied < kRing; });
            }
            std::vector<char>& b = ring[k % kRing];
            b.clear();
            for (std::size_t i = cuts[k]; i < cuts[k + 1]; ++i) {
                if (i + 16 < order.size()) __builtin_prefetch(in.data + order[i + 16].first);
                b.insert(b.end(), in.data + order[i].first, in.data + order[i].second);
            }
            std::lock_guard<std::mutex> lock(m);
            holds[k % kRing] = k;
            cv.notify_all();
        }
    };
    std::thread gatherers[2] = {std::thread(gatherer, 0), std::thread(gatherer, 1)};
    std::uint64_t written = 0, started = 0;
    for (std::size_t k = 0; k < buffers; ++k) {
        {
            std::unique_lock<std::mutex> lock(m);
            cv.wait(lock, [&] { return holds[k % kRing] == k; });
        }
        const std::vector<char>& b = ring[k % kRing];
        for (std::size_t off = 0; off < b.size();) {
            const ssize_t n = write(out, b.data() + off, b.size() - off);
            if (n <= 0) {
                std::fprintf(stderr, "gather_floor: write failed\n");
                return 1;
            }
            off += static_cast<std::size_t>(n);
        }
        written += b.size();
        // Written back as it goes, as the rewrite asks for it.
        if (written - started >= (8u << 20)) {
            sync_file_range(out, static_cast<off_t>(started), static_cast<off_t>(written - started),
                            SYNC_FILE_RANGE_WRITE);
            started = written;
        }
        std::lock_guard<std::mutex> lock(m);
        emptied = k + 1;
        cv.notify_all();
    }
    for (std::thread& g : gatherers) g.join();
    const double gathered = Since(gather);
    const Clock::time_point flush = Clock::now();
    if (fsync(out) != 0 || close(out) != 0) {
        std::fprintf(stderr, "gather_floor: flush failed\n");
        return 1;
    }
    const double flushed = Since(flush);
    std::printf("read %.3f gather+write %.3f flush %.3f total %.3f bytes %llu records %zu sum %llu\n", read, gathered,
                flushed, Since(start), static_cast<unsigned long long>(written), order.size(),
                static_cast<unsigned long long>((sums[0] + sums[1]) & 1));
    return 0;
}
