// varnel/store/discovery.h: project discovery. The discovery roots and the tasks folder name become
// a Snapshot: every project with its live tasks in display order, its archived tasks (headers
// only) and its own status list. Each call reads the disk afresh and never writes it.
#pragma once
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "base/error.h"
#include "base/string_set.h"
#include "varnel/store/task.h"

namespace varnel {

// One configured root: a folder as the user gave it, and whether it is one project (true) or
// a folder whose sub-folders are projects.
struct Discovery_Root {
    std::string path;
    bool project = false;
};

// The schema of a project's "tasks.json". Discovery uses only `statuses`; `next_id` is the
// agents' and the program never writes the file.
struct Tasks_Index {
    int64_t next_id = 0;
    std::vector<std::string> statuses;
};

// The tasks folder every reader uses when the setting is empty.
constexpr std::string_view default_tasks_folder = "docs/tasks";

std::string_view tasks_folder_or_default(std::string_view tasks_folder);

// What a discovery may take over from the one before instead of reading a file again: a
// task whose file still has the size, modification time and status change time it had when
// it was read (its Task::stamp, set by every discovery given a Task_Reuse).
struct Task_Reuse {
    std::unordered_map<std::string, Task> kept;  // stamped tasks of the last snapshot that may be taken again, by path
    // Filled for one discovery by a reload that follows the kernel's reports: the projects
    // (by folder, with their tasks folder resolved) whose every change since the last
    // discovery was reported file by file, and the files reported. Such a project of the last
    // snapshot is read again in place, only its reported files; where that cannot be done
    // (a goal or tasks.json changed, two tasks of one name), a kept task whose file was not
    // reported is still taken over without asking the disk for its status.
    std::unordered_map<std::string, std::string> vouched;
    base::String_Set reported;
    // Where a reported file's live task lay in its project of the last snapshot, by path, when
    // the reload could tell: a hint only, taken when the task at that index has the path, else
    // the project's tasks are walked for it.
    std::unordered_map<std::string, size_t> live_at;
};

// Moves the tasks of a snapshot that its discovery stamped into `reuse->kept`, before the
// snapshot goes.
void task_reuse_keep(Task_Reuse* reuse, Snapshot* snapshot);

// A project's folder and the folders listed in its tasks folder, in listing order.
using Project_Listed = std::function<void(const std::string& path, std::span<const std::string_view> folders)>;

// The whole snapshot of the roots, in the roots' order; errors of roots land in `error`.
// With `reuse`, a task file whose stamp did not change since the last discovery is not read
// again, and every file read is stamped for the next one. With `readers`, when nothing is
// there to take over (the start), the projects' files are read and parsed on a few worker
// threads (the files of one large project spread over them too), joined before it returns;
// the snapshot is put together on the calling thread in the same order, so it is the same as
// a serial one. `beside` runs once on the calling thread while the workers read;
// it must not touch the roots, the tasks folder nor `reuse`. `read`, when the workers read,
// is called on the worker that read each project right after it, with the project's index in
// the snapshot (before the project is given its unique name); it writes only its own slot.
// `reading`, when given, is called with each project's folder right before it is read, on the
// thread that reads it; `listed` on the same thread once the project's tasks folder is listed
// (or could not be), with the folders listed in it, before any of those is listed.
Snapshot discover_roots(const std::vector<Discovery_Root>& roots, std::string_view tasks_folder,
                        Task_Reuse* reuse = nullptr, bool readers = true, const std::function<void()>& beside = {},
                        const std::function<void(size_t, const Project&)>& read = {},
                        const std::function<void(const std::string& path)>& reading = {},
                        const Project_Listed& listed = {});

// A discovery after a change that the kernel reported folder by folder: a project of
// `previous` that `keep` says did not change (by its folder and the index of the root that
// reaches it) is taken over whole, the others are discovered again (with `reuse` as
// discover_roots). The root listings, the order, the names and the errors are made afresh,
// so the result is the snapshot discover_roots would give. `previous` is left in pieces.
Snapshot discover_roots_again(const std::vector<Discovery_Root>& roots, std::string_view tasks_folder,
                              Task_Reuse* reuse, Snapshot* previous,
                              const std::function<bool(const std::string& path, size_t root)>& keep);

// The project of a folder that is itself one project, named after its resolved folder.
Project discover_root_project(std::string_view path, std::string_view tasks_folder);

// The project of one folder under the given display name.
Project discover_project(std::string_view name, std::string_view path, std::string_view tasks_folder,
                         Task_Reuse* reuse = nullptr);

// Whether the tasks folder joined to `folder` is a folder (symbolic links followed).
bool has_tasks_folder(std::string_view folder, std::string_view tasks_folder);

// The statuses of a "tasks.json"; false when it cannot be read (then `*read_error`, when
// given, is why; a file over task_file_limit is EFBIG) or is not a valid index.
bool read_statuses(std::string_view path, std::vector<std::string>* statuses, base::Error* read_error = nullptr);

// The live task order: open before closed, then by the status's place in `ranking` (unlisted
// statuses after the listed ones, equal among themselves), order, id and file name.
bool status_order_less(const Task& a, const Task& b, const std::vector<std::string_view>& ranking);

// The archive order: id, then file name.
bool archive_sorted_less(const Task& a, const Task& b);

// Puts a project's live tasks in the live order (status_order_less over its own statuses or
// the defaults) and its archived tasks in the archive order, as discovery leaves them.
void project_tasks_sort(Project* project);

// The key under which a project counts once: the path made absolute with symbolic links
// resolved (as given when that fails), cleaned lexically.
std::string discovery_key(std::string_view path);

// `name`, or when a project of the snapshot has it already "%s (%s)" with the name of the
// folder that holds `key`, then "%s (%s %d)" counting from 2.
std::string project_name_unique(const Snapshot& snapshot, std::string_view name, std::string_view key);

}  // namespace varnel
