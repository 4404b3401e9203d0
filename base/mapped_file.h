// base/mapped_file.h: a regular file mapped into memory read-only and shared, so that only the
// pages read become resident and they are the page cache's own (fonts that are read here and
// there, never whole).
#pragma once
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "base/error.h"

namespace base {

class Mapped_File {
public:
    Mapped_File() = default;
    ~Mapped_File() { close(); }
    Mapped_File(const Mapped_File&) = delete;
    Mapped_File& operator=(const Mapped_File&) = delete;
    Mapped_File(Mapped_File&& other) noexcept;
    Mapped_File& operator=(Mapped_File&& other) noexcept;

    // EISDIR for a folder, EINVAL for anything else that is not a regular file and for an
    // empty one (nothing to map). The file is opened without waiting on a FIFO.
    Error open(std::string_view path);
    void close();
    std::span<const uint8_t> bytes() const { return {data_, size_}; }

private:
    const uint8_t* data_ = nullptr;
    size_t size_ = 0;
};

}  // namespace base
