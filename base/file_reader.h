// base/file_reader.h: a regular file opened for reading piece by piece, for readers that stop
// early (a header-only read). Like read_entire_file it refuses what is not a regular file
// without blocking on it (a FIFO, a device).
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

#include "base/error.h"

namespace base {

class File_Reader {
public:
    File_Reader() = default;
    ~File_Reader() { close(); }
    File_Reader(const File_Reader&) = delete;
    File_Reader& operator=(const File_Reader&) = delete;

    // EISDIR for a folder, EINVAL for anything else that is not a regular file.
    Error open(std::string_view path);
    // Appends at most `limit` bytes to `out` and sets `*got`; 0 bytes means the end.
    Error read(size_t limit, std::string* out, size_t* got);
    void close();
    bool is_open() const { return fd_ >= 0; }
    // The file's size when it was opened; a file that grows or shrinks meanwhile reads as it is.
    size_t size() const { return size_; }

private:
    int fd_ = -1;
    size_t size_ = 0;
};

}  // namespace base
