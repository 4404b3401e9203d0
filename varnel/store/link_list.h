// varnel/store/link_list.h: Link_List, the list a task's connections keep each of their kinds
// in, and its header its blockers' ids. A pointer wide: its length and room lie in front of the
// entries in their one block, and an empty list has no block at all. A task keeps ten such lists
// and most stay empty, which as vectors cost three words each.
#pragma once
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

namespace varnel {

// Holds trivially copyable entries only (references, ids, views), moved with memcpy.
template <typename T>
class Link_List {
    static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>);
    static_assert(alignof(T) <= 8);

    struct Head {
        uint32_t size;
        uint32_t room;
    };
    Head* head_ = nullptr;

    T* items() const { return reinterpret_cast<T*>(reinterpret_cast<char*>(head_) + sizeof(Head)); }
    void grow(size_t room) {
        if (room <= capacity()) return;
        void* block = std::realloc(head_, sizeof(Head) + room * sizeof(T));
        if (!block) throw std::bad_alloc();
        const bool fresh = head_ == nullptr;
        head_ = static_cast<Head*>(block);
        if (fresh) head_->size = 0;
        head_->room = uint32_t(room);
    }

public:
    using value_type = T;
    using size_type = size_t;
    using difference_type = std::ptrdiff_t;
    using reference = T&;
    using const_reference = const T&;
    using iterator = T*;
    using const_iterator = const T*;

    Link_List() = default;
    Link_List(std::initializer_list<T> list) { assign(list.begin(), list.end()); }
    Link_List(const Link_List& other) { assign(other.begin(), other.end()); }
    Link_List(Link_List&& other) noexcept : head_(other.head_) { other.head_ = nullptr; }
    Link_List& operator=(const Link_List& other) {
        if (this != &other) assign(other.begin(), other.end());
        return *this;
    }
    Link_List& operator=(Link_List&& other) noexcept {
        if (this != &other) {
            std::free(head_);
            head_ = other.head_;
            other.head_ = nullptr;
        }
        return *this;
    }
    Link_List& operator=(std::initializer_list<T> list) {
        assign(list.begin(), list.end());
        return *this;
    }
    ~Link_List() { std::free(head_); }

    void assign(const T* first, const T* last) {
        clear();
        reserve(size_t(last - first));
        if (first != last) std::memcpy(static_cast<void*>(items()), first, size_t(last - first) * sizeof(T));
        if (head_) head_->size = uint32_t(last - first);
    }

    size_t size() const { return head_ ? head_->size : 0; }
    size_t capacity() const { return head_ ? head_->room : 0; }
    bool empty() const { return size() == 0; }
    T* data() { return head_ ? items() : nullptr; }
    const T* data() const { return head_ ? items() : nullptr; }
    T* begin() { return data(); }
    T* end() { return data() + size(); }
    const T* begin() const { return data(); }
    const T* end() const { return data() + size(); }
    T& operator[](size_t i) { return items()[i]; }
    const T& operator[](size_t i) const { return items()[i]; }
    T& front() { return items()[0]; }
    const T& front() const { return items()[0]; }
    T& back() { return items()[size() - 1]; }
    const T& back() const { return items()[size() - 1]; }

    // Keeps the block, as a vector keeps its storage.
    void clear() {
        if (head_) head_->size = 0;
    }
    void reserve(size_t room) { grow(room); }
    void shrink_to_fit() {
        if (empty()) {
            std::free(head_);
            head_ = nullptr;
        }
    }
    // Gives back the room past the last entry where it is enough for the allocator to reuse
    // (all of the block for an empty list).
    void fit() {
        if (empty()) return shrink_to_fit();
        if ((capacity() - size()) * sizeof(T) < 32) return;
        void* block = std::realloc(head_, sizeof(Head) + size() * sizeof(T));
        if (!block) return;
        head_ = static_cast<Head*>(block);
        head_->room = head_->size;
    }
    void push_back(const T& value) {
        const size_t n = size();
        if (n == capacity()) {
            const T copy = value;  // the value may lie in the block that moves
            grow(n < 2 ? 2 : n * 2);
            items()[n] = copy;
        } else {
            items()[n] = value;
        }
        head_->size = uint32_t(n + 1);
    }
    template <typename... Args>
    T& emplace_back(Args&&... args) {
        push_back(T{std::forward<Args>(args)...});
        return back();
    }
    void pop_back() { head_->size -= 1; }
    void resize(size_t n) {
        reserve(n);
        for (size_t i = size(); i < n; i++) items()[i] = T{};
        if (head_) head_->size = uint32_t(n);
    }
    T* erase(T* first, T* last) {
        if (first == last) return first;
        T* stop = std::copy(last, end(), first);
        head_->size = uint32_t(stop - data());
        return first;
    }
    T* erase(T* at) { return erase(at, at + 1); }
    template <typename It>
    T* insert(T* at, It first, It last) {
        const size_t offset = size_t(at - data());
        const size_t count = size_t(std::distance(first, last));
        if (count == 0) return data() + offset;
        const size_t n = size();
        if (n + count > capacity()) grow(std::max(n + count, n * 2));
        T* base = items();
        std::memmove(static_cast<void*>(base + offset + count), base + offset, (n - offset) * sizeof(T));
        std::copy(first, last, base + offset);
        head_->size = uint32_t(n + count);
        return base + offset;
    }

    friend bool operator==(const Link_List& a, const Link_List& b) {
        return std::equal(a.begin(), a.end(), b.begin(), b.end());
    }
    friend bool operator==(const Link_List& a, const std::vector<T>& b) {
        return std::equal(a.begin(), a.end(), b.begin(), b.end());
    }
};

// As std::erase and std::erase_if do for a vector.
template <typename T>
size_t list_erase(Link_List<T>& list, const T& value) {
    T* kept = std::remove(list.begin(), list.end(), value);
    const size_t gone = size_t(list.end() - kept);
    list.erase(kept, list.end());
    return gone;
}

template <typename T, typename Pred>
size_t list_erase_if(Link_List<T>& list, Pred pred) {
    T* kept = std::remove_if(list.begin(), list.end(), pred);
    const size_t gone = size_t(list.end() - kept);
    list.erase(kept, list.end());
    return gone;
}

}  // namespace varnel
