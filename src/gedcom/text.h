// A text of the tree in 16 bytes: up to 15 bytes held in place, a longer
// one in a block of its own of just its size. The tree holds millions of
// them, most short or empty; a std::string would take twice the room for
// each. It reads as a std::string_view, and is NUL-terminated.
#pragma once

#include <bit>
#include <compare>
#include <cstdint>
#include <cstring>
#include <ostream>
#include <string>
#include <string_view>

namespace gedcom {

class Text {
public:
    Text() noexcept { Reset(); }
    Text(std::string_view s) { Assign(s); }  // NOLINT: reads as the text it holds
    Text(const std::string& s) : Text(std::string_view(s)) {}
    Text(const char* s) : Text(std::string_view(s)) {}
    Text(const Text& other) { Assign(other.view()); }
    Text(Text&& other) noexcept {
        std::memcpy(bytes_, other.bytes_, sizeof bytes_);
        other.Reset();
    }
    Text& operator=(const Text& other) {
        if (this != &other) *this = other.view();
        return *this;
    }
    Text& operator=(Text&& other) noexcept {
        if (this != &other) {
            Free();
            std::memcpy(bytes_, other.bytes_, sizeof bytes_);
            other.Reset();
        }
        return *this;
    }
    Text& operator=(std::string_view s) {
        // s may lie inside this text: copied before the old bytes go.
        Text copy(s);
        return *this = std::move(copy);
    }
    Text& operator=(const std::string& s) { return *this = std::string_view(s); }
    Text& operator=(const char* s) { return *this = std::string_view(s); }
    ~Text() { Free(); }

    operator std::string_view() const noexcept { return view(); }  // NOLINT: reads as the text it holds
    // A copy, for the code that wants a std::string.
    operator std::string() const { return str(); }  // NOLINT: reads as the text it holds
    std::string_view view() const noexcept { return {data(), size()}; }
    std::string str() const { return std::string(view()); }

    const char* data() const noexcept { return OnHeap() ? HeapPointer() : bytes_; }
    const char* c_str() const noexcept { return data(); }
    std::size_t size() const noexcept {
        return OnHeap() ? static_cast<std::size_t>(HeapWord() & kSizeMask) : kInline - Tag();
    }
    std::size_t length() const noexcept { return size(); }
    bool empty() const noexcept { return size() == 0; }
    const char* begin() const noexcept { return data(); }
    const char* end() const noexcept { return data() + size(); }
    char operator[](std::size_t i) const noexcept { return data()[i]; }
    char front() const noexcept { return data()[0]; }
    char back() const noexcept { return data()[size() - 1]; }
    void clear() noexcept {
        Free();
        Reset();
    }

    Text& operator+=(std::string_view s) {
        std::string joined(view());
        joined += s;
        return *this = std::string_view(joined);
    }
    Text& operator+=(char c) { return *this += std::string_view(&c, 1); }

    std::size_t find(std::string_view s, std::size_t from = 0) const noexcept { return view().find(s, from); }
    std::size_t find(char c, std::size_t from = 0) const noexcept { return view().find(c, from); }
    std::string substr(std::size_t from, std::size_t n = std::string::npos) const {
        return std::string(view().substr(from, n));
    }

    friend bool operator==(const Text& a, const Text& b) noexcept { return a.view() == b.view(); }
    friend bool operator==(const Text& a, std::string_view b) noexcept { return a.view() == b; }
    friend bool operator==(const Text& a, const std::string& b) noexcept { return a.view() == b; }
    friend bool operator==(const Text& a, const char* b) noexcept { return a.view() == b; }
    friend std::strong_ordering operator<=>(const Text& a, const Text& b) noexcept { return a.view() <=> b.view(); }
    friend std::strong_ordering operator<=>(const Text& a, std::string_view b) noexcept { return a.view() <=> b; }
    friend std::string operator+(const std::string& a, const Text& b) { return a + std::string(b.view()); }
    friend std::string operator+(std::string&& a, const Text& b) { return std::move(a.append(b.view())); }
    friend std::string operator+(const char* a, const Text& b) { return a + std::string(b.view()); }
    friend std::string operator+(const Text& a, std::string_view b) { return std::string(a.view()).append(b); }
    friend std::string operator+(const Text& a, const char* b) { return std::string(a.view()).append(b); }
    friend std::string operator+(const Text& a, const std::string& b) { return std::string(a.view()).append(b); }
    friend std::string operator+(const Text& a, char b) { return std::string(a.view()) + b; }
    friend std::string operator+(char a, const Text& b) { return a + std::string(b.view()); }

private:
    static_assert(std::endian::native == std::endian::little, "the tag is the last byte of the size word");
    static constexpr std::size_t kInline = 15;
    static constexpr unsigned char kHeap = 0x80;
    static constexpr std::uint64_t kSizeMask = (std::uint64_t{1} << 56) - 1;

    // bytes_[15]: 15 minus the size of a text held in place (so a text of
    // 15 bytes ends with the NUL it needs), or kHeap for one in a block:
    // then bytes 0-7 point to it and bytes 8-14 hold its size.
    unsigned char Tag() const noexcept { return static_cast<unsigned char>(bytes_[kInline]); }
    bool OnHeap() const noexcept { return Tag() == kHeap; }
    const char* HeapPointer() const noexcept {
        const char* p;
        std::memcpy(&p, bytes_, sizeof p);
        return p;
    }
    std::uint64_t HeapWord() const noexcept {
        std::uint64_t w;
        std::memcpy(&w, bytes_ + 8, sizeof w);
        return w;
    }
    void Reset() noexcept {
        std::memset(bytes_, 0, sizeof bytes_);
        bytes_[kInline] = static_cast<char>(kInline);
    }
    void Free() noexcept {
        if (OnHeap()) delete[] HeapPointer();
    }
    // Into a text that holds nothing of its own.
    void Assign(std::string_view s) {
        if (s.size() <= kInline) {
            std::memset(bytes_, 0, sizeof bytes_);
            if (!s.empty()) std::memcpy(bytes_, s.data(), s.size());
            bytes_[kInline] = static_cast<char>(kInline - s.size());
            return;
        }
        char* block = new char[s.size() + 1];
        std::memcpy(block, s.data(), s.size());
        block[s.size()] = '\0';
        std::uint64_t w = static_cast<std::uint64_t>(s.size()) | (std::uint64_t{kHeap} << 56);
        std::memcpy(bytes_, &block, sizeof block);
        std::memcpy(bytes_ + 8, &w, sizeof w);
    }

    char bytes_[16];
};

inline std::ostream& operator<<(std::ostream& out, const Text& t) { return out << t.view(); }

}  // namespace gedcom

template <>
struct std::hash<gedcom::Text> {
    std::size_t operator()(const gedcom::Text& t) const noexcept { return std::hash<std::string_view>()(t.view()); }
};
