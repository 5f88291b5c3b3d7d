// libFuzzer target for the line reader and the normalisation engine: any
// input must give the reference's lines and output, keep the properties of
// a normalised file, give the same bytes however the work is shared out,
// and be left unchanged by a second normalisation when its character-set
// line is in the header part.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "gedcom_reference.h"
#include "platform/text_lines.h"
#include "rewrite/normalise_engine.h"

namespace {

[[noreturn]] void Fail(const char* what, const std::string& detail = "") {
    std::fprintf(stderr, "normalise_fuzz: %s %s\n", what, detail.c_str());
    std::abort();
}

// The lines of the input as the buffered reader of files gives them.
std::vector<std::string> StreamLines(std::string_view in) {
    static int fd = memfd_create("normalise_fuzz", 0);
    if (fd < 0 || ftruncate(fd, 0) != 0 || pwrite(fd, in.data(), in.size(), 0) != static_cast<ssize_t>(in.size()) ||
        lseek(fd, 0, SEEK_SET) != 0)
        Fail("memfd");
    platform::StreamLineReader reader(fd);
    std::vector<std::string> lines;
    std::string line;
    while (reader.Next(line)) lines.push_back(line);
    return lines;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view in(reinterpret_cast<const char*>(data), size);
    const std::vector<std::string> lines = reference::Lines(in);
    if (platform::SplitLines(in) != lines) Fail("lines differ from the reference");
    if (StreamLines(in) != lines) Fail("stream lines differ from the reference");

    const std::string out = gedcom::NormaliseToString(in);
    if (out != reference::Normalise(in)) Fail("output differs from the reference");
    std::string wrong = reference::Violations(in, out);
    if (!wrong.empty()) Fail("property broken:", wrong);

    gedcom::EngineOptions options;
    options.threads = size > 0 && data[0] % 8 == 0 ? 2 : 1;
    options.chunkBytes = 1 + (size > 0 ? data[size / 2] % 97 : 0);
    options.sliceBytes = 1 + (size > 0 ? data[size - 1] % 89 : 0);
    if (gedcom::NormaliseToString(in, options) != out) Fail("chunked output differs");
    options.threads = 1;
    options.windowBytes = 1 + (size > 1 ? data[1] % 199 : 0);
    if (gedcom::NormaliseToString(in, options) != out) Fail("output in windows differs");

    if (reference::IdempotenceExpected(in) && gedcom::NormaliseToString(out) != out)
        Fail("a second normalisation changed the output");
    return 0;
}
