// base/short_text.cpp: making and replacing a Short_Text's bytes.
#include "base/short_text.h"

#include <new>

namespace base {

void Short_Text::set(std::string_view text) {
    if (text.size() <= inline_capacity) {
        std::memset(bytes_, 0, sizeof bytes_);
        if (!text.empty()) std::memcpy(bytes_, text.data(), text.size());
        bytes_[inline_capacity] = static_cast<unsigned char>(inline_capacity - text.size());
        return;
    }
    // A field's text; a task file is at most 16 MiB.
    if (text.size() > UINT32_MAX) throw std::bad_alloc();
    char* p = new char[text.size() + 1];
    std::memcpy(p, text.data(), text.size());
    p[text.size()] = '\0';
    const uint32_t n = static_cast<uint32_t>(text.size());
    std::memset(bytes_, 0, sizeof bytes_);
    std::memcpy(bytes_, &p, sizeof p);
    std::memcpy(bytes_ + 8, &n, sizeof n);
    bytes_[inline_capacity] = heap_mark;
}

Short_Text& Short_Text::assign(std::string_view text) {
    if (text.data() == data() && text.size() == size()) return *this;
    // Made first, then swapped in: `text` may lie inside the old bytes.
    Short_Text made(text);
    *this = std::move(made);
    return *this;
}

}  // namespace base
