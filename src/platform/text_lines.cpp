/*
 * Finds line ends in text, in memory or from a file descriptor. MaskBlocks gives ScanLines one bit
 * per byte for the characters it cares about, through one of three functions that must agree bit
 * for bit. CountLines and SplitLines work on whole texts. StreamLineReader applies the same line
 * rules to a buffer that Fill reloads, where a CR LF may be split between two reads.
 */
#include "platform/text_lines.h"

#include <unistd.h>

#include <cerrno>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "platform/dos_error.h"

namespace platform {

namespace detail {

namespace {

using MaskFunction = void (*)(const char*, std::size_t, char, char, BlockMasks*);

// Bit i of a mask stands for byte i of its block. A LF at byte 37 is found in the third load (i =
// 2) as bit 5, and the shift by 32 makes it bit 37.
void MaskPlain(const char* p, std::size_t blocks, char lead, char watch, BlockMasks* out) {
    for (std::size_t k = 0; k < blocks; ++k, p += 64) {
        BlockMasks m{};
#if defined(__SSE2__)
        const __m128i cr = _mm_set1_epi8('\r'), lf = _mm_set1_epi8('\n'), nul = _mm_setzero_si128(),
                      sp = _mm_set1_epi8(' '), at = _mm_set1_epi8('@'), ld = _mm_set1_epi8(lead),
                      wt = _mm_set1_epi8(watch), limit = _mm_set1_epi8(126);
        auto bits = [](__m128i v) {
            return static_cast<std::uint64_t>(static_cast<std::uint16_t>(_mm_movemask_epi8(v)));
        };
        for (int i = 0; i < 4; ++i) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * i));
            const int s = 16 * i;
            m.cr |= bits(_mm_cmpeq_epi8(v, cr)) << s;
            m.lf |= bits(_mm_cmpeq_epi8(v, lf)) << s;
            m.nul |= bits(_mm_cmpeq_epi8(v, nul)) << s;
            m.sp |= bits(_mm_cmpeq_epi8(v, sp)) << s;
            m.at |= bits(_mm_cmpeq_epi8(v, at)) << s;
            m.lead |= bits(_mm_cmpeq_epi8(v, ld)) << s;
            // SSE2 has no unsigned "at least" for bytes: the maximum of v and 126 equals v just
            // when v is 126 or more, so E9 matches and 41 does not.
            m.high |= bits(_mm_cmpeq_epi8(_mm_max_epu8(v, limit), v)) << s;
            m.watch |= bits(_mm_cmpeq_epi8(v, wt)) << s;
        }
#else
        m = MaskTail(p, 64, lead, watch);
#endif
        out[k] = m;
    }
}

#if defined(__x86_64__)
[[gnu::target("avx2")]] inline std::uint64_t Bits(__m256i a, __m256i b) {
    // The cast to 32 bits must come first: a match in byte 31 makes the int negative, and widening
    // it directly would set the upper 32 bits too.
    return static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(a, b))));
}

// Compiled for AVX2 whatever the rest of the build targets, so it may be called only once the
// processor is known to have it.
[[gnu::target("avx2")]] void MaskAvx2(const char* p, std::size_t blocks, char lead, char watch, BlockMasks* out) {
    const __m256i cr = _mm256_set1_epi8('\r'), lf = _mm256_set1_epi8('\n'), nul = _mm256_setzero_si256(),
                  sp = _mm256_set1_epi8(' '), at = _mm256_set1_epi8('@'), ld = _mm256_set1_epi8(lead),
                  wt = _mm256_set1_epi8(watch), limit = _mm256_set1_epi8(126);
    for (std::size_t k = 0; k < blocks; ++k, p += 64) {
        BlockMasks m{};
        for (int i = 0; i < 2; ++i) {
            const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32 * i));
            const int s = 32 * i;
            m.cr |= Bits(v, cr) << s;
            m.lf |= Bits(v, lf) << s;
            m.nul |= Bits(v, nul) << s;
            m.sp |= Bits(v, sp) << s;
            m.at |= Bits(v, at) << s;
            m.lead |= Bits(v, ld) << s;
            m.high |= Bits(_mm256_max_epu8(v, limit), v) << s;
            m.watch |= Bits(v, wt) << s;
        }
        out[k] = m;
    }
}

[[gnu::target("avx512bw")]] void MaskAvx512(const char* p, std::size_t blocks, char lead, char watch, BlockMasks* out) {
    const __m512i cr = _mm512_set1_epi8('\r'), lf = _mm512_set1_epi8('\n'), nul = _mm512_setzero_si512(),
                  sp = _mm512_set1_epi8(' '), at = _mm512_set1_epi8('@'), ld = _mm512_set1_epi8(lead),
                  wt = _mm512_set1_epi8(watch), limit = _mm512_set1_epi8(126);
    for (std::size_t k = 0; k < blocks; ++k, p += 64) {
        const __m512i v = _mm512_loadu_si512(p);
        // The values go by position and must keep the field order of BlockMasks. One compare
        // covers the block, and AVX-512BW compares unsigned bytes directly.
        out[k] =
            BlockMasks{_mm512_cmpeq_epi8_mask(v, cr),    _mm512_cmpeq_epi8_mask(v, lf), _mm512_cmpeq_epi8_mask(v, nul),
                       _mm512_cmpeq_epi8_mask(v, sp),    _mm512_cmpeq_epi8_mask(v, at), _mm512_cmpeq_epi8_mask(v, ld),
                       _mm512_cmpge_epu8_mask(v, limit), _mm512_cmpeq_epi8_mask(v, wt)};
    }
}
#endif

