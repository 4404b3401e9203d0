// base/folder_scan.h: a folder read entry by entry, for callers that look at a few entries of
// many folders every frame (the folder watch). Unlike list_folder it examines nothing by
// itself: an entry's kind comes from the directory entry, and only the entries the caller
// asks about cost a status call. Symbolic links are never followed. The kernel's directory
// entries are read straight into the scan's own buffer, so a scan makes no call beyond the
// open, the reads, the statuses asked for and the close.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "base/error.h"
#include "base/fs.h"

namespace base {

struct Folder_Entry {
    std::string_view name;  // valid until the next call to next()
    File_Kind kind = File_Kind::Other;  // lstat semantics
};

struct Entry_Status {
    File_Kind kind = File_Kind::Other;
    int64_t size = 0;
    int64_t mtime_ns = 0;
    int64_t ctime_ns = 0;  // status change: moves with every write and chmod, and cannot be set back
};

class Folder_Scan {
public:
    Folder_Scan() = default;
    ~Folder_Scan() { close(); }
    Folder_Scan(const Folder_Scan&) = delete;
    Folder_Scan& operator=(const Folder_Scan&) = delete;

    // Opens a folder; symbolic links within `path` are followed.
    Error open(std::string_view path);
    // Opens the entry `name` of an open folder; the entry itself must be a real folder, never
    // a link to one (ELOOP or ENOTDIR otherwise).
    Error open_child(const Folder_Scan& parent, std::string_view name);
    void close();

    // The folder's absolute path with every symbolic link resolved.
    Error real_path(std::string* out) const;

    // The next entry other than "." and "..", in the order the file system returns them;
    // false at the end or when reading failed (error() tells which).
    bool next(Folder_Entry* entry);
    Error error() const { return error_; }

    // The open folder's descriptor, for opening its entries (File_Reader::open_in); -1 when none.
    int fd() const { return fd_; }

    // Kind, size and times of the named entry, the entry itself when it is a link.
    Error status(std::string_view name, Entry_Status* out) const;

private:
    Error adopt(int fd);

    int fd_ = -1;
    Error error_ = 0;
    std::string path_;  // as opened, for real_path without /proc
    // The directory entries of the last read, handed out one by one; a folder of a hundred
    // entries takes one read and the one that finds the end.
    size_t read_at_ = 0, read_end_ = 0;
    bool ended_ = false;
    std::unique_ptr<char[]> entries_;  // entries_size bytes, taken at the first read
};

}  // namespace base
