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
#include <utility>
#include <vector>

#include "base/clock.h"
#include "base/file_reader.h"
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

// A temporary file of this writer's own beside the file it is to replace. It is dropped (its
// name removed, its lease given up, its descriptor closed) by `drop` or when it goes, unless
// `keep` said that its name now holds the new text in the file's place.
struct Temporary {
    int folder = -1;  // not owned: the held file's
    int fd = -1;      // read-write, with the lock and, where granted, the write lease
    std::string name;
    struct stat st {};
    bool leased = false;

    Temporary() = default;
    explicit Temporary(int in) : folder(in) {}
    Temporary(Temporary&& other) noexcept { *this = std::move(other); }
    Temporary& operator=(Temporary&& other) noexcept {
        if (this == &other) return *this;
        drop();
        folder = other.folder;
        fd = std::exchange(other.fd, -1);
        name = std::move(other.name);
        other.name.clear();
        st = other.st;
        leased = std::exchange(other.leased, false);
        return *this;
    }
    ~Temporary() { drop(); }

    void drop() {
        if (!name.empty()) ::unlinkat(folder, name.c_str(), 0);
        if (leased) ::fcntl(fd, F_SETLEASE, F_UNLCK);
        if (fd >= 0) ::close(fd);
        fd = -1;
        name.clear();
        st = {};
        leased = false;
    }
    void keep() { name.clear(); }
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

Error write_all(int fd, std::string_view data, off_t at = 0) {
    for (size_t done = 0; done < data.size();) {
        ssize_t n = ::pwrite(fd, data.data() + done, data.size() - done, at + off_t(done));
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        done += size_t(n);
    }
    return 0;
}

// The lease's signal is set anew each time: giving a lease up forgets it, and a break would
// then be signalled with SIGIO, whose default action ends the program. SIGURG is ignored
// unless asked for.
bool lease_take(int fd, int type) { return ::fcntl(fd, F_SETSIG, SIGURG) == 0 && ::fcntl(fd, F_SETLEASE, type) == 0; }

// A fresh file of this writer's own: created exclusively (never through a link), locked for
// as long as the writer lives, with the held file's owner and permission bits, and written;
// not yet flushed to disk (temporary_seal does that). `out` has it only once it is written.
Error temporary_create(int folder, const Held_File& held, std::string_view name, std::string_view data,
                       Temporary* out) {
    const File_Stamp& s = held.stamp();
    Temporary t(folder);
    for (int attempt = 0; attempt < 16; attempt++) {
        t.name = temporary_name(name, random_word());
        t.fd = ::openat(folder, t.name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (t.fd >= 0) break;
        t.name.clear();
        if (errno != EEXIST) return errno;
    }
    if (t.fd < 0) return EEXIST;
    ::flock(t.fd, LOCK_EX | LOCK_NB);
    // Another owner's file keeps its owner where this process may give it (it may not, as
    // anyone but root, and then the file becomes this user's as any rewrite would make it).
    if (s.uid != uint32_t(geteuid()) || s.gid != uint32_t(getegid())) (void)::fchown(t.fd, s.uid, s.gid);
    if (::fchmod(t.fd, s.mode & 0777) != 0) return errno;
    if (Error e = write_all(t.fd, data)) return e;
    *out = std::move(t);
    return 0;
}

// Flushes a written temporary file and takes its write lease: once it is in the file's place,
// a program that opens it, to read or to write, waits while the replace may still be undone.
// Nobody else has it open (nobody knows its name yet), so the lease is granted wherever the
// file system grants leases at all. On failure the caller drops it.
Error temporary_seal(Temporary* t) {
    if (::fsync(t->fd) != 0 || ::fstat(t->fd, &t->st) != 0) return errno;
    t->leased = lease_take(t->fd, F_WRLCK);
    return 0;
}

Error temporary_write(int folder, const Held_File& held, std::string_view name, std::string_view data,
                      Temporary* out) {
    if (Error e = temporary_create(folder, held, name, data, out)) return e;
    return temporary_seal(out);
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
        // A young one is not opened at all: a live writer holds a lease on it, which an open
        // would ask it to give up.
        struct stat first;
        if (::fstatat(folder, e->d_name, &first, AT_SYMLINK_NOFOLLOW) != 0 || now - ns_of(first.st_ctim) < stale_after_ns)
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
    fd_ = open_nonblocking(folder_, name_.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    struct stat st;
    Error e = fd_ < 0 ? errno : ::fstat(fd_, &st) != 0 ? errno : 0;
    if (e == 0 && !S_ISREG(st.st_mode)) e = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
    if (e == 0) stamp_ = stamp_of(st);
    if (e == 0 && size_t(st.st_size) > limit) e = EFBIG;
    if (e == 0 && st.st_nlink > 1) e = EMLINK;
    if (e) {
        const File_Stamp kept = stamp_;
        close();
        stamp_ = kept;
        return e;
    }
    ::fcntl(fd_, F_SETFL, ::fcntl(fd_, F_GETFL) & ~O_NONBLOCK);

    // A read lease is granted only while no one has the file open for writing, and makes
    // anyone who opens it for writing wait until it is given up.
    if (lease) {
        if (lease_take(fd_, F_RDLCK)) {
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
    // Where the file system cannot tell, the only hole is the end of the file.
    const off_t hole = ::lseek(fd_, 0, SEEK_HOLE);
    sparse_ = hole >= 0 && hole < st.st_size;
    return 0;
}

bool Held_File::unchanged() const {
    struct stat st;
    return fd_ >= 0 && ::fstat(fd_, &st) == 0 && same_version(stamp_, stamp_of(st), false) &&
           reads_the_same(fd_, text_) && !lease_broken(*this, fd_);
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
    leased_ = others_writing_ = locked_elsewhere_ = sparse_ = false;
}


namespace {

// One file of a replace on its way: what it holds, and how far it got.
struct Replacing {
    Replace_Item* item = nullptr;
    int fd = -1;      // the held file
    int folder = -1;  // the folder of both names
    const std::string* name = nullptr;
    Temporary temp;
    bool open = false;  // not decided yet
};

void decide(Replacing& r, Replace_Result result, Error error = 0) {
    r.item->outcome = {result, error};
    struct stat st;
    if (result == Replace_Result::Replaced && r.temp.fd >= 0 && ::fstat(r.temp.fd, &st) == 0)
        r.item->outcome.stamp = stamp_of(st);
    r.temp.drop();
    r.open = false;
}

// What a replace displaced is checked through the held descriptor: the same file, size,
// modification time and bytes as read, still its only name, and no writer waiting to open
// it. (The rename itself moves the status change time.)
bool displaced_unchanged(const Replacing& r, bool exchanged) {
    const Held_File& held = *r.item->held;
    struct stat st;
    return ::fstat(r.fd, &st) == 0 && same_version(held.stamp(), stamp_of(st), false) &&
           (!exchanged || uint64_t(st.st_nlink) == held.stamp().links) && reads_the_same(r.fd, held.text()) &&
           !lease_broken(held, r.fd);
}

// The displaced version goes into our file, which stays in the file's place: possible when
// nobody but this writer has the displaced file open (a write lease on it is granted) and it is
// the only name of it, our file has its lease (nobody has opened it since the exchange: whoever
// looked the name up waits), and its owner can be given. Those who wait then read, or write
// on, the other writer's text, and nobody's write stands on ours. The displaced file is then
// removed with the temporary name.
//
// Not `exclusive`: the displaced version is open elsewhere (its writer keeps the file it renamed
// into place open), so it may not be taken over, but its text is copied all the same, without
// its lease, when a program already waits on ours: that program then reads, or writes on, the
// other writer's text, not the one the exchange back would undo.
bool displaced_taken_over(Replacing& r, const struct stat& displaced, bool is_held, bool exclusive = true) {
    Held_File& held = *r.item->held;
    if (!r.temp.leased || ::fcntl(r.temp.fd, F_GETLEASE) < 0) return false;
    if (displaced.st_nlink != 1 || !S_ISREG(displaced.st_mode)) return false;
    // Not written to this file by anything but this process: the displaced text is whole.
    constexpr off_t copy_limit = off_t(64) << 20;
    if (displaced.st_size > copy_limit) return false;
    int fd = -1;
    if (is_held) {
        if (exclusive && (!held.leased() || !lease_take(r.fd, F_WRLCK))) return false;
    } else {
        fd = ::openat(r.folder, r.temp.name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        struct stat st;
        if (fd < 0) return false;
        if (::fstat(fd, &st) != 0 || st.st_ino != displaced.st_ino || st.st_dev != displaced.st_dev ||
            (exclusive && !lease_take(fd, F_WRLCK))) {
            ::close(fd);
            return false;
        }
    }
    const int source = is_held ? r.fd : fd;
    const auto release = [&] {
        if (is_held) {
            // Back to the read lease the hold had, so that its close gives up what it took.
            if (exclusive && !lease_take(r.fd, F_RDLCK)) ::fcntl(r.fd, F_SETLEASE, F_UNLCK);
        } else {
            if (exclusive) ::fcntl(fd, F_SETLEASE, F_UNLCK);
            ::close(fd);
        }
    };
    struct stat now;
    std::string text;
    bool ok = ::fstat(source, &now) == 0 && (now.st_nlink == 1 || !exclusive) &&
              full_read(source, size_t(copy_limit), size_t(now.st_size), &text) == 0 &&
              (now.st_uid == r.temp.st.st_uid || ::fchown(r.temp.fd, now.st_uid, now.st_gid) == 0) &&
              (now.st_gid == r.temp.st.st_gid || ::fchown(r.temp.fd, uint32_t(-1), now.st_gid) == 0);
    if (ok) {
        // From here our file is in the file's place with a text that is not yet the other
        // writer's: on any failure the displaced file goes back by the exchange instead.
        ok = ::ftruncate(r.temp.fd, 0) == 0 && write_all(r.temp.fd, text) == 0 &&
             ::fchmod(r.temp.fd, now.st_mode & 07777) == 0 && ::fsync(r.temp.fd) == 0;
    }
    release();
    return ok;
}

// Another program opened our file by name since it took the file's place: its write lease is
// being broken (towards a read lease for a reader, none for a writer) or is gone. A reader's
// break leaves F_GETLEASE at F_RDLCK until the lease is given up, so only F_WRLCK means that
// nobody came.
bool temporary_opened(const Temporary& t) { return t.leased && ::fcntl(t.fd, F_GETLEASE) != F_WRLCK; }

// Our file is in the file's place, and may not stay there as it is: what was displaced was not
// the version held, or was changed, or a program waits to write the held file.
void exchange_undo(Replacing& r, const struct stat& displaced, bool is_held, bool writer_on_held,
                   const Replace_Options& options) {
    // A writer waiting on the held file goes on with it wherever it is: it must be in place.
    if (!writer_on_held && displaced_taken_over(r, displaced, is_held)) return decide(r, Replace_Result::Changed);
    // A program already writes the new file in the file's place: its write stands on the new
    // text and would be lost with it, so the new text stays. (The displaced version needed
    // undoing too: two writers raced the replace, and the later one wins, as with any two
    // writes.) So it does when a writer waits on the held file and another on ours.
    struct stat ours;
    const bool opened = r.temp.leased && ::fcntl(r.temp.fd, F_GETLEASE) == F_UNLCK;
    const bool written = ::fstat(r.temp.fd, &ours) == 0 &&
                         (ours.st_size != r.temp.st.st_size || ns_of(ours.st_mtim) != ns_of(r.temp.st.st_mtim));
    if (written || (writer_on_held && opened)) return decide(r, Replace_Result::Replaced);
    // A program waits on ours: the other writer's text goes into ours, which then stays with it
    // (the waiting program reads it, or writes on it, and our edit is tried again on it).
    // Nobody waiting, the displaced version goes back by the exchange at once: copying first
    // would only widen the moment in which ours stands in the file's place, and a writer that
    // opens ours within it writes into a file that is about to go.
    const bool copied = temporary_opened(r.temp) && !writer_on_held && displaced_taken_over(r, displaced, is_held, false);
    if (copied) return decide(r, Replace_Result::Changed);
    if (options.at_stage) options.at_stage(Replace_Stage::Undoing);
    // The displaced version goes back at once. Should a third writer have replaced ours
    // meanwhile, the exchange back would displace theirs: it is exchanged once more, and what
    // the temporary name then holds was replaced by them anyway.
    if (exchange(r.folder, r.temp.name, *r.name) != 0) {
        // The file's name is gone (deleted or moved after the exchange): what it had held was
        // ours, and the version displaced stays at the temporary name's place only until it is
        // removed with it.
        return decide(r, Replace_Result::Vanished, ENOENT);
    }
    struct stat back;
    if (::fstatat(r.folder, r.temp.name.c_str(), &back, AT_SYMLINK_NOFOLLOW) == 0 &&
        (back.st_ino != r.temp.st.st_ino || back.st_dev != r.temp.st.st_dev))
        exchange(r.folder, r.temp.name, *r.name);
    // A program that opened ours by name meanwhile reads the text being undone: nothing may be
    // said to be saved, nor tried again on top of what it will write.
    if (!writer_on_held && !copied && temporary_opened(r.temp)) return decide(r, Replace_Result::Raced);
    decide(r, Replace_Result::Changed);
}

// The fallback where the file system offers no exchange: a plain rename, with the same checks
// afterwards.
void rename_replace(Replacing& r, const Replace_Options& options) {
    Held_File& held = *r.item->held;
    const std::string& name = *r.name;
    const int folder = r.folder;
    if (::renameat(folder, r.temp.name.c_str(), folder, name.c_str()) != 0) {
        const Error e = errno;
        return decide(r, e == ENOENT ? Replace_Result::Vanished : Replace_Result::Not_Replaced, e);
    }
    r.temp.keep();
    if (options.at_stage) options.at_stage(Replace_Stage::Exchanged);
    const auto name_is_ours = [&] {
        struct stat st;
        return ::fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && st.st_ino == r.temp.st.st_ino &&
               st.st_dev == r.temp.st.st_dev;
    };
    struct stat after;
    // Still linked as often as before: the rename did not displace it, so it had been moved
    // away (archived) first, and the rename brought the task back. It goes again.
    if (::fstat(r.fd, &after) == 0 && uint64_t(after.st_nlink) >= held.stamp().links) {
        if (name_is_ours()) ::unlinkat(folder, name.c_str(), 0);
        return decide(r, Replace_Result::Vanished, ENOENT);
    }
    if (displaced_unchanged(r, false)) return decide(r, Replace_Result::Replaced);
    // Another writer's text was displaced: it is put back from the held descriptor.
    {
        std::string theirs;
        Temporary restore;
        if (full_read(r.fd, SIZE_MAX - 1, size_t(after.st_size), &theirs) == 0 &&
            temporary_write(folder, held, name, theirs, &restore) == 0 && name_is_ours() &&
            ::renameat(folder, restore.name.c_str(), folder, name.c_str()) == 0)
            restore.keep();
    }
    decide(r, Replace_Result::Changed);
}

// The held file is checked once more and the new one exchanged with it; what was displaced is
// looked at at once. True when the replace waits for the moment given after the exchanges.
bool exchange_checked(Replacing& r, const Replace_Options& options) {
    const Held_File& held = *r.item->held;
    const File_Stamp& read = held.stamp();
    if (options.at_stage) options.at_stage(Replace_Stage::Written);

    // The file must still be the version held.
    struct stat now;
    if (::fstatat(r.folder, r.name->c_str(), &now, AT_SYMLINK_NOFOLLOW) != 0) {
        const Error e = errno;
        decide(r, e == ENOENT ? Replace_Result::Vanished : Replace_Result::Not_Replaced, e);
        return false;
    }
    struct stat held_now;
    if (!same_file(read, now) || ::fstat(r.fd, &held_now) != 0 || !same_version(read, stamp_of(held_now), true) ||
        lease_broken(held, r.fd)) {
        decide(r, Replace_Result::Changed);
        return false;
    }
    if (options.at_stage) options.at_stage(Replace_Stage::Checked);

    const Error e = options.no_exchange ? EINVAL : exchange(r.folder, r.temp.name, *r.name);
    if (e == ENOENT) {
        decide(r, Replace_Result::Vanished, e);
        return false;
    }
    if (e != 0 && !exchange_unsupported(e)) {
        decide(r, Replace_Result::Not_Replaced, e);
        return false;
    }
    if (e != 0) {
        rename_replace(r, options);
        return false;
    }
    // The temporary name now holds what was at the file's name.
    if (options.at_stage) options.at_stage(Replace_Stage::Exchanged);
    struct stat displaced;
    if (::fstatat(r.folder, r.temp.name.c_str(), &displaced, AT_SYMLINK_NOFOLLOW) != 0) {
        // Another program took the displaced version away from the temporary name: there is
        // nothing left to check or to put back.
        decide(r, Replace_Result::Vanished, ENOENT);
        return false;
    }
    const bool is_held = same_file(read, displaced);
    if (is_held && displaced_unchanged(r, true)) return true;
    exchange_undo(r, displaced, is_held, is_held && lease_broken(held, r.fd), options);
    return false;
}

// After the moment: the held version goes, unless a program came to write it meanwhile.
void exchange_settled(Replacing& r, const Replace_Options& options) {
    const Held_File& held = *r.item->held;
    if (!lease_broken(held, r.fd)) return decide(r, Replace_Result::Replaced);
    struct stat displaced;
    if (::fstatat(r.folder, r.temp.name.c_str(), &displaced, AT_SYMLINK_NOFOLLOW) != 0)
        return decide(r, Replace_Result::Vanished, ENOENT);
    exchange_undo(r, displaced, same_file(held.stamp(), displaced), true, options);
}

// The folder as a file system object, to sweep each folder of a batch once.
bool folder_identity(int folder, std::pair<uint64_t, uint64_t>* out) {
    struct stat st;
    if (::fstat(folder, &st) != 0) return false;
    *out = {uint64_t(st.st_dev), uint64_t(st.st_ino)};
    return true;
}

}  // namespace

void file_replace_all(std::span<Replace_Item> items, const Replace_Options& options) {
    std::vector<Replacing> files(items.size());
    std::vector<std::pair<uint64_t, uint64_t>> swept;
    const int64_t stale_after = options.stale_after_ns > 0 ? options.stale_after_ns : stale_after_default_ns;

    // Each new text into a temporary file of its own beside its file.
    for (size_t i = 0; i < items.size(); i++) {
        Replacing& r = files[i];
        r.item = &items[i];
        Held_File& held = *items[i].held;
        r.fd = Replace_Access::fd(held);
        r.folder = Replace_Access::folder(held);
        r.name = &Replace_Access::name(held);
        r.item->outcome = {Replace_Result::Not_Written, EBADF};
        if (r.fd < 0) continue;
        // A rename would replace a file whatever its permissions: only a file this process may
        // write, and that has a write bit at all (root may write anything), is replaced.
        if (::faccessat(r.folder, r.name->c_str(), W_OK, AT_EACCESS | AT_SYMLINK_NOFOLLOW) != 0) {
            const Error e = errno;
            r.item->outcome = {e == ENOENT ? Replace_Result::Vanished : Replace_Result::Not_Written, e};
            continue;
        }
        if ((held.stamp().mode & 0222) == 0) {
            r.item->outcome = {Replace_Result::Not_Written, EACCES};
            continue;
        }
        std::pair<uint64_t, uint64_t> id;
        if (!folder_identity(r.folder, &id) || std::find(swept.begin(), swept.end(), id) == swept.end()) {
            stale_temporaries_remove(r.folder, stale_after);
            swept.push_back(id);
        }
        if (Error e = temporary_create(r.folder, held, *r.name, r.item->data, &r.temp)) {
            r.item->outcome = {Replace_Result::Not_Written, e};
            continue;
        }
        r.open = true;
    }

    // All of them to disk together: the writes are started for every file before the first
    // waits for its own, so the flushes after it find their data written and their metadata in
    // the same journal commit.
    for (Replacing& r : files)
        if (r.open) ::sync_file_range(r.temp.fd, 0, 0, SYNC_FILE_RANGE_WRITE);
    for (Replacing& r : files)
        if (r.open)
            if (Error e = temporary_seal(&r.temp)) decide(r, Replace_Result::Not_Written, e);

    // Each exchanged and its displaced version checked; those that stand wait for one moment.
    bool settling = false, leased = false;
    for (Replacing& r : files) {
        if (!r.open) continue;
        if (exchange_checked(r, options)) {
            settling = true;
            leased = leased || r.item->held->leased();
        }
    }
    // A program that looked the file up just before its exchange reaches its open's lease break
    // only after that: it is given a moment (longer than such a program is kept off the
    // processor in all but extreme loads) before the lease is looked at once more and the
    // version read goes.
    if (settling && leased) ::usleep(lease_settle_us);
    for (Replacing& r : files)
        if (r.open) exchange_settled(r, options);
}

Replace_Outcome file_replace(Held_File* held, std::string_view data, const Replace_Options& options) {
    Replace_Item item{held, data};
    file_replace_all({&item, 1}, options);
    return item.outcome;
}

}  // namespace base
