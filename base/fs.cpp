// base/fs.cpp: files and folders through POSIX calls.
#include "base/fs.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>

#include "base/file_reader.h"
#include "base/path.h"

namespace base {

namespace {

// A view need not end in a zero byte, which the system calls require, hence the copy. The
// temporary lasts to the end of the full expression, so its c_str() may be passed to a call but
// not stored.
std::string z(std::string_view s) { return std::string(s); }

File_Kind kind_of(mode_t mode) {
    if (S_ISREG(mode)) return File_Kind::File;
    if (S_ISDIR(mode)) return File_Kind::Folder;
    if (S_ISLNK(mode)) return File_Kind::Symlink;
    return File_Kind::Other;
}

// Leaves name and full_path to the caller. Times become one count of nanoseconds: 2 s and 5 ns
// give 2000000005. The seconds are widened before the multiplication.
void fill(const struct stat& st, File_Info* out) {
    out->kind = kind_of(st.st_mode);
    out->size = st.st_size;
    out->mtime_ns = int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    out->mode = st.st_mode;
}

}  // namespace

// Entries come in the order readdir gives them, unsorted. When reading fails part way, `out` keeps
// the entries found so far beside the returned error.
Error list_folder(std::string_view path, std::vector<File_Info>* out) {
    out->clear();
    int dfd = ::open(z(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd < 0) return errno;
    std::string folder;
    if (Error e = real_path(path, &folder)) {
        ::close(dfd);
        return e;
    }
    // On success the stream owns dfd and closedir closes it; only on failure is it closed by hand,
    // after errno is saved, as close may change it.
    DIR* dir = fdopendir(dfd);
    if (!dir) {
        Error e = errno;
        ::close(dfd);
        return e;
    }
    // The root already ends in a slash: "/usr" becomes "/usr/", while "/" stays, so no path starts
    // with two.
    if (folder != "/") folder.push_back('/');
    while (true) {
        // readdir returns null both at the end and on failure, and only errno tells them apart. It
        // is cleared on every pass because the calls below may leave a value in it.
        errno = 0;
        struct dirent* entry = readdir(dir);
        if (!entry) {
            Error e = errno;
            closedir(dir);
            return e;
        }
        std::string_view name = entry->d_name;
        if (name == "." || name == "..") continue;
        File_Info info;
        info.name = name;
        info.full_path = folder;
        info.full_path.append(name);
        struct stat st;
        if (fstatat(dirfd(dir), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0) {
            fill(st, &info);
        } else {
            // Gone between readdir and stat: report what readdir knew.
            info.kind = entry->d_type == DT_DIR   ? File_Kind::Folder
                        : entry->d_type == DT_REG ? File_Kind::File
                        : entry->d_type == DT_LNK ? File_Kind::Symlink
                                                  : File_Kind::Other;
        }
        out->push_back(std::move(info));
    }
}

Error stat_path(std::string_view path, File_Info* out) {
    struct stat st;
    // stat follows links, so the kind describes the target and is never Symlink; lstat_path
    // describes the link itself.
    if (::stat(z(path).c_str(), &st) != 0) return errno;
    out->name = path_base(path);
    out->full_path = path;
    fill(st, out);
    return 0;
}

Error lstat_path(std::string_view path, File_Info* out) {
    struct stat st;
    if (::lstat(z(path).c_str(), &st) != 0) return errno;
    out->name = path_base(path);
    out->full_path = path;
    fill(st, out);
    return 0;
}

bool is_folder(std::string_view path) {
    struct stat st;
    return ::stat(z(path).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool is_regular_file(std::string_view path) {
    struct stat st;
    return ::stat(z(path).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool path_exists(std::string_view path) {
    struct stat st;
    // lstat makes a link count as existing even when its target does not.
    return ::lstat(z(path).c_str(), &st) == 0;
}

Error real_path(std::string_view path, std::string* out) {
    char* resolved = ::realpath(z(path).c_str(), nullptr);
    if (!resolved) return errno;
    *out = resolved;
    std::free(resolved);
    return 0;
}

Error read_entire_file(std::string_view path, std::string* out) {
    return read_file_prefix(path, SIZE_MAX, out);
}

Error read_file_prefix(std::string_view path, size_t limit, std::string* out) {
    out->clear();
    File_Reader reader;
    if (Error e = reader.open(path)) return e;
    return reader.read_all(limit, out);
}

Error read_file_bounded(std::string_view path, size_t limit, std::string* out, int64_t* size) {
    out->clear();
    File_Reader reader;
    if (Error e = reader.open(path)) return e;
    return reader.read_bounded(limit, out, size);
}

// The old content is gone once the open succeeds, so a later error leaves the file empty or partly
// written. `mode` matters only when the file is created, and the umask applies to it.
Error write_entire_file(std::string_view path, std::string_view data, uint32_t mode) {
    int fd = ::open(z(path).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
    if (fd < 0) return errno;
    size_t done = 0;
    while (done < data.size()) {
        // A write may take fewer bytes than offered; the loop goes on from `done`.
        ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            Error e = errno;
            ::close(fd);
            return e;
        }
        done += size_t(n);
    }
    // Some file systems report a failed write only at close, so its result counts.
    if (::close(fd) != 0) return errno;
    return 0;
}

Error make_folder(std::string_view path, uint32_t mode) {
    if (::mkdir(z(path).c_str(), mode) != 0) return errno;
    return 0;
}

Error make_folders(std::string_view path, uint32_t mode) {
    std::string cleaned = path_clean(path);
    if (is_folder(cleaned)) return 0;
    // Makes each prefix that ends before a slash or at the end: "/a/b" gives "/a" at i = 2 and
    // "/a/b" at i = 4. Starting at 1 skips the empty prefix before a leading slash.
    for (size_t i = 1; i <= cleaned.size(); i++) {
        if (i != cleaned.size() && cleaned[i] != '/') continue;
        std::string prefix = cleaned.substr(0, i);
        if (::mkdir(prefix.c_str(), mode) != 0 && errno != EEXIST) return errno;
    }
    // EEXIST is also what mkdir gives for a file of that name, so the last component is checked
    // once more.
    return is_folder(cleaned) ? 0 : ENOTDIR;
}

Error remove_file(std::string_view path) {
    if (::unlink(z(path).c_str()) != 0) return errno;
    return 0;
}

Error remove_folder(std::string_view path) {
    if (::rmdir(z(path).c_str()) != 0) return errno;
    return 0;
}

// Depth first, since rmdir takes only empty folders. A link to a folder is unlinked, not entered.
// The first error stops the work, and what was removed by then stays removed.
Error remove_tree(std::string_view path) {
    File_Info info;
    if (Error e = lstat_path(path, &info)) return e;
    if (info.kind != File_Kind::Folder) return remove_file(path);
    std::vector<File_Info> entries;
    if (Error e = list_folder(path, &entries)) return e;
    for (const auto& entry : entries) {
        std::string child = path_join(path, entry.name);
        Error e = entry.kind == File_Kind::Folder ? remove_tree(child) : remove_file(child);
        if (e) return e;
    }
    return remove_folder(path);
}

Error rename_path(std::string_view from, std::string_view to) {
    if (::rename(z(from).c_str(), z(to).c_str()) != 0) return errno;
    return 0;
}

Error current_folder(std::string* out) {
    char buffer[PATH_MAX];
    if (!::getcwd(buffer, sizeof buffer)) return errno;
    *out = buffer;
    return 0;
}

Error change_folder(std::string_view path) {
    if (::chdir(z(path).c_str()) != 0) return errno;
    return 0;
}

std::string path_absolute(std::string_view path) {
    std::string here;
    // The current folder is asked for only when the path is relative. If that fails, the cleaned
    // path is returned still relative.
    if (path_is_abs(path) || current_folder(&here)) return path_clean(path);
    return path_join(here, path);
}

std::string home_folder() {
    // An empty HOME counts as unset, and the user database is asked next; with neither, the result
    // is empty.
    if (const char* home = std::getenv("HOME"); home && *home) return home;
    if (const struct passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) return pw->pw_dir;
    return {};
}

}  // namespace base
