// base/mapped_file.cpp: mapping a regular file read-only.
#include "base/mapped_file.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <utility>

#include "base/file_reader.h"

namespace base {

// Owns one read-only mapping as a pointer and size that are set and cleared together; a null
// pointer means nothing is mapped, and moving hands the pair over and leaves the source empty.
Mapped_File::Mapped_File(Mapped_File&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)) {}

Mapped_File& Mapped_File::operator=(Mapped_File&& other) noexcept {
    // Without this test, a self-move would unmap the object's own data.
    if (this != &other) {
        close();
        data_ = std::exchange(other.data_, nullptr);
        size_ = std::exchange(other.size_, 0);
    }
    return *this;
}

Error Mapped_File::open(std::string_view path) {
    // The old mapping goes first, so a failed open leaves the object empty.
    close();
    const int fd = open_nonblocking(AT_FDCWD, std::string(path).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return errno;
    struct stat st;
    Error e = fstat(fd, &st) == 0 ? 0 : errno;
    if (e == 0 && !S_ISREG(st.st_mode)) e = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
    // An empty file gives EINVAL here, as mmap refuses a zero length.
    if (e == 0 && st.st_size <= 0) e = EINVAL;
    void* p = MAP_FAILED;
    if (e == 0) {
        // The mapping holds the file on its own: the descriptor is not needed after it.
        p = mmap(nullptr, size_t(st.st_size), PROT_READ, MAP_SHARED, fd, 0);
        // Saved before ::close, which may overwrite errno.
        if (p == MAP_FAILED) e = errno;
    }
    ::close(fd);
    if (e) return e;
    data_ = static_cast<const uint8_t*>(p);
    size_ = size_t(st.st_size);
    return 0;
}

void Mapped_File::close() {
    if (data_) munmap(const_cast<uint8_t*>(data_), size_);
    data_ = nullptr;
    size_ = 0;
}

}  // namespace base
