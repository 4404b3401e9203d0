// base/folder_notify.h: the kernel's change notification for folders (Linux inotify). A watch
// on a folder reports every change to the folder's own entries: files and folders made,
// removed, renamed, written, their times or permissions changed, and the folder itself
// removed or moved. Nothing deeper is reported; each folder that matters needs its own watch.
//
//     base::Folder_Notify notify;
//     if (notify.open() == 0 && notify.add(path, &wd) == 0) ...
//     notify.read([&](const base::Folder_Event& e) { ... });  // each frame; never blocks
//
// The descriptor is close-on-exec and non-blocking; closing it drops every watch.
#pragma once
#include <cstdint>
#include <functional>
#include <string_view>

#include "base/error.h"

namespace base {

// One reported change, as read(): the watch it came on, and the entry of the folder it names.
struct Folder_Event {
    int wd = -1;
    std::string_view name;  // the entry that changed; empty when the folder itself did
    bool folder = false;    // the entry is a folder
    bool gone = false;      // the watch ended: its folder was removed or its file system went away
};

class Folder_Notify {
public:
    Folder_Notify() = default;
    ~Folder_Notify() { close(); }
    Folder_Notify(const Folder_Notify&) = delete;
    Folder_Notify& operator=(const Folder_Notify&) = delete;

    Error open();
    void close();
    bool is_open() const { return fd_ >= 0; }

    // Watches a folder (symbolic links within the path followed) and gives its watch number.
    // Two paths to one folder give the same number. ENOSPC when no more watches are allowed.
    Error add(std::string_view path, int* wd);
    void remove(int wd);

    // What read() found besides the events it handed over.
    struct Read_Result {
        size_t events = 0;
        bool overflowed = false;  // the kernel's queue overflowed: events were lost
    };
    // Hands over every queued event, in the order the kernel queued them; the name is valid
    // during the call only. Returns at once when nothing waits.
    Read_Result read(const std::function<void(const Folder_Event& event)>& event);

    // The descriptor, for a poll; -1 when closed.
    int fd() const { return fd_; }

private:
    int fd_ = -1;
};

// Whether the file system that holds `path` is one known to report changes to watches
// (local disk and memory file systems). Network and user-space file systems may not report
// changes made elsewhere, so a folder on one of them is never trusted to report.
bool folder_reports_changes(std::string_view path);

}  // namespace base
