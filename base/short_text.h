// base/short_text.h: an owned text of 16 bytes for records kept by the ten thousand: up to 15
// bytes lie inside it, a longer text in one allocation of its own size. It reads as a
// std::string_view (and converts to a std::string where one is wanted), and every text is
// followed by a NUL byte, so that c_str() needs no copy.
#pragma once
#include <compare>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace base {

class Short_Text {
public:
    static constexpr size_t inline_capacity = 15;

    Short_Text() noexcept { set_empty(); }
    Short_Text(std::string_view text) { set(text); }
    Short_Text(const char* text) { set(text); }
    Short_Text(const std::string& text) { set(text); }
    Short_Text(const Short_Text& other) { set(other.view()); }
    Short_Text(Short_Text&& other) noexcept {
        std::memcpy(bytes_, other.bytes_, sizeof bytes_);
        other.set_empty();
    }
    ~Short_Text() { release(); }

    Short_Text& operator=(const Short_Text& other) {
        if (this != &other) assign(other.view());
        return *this;
    }
    Short_Text& operator=(Short_Text&& other) noexcept {
        if (this != &other) {
            release();
            std::memcpy(bytes_, other.bytes_, sizeof bytes_);
            other.set_empty();
        }
        return *this;
    }
    Short_Text& operator=(std::string_view text) { return assign(text); }
    Short_Text& operator=(const char* text) { return assign(text); }
    Short_Text& operator=(const std::string& text) { return assign(text); }

    // Replaces the text; `text` may lie inside this one.
    Short_Text& assign(std::string_view text);
    void clear() noexcept {
        release();
        set_empty();
    }

    const char* data() const noexcept { return on_heap() ? heap_pointer() : reinterpret_cast<const char*>(bytes_); }
    const char* c_str() const noexcept { return data(); }
    size_t size() const noexcept { return on_heap() ? heap_size() : inline_capacity - bytes_[inline_capacity]; }
    size_t length() const noexcept { return size(); }
    bool empty() const noexcept { return size() == 0; }
    std::string_view view() const noexcept { return {data(), size()}; }
    std::string str() const { return std::string(view()); }
    operator std::string_view() const noexcept { return view(); }
    operator std::string() const { return str(); }

    const char* begin() const noexcept { return data(); }
    const char* end() const noexcept { return data() + size(); }
    char operator[](size_t i) const noexcept { return data()[i]; }
    char front() const noexcept { return data()[0]; }
    char back() const noexcept { return data()[size() - 1]; }
    bool starts_with(std::string_view prefix) const noexcept { return view().starts_with(prefix); }
    bool ends_with(std::string_view suffix) const noexcept { return view().ends_with(suffix); }
    size_t find(std::string_view what, size_t from = 0) const noexcept { return view().find(what, from); }
    size_t find(char what, size_t from = 0) const noexcept { return view().find(what, from); }
    std::string_view substr(size_t at, size_t count = std::string_view::npos) const { return view().substr(at, count); }

    friend bool operator==(const Short_Text& a, const Short_Text& b) noexcept { return a.view() == b.view(); }
    friend bool operator==(const Short_Text& a, std::string_view b) noexcept { return a.view() == b; }
    friend bool operator==(const Short_Text& a, const char* b) noexcept { return a.view() == std::string_view(b); }
    friend bool operator==(const Short_Text& a, const std::string& b) noexcept { return a.view() == std::string_view(b); }
    friend std::strong_ordering operator<=>(const Short_Text& a, const Short_Text& b) noexcept {
        return a.view() <=> b.view();
    }
    friend std::strong_ordering operator<=>(const Short_Text& a, std::string_view b) noexcept {
        return a.view() <=> b;
    }
    friend std::strong_ordering operator<=>(const Short_Text& a, const char* b) noexcept {
        return a.view() <=> std::string_view(b);
    }
    friend std::strong_ordering operator<=>(const Short_Text& a, const std::string& b) noexcept {
        return a.view() <=> std::string_view(b);
    }
    friend std::string operator+(const Short_Text& a, std::string_view b) { return std::string(a.view()).append(b); }
    friend std::string operator+(std::string_view a, const Short_Text& b) { return std::string(a).append(b.view()); }
    friend std::string operator+(const char* a, const Short_Text& b) { return std::string(a).append(b.view()); }
    friend std::string operator+(const Short_Text& a, const char* b) { return std::string(a.view()).append(b); }

private:
    // Inline: the bytes, then in the last byte 15 minus the size (so a text of 15 bytes ends
    // on the NUL that this byte then is). On the heap: the pointer, the size as 32 bits, and
    // heap_mark in the last byte.
    static constexpr unsigned char heap_mark = 0x80;
    unsigned char bytes_[16];

    bool on_heap() const noexcept { return bytes_[inline_capacity] == heap_mark; }
    const char* heap_pointer() const noexcept {
        const char* p;
        std::memcpy(&p, bytes_, sizeof p);
        return p;
    }
    size_t heap_size() const noexcept {
        uint32_t n;
        std::memcpy(&n, bytes_ + 8, sizeof n);
        return n;
    }
    void set_empty() noexcept {
        std::memset(bytes_, 0, sizeof bytes_);
        bytes_[inline_capacity] = inline_capacity;
    }
    void set(std::string_view text);
    void release() noexcept {
        if (on_heap()) delete[] heap_pointer();
    }
};

static_assert(sizeof(Short_Text) == 16);

}  // namespace base

template <>
struct std::hash<base::Short_Text> {
    size_t operator()(const base::Short_Text& text) const noexcept { return std::hash<std::string_view>()(text); }
};
