// markdown/work_array.h: the growable arrays that hold the parser's working data and a
// document's blocks, text, spans and links. Each is a reservation of address space of its own:
// growing widens the reservation with mremap, which moves page mappings rather than bytes, so
// no element is ever copied and no page is touched twice; emptying keeps the pages, so the
// next parse writes into memory it already has. Reservations are made in ordinary pages, each
// filled as it is first written, so that a parse holds the memory it wrote and no more: a
// huge page is zeroed whole on its first touch and held whole however little of it is
// written, which kept a third more memory resident over a large text's first parse than
// its arrays held, for page faults that cost a few per cent of its time. Only pages beyond
// `kept_bytes` that a parse touched are given back after it, by the parser's own arrays
// (trim).
//
// Fresh pages are asked for ahead of the writes, a stretch at a time (work_populate): a first
// parse writes megabytes into memory the process never had, and a fault a page cost several
// times the parse itself where faults are dear (in a virtual machine). A stretch is a sixteenth
// of what the array has ready (at least a page, at most 256 KiB), so it asks for at most that
// much more than it writes; what it has ready stays so while its pages are kept.
//
// Elements must be trivially copyable: they are moved and cleared as bytes. Element addresses
// change when the array grows past its reservation (reserve() first where views must stay).
#pragma once
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string_view>
#include <type_traits>
#include <utility>

namespace markdown {

// Pages a working array keeps from one parse to the next: enough for every array of any
// 1 MiB text, so a reader's document of the largest size it shows costs no page twice.
constexpr size_t kept_bytes = size_t(32) << 20;

// The byte-level operations behind Work_Array (work_array.cpp).
// Returns a reservation of at least `bytes` holding what `old` (of `old_bytes`) held.
void* work_reserve(void* old, size_t old_bytes, size_t bytes, size_t* reserved);
void work_release(void* data, size_t bytes);
// Gives the pages of [from, to) back to the system; they read as zero afterwards.
void work_discard(void* data, size_t from, size_t to);
// Has the pages of [from, to) filled before they are written; the bytes already there stay.
// Returns how far the pages are ready: `to` rounded up to a page, within `reserved`.
size_t work_populate(void* data, size_t from, size_t to, size_t reserved);

template <typename T>
class Work_Array {
    static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>,
                  "working arrays move and clear their elements as bytes");

public:
    Work_Array() = default;
    ~Work_Array() { work_release(data_, capacity_ * sizeof(T)); }
    Work_Array(const Work_Array&) = delete;
    Work_Array& operator=(const Work_Array&) = delete;
    Work_Array(Work_Array&& from) noexcept { take(&from); }
    Work_Array& operator=(Work_Array&& from) noexcept {
        if (this != &from) {
            work_release(data_, capacity_ * sizeof(T));
            take(&from);
        }
        return *this;
    }

    size_t size() const { return size_; }
    size_t capacity() const { return capacity_; }
    bool empty() const { return size_ == 0; }
    T* data() { return data_; }
    const T* data() const { return data_; }
    T* begin() { return data_; }
    T* end() { return data_ + size_; }
    const T* begin() const { return data_; }
    const T* end() const { return data_ + size_; }
    // An array of bytes reads as the text it holds.
    operator std::string_view() const
        requires std::is_same_v<T, char>
    {
        return {data_, size_};
    }

    T& operator[](size_t i) {
        check(i);
        return data_[i];
    }
    const T& operator[](size_t i) const {
        check(i);
        return data_[i];
    }
    T& back() { return (*this)[size_ - 1]; }
    const T& back() const { return (*this)[size_ - 1]; }

    void push_back(const T& value) {
        if (size_ == ready_) make_ready(size_ + 1);
        data_[size_++] = value;
    }
    void pop_back() {
        check(size_ - 1);
        size_--;
    }
    void append(const T* items, size_t count) {
        if (ready_ - size_ < count) make_ready(size_ + count);
        T* to = data_ + size_;
        size_ += count;
        // A few elements are copied in place: a call to memcpy costs more than they do.
        if (count * sizeof(T) <= 8) {
            for (size_t i = 0; i < count; i++) to[i] = items[i];
        } else {
            std::memcpy(static_cast<void*>(to), items, count * sizeof(T));
        }
    }
    void append(std::string_view text)
        requires std::is_same_v<T, char>
    {
        append(text.data(), text.size());
    }
    // Makes `count` more elements and returns the first; they hold whatever was there.
    T* grow_by(size_t count) {
        if (ready_ - size_ < count) make_ready(size_ + count);
        T* first = data_ + size_;
        size_ += count;
        return first;
    }
    // New elements are value-initialised.
    void resize(size_t count) {
        if (count > ready_) make_ready(count);
        for (size_t i = size_; i < count; i++) new (data_ + i) T();
        size_ = count;
    }
    void assign(size_t count, const T& value) {
        clear();
        if (count > ready_) make_ready(count);
        for (size_t i = 0; i < count; i++) data_[i] = value;
        size_ = count;
    }
    void clear() {
        if (size_ > high_) high_ = size_;
        size_ = 0;
    }
    // Room for `count` elements without moving them; the pages are filled as they are needed.
    void reserve(size_t count) {
        if (count <= capacity_) return;
        if (count > SIZE_MAX / sizeof(T) / 2) too_large();
        size_t want = count < 2 * capacity_ ? 2 * capacity_ : count;
        size_t reserved = 0;
        data_ = static_cast<T*>(work_reserve(data_, capacity_ * sizeof(T), want * sizeof(T), &reserved));
        capacity_ = reserved / sizeof(T);
    }
    // Gives back what earlier parses touched beyond kept_bytes; the array must be empty.
    void trim() {
        clear();
        if (high_ * sizeof(T) > kept_bytes) {
            work_discard(data_, kept_bytes, high_ * sizeof(T));
            high_ = kept_bytes / sizeof(T);
            ready_ = std::min(ready_, high_);
        }
    }

private:
    void take(Work_Array* from) {
        data_ = std::exchange(from->data_, nullptr);
        size_ = std::exchange(from->size_, 0);
        capacity_ = std::exchange(from->capacity_, 0);
        ready_ = std::exchange(from->ready_, 0);
        high_ = std::exchange(from->high_, 0);
    }
    // Room for `count` elements, the reservation widened as reserve() does, and the pages
    // up to them and a stretch beyond filled (see the opening comment).
    void make_ready(size_t count) {
        reserve(count);
        const size_t have = ready_ * sizeof(T);
        const size_t stretch = std::clamp(have / 16, size_t(4096), size_t(256) << 10);
        const size_t to = std::max(count * sizeof(T), have + stretch);
        ready_ = work_populate(data_, have, to, capacity_ * sizeof(T)) / sizeof(T);
    }
    void check(size_t i) const {
#ifndef NDEBUG
        if (i >= size_) {
            std::fprintf(stderr, "markdown: working array index %zu outside %zu\n", i, size_);
            std::abort();
        }
#else
        (void)i;
#endif
    }
    [[noreturn]] static void too_large() {
        std::fprintf(stderr, "markdown: working array too large\n");
        std::abort();
    }

    T* data_ = nullptr;
    size_t size_ = 0;
    size_t capacity_ = 0;
    size_t ready_ = 0;  // elements whose pages are filled or asked for: writes up to it are plain
    size_t high_ = 0;  // the most elements held since the last trim
};

}  // namespace markdown
