/*
 * Turns the result of a run into one line of text and back, and computes the digests that line
 * carries. Fingerprint joins a digest of the input to a second one that mixes the program's own
 * bytes, the year and the address. RecordLine and ParseRecordLine must keep the same field order
 * and number bases, since nothing in the line names its fields. A line that does not parse gives
 * nothing, not a half-filled record.
 */
#include "pagegen/site_record.h"

#include <fcntl.h>
#include <unistd.h>

#include <charconv>
#include <cstdio>
#include <cstring>

#include "platform/host_file.h"

namespace pagegen {

namespace {

constexpr const char kTag[] = "#empreinte";

// The generator's own bytes: a new build of it makes every page again.
std::uint64_t SelfDigest() {
    // Computed on the first call and kept for the life of the process. When the program cannot be
    // read the digest is 0, so a fingerprint is still made, but it no longer tells one build from
    // another.
    static const std::uint64_t digest = [] {
        platform::FileDescriptor fd(::open("/proc/self/exe", O_RDONLY | O_CLOEXEC));
        if (!fd.valid()) return std::uint64_t{0};
        try {
            return Digest(platform::ReadWholeFile(fd.get(), "ReadProgram"));
        } catch (...) {
            return std::uint64_t{0};
        }
    }();
    return digest;
}

std::string Hex(std::uint64_t v) {
    // Sixteen digits and the closing zero. Padding fixes the width (255 gives 00000000000000ff),
    // so two digests can be joined without a separator.
    char buf[17];
    std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(v));
    return buf;
}

bool ReadNumber(std::string_view& rest, std::uint64_t& out, int base) {
    while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
    // from_chars skips no blanks, hence the loop above, and a number too large for 64 bits fails
    // here.
    auto [end, ec] = std::from_chars(rest.data(), rest.data() + rest.size(), out, base);
    if (ec != std::errc() || end == rest.data()) return false;
    rest.remove_prefix(static_cast<std::size_t>(end - rest.data()));
    return true;
}

}  // namespace

std::uint64_t Digest(std::string_view bytes) {
    // Eight bytes a step, each mixed in by a multiply and a rotation.
    constexpr std::uint64_t kMul = 0x9E3779B97F4A7C15ull;
    // The length goes into the seed because the tail is padded with zeros: without it, "a" and "a"
    // followed by a zero byte would give the same digest.
    std::uint64_t h = 0x243F6A8885A308D3ull ^ bytes.size();
    std::size_t i = 0;
    for (; i + 8 <= bytes.size(); i += 8) {
        std::uint64_t w;
        std::memcpy(&w, bytes.data() + i, 8);
        h = (h ^ w) * kMul;
        h ^= h >> 29;
    }
    std::uint64_t tail = 0;
    std::memcpy(&tail, bytes.data() + i, bytes.size() - i);
    h = (h ^ tail) * kMul;
    h ^= h >> 32;
    h *= kMul;
    h ^= h >> 29;
    return h;
}

std::string Fingerprint(std::string_view gedcom, int year, std::string_view siteAddress) {
    // The multiplier is odd, so different years always give different products modulo 2^64.
    std::uint64_t own = SelfDigest() ^ (static_cast<std::uint64_t>(year) * 0x100000001B3ull);
    // Without an address, what it always was.
    if (!siteAddress.empty()) own ^= Digest(siteAddress) * 31;
    return Hex(Digest(gedcom)) + Hex(own);
}

std::string RecordLine(const SiteRecord& r) {
    return std::string(kTag) + " " + r.fingerprint + " " + std::to_string(r.people) + " " + std::to_string(r.families) +
           " " + std::to_string(r.surnames) + " " + std::to_string(r.missingPictures) + " " + Hex(r.home) + " " +
           Hex(r.sheet);
}

std::optional<SiteRecord> ParseRecordLine(std::string_view line) {
    if (line.substr(0, sizeof kTag - 1) != kTag) return std::nullopt;
    std::string_view rest = line.substr(sizeof kTag - 1);
    while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
    std::size_t blank = rest.find(' ');
    if (blank == 0 || blank == std::string_view::npos) return std::nullopt;
    SiteRecord r;
    r.fingerprint = std::string(rest.substr(0, blank));
    rest.remove_prefix(blank);
    std::uint64_t people, families, surnames, missing;
    // Read in the order RecordLine writes them, stopping at the first failure. Text after the last
    // number is ignored, a carriage return for instance.
    if (!ReadNumber(rest, people, 10) || !ReadNumber(rest, families, 10) || !ReadNumber(rest, surnames, 10) ||
        !ReadNumber(rest, missing, 10) || !ReadNumber(rest, r.home, 16) || !ReadNumber(rest, r.sheet, 16))
        return std::nullopt;
    r.people = people;
    r.families = families;
    r.surnames = surnames;
    r.missingPictures = missing;
    return r;
}

}  // namespace pagegen
