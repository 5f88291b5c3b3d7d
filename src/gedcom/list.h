// A list of the tree in 8 bytes: one pointer to a block that holds its
// size, its room and its elements, or none while it is empty. Most of the
// lists of a record (its notes, its citations, its pictures, the names and
// links it has besides) stay empty; a std::vector would take 24 bytes for
// each all the same. It reads as a std::vector does: size(), [], begin(),
// push_back() ...
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <new>
#include <utility>
#include <vector>

namespace gedcom {

// A list that never had room holds a null block_. One that was reserved or popped down to nothing
// keeps its block with size 0, so emptiness is judged by size() and not by the pointer. Growing
// moves the elements to another block: pointers, references and iterators taken before it no
// longer hold.
template <typename T>
class List {
public:
    using value_type = T;
    using size_type = std::size_t;
    using iterator = T*;
    using const_iterator = const T*;
    using reference = T&;
    using const_reference = const T&;

    List() noexcept = default;
    List(std::initializer_list<T> items) {
        reserve(items.size());
        for (const T& item : items) push_back(item);
    }
    List(std::vector<T>&& items) {  // NOLINT: takes a vector's elements over
        reserve(items.size());
        for (T& item : items) push_back(std::move(item));
    }
    List(const List& other) {
        reserve(other.size());
        for (const T& item : other) push_back(item);
    }
    List(List&& other) noexcept : block_(std::exchange(other.block_, nullptr)) {}
    // The copy is made in full before the swap, so a copy that throws leaves this list as it was.
    // The old elements go when copy does.
    List& operator=(const List& other) {
        if (this != &other) {
            List copy(other);
            swap(copy);
        }
        return *this;
    }
    // gone takes the old block and frees it at the end of the scope; after the swap, other is left
    // with no block.
    List& operator=(List&& other) noexcept {
        if (this != &other) {
            List gone(std::move(*this));
            swap(other);
        }
        return *this;
    }
    ~List() { Free(); }

    void swap(List& other) noexcept { std::swap(block_, other.block_); }

    std::size_t size() const noexcept { return block_ ? block_->size : 0; }
    std::size_t capacity() const noexcept { return block_ ? block_->capacity : 0; }
    bool empty() const noexcept { return size() == 0; }

    // Without a block both begin() and end() are null, so a loop over the list runs zero times.
    T* data() noexcept { return block_ ? Items(block_) : nullptr; }
    const T* data() const noexcept { return block_ ? Items(block_) : nullptr; }
    T* begin() noexcept { return data(); }
    T* end() noexcept { return data() + size(); }
    const T* begin() const noexcept { return data(); }
    const T* end() const noexcept { return data() + size(); }
    T& operator[](std::size_t i) noexcept { return data()[i]; }
    const T& operator[](std::size_t i) const noexcept { return data()[i]; }
    // The list must hold an element, as for back() and pop_back(): nothing checks it here.
    T& front() noexcept { return data()[0]; }
    const T& front() const noexcept { return data()[0]; }
    T& back() noexcept { return data()[size() - 1]; }
    const T& back() const noexcept { return data()[size() - 1]; }

    void reserve(std::size_t n) {
        if (n > capacity()) Grow(n);
    }
    template <typename... Args>
    T& emplace_back(Args&&... args) {
        // Room goes 0, 1, 2, 4, 8: the fifth push_back on a fresh list leaves room for 8.
        if (size() == capacity()) Grow(std::max<std::size_t>(1, capacity() * 2));
        T* at = Items(block_) + block_->size;
        new (at) T(std::forward<Args>(args)...);
        // Counted only once built, so a constructor that throws leaves the size unchanged.
        ++block_->size;
        return *at;
    }
    void push_back(const T& item) { emplace_back(item); }
    void push_back(T&& item) { emplace_back(std::move(item)); }
    void pop_back() noexcept {
        back().~T();
        --block_->size;
    }
    // The room is made once, for exactly n; shrinking destroys from the back and keeps the room.
    void resize(std::size_t n) {
        reserve(n);
        while (size() > n) pop_back();
        while (size() < n) emplace_back();
    }
    // Empties the list and gives its room back.
    void clear() noexcept { Free(); }

    friend bool operator==(const List& a, const List& b) { return std::equal(a.begin(), a.end(), b.begin(), b.end()); }
    friend bool operator==(const List& a, const std::vector<T>& b) {
        return std::equal(a.begin(), a.end(), b.begin(), b.end());
    }

private:
    struct Block {
        std::uint32_t size, capacity;
    };
    static_assert(alignof(T) <= 8, "the elements follow the 8 bytes of the block's head");
    static constexpr std::size_t kHead = 8;

    static T* Items(Block* b) noexcept { return reinterpret_cast<T*>(reinterpret_cast<char*>(b) + kHead); }
    static const T* Items(const Block* b) noexcept {
        return reinterpret_cast<const T*>(reinterpret_cast<const char*>(b) + kHead);
    }

    // n must be at least size(), which holds because callers ask for more than the capacity. The
    // limit comes from the 32-bit counts in Block.
    void Grow(std::size_t n) {
        if (n > UINT32_MAX) throw std::bad_alloc();
        void* memory = ::operator new(kHead + n * sizeof(T));
        Block* grown = new (memory) Block{0, static_cast<std::uint32_t>(n)};
        T* to = Items(grown);
        for (std::size_t i = 0; i < size(); ++i) {
            new (to + i) T(std::move(Items(block_)[i]));
            // The count follows each move, since Free() of the old block destroys the moved-from
            // elements separately.
            ++grown->size;
        }
        Free();
        block_ = grown;
    }
    void Free() noexcept {
        if (!block_) return;
        T* items = Items(block_);
        for (std::size_t i = 0; i < block_->size; ++i) items[i].~T();
        block_->~Block();
        ::operator delete(block_);
        // Set to null so that the destructor, after a clear(), finds nothing to free.
        block_ = nullptr;
    }

    Block* block_ = nullptr;
};

}  // namespace gedcom
