// tree_read: the time the page generator takes to read a GEDCOM file into
// the tree (gedcom::ReadTree) and to make the public tree from it
// (pagegen::MakePublicTree), the file's bytes already in memory, so that
// neither the disk nor the pages count.
//
//   tree_read FILE [ROUNDS] [--two-threads]
//
// Prints the memory the public tree takes once made (the first round),
// each round's times, then the median, the fastest and the slowest
// of each step and of the two together, one after the other on this
// thread, and of the two as the page generator makes them
// (pagegen::ReadPublicTree: a large file in two parts, on two threads),
// with its processor time beside.
// With --two-threads, only the last is timed (to profile it alone).
// Run it pinned to the cores it is compared on (taskset -c 0,1).
#include <malloc.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "pagegen/public/public_tree.h"

namespace {

// The resident memory of the process, in MB.
double ResidentMb() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::atof(line.c_str() + 6) / 1024;
    return 0;
}

// The processor time of the process so far (user and system), in seconds.
double ProcessorSeconds() {
    rusage use{};
    getrusage(RUSAGE_SELF, &use);
    auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
    return seconds(use.ru_utime) + seconds(use.ru_stime);
}

double Seconds(std::chrono::steady_clock::time_point from) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - from).count();
}

void Summary(const char* what, std::vector<double> times) {
    std::sort(times.begin(), times.end());
    std::size_t n = times.size();
    double median = n % 2 ? times[n / 2] : (times[n / 2 - 1] + times[n / 2]) / 2;
    std::printf("%s: median %.3f s (%.3f to %.3f)\n", what, median, times.front(), times.back());
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: tree_read FILE [ROUNDS] [--two-threads]\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "tree_read: cannot read %s\n", argv[1]);
        return 1;
    }
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    const bool onlyTogether = argc > 3 && std::string_view(argv[3]) == "--two-threads";
    std::vector<double> reads, makes, both, together, togetherCpu;
    std::size_t people = 0;
    for (int r = 1; r <= rounds; ++r) {
        if (onlyTogether) {
            std::string copy = bytes;
            double c = ProcessorSeconds();
            auto t = std::chrono::steady_clock::now();
            pagegen::PublicTree shown = pagegen::ReadPublicTree(copy, 2026);
            together.push_back(Seconds(t));
            togetherCpu.push_back(ProcessorSeconds() - c);
            people = shown.people.size();
            std::printf("round %d: the two on two threads %.3f s (processor %.3f s)\n", r, together.back(),
                        togetherCpu.back());
            continue;
        }
        auto t0 = std::chrono::steady_clock::now();
        gedcom::Tree tree = gedcom::ReadTree(bytes);
        double read = Seconds(t0);
        auto t1 = std::chrono::steady_clock::now();
        pagegen::PublicTree shown = pagegen::MakePublicTree(std::move(tree), 2026);
        double make = Seconds(t1);
        people = shown.people.size();
        if (r == 1) {
            // What the public tree holds, and what the process keeps for it
            // (the file's bytes besides).
            struct mallinfo2 heap = mallinfo2();
            std::printf("public tree made: heap in use %.1f MB, resident %.1f MB (the file %.1f MB)\n",
                        static_cast<double>(heap.uordblks + heap.hblkhd) / (1 << 20), ResidentMb(),
                        static_cast<double>(bytes.size()) / (1 << 20));
        }
        reads.push_back(read);
        makes.push_back(make);
        both.push_back(read + make);
        shown = pagegen::PublicTree();
        std::string copy = bytes;
        double c2 = ProcessorSeconds();
        auto t2 = std::chrono::steady_clock::now();
        shown = pagegen::ReadPublicTree(copy, 2026);
        together.push_back(Seconds(t2));
        togetherCpu.push_back(ProcessorSeconds() - c2);
        std::printf("round %d: read %.3f s, public tree %.3f s; the two on two threads %.3f s (processor %.3f s)\n", r,
                    read, make, together.back(), togetherCpu.back());
    }
    std::printf("%zu people, %zu bytes\n", people, bytes.size());
    if (!onlyTogether) {
        Summary("read", reads);
        Summary("public tree", makes);
        Summary("both", both);
    }
    Summary("both, on two threads", together);
    Summary("both, on two threads, processor time", togetherCpu);
    return 0;
}
