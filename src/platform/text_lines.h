// The lines of a GEDCOM text held in memory (a mapped file, a buffer): CR LF,
// a lone CR and a lone LF each end a line; NUL bytes are not part of a
// line's text; the last line needs no line end, and an empty remainder after
// the last line end is no line.
//
// The scanner finds the line ends 64 bytes at a time, so a file of millions
// of short lines costs little more than one pass over its bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/host_file.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace platform {

struct Line {
    const char* begin = nullptr;       // first byte of the line
    const char* contentEnd = nullptr;  // its line end (or the end of the text)
    const char* next = nullptr;        // first byte after its line end
    bool hasNul = false;               // NUL bytes lie between begin and contentEnd

    // The raw bytes up to the line end, NUL bytes included.
    std::string_view Raw() const { return {begin, static_cast<std::size_t>(contentEnd - begin)}; }
    // The line end is exactly CR LF.
    bool EndsWithCrLf() const { return next - contentEnd == 2; }
};

class LineScanner {
public:
    LineScanner(const char* begin, const char* end) : base_(begin), end_(end), p_(begin), block_(begin) { Load(); }
    explicit LineScanner(std::string_view text) : LineScanner(text.data(), text.data() + text.size()) {}

    // The next line; false at the end of the text.
    bool Next(Line& line) {
        if (p_ >= end_) return false;
        line.begin = p_;
        line.hasNul = false;
        const char* q = FindSpecial(p_);
        while (q < end_ && *q == '\0') {
            line.hasNul = true;
            q = FindSpecial(q + 1);
        }
        line.contentEnd = q;
        if (q == end_) {
            line.next = end_;
        } else if (*q == '\r' && q + 1 < end_ && q[1] == '\n') {
            line.next = q + 2;
        } else {
            line.next = q + 1;
        }
        p_ = line.next;
        return true;
    }

    // Offset of the next line from the start of the text.
    std::size_t Offset() const { return static_cast<std::size_t>(p_ - base_); }

private:
    // The first CR, LF or NUL at or after from, or end_.
    const char* FindSpecial(const char* from) {
        for (;;) {
            std::size_t off = static_cast<std::size_t>(from - block_);
            if (off < 64) {
                std::uint64_t m = mask_ & (~std::uint64_t{0} << off);
                if (m) return block_ + __builtin_ctzll(m);
                block_ += 64;
            } else {
                block_ += off & ~std::size_t{63};
            }
            if (block_ >= end_) {
                block_ = end_;
                mask_ = 0;
                return end_;
            }
            Load();
            from = from < block_ ? block_ : from;
        }
    }

    // The special bytes of the 64 bytes at block_ (fewer at the end).
    void Load() {
        std::size_t avail = static_cast<std::size_t>(end_ - block_);
        if (avail >= 64) {
#if defined(__SSE2__)
            const __m128i cr = _mm_set1_epi8('\r'), lf = _mm_set1_epi8('\n'), nul = _mm_setzero_si128();
            std::uint64_t m = 0;
            for (int i = 0; i < 4; ++i) {
                __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block_ + 16 * i));
                __m128i hit =
                    _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, cr), _mm_cmpeq_epi8(v, lf)), _mm_cmpeq_epi8(v, nul));
                m |= static_cast<std::uint64_t>(static_cast<std::uint16_t>(_mm_movemask_epi8(hit))) << (16 * i);
            }
            mask_ = m;
            return;
#else
            avail = 64;
#endif
        }
        std::uint64_t m = 0;
        for (std::size_t i = 0; i < avail; ++i) {
            char c = block_[i];
            if (c == '\r' || c == '\n' || c == '\0') m |= std::uint64_t{1} << i;
        }
        mask_ = m;
    }

    const char* base_;
    const char* end_;
    const char* p_;
    const char* block_;
    std::uint64_t mask_ = 0;
};

// The line's text with its NUL bytes dropped (into scratch when it has any).
inline std::string_view LineText(const Line& line, std::string& scratch) {
    if (!line.hasNul) return line.Raw();
    scratch.clear();
    for (const char* p = line.begin; p < line.contentEnd; ++p)
        if (*p != '\0') scratch.push_back(*p);
    return scratch;
}

// The lines of an open stream, by the same rules, read through a buffer:
// for files read from their start up to some line (the header scan, the
// DOS text files).
class StreamLineReader {
public:
    explicit StreamLineReader(int fd) : fd_(fd) {}
    // The next line, NUL bytes dropped; false at the end of the file.
    // Throws dos::DosError when reading fails.
    bool Next(std::string& line);
    // No byte is left to read.
    bool AtEnd() { return pos_ == len_ && !Fill(); }

private:
    bool Fill();
    int fd_;
    char buf_[65536];
    std::size_t pos_ = 0, len_ = 0;
    bool eof_ = false;
};

// A text file on disk read line by line: only a regular file is opened (see
// OpenRegularFile), under the DOS errors of an open.
class TextFileReader {
public:
    explicit TextFileReader(const std::string& hostPath, const std::string& operation = "OpenForInput")
        : fd_(OpenRegularFile(hostPath, operation)), reader_(fd_.get()) {}
    bool Next(std::string& line) { return reader_.Next(line); }
    bool AtEnd() { return reader_.AtEnd(); }

private:
    FileDescriptor fd_;
    StreamLineReader reader_;
};

// Every line of a text, NUL bytes dropped (for small texts: tests, the
// header scan of a buffer).
std::vector<std::string> SplitLines(std::string_view text);

}  // namespace platform
