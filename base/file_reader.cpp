// base/file_reader.cpp: piecewise reading of a regular file.
#include "base/file_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <memory>

namespace base {

int open_nonblocking(int folder_fd, const char* name, int flags) {
    // A lease is given up within microseconds by a writer that replaces the file; two seconds
    // cover a writer kept off the processor for long under load.
    constexpr int lease_waits = 2000;
    for (int wait = 0;; wait++) {
        const int fd = ::openat(folder_fd, name, flags | O_NONBLOCK);
        if (fd >= 0 || errno != EWOULDBLOCK || wait == lease_waits) return fd;
        ::usleep(1000);
    }
}

Error File_Reader::open(std::string_view path) {
    close();
    // O_NONBLOCK: opening a FIFO without a writer would otherwise wait forever.
    return adopt(open_nonblocking(AT_FDCWD, std::string(path).c_str(), O_RDONLY | O_CLOEXEC));
}

Error File_Reader::open_in(int folder_fd, std::string_view name) {
    close();
    char buffer[NAME_MAX + 1];
    if (name.size() > NAME_MAX) return ENAMETOOLONG;
    name.copy(buffer, name.size());
    buffer[name.size()] = '\0';
    return adopt(open_nonblocking(folder_fd, buffer, O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
}

// Takes over a descriptor just opened (or the errno of a failed open when fd < 0) when it is
// a regular file.
Error File_Reader::adopt(int fd) {
    if (fd < 0) return errno;
    struct stat st;
    if (fstat(fd, &st) != 0) {
        Error e = errno;
        ::close(fd);
        return e;
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        return S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
    }
    // O_NONBLOCK stays: reads of a regular file do not heed it, and turning it off took two of
    // the six calls a small file cost. Where a file system answers EAGAIN all the same,
    // read() turns it off then.
    fd_ = fd;
    size_ = st.st_size > 0 ? size_t(st.st_size) : 0;
    mtime_ns_ = int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    ctime_ns_ = int64_t(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
    return 0;
}

namespace {

// A string's room past its size, written without being cleared first: resize() would clear
// it, and for a fresh block that clearing is what first touches (faults in) every page.
#if defined(__cpp_lib_string_resize_and_overwrite)
template <typename Fill>
void append_filled(std::string* out, size_t limit, Fill fill) {
    const size_t old = out->size();
    out->resize_and_overwrite(old + limit, [&](char* p, size_t) { return old + fill(p + old, limit); });
}
#else
// Without resize_and_overwrite a read lands in a buffer of the thread's own, warm after the
// first read, and is appended from there (a copy, in place of the clearing and a page fault
// a page).
constexpr size_t read_chunk = size_t(64) << 10;
template <typename Fill>
void append_filled(std::string* out, size_t limit, Fill fill) {
    thread_local std::unique_ptr<char[]> chunk;
    if (!chunk) chunk.reset(new char[read_chunk]);
    out->append(chunk.get(), fill(chunk.get(), std::min(limit, read_chunk)));
}
#endif

}  // namespace

Error File_Reader::read(size_t limit, std::string* out, size_t* got) {
    *got = 0;
    if (fd_ < 0) return EBADF;
    ssize_t n = 0;
    Error e = 0;
    append_filled(out, limit, [&](char* to, size_t room) -> size_t {
        n = read_into(to, room, &e);
        return n > 0 ? size_t(n) : 0;
    });
    if (n > 0) *got = size_t(n);
    return e;
}

ssize_t File_Reader::read_into(char* to, size_t room, Error* error) {
    bool blocking = false;
    ssize_t n;
    while (true) {
        n = ::read(fd_, to, room);
        if (n >= 0) break;
        if (errno == EINTR) continue;
        if ((errno == EAGAIN || errno == EWOULDBLOCK) && !blocking) {
            blocking = true;
            fcntl(fd_, F_SETFL, fcntl(fd_, F_GETFL) & ~O_NONBLOCK);
            continue;
        }
        break;
    }
    *error = n < 0 ? errno : 0;
    return n;
}

Error File_Reader::read_all(size_t limit, std::string* out) {
    // Room for the whole file and one byte more: a read that comes back short once the size
    // the file had is in has met the end (a file that tells no size, as those of /proc, is
    // read until a read gives nothing), and a file that grew meanwhile gets more room by the
    // string's doubling.
    out->reserve(std::min(limit, out->size() + size_ + 1));
    while (out->size() < limit) {
        size_t room = out->capacity() - out->size();
        if (room == 0) room = size_t(1) << 16;
        const size_t asked = std::min(room, limit - out->size());
        size_t got = 0;
        if (Error e = read(asked, out, &got)) return e;
        if (got == 0 || (got < asked && size_ > 0 && out->size() >= size_)) break;
    }
    return 0;
}

Error File_Reader::read_bounded(size_t limit, std::string* out, int64_t* size) {
    out->clear();
    *size = int64_t(size_);
    if (size_ > limit) return EFBIG;
    Error e = read_all(limit + 1, out);
    if (e == 0 && out->size() > limit) e = EFBIG;
    if (e) {
        *size = std::max(*size, int64_t(out->size()));
        std::string().swap(*out);
    }
    return e;
}

void File_Reader::close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    size_ = 0;
    mtime_ns_ = 0;
    ctime_ns_ = 0;
}

}  // namespace base
