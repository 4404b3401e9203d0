// base/file_reader.h: a regular file opened for reading piece by piece, for readers that stop
// early (a header-only read). Like read_entire_file it refuses what is not a regular file
// without blocking on it (a FIFO, a device).
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <sys/types.h>

#include "base/error.h"

namespace base {

// openat() with O_NONBLOCK added, so that a FIFO never blocks the open, and `flags`. A file that
// another program holds a lease on (a writer of files that others write too, replacing one)
// makes such an open fail with EWOULDBLOCK instead of waiting, and asks that program to give
// the lease up: the open is tried again every millisecond, for two seconds at most, and then
// fails with EWOULDBLOCK. -1 with errno set on failure.
int open_nonblocking(int folder_fd, const char* name, int flags);

class File_Reader {
public:
    File_Reader() = default;
    ~File_Reader() { close(); }
    File_Reader(const File_Reader&) = delete;
    File_Reader& operator=(const File_Reader&) = delete;

    // EISDIR for a folder, EINVAL for anything else that is not a regular file.
    Error open(std::string_view path);
    // Opens the entry `name` of the open folder `folder_fd`, one path step instead of a walk
    // from the root; a symbolic link in its place is not followed (ELOOP).
    Error open_in(int folder_fd, std::string_view name);
    // Appends at most `limit` bytes to `out` and sets `*got`; 0 bytes means the end. The room
    // read into is never cleared first.
    Error read(size_t limit, std::string* out, size_t* got);
    // Reads on to the end, at most `limit` bytes in all in `out`. A small file costs one
    // allocation of its own size and one read.
    Error read_all(size_t limit, std::string* out);
    // The whole file into `out` when it has at most `limit` bytes; EFBIG otherwise, with
    // `*size` how large it was found (`out` then empty).
    Error read_bounded(size_t limit, std::string* out, int64_t* size);
    void close();
    bool is_open() const { return fd_ >= 0; }
    // The file's size and times when it was opened; a file that grows or shrinks meanwhile
    // reads as it is.
    size_t size() const { return size_; }
    int64_t mtime_ns() const { return mtime_ns_; }
    int64_t ctime_ns() const { return ctime_ns_; }

private:
    Error adopt(int fd);
    // One read(2) of at most `room` bytes into `to`, EINTR retried and a file system's EAGAIN
    // answered by turning O_NONBLOCK off; `*error` is the errno of a failure, else 0.
    ssize_t read_into(char* to, size_t room, Error* error);

    int fd_ = -1;
    size_t size_ = 0;
    int64_t mtime_ns_ = 0;
    int64_t ctime_ns_ = 0;
};

}  // namespace base
