// base/file_replace.h: replacing a whole file that other programs may write at the same time,
// without ever undoing what they wrote. The file is held open from its read until after the
// replace; the new text goes to a temporary file of this writer's own beside it, which is
// exchanged with the file (renameat2 RENAME_EXCHANGE); the version that the exchange displaced
// is then checked through the held descriptor to be the very one that was read, unchanged,
// and exchanged back at once when it is not. A file that is gone stays gone: the exchange
// needs both names.
//
//     base::Held_File held;
//     if (base::Error e = held.open(path, limit)) ...;        // held.text() is the file
//     base::Replace_Outcome r = base::file_replace(&held, new_text);
//     switch (r.result) { case base::Replace_Result::Changed: ...read it again and retry... }
//
// Where the file system grants a read lease on the file (the caller owns it, or may take
// leases; a local file system), the hold also tells whether another program has the file open
// for writing, and a program that opens it for writing during the replace waits until the
// replace is done or undone. What no rename-based replace can cover: a program that opened the
// file for writing before the replace and writes through that descriptor after it; with a
// lease only an open racing the replace within microseconds, without one any such writer.
//
// The new file is held with a write lease of its own from before the exchange until the replace
// is decided, so that nobody opens it, to read or to write, while it may still be undone. When
// the exchange displaced another writer's version (a rename that landed between the last check
// and the exchange), that version's text and permission bits go into the new file, which stays:
// whoever looked the file up meanwhile is waiting on the lease and then reads or writes the
// other writer's text; only where that cannot be done (the other version is open elsewhere, no
// lease) is it exchanged back, its text copied into the new file first, so that whoever opened
// the new file meanwhile still finds the other writer's text (and the new file then stays).
// Where even the copy fails and a program opened the new file before it went back, the replace
// says so (Raced) instead of trying again.
//
// Where the exchange is not offered (some network and FUSE file systems) the replace falls
// back to a rename with the same checks, and puts the displaced writer's text back from the
// held descriptor; there what lands by name in the microseconds between the last check and
// the rename (a file deleted, or replaced by another rename) is not seen: the deleted task
// comes back, the other rename's text is replaced.
//
// A file with more than one name (hard links) is never replaced: the replace would give only
// this name the new text and leave the others on the old one.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "base/error.h"

namespace base {

// What identifies one version of a file: a write, a truncation, a chmod or a replacement by
// another file changes at least one of these (the status change time cannot be set back).
struct File_Stamp {
    uint64_t device = 0;
    uint64_t inode = 0;
    int64_t size = 0;
    int64_t mtime_ns = 0;
    int64_t ctime_ns = 0;
    uint32_t mode = 0;  // st_mode
    uint32_t uid = 0;
    uint32_t gid = 0;
    uint64_t links = 0;
};

// A regular file read whole and held open (with its read lease, where one is granted, and its
// lock: flock, exclusive) until it is closed or destroyed.
class Held_File {
public:
    Held_File() = default;
    ~Held_File() { close(); }
    Held_File(const Held_File&) = delete;
    Held_File& operator=(const Held_File&) = delete;

    // Opens the file and reads it whole. ELOOP when the path's last component is a symbolic
    // link (it is never followed), EISDIR for a folder, EINVAL for anything else that is not a
    // regular file (a FIFO never blocks), EFBIG when the file holds more than `limit` bytes
    // and EMLINK when it has more than one name (for both nothing is read; stamp() tells the
    // size and the links). `lease` false (tests only) holds the file without its lease.
    Error open(std::string_view path, size_t limit, bool lease = true);
    void close();

    const std::string& text() const { return text_; }
    const File_Stamp& stamp() const { return stamp_; }
    // Another program had the file open for writing when it was opened; known only where a
    // lease was possible (`leased()` or this).
    bool others_writing() const { return others_writing_; }
    bool leased() const { return leased_; }
    // Another writer of this kind is replacing the file (it holds the file's lock); replace
    // only once it is done.
    bool locked_elsewhere() const { return locked_elsewhere_; }
    // The file has holes (parts never written, which read as zero bytes and take no room on
    // the disk): a replace would write them out whole.
    bool sparse() const { return sparse_; }
    // The held file is still the version read (its size, modification time and bytes, wherever
    // it now stands by name) and, where the lease tells, no program waits to open it for writing.
    bool unchanged() const;

private:
    friend struct Replace_Access;
    int fd_ = -1;
    int folder_ = -1;      // the folder holding the file, for the names beside it
    std::string name_;     // the file's name in that folder
    std::string text_;
    File_Stamp stamp_;
    bool leased_ = false;
    bool others_writing_ = false;
    bool locked_elsewhere_ = false;
    bool sparse_ = false;
};

enum class Replace_Result : uint8_t {
    Replaced,      // the new text is in place; what it displaced was the version held
    Changed,       // the file is not the version held (written, replaced): nothing was changed
    Vanished,      // the file is gone (deleted, moved away): nothing was written in its place
    Not_Written,   // the file may not be written (read-only), or the temporary file failed
    Not_Replaced,  // the rename failed
    // Another writer replaced the file in the same moment, and the replace was undone after a
    // program had opened the new file by name: that program may have read this writer's text,
    // which is no longer in place. Nothing of this writer's stands; it is not tried again.
    Raced,
};

struct Replace_Outcome {
    Replace_Result result = Replace_Result::Not_Written;
    Error error = 0;  // Not_Written, Not_Replaced: why
    File_Stamp stamp = {};  // Replaced: the new file's status as the replace left it
};

// The points at which tests play another writer.
enum class Replace_Stage : uint8_t {
    Written,     // the temporary file is written; the file has not been looked at again
    Checked,     // the file was found to be the version held; the rename comes next
    Exchanged,   // the rename is done; what it displaced has not been checked yet
    Undoing,     // what it displaced was another writer's and goes back by the exchange next
};

struct Replace_Options {
    std::function<void(Replace_Stage)> at_stage;  // tests only
    bool no_exchange = false;                      // tests only: take the fallback's path
    int64_t stale_after_ns = 0;                    // tests only; 0: a minute
};

// Puts `data` in place of the held file, keeping its permission bits and owner, if it is
// still the version held. A file without write permission for this process, or without any
// write bit, is never replaced (Not_Written, EACCES). Nothing of this writer's is left beside
// the file afterwards, whatever the result; temporary files of writers that died are removed
// on the way once they are provably stale (no writer holds their lock and they are a minute
// old). The hold stays open; close it before opening the file again.
Replace_Outcome file_replace(Held_File* held, std::string_view data, const Replace_Options& options = {});

// The same for many held files at once, each replaced as file_replace alone would replace it,
// with its outcome in its item: the temporary files are all written first and flushed to disk
// together (one journal commit for all instead of one each), each folder's stale temporary
// files are looked for once, and the moment given after the exchanges is shared. Every file
// stays held until the last is done; a batch takes three descriptors a file, so callers keep
// batches to a few dozen files. Two items must not hold the same file.
struct Replace_Item {
    Held_File* held = nullptr;
    std::string_view data;
    Replace_Outcome outcome = {};
};
void file_replace_all(std::span<Replace_Item> items, const Replace_Options& options = {});

// The suffix of every temporary file of a replace; they are hidden (".NAME.RANDOM" + it).
constexpr std::string_view replace_temporary_suffix = ".varnel-tmp";

}  // namespace base
