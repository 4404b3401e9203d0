// base/folder_scan.cpp: reading a folder entry by entry with the kinds the directory entries
// carry (getdents64 into the scan's buffer), and status calls only on request.
#include "base/folder_scan.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>

namespace base {

namespace {

// glibc's own size for a directory stream's buffer: a folder of several hundred entries in one read.
constexpr size_t entries_size = 32768;

File_Kind kind_of_mode(mode_t mode) {
    if (S_ISREG(mode)) return File_Kind::File;
    if (S_ISDIR(mode)) return File_Kind::Folder;
    if (S_ISLNK(mode)) return File_Kind::Symlink;
    return File_Kind::Other;
}

// The kind a directory entry reports; DT_UNKNOWN (some file systems never fill it in) is
// answered by a status call.
File_Kind kind_of_entry(int dir_fd, const struct dirent64* entry) {
    switch (entry->d_type) {
        case DT_REG: return File_Kind::File;
        case DT_DIR: return File_Kind::Folder;
        case DT_LNK: return File_Kind::Symlink;
        case DT_UNKNOWN: break;
        default: return File_Kind::Other;
    }
    struct stat st;
    if (fstatat(dir_fd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) return File_Kind::Other;
    return kind_of_mode(st.st_mode);
}

}  // namespace

// Takes over an open folder descriptor (or the errno of a failed open when fd < 0).
Error Folder_Scan::adopt(int fd) {
    if (fd < 0) return errno;
    fd_ = fd;
    return 0;
}

Error Folder_Scan::open(std::string_view path) {
    close();
    int fd = ::open(std::string(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (Error e = adopt(fd)) return e;
    path_ = path;
    return 0;
}

Error Folder_Scan::open_child(const Folder_Scan& parent, std::string_view name) {
    close();
    if (parent.fd_ < 0) return EBADF;
    int fd = ::openat(parent.fd_, std::string(name).c_str(),
                      O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (Error e = adopt(fd)) return e;
    path_ = parent.path_;
    path_.push_back('/');
    path_.append(name);
    return 0;
}

void Folder_Scan::close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    error_ = 0;
    path_.clear();
    read_at_ = read_end_ = 0;
    ended_ = false;
}

Error Folder_Scan::real_path(std::string* out) const {
    if (fd_ < 0) return EBADF;
    // One readlink of the descriptor's /proc entry instead of realpath's walk over every
    // component; realpath through the same entry when /proc is not mounted.
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd_);
    char buffer[PATH_MAX];
    ssize_t n = ::readlink(link, buffer, sizeof buffer);
    if (n > 0 && size_t(n) < sizeof buffer && buffer[0] == '/') {
        out->assign(buffer, size_t(n));
        return 0;
    }
    return base::real_path(path_, out);
}

bool Folder_Scan::next(Folder_Entry* entry) {
    if (fd_ < 0) return false;
    while (true) {
        if (read_at_ >= read_end_) {
            if (ended_) return false;
            if (!entries_) entries_ = std::make_unique_for_overwrite<char[]>(entries_size);
            const long got = ::syscall(SYS_getdents64, fd_, entries_.get(), entries_size);
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) {
                if (got < 0) error_ = errno;
                ended_ = true;
                return false;
            }
            read_at_ = 0;
            read_end_ = size_t(got);
        }
        const auto* e = reinterpret_cast<const struct dirent64*>(entries_.get() + read_at_);
        read_at_ += e->d_reclen;
        std::string_view name = e->d_name;
        if (name == "." || name == "..") continue;
        entry->name = name;
        entry->kind = kind_of_entry(fd_, e);
        return true;
    }
}

Error Folder_Scan::status(std::string_view name, Entry_Status* out) const {
    if (fd_ < 0) return EBADF;
    char buffer[NAME_MAX + 1];
    if (name.size() > NAME_MAX) return ENAMETOOLONG;
    name.copy(buffer, name.size());
    buffer[name.size()] = '\0';
    struct stat st;
    if (fstatat(fd_, buffer, &st, AT_SYMLINK_NOFOLLOW) != 0) return errno;
    out->kind = kind_of_mode(st.st_mode);
    out->size = st.st_size;
    out->mtime_ns = int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    out->ctime_ns = int64_t(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
    return 0;
}

}  // namespace base
