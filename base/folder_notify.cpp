// base/folder_notify.cpp: inotify behind Folder_Notify, and the file system types trusted to
// report changes.
#include "base/folder_notify.h"

#include <sys/inotify.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace base {

namespace {

// Every change to a folder's entries, and the end of the folder itself. IN_ONLYDIR refuses
// a path that is not a folder, so a file never takes a watch.
constexpr uint32_t watched_events = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_MODIFY | IN_ATTRIB |
                                    IN_CLOSE_WRITE | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;

// Local disk and memory file systems (statfs's f_type): every change to them passes through
// this kernel, so its watches see it. The overlay of containers counts, as its writers go
// through it.
constexpr uint32_t reporting_types[] = {
    0xEF53,      // ext2, ext3, ext4
    0x58465342,  // xfs
    0x9123683E,  // btrfs
    0x01021994,  // tmpfs
    0xF2F52010,  // f2fs
    0x858458F6,  // ramfs
    0x52654973,  // reiserfs
    0x3153464A,  // jfs
    0x2FC12FC1,  // zfs
    0xCA451A4E,  // bcachefs
    0x3434,      // nilfs2
    0x794C7630,  // overlayfs
};

}  // namespace

Error Folder_Notify::open() {
    if (fd_ >= 0) return 0;
    fd_ = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    return fd_ < 0 ? errno : 0;
}

void Folder_Notify::close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

Error Folder_Notify::add(std::string_view path, int* wd) {
    if (fd_ < 0) return EBADF;
    const std::string p(path);
    const int w = inotify_add_watch(fd_, p.c_str(), watched_events);
    if (w < 0) return errno;
    *wd = w;
    return 0;
}

void Folder_Notify::remove(int wd) {
    if (fd_ >= 0) inotify_rm_watch(fd_, wd);
}

Folder_Notify::Read_Result Folder_Notify::read(const std::function<void(const Folder_Event& event)>& event) {
    Read_Result result;
    if (fd_ < 0) return result;
    alignas(struct inotify_event) char buffer[16384];
    for (;;) {
        const ssize_t got = ::read(fd_, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;  // EAGAIN: the queue is empty
        for (ssize_t at = 0; at + ssize_t(sizeof(struct inotify_event)) <= got;) {
            const auto* e = reinterpret_cast<const struct inotify_event*>(buffer + at);
            at += ssize_t(sizeof(struct inotify_event) + e->len);
            if (e->mask & IN_Q_OVERFLOW) {
                result.overflowed = true;
                continue;
            }
            result.events++;
            // The kernel pads the name with zero bytes up to `len`.
            const std::string_view name = e->len ? std::string_view(e->name) : std::string_view();
            event({e->wd, name, (e->mask & IN_ISDIR) != 0, (e->mask & IN_IGNORED) != 0});
        }
    }
    return result;
}

bool folder_reports_changes(std::string_view path) {
    struct statfs fs;
    const std::string p(path);
    if (statfs(p.c_str(), &fs) != 0) return false;
    const uint32_t type = uint32_t(fs.f_type);
    for (uint32_t t : reporting_types)
        if (t == type) return true;
    return false;
}

}  // namespace base