// Tried from the widest vectors down, since a processor with AVX-512BW has AVX2 as well.
MaskFunction ChooseMasks() {
#if defined(__x86_64__)
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx512bw")) return MaskAvx512;
    if (__builtin_cpu_supports("avx2")) return MaskAvx2;
#endif
    return MaskPlain;
}

}  // namespace

void MaskBlocks(const char* p, std::size_t blocks, char lead, char watch, BlockMasks* out) {
    // Chosen on the first call and kept; C++ makes this initialisation happen once even with
    // several threads.
    static const MaskFunction mask = ChooseMasks();
    mask(p, blocks, lead, watch, out);
}

bool HasPopcount() {
#if defined(__x86_64__)
    static const bool has = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("popcnt") != 0;
    }();
    return has;
#else
    return false;
#endif
}

bool MaskBlocksWith(int set, const char* p, std::size_t blocks, char lead, char watch, BlockMasks* out) {
    MaskFunction mask = set == 0 ? MaskPlain : nullptr;
#if defined(__x86_64__)
    __builtin_cpu_init();
    if (set == 1 && __builtin_cpu_supports("avx2")) mask = MaskAvx2;
    if (set == 2 && __builtin_cpu_supports("avx512bw")) mask = MaskAvx512;
#endif
    // An unknown set number ends here too, with out left untouched.
    if (!mask) return false;
    mask(p, blocks, lead, watch, out);
    return true;
}

}  // namespace detail

// In "a CR LF b CR c" the CR before the LF is not counted, the LF and the second CR are, and with
// the first line that makes 3.
std::uint64_t CountLines(std::string_view text) {
    const std::size_t to = text.size();
    if (to == 0) return 0;
    // The first, then one after each line end that is not the last byte:
    // a LF, or a CR that no LF follows.
    std::uint64_t n = 1;
    std::size_t q = 0;
#if defined(__SSE2__)
    // 16 bytes at a time, with the 16 after each of them.
    const __m128i lf = _mm_set1_epi8('\n'), cr = _mm_set1_epi8('\r');
    // The second load reads up to byte q + 16, so 17 bytes must remain. This also keeps the last
    // byte of the text from being tested as a line end.
    for (; q + 17 <= to; q += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + q));
        const __m128i after = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + q + 1));
        const __m128i ends =
            _mm_or_si128(_mm_cmpeq_epi8(v, lf), _mm_andnot_si128(_mm_cmpeq_epi8(after, lf), _mm_cmpeq_epi8(v, cr)));
        n += static_cast<std::uint64_t>(__builtin_popcount(static_cast<unsigned>(_mm_movemask_epi8(ends))));
    }
#endif
    // Stops one byte early for the same two reasons: text[q + 1] exists, and a final line end
    // opens no new line.
    for (; q + 1 < to; ++q) n += text[q] == '\n' || (text[q] == '\r' && text[q + 1] != '\n');
    return n;
}

std::vector<std::string> SplitLines(std::string_view text) {
    std::vector<std::string> lines;
    LineScanner scanner(text);
    Line line;
    // Holds the text of a line with NUL bytes only until it is copied into lines; the next such
    // line overwrites it.
    std::string scratch;
    while (scanner.Next(line)) lines.emplace_back(LineText(line, scratch));
    return lines;
}

// Overwrites the buffer, so it may be called only when pos_ has reached len_.
bool StreamLineReader::Fill() {
    if (eof_) return false;
    for (;;) {
        ssize_t n = ::read(fd_, buf_, sizeof buf_);
        // A signal interrupted the read before any byte came, so it is simply tried again.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) dos::ThrowErrno(errno, "ReadLine");
        pos_ = 0;
        // At the end of the file this is 0 like pos_, so the buffer counts as used up, and eof_
        // prevents another read.
        len_ = static_cast<std::size_t>(n);
        if (n == 0) eof_ = true;
        return n > 0;
    }
}

bool StreamLineReader::Next(std::string& line) {
    line.clear();
    // Checked before any byte is taken, so nothing after the last line end gives no extra empty
    // line.
    if (pos_ == len_ && !Fill()) return false;
    for (;;) {
        while (pos_ < len_) {
            char c = buf_[pos_++];
            if (c == '\n') return true;
            if (c == '\r') {
                // The CR was the last byte of the buffer, so the next read must tell whether a LF
                // belongs to it. At the end of the file the CR alone ends the line.
                if (pos_ == len_ && !Fill()) return true;
                if (buf_[pos_] == '\n') ++pos_;
                return true;
            }
            if (c != '\0') line.push_back(c);
        }
        // The file ended without a line end: what was gathered is still a line, even when it held
        // only NUL bytes and is empty.
        if (!Fill()) return true;
    }
}

}  // namespace platform
