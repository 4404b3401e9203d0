// base/file_replace.cpp: the held read, the writer's own temporary file, the exchange with its
// check and undo, the fallback rename, and the removal of stale temporary files.
#include "base/file_replace.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>

#include "base/clock.h"
#include "base/format.h"
#include "base/path.h"
#include "base/utf8.h"

namespace base {

namespace {

// A temporary file younger than this may belong to a writer that has created it and not yet
// taken its lock; a live writer holds one for milliseconds.
constexpr int64_t stale_after_default_ns = int64_t(60) * 1000000000;

// How long a replace waits after its exchange for an open that looked the file up before it.
constexpr useconds_t lease_settle_us = 1000;

int64_t ns_of(const struct timespec& t) { return int64_t(t.tv_sec) * 1000000000 + t.tv_nsec; }

File_Stamp stamp_of(const struct stat& st) {
    return {uint64_t(st.st_dev), uint64_t(st.st_ino), int64_t(st.st_size), ns_of(st.st_mtim), ns_of(st.st_ctim),
            uint32_t(st.st_mode), uint32_t(st.st_uid), uint32_t(st.st_gid), uint64_t(st.st_nlink)};
}

bool same_file(const File_Stamp& a, const struct stat& b) {
    return a.device == uint64_t(b.st_dev) && a.inode == uint64_t(b.st_ino);
}

// The same file with the same content stamp. The status change time is left out where a
// rename of the file itself moves it.
bool same_version(const File_Stamp& a, const File_Stamp& b, bool with_ctime) {
    return a.device == b.device && a.inode == b.inode && a.size == b.size && a.mtime_ns == b.mtime_ns &&
           (!with_ctime || a.ctime_ns == b.ctime_ns);
}

// Reads the whole file through the descriptor, at most `limit` bytes (EFBIG past them).
// `expected` is the size fstat reported: room for it and one byte more, so that the read which
// finds the end needs no more; a file that grew meanwhile gets more room by doubling.
Error full_read(int fd, size_t limit, size_t expected, std::string* out) {
    out->clear();
    out->reserve(std::min(limit, expected) + 1);
    for (off_t at = 0;;) {
        if (out->size() == out->capacity()) out->reserve(out->capacity() * 2);
        const size_t room = std::min(out->capacity() - out->size(), limit + 1 - out->size());
        const size_t old = out->size();
        out->resize(old + room);
        const ssize_t n = ::pread(fd, out->data() + old, room, at);
        out->resize(old + (n > 0 ? size_t(n) : 0));
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        if (n == 0) return 0;
        at += n;
        if (out->size() > limit) return EFBIG;
    }
}

// Whether the held descriptor still reads `text`, byte for byte.
bool reads_the_same(int fd, std::string_view text) {
    std::string now;
    if (full_read(fd, text.size(), text.size(), &now)) return false;  // EFBIG: it grew
    return now == text;
}

struct Temporary {
    int fd = -1;  // read-only once written, with the lock and, where granted, the lease
    std::string name;
    struct stat st {};
    bool leased = false;
};

// ".NAME.RANDOM.varnel-tmp", with NAME cut (at a character boundary) where the whole would
// pass the file system's name limit.
std::string temporary_name(std::string_view name, uint64_t random) {
    constexpr size_t fixed = 1 + 1 + 16 + replace_temporary_suffix.size();
    std::string_view kept = name;
    if (kept.size() + fixed > NAME_MAX) {
        size_t cut = NAME_MAX - fixed;
        while (cut > 0 && (uint8_t(kept[cut]) & 0xC0) == 0x80) cut--;
        kept = kept.substr(0, cut);
    }
    return format(".%.*s.%016llx%.*s", int(kept.size()), kept.data(), static_cast<unsigned long long>(random),
                  int(replace_temporary_suffix.size()), replace_temporary_suffix.data());
}

uint64_t random_word() {
    uint64_t value = 0;
    if (getrandom(&value, sizeof value, GRND_NONBLOCK) != sizeof value) {
        value = uint64_t(monotonic_ns()) * 0x9E3779B97F4A7C15ull ^ uint64_t(getpid());
    }
    return value;
}

Error write_all(int fd, std::string_view data) {
    for (size_t done = 0; done < data.size();) {
        ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        done += size_t(n);
    }
    return 0;
}

void temporary_drop(int folder, Temporary* t) {
    if (!t->name.empty()) ::unlinkat(folder, t->name.c_str(), 0);
    if (t->leased) ::fcntl(t->fd, F_SETLEASE, F_UNLCK);
    if (t->fd >= 0) ::close(t->fd);
    *t = {};
}

// A fresh file of this writer's own: created exclusively (never through a link), locked for
// as long as the writer lives, with the held file's owner and permission bits, written and
// flushed to disk.
Error temporary_write(int folder, const Held_File& held, std::string_view name, std::string_view data,
                      Temporary* out) {
    const File_Stamp& s = held.stamp();
    for (int attempt = 0; attempt < 16; attempt++) {
        out->name = temporary_name(name, random_word());
        out->fd = ::openat(folder, out->name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (out->fd >= 0) break;
        out->name.clear();
        if (errno != EEXIST) return errno;
    }
    if (out->fd < 0) return EEXIST;
    auto fail = [&](Error e) {
        temporary_drop(folder, out);
        return e;
    };
    ::flock(out->fd, LOCK_EX | LOCK_NB);
    // Another owner's file keeps its owner where this process may give it (it may not, as
    // anyone but root, and then the file becomes this user's as any rewrite would make it).
    if (s.uid != uint32_t(geteuid()) || s.gid != uint32_t(getegid())) (void)::fchown(out->fd, s.uid, s.gid);
    if (::fchmod(out->fd, s.mode & 0777) != 0) return fail(errno);
    if (Error e = write_all(out->fd, data)) return fail(e);
    if (::fsync(out->fd) != 0) return fail(errno);
    if (::fstat(out->fd, &out->st) != 0) return fail(errno);
    // Held read-only from here on, with a lease of its own: once it is in the file's place, a
    // program that opens it for writing waits while the replace may still be undone.
    int reader = ::openat(folder, out->name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (reader < 0) return fail(errno);
    struct stat st;
    if (::fstat(reader, &st) != 0 || st.st_ino != out->st.st_ino || st.st_dev != out->st.st_dev) {
        ::close(reader);
        return fail(EEXIST);
    }
    // The writer's descriptor goes first: its lock would refuse the reader's. Nobody can
    // take the lock in between: the file is young, and nobody else knows its name yet.
    ::close(out->fd);
    out->fd = reader;
    ::flock(out->fd, LOCK_EX | LOCK_NB);
    out->leased = ::fcntl(out->fd, F_SETSIG, SIGURG) == 0 && ::fcntl(out->fd, F_SETLEASE, F_RDLCK) == 0;
    return 0;
}

// Removes the temporary files of writers that died: a regular file with the suffix, at
// least a minute old, whose lock nobody holds.
void stale_temporaries_remove(int folder, int64_t stale_after_ns) {
    int fd = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    DIR* dir = fdopendir(fd);
    if (!dir) {
        ::close(fd);
        return;
    }
    struct timespec now_t;
    clock_gettime(CLOCK_REALTIME, &now_t);
    const int64_t now = ns_of(now_t);
    while (const struct dirent* e = readdir(dir)) {
        const std::string_view name = e->d_name;
        if (name.size() <= replace_temporary_suffix.size() + 1 || name[0] != '.' ||
            !name.ends_with(replace_temporary_suffix) || (e->d_type != DT_REG && e->d_type != DT_UNKNOWN))
            continue;
        int t = ::openat(folder, e->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (t < 0) continue;
        struct stat st;
        if (::fstat(t, &st) == 0 && S_ISREG(st.st_mode) && now - ns_of(st.st_ctim) >= stale_after_ns &&
            ::flock(t, LOCK_EX | LOCK_NB) == 0) {
            struct stat by_name;
            if (::fstatat(folder, e->d_name, &by_name, AT_SYMLINK_NOFOLLOW) == 0 && by_name.st_ino == st.st_ino &&
                by_name.st_dev == st.st_dev)
                ::unlinkat(folder, e->d_name, 0);
        }
        ::close(t);
    }
    closedir(dir);
}

Error exchange(int folder, const std::string& a, const std::string& b) {
    if (::renameat2(folder, a.c_str(), folder, b.c_str(), RENAME_EXCHANGE) != 0) return errno;
    return 0;
}

bool exchange_unsupported(Error e) { return e == EINVAL || e == ENOSYS || e == EOPNOTSUPP; }

// A program is waiting in open() to write the held file: the lease is being broken.
bool lease_broken(const Held_File& held, int fd) { return held.leased() && ::fcntl(fd, F_GETLEASE) == F_UNLCK; }

}  // namespace

struct Replace_Access {
    static int fd(const Held_File& h) { return h.fd_; }
    static int folder(const Held_File& h) { return h.folder_; }
    static const std::string& name(const Held_File& h) { return h.name_; }
};

Error Held_File::open(std::string_view path, size_t limit, bool lease) {
    close();
    const std::string folder(path_dir(path));
    name_ = path_base(path);
    folder_ = ::open(folder.empty() ? "." : folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (folder_ < 0) {
        Error e = errno;
        close();
        return e;
    }
    // O_NONBLOCK: opening a FIFO without a writer would otherwise wait forever.
    fd_ = ::openat(folder_, name_.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    struct stat st;
    Error e = fd_ < 0 ? errno : ::fstat(fd_, &st) != 0 ? errno : 0;
    if (e == 0 && !S_ISREG(st.st_mode)) e = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
    if (e == 0) stamp_ = stamp_of(st);
    if (e == 0 && size_t(st.st_size) > limit) e = EFBIG;
    if (e) {
        const File_Stamp kept = stamp_;
        close();
        stamp_ = kept;
        return e;
    }
    ::fcntl(fd_, F_SETFL, ::fcntl(fd_, F_GETFL) & ~O_NONBLOCK);

    // A read lease is granted only while no one has the file open for writing, and makes
    // anyone who opens it for writing wait until it is given up. The break is signalled
    // with SIGURG, whose default action is to ignore it, instead of SIGIO, which would end
    // the program.
    if (lease && ::fcntl(fd_, F_SETSIG, SIGURG) == 0) {
        if (::fcntl(fd_, F_SETLEASE, F_RDLCK) == 0) {
            leased_ = true;
        } else {
            others_writing_ = errno == EAGAIN;
        }
    }
    // One replace of a file at a time among the writers that replace this way: two at once
    // would each exchange back what the other put in place. The lock is on the file as read;
    // once replaced, the new file is the locked temporary file until its writer is done.
    locked_elsewhere_ = ::flock(fd_, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    Error r = full_read(fd_, limit, size_t(st.st_size), &text_);
    // The stamp taken after the read is the one the replace compares with; a text torn by a
    // write during the read no longer reads the same there.
    if (r == 0 && ::fstat(fd_, &st) != 0) r = errno;
    if (r) {
        const File_Stamp kept = stamp_;
        close();
        stamp_ = kept;
        return r;
    }
    stamp_ = stamp_of(st);
    return 0;
}

void Held_File::close() {
    // The lease is given up at once, not when the last copy of the descriptor goes: a child
    // forked meanwhile holds one until it runs another program.
    if (leased_) ::fcntl(fd_, F_SETLEASE, F_UNLCK);
    if (fd_ >= 0) ::close(fd_);
    if (folder_ >= 0) ::close(folder_);
    fd_ = folder_ = -1;
    name_.clear();
    text_.clear();
    stamp_ = {};
    leased_ = others_writing_ = locked_elsewhere_ = false;
}

Replace_Outcome file_replace(Held_File* held, std::string_view data, const Replace_Options& options) {
    const int fd = Replace_Access::fd(*held);
    const int folder = Replace_Access::folder(*held);
    const std::string& name = Replace_Access::name(*held);
    const File_Stamp& read = held->stamp();
    const auto stage = [&](Replace_Stage s) {
        if (options.at_stage) options.at_stage(s);
    };
    if (fd < 0) return {Replace_Result::Not_Written, EBADF};

    // A rename would replace a file whatever its permissions: only a file this process may
    // write, and that has a write bit at all (root may write anything), is replaced.
    if (::faccessat(folder, name.c_str(), W_OK, AT_EACCESS | AT_SYMLINK_NOFOLLOW) != 0)
        return {Replace_Result::Not_Written, errno};
    if ((read.mode & 0222) == 0) return {Replace_Result::Not_Written, EACCES};

    stale_temporaries_remove(folder, options.stale_after_ns > 0 ? options.stale_after_ns : stale_after_default_ns);
    Temporary temp;
    if (Error e = temporary_write(folder, *held, name, data, &temp)) return {Replace_Result::Not_Written, e};
    stage(Replace_Stage::Written);

    // The file must still be the version held.
    struct stat now;
    if (::fstatat(folder, name.c_str(), &now, AT_SYMLINK_NOFOLLOW) != 0) {
        const Error e = errno;
        temporary_drop(folder, &temp);
        return {e == ENOENT ? Replace_Result::Vanished : Replace_Result::Not_Replaced, e};
    }
    struct stat held_now;
    if (!same_file(read, now) || ::fstat(fd, &held_now) != 0 || !same_version(read, stamp_of(held_now), true) ||
        lease_broken(*held, fd)) {
        temporary_drop(folder, &temp);
        return {Replace_Result::Changed, 0};
    }
    stage(Replace_Stage::Checked);

    // What a replace displaced is checked through the held descriptor: the same file, size,
    // modification time and bytes as read, and no writer waiting to open it. (The rename
    // itself moves the status change time.)
    const auto displaced_unchanged = [&] {
        struct stat st;
        return ::fstat(fd, &st) == 0 && same_version(read, stamp_of(st), false) && reads_the_same(fd, held->text()) &&
               !lease_broken(*held, fd);
    };

    Error e = options.no_exchange ? EINVAL : exchange(folder, temp.name, name);
    if (e == 0) {
        // The temporary name now holds what was at the file's name.
        stage(Replace_Stage::Exchanged);
        struct stat displaced;
        const bool is_held = ::fstatat(folder, temp.name.c_str(), &displaced, AT_SYMLINK_NOFOLLOW) == 0 &&
                             same_file(read, displaced);
        if (is_held && displaced_unchanged()) {
            // A program that looked the file up just before the exchange reaches its open's
            // lease break only after that: it is given a moment (longer than such a program is
            // kept off the processor in all but extreme loads) before the lease is looked at
            // once more and the version read goes.
            if (held->leased()) ::usleep(lease_settle_us);
            if (!lease_broken(*held, fd)) {
                temporary_drop(folder, &temp);
                return {Replace_Result::Replaced, 0};
            }
        }
        // A program already writes, or waits to write, the new file in the file's place: its
        // write stands on the new text and would be lost with it, so the new text stays. (The
        // displaced version needed undoing too: two writers raced the replace, and the later
        // one wins, as with any two writes.)
        struct stat ours;
        if ((temp.leased && ::fcntl(temp.fd, F_GETLEASE) == F_UNLCK) ||
            (::fstat(temp.fd, &ours) == 0 && (ours.st_size != temp.st.st_size || ns_of(ours.st_mtim) != ns_of(temp.st.st_mtim)))) {
            temporary_drop(folder, &temp);
            return {Replace_Result::Replaced, 0};
        }
        // Another writer's version was displaced: it goes back at once. Should a third
        // writer have replaced ours meanwhile, the exchange back would displace theirs: it
        // is exchanged once more, and what the temporary name then holds was replaced by
        // them anyway.
        if (exchange(folder, temp.name, name) != 0) {
            // The file's name is gone (deleted or moved after the exchange): what it had held
            // was ours, and the version displaced stays at the temporary name's place only
            // until it is removed with it.
            temporary_drop(folder, &temp);
            return {Replace_Result::Vanished, ENOENT};
        }
        struct stat back;
        if (::fstatat(folder, temp.name.c_str(), &back, AT_SYMLINK_NOFOLLOW) == 0 &&
            (back.st_ino != temp.st.st_ino || back.st_dev != temp.st.st_dev))
            exchange(folder, temp.name, name);
        temporary_drop(folder, &temp);
        return {Replace_Result::Changed, 0};
    }
    if (e == ENOENT) {
        temporary_drop(folder, &temp);
        return {Replace_Result::Vanished, e};
    }
    if (!exchange_unsupported(e)) {
        temporary_drop(folder, &temp);
        return {Replace_Result::Not_Replaced, e};
    }

    // The fallback: a plain rename, with the same checks afterwards.
    if (::renameat(folder, temp.name.c_str(), folder, name.c_str()) != 0) {
        e = errno;
        temporary_drop(folder, &temp);
        return {e == ENOENT ? Replace_Result::Vanished : Replace_Result::Not_Replaced, e};
    }
    const std::string ours = std::move(temp.name);
    temp.name.clear();
    stage(Replace_Stage::Exchanged);
    const auto name_is_ours = [&] {
        struct stat st;
        return ::fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && st.st_ino == temp.st.st_ino &&
               st.st_dev == temp.st.st_dev;
    };
    struct stat after;
    // Still linked as often as before: the rename did not displace it, so it had been moved
    // away (archived) first, and the rename brought the task back. It goes again.
    if (::fstat(fd, &after) == 0 && uint64_t(after.st_nlink) >= read.links) {
        if (name_is_ours()) ::unlinkat(folder, name.c_str(), 0);
        temporary_drop(folder, &temp);
        return {Replace_Result::Vanished, ENOENT};
    }
    if (displaced_unchanged()) {
        temporary_drop(folder, &temp);
        return {Replace_Result::Replaced, 0};
    }
    // Another writer's text was displaced: it is put back from the held descriptor.
    std::string theirs;
    Temporary restore;
    if (full_read(fd, SIZE_MAX - 1, size_t(after.st_size), &theirs) == 0 && temporary_write(folder, *held, name, theirs, &restore) == 0) {
        if (name_is_ours() && ::renameat(folder, restore.name.c_str(), folder, name.c_str()) == 0) restore.name.clear();
        temporary_drop(folder, &restore);
    }
    temporary_drop(folder, &temp);
    return {Replace_Result::Changed, 0};
}

}  // namespace base
