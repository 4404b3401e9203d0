// varnel/store/task.h: the task file format and its readers. A task file is a "---" line, a JSON5
// header object, a "---" line and then the Markdown body, kept byte for byte. Also the
// records that hold what discovery read: Task, Project, Snapshot.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "base/json.h"
#include "base/short_text.h"
#include "varnel/store/link_list.h"
#include "varnel/store/search_marks.h"

namespace base {
class Folder_Scan;
}

namespace varnel {

// The task header as stored; the JSON keys are the field names, and this is their order.
struct Task_Fields {
    int64_t id = 0;  // 0: not given (the reader then takes it from the file name)
    base::Short_Text title;
    base::Short_Text status;
    base::Short_Text hardness;
    base::Short_Text area;
    std::vector<base::Short_Text> tags;  // short texts: a task of two tags keeps 32 bytes of them, not 64
    int64_t order = 0;
    Link_List<int64_t> blocked_by;  // a pointer wide, no block while empty (most tasks wait on none)
    base::Short_Text created;   // dates YYYY-MM-DD
    base::Short_Text started;
    base::Short_Text finished;
    base::Short_Text reason;
    base::Short_Text running;
    base::Short_Text branch;
};

// The header's keys in their fixed order, the order the writer emits them in.
constexpr std::string_view task_field_keys[] = {
    "id", "title", "status", "hardness", "area", "tags", "order", "blocked_by",
    "created", "started", "finished", "reason", "running", "branch",
};

// The size and times a task file had when it was read, so that a later discovery can take
// the task over unread while they stay the same. The status change time catches what the
// other two miss: a rewrite whose modification time was set back, and a change of permissions.
struct Task_Stamp {
    int64_t size = 0;
    int64_t mtime_ns = 0;
    int64_t ctime_ns = 0;
    bool header_only = false;  // an archived task, read up to its header
    bool taken = false;        // false: the read was not stamped (no reuse asked, or not a plain file)
    bool operator==(const Task_Stamp&) const = default;
};

// One task as read.
struct Task {
    Task_Fields fields;  // all empty when the header is missing or not valid
    base::Short_Text label;  // "%04d — %s" of the id and the display title
    // base::fnv1a of `label`, made where the label is, on the reading thread; 0 where a label
    // was set without it (task_label_hash then hashes the label itself).
    uint64_t label_hash = 0;
    std::string path;    // as the caller gave it; task_name gives the part after its last "/"
    std::string text;    // the whole file, or for a header-only read up to the closing line
    int64_t body = 0;    // byte offset of the body in `text`; 0 without a frontmatter
    base::Short_Text error;  // why the file could not be read cleanly; empty otherwise
    int64_t goal = 0;    // the id of the goal the task belongs to, 0 for none
    // Numbers the reads of task files, so that two equal numbers mean one text (copies of a
    // task keep it); 0 for a task that was not read from a file.
    uint64_t text_number = 0;
    Task_Stamp stamp;
    bool is_goal = false;
    Search_Marks marks;  // of the body as read (search_marks.h)
};

struct Project {
    std::string name;  // unique within a snapshot
    std::string path;
    std::vector<Task> tasks;
    std::vector<Task> archived;         // header-only reads of the archive folder
    std::vector<std::string> statuses;  // from the project's "tasks.json"; empty: the defaults
    // "Could not read PATH: ERROR" for each folder of its tasks (the tasks folder, a goal
    // folder, the archive) and its "tasks.json" that is there but cannot be read, one a line
    std::string error;
    bool tasks_folder_found = false;    // the project has its tasks folder ("No task folder yet")
};

struct Snapshot {
    std::string root;          // the first discovery root as configured
    std::string tasks_folder;  // relative, "docs/tasks" by default
    std::vector<Project> projects;
    std::string error;         // discovery errors, one a line
    // Tasks were read without their search marks (read_task_in), which search_marks_fill makes.
    bool marks_pending = false;
};

// The file name of a task: the part of its path after the last "/" (the whole path without one).
// Not kept apart from the path: at 50,000 tasks a copy of each was 2.5 MB.
inline std::string_view task_name(const Task& task) {
    const std::string_view path = task.path;
    const size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// A task's place in the current snapshot: project index and task index (into the project's
// `archived` list where a field says so).
struct Task_Ref {
    int64_t project = -1;
    int64_t task = -1;
    bool operator==(const Task_Ref&) const = default;
};

// By project, then by task.
bool task_ref_less(Task_Ref a, Task_Ref b);

// A number no text read before was given (Task::text_number), for a text that is not a task's.
uint64_t text_number_next();

// Bounds-checked lookups into a snapshot: none for an index outside its list, -1 included.
// Every index the program keeps into a snapshot is read through these.
const Project* snapshot_project(const Snapshot& snapshot, int64_t project);
const Task* project_task(const Project& project, int64_t task);
const Task* project_archived(const Project& project, int64_t task);  // into `archived`
const Task* snapshot_task(const Snapshot& snapshot, int64_t project, int64_t task);
inline const Task* snapshot_task(const Snapshot& snapshot, Task_Ref ref) {
    return snapshot_task(snapshot, ref.project, ref.task);
}

// The statuses of a project without its own list, in board order.
constexpr std::string_view default_statuses[] = {"proposed", "ready", "in-progress", "done", "canceled"};

// The largest task file that is read or rewritten: a larger one is listed with an error and
// never read whole, so that a stray huge file costs neither time nor memory at each discovery.
constexpr size_t task_file_limit = size_t(16) << 20;

// Why a file of `size` bytes is not read: "it is N bytes, over the 16 MiB a task file may
// have", completing "Could not read the file: " and "Could not save NAME: ".
std::string task_file_too_large(int64_t size);

// Why a task file could not be read, as Task::error holds it: "Could not read the file: " and
// the error's name, or with EFBIG the task_file_too_large text of `size`.
std::string task_read_error(base::Error error, int64_t size = 0);

// A task's error as a row's caption says which it is: "unreadable file: permission denied"
// (the error's name in words), "file over 16 MiB", "frontmatter is not valid JSON", "no
// frontmatter"; "unreadable frontmatter" for any other; empty without an error.
std::string task_error_caption(std::string_view error);

// "done" and "canceled" are closed, byte for byte; every other status counts as open.
bool status_is_closed(std::string_view status);

// The result of splitting a text at its "---" lines. The header is a view into the text.
struct Frontmatter {
    std::string_view header;  // from after the opening line to the first byte of the closing one
    int64_t body = 0;         // offset of the first byte after the closing line
    bool ok = false;          // false: no frontmatter (header empty, body 0)
};

Frontmatter split_frontmatter(std::string_view text);

// Reads a header into fields by exact key (unknown keys skipped, null as empty). `*fields`
// is changed only on success.
base::Json_Status read_task_fields(std::string_view header, Task_Fields* fields);

// The display title: the header's title, else one made from the file name.
std::string task_display_title(const Task_Fields& fields, std::string_view name);
// The same as a view into the fields or the name, for what is shown of it without copying it
// whole (views cut it with shown_text).
std::string_view task_display_title_view(const Task_Fields& fields, std::string_view name);
// "%04d — %s" of the id and the display title.
std::string task_label(int64_t id, std::string_view display_title);
// base::fnv1a of the task's label: the one kept beside it, or made from it where none was.
uint64_t task_label_hash(const Task& task);

// The task's body within its text: after the frontmatter, empty when the offset lies past it.
std::string_view task_body_view(const Task& task);

// A Task from a path and the file's content; it never fails: problems land in `error`.
Task parse_task(std::string_view path, std::string_view text);
// Reads the whole file and parses it; a file over task_file_limit is not read.
Task read_task(std::string_view path);
// Reads only as much of the file as the header needs (at most about 64 KiB) and parses that.
Task read_task_header(std::string_view path);
// read_task or read_task_header of the entry `name` of an open folder, `path` its full path:
// opened from the folder, and with `stamp` the file's status when it was opened (before it
// is read, so a change made during the read shows at the next discovery). Without `marks` the
// task's search marks are not made (`marks.made` false), for search_marks_fill to make later.
Task read_task_in(const base::Folder_Scan& folder, std::string_view name, std::string path, bool header_only,
                  Task_Stamp* stamp, bool marks = true);

void destroy_task_fields(Task_Fields* fields);
void destroy_task(Task* task);
void destroy_project(Project* project);
void destroy_snapshot(Snapshot* snapshot);

}  // namespace varnel
