// base/file_reader.cpp: piecewise reading of a regular file.
#include "base/file_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace base {

Error File_Reader::open(std::string_view path) {
    close();
    // O_NONBLOCK: opening a FIFO without a writer would otherwise wait forever.
    int fd = ::open(std::string(path).c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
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
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    fd_ = fd;
    size_ = st.st_size > 0 ? size_t(st.st_size) : 0;
    return 0;
}

Error File_Reader::read(size_t limit, std::string* out, size_t* got) {
    *got = 0;
    if (fd_ < 0) return EBADF;
    size_t old = out->size();
    out->resize(old + limit);
    ssize_t n;
    do {
        n = ::read(fd_, out->data() + old, limit);
    } while (n < 0 && errno == EINTR);
    Error e = n < 0 ? errno : 0;
    out->resize(old + (n > 0 ? size_t(n) : 0));
    if (n > 0) *got = size_t(n);
    return e;
}

void File_Reader::close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    size_ = 0;
}

}  // namespace base
