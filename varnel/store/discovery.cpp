// varnel/store/discovery.cpp: walking the discovery roots into a Snapshot: candidate projects of
// each root, one project per resolved folder with a unique name, and per project its tasks,
// goal folders, statuses and archive.
#include "varnel/store/discovery.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <unordered_set>

#include "base/folder_scan.h"
#include "base/format.h"
#include "base/fs.h"
#include "base/json.h"
#include "base/pages.h"
#include "base/parallel.h"
#include "base/path.h"
#include "base/text.h"

namespace varnel {

namespace {

// A folder read whole before anything is done with it, so that a read that fails halfway
// counts as a failed listing. Paths are the folder's resolved path and the entry's name. The
// names lie one after the other in one buffer: a name of its own was an allocation a task.
struct Listing {
    struct Entry {
        std::string_view name;  // into `names`
        base::File_Kind kind;
    };
    base::Folder_Scan scan;
    std::string folder;
    std::string names;
    std::vector<Entry> entries;
    bool vouched = false;  // the folder watch vouches for its unreported files (Task_Reuse::vouched)

    std::string full_path(std::string_view name) const {
        std::string out;
        out.reserve(folder.size() + 1 + name.size());
        out = folder;
        if (out != "/") out.push_back('/');
        out.append(name);
        return out;
    }
};

base::Error read_entries(Listing* listing) {
    // Where each name starts, until the buffer has stopped growing.
    std::vector<size_t> starts;
    base::Folder_Entry entry;
    while (listing->scan.next(&entry)) {
        starts.push_back(listing->names.size());
        listing->entries.push_back({{}, entry.kind});
        listing->names.append(entry.name);
    }
    const std::string_view names = listing->names;
    for (size_t i = 0; i < starts.size(); i++) {
        const size_t end = i + 1 < starts.size() ? starts[i + 1] : names.size();
        listing->entries[i].name = names.substr(starts[i], end - starts[i]);
    }
    return listing->scan.error();
}

// Lists a folder by path; links inside the path are followed.
base::Error list_path(std::string_view path, Listing* listing) {
    if (base::Error e = listing->scan.open(path)) return e;
    if (base::Error e = listing->scan.real_path(&listing->folder)) return e;
    return read_entries(listing);
}

// Lists an entry of a listed folder; a link in its place is not followed.
base::Error list_child(const Listing& parent, std::string_view name, Listing* listing) {
    if (base::Error e = listing->scan.open_child(parent.scan, name)) return e;
    listing->folder = parent.full_path(name);
    listing->vouched = parent.vouched;
    return read_entries(listing);
}

bool is_task_name(std::string_view name) { return name.size() >= 3 && name.ends_with(".md"); }

bool begins_with_digit(std::string_view name) { return !name.empty() && name[0] >= '0' && name[0] <= '9'; }

// A folder or file that is there but cannot be read goes into the project's error, one a
// line; one that is missing, or is not a folder where a folder may be, is simply absent.
void note_unreadable(Project* project, std::string_view path, base::Error e) {
    if (e == 0 || e == ENOENT || e == ENOTDIR || e == ELOOP) return;
    if (!project->error.empty()) project->error.push_back('\n');
    const std::string_view name = base::error_name(e);
    project->error.append(base::format("Could not read %.*s: %.*s", int(path.size()), path.data(), int(name.size()),
                                       name.data()));
}

// One task file of a listing, whole or up to its header, opened from the listed folder; with
// `reuse`, the task of the last discovery when the file's stamp is unchanged, and otherwise
// the read stamped; with `marks`, its search marks made.
Task read_listed(const Listing& listing, std::string_view name, bool header_only, Task_Reuse* reuse, bool marks) {
    std::string path = listing.full_path(name);
    if (reuse && !reuse->kept.empty()) {
        auto kept = reuse->kept.find(path);
        const auto unchanged = [&] {
            const Task_Stamp& stamp = kept->second.stamp;
            if (listing.vouched && !reuse->reported.contains(path)) return stamp.taken && stamp.header_only == header_only;
            base::Entry_Status status;
            return !listing.scan.status(name, &status) && status.kind == base::File_Kind::File &&
                   stamp == Task_Stamp{status.size, status.mtime_ns, status.ctime_ns, header_only, true};
        };
        if (kept != reuse->kept.end() && unchanged()) {
            Task task = std::move(kept->second);
            task.goal = 0;
            task.is_goal = false;
            reuse->kept.erase(kept);
            return task;
        }
    }
    Task_Stamp stamp;
    Task task = read_task_in(listing.scan, name, std::move(path), header_only, reuse ? &stamp : nullptr, marks);
    task.stamp = stamp;
    return task;
}

// Asks memory for the whole record of a task that is about to be moved (its texts' own blocks
// are not read by a move).
void task_prefetch(const Task& task) {
    const char* p = reinterpret_cast<const char*>(&task);
    for (size_t line = 0; line < sizeof(Task); line += 64) __builtin_prefetch(p + line, 1);
}

// Puts the task at order[i] at place i, moving each task about once and making no second
// array of them: a Task is some 600 bytes, sorting the records themselves moved a folder of
// 100,000 files a gigabyte's worth, and a sorted copy touched as much fresh memory again as the
// tasks hold. Each cycle of the permutation is walked with one task held aside, and a place once
// filled points at itself. The places a cycle reaches next lie anywhere in the list, each move
// waited on memory: the records `permute_ahead` steps ahead along the cycle are asked for
// before they are moved, which took the live sort of 10,000 tasks, the last step of the
// start's reads, from about 4.3 to 3 ms.
constexpr int permute_ahead = 6;

void tasks_permute(std::vector<Task>* tasks, std::vector<uint32_t>& order) {
    std::vector<Task>& t = *tasks;
    for (uint32_t i = 0; i < order.size(); i++) {
        if (order[i] == i) continue;
        uint32_t seen = i;  // the place asked for last, ahead of j on the cycle
        for (int k = 0; k < permute_ahead && order[seen] != i; k++) {
            seen = order[seen];
            task_prefetch(t[seen]);
        }
        Task held = std::move(t[i]);
        uint32_t j = i;
        while (order[j] != i) {
            const uint32_t from = order[j];
            if (order[seen] != i) {
                seen = order[seen];
                task_prefetch(t[seen]);
            }
            t[j] = std::move(t[from]);
            order[j] = j;
            j = from;
        }
        t[j] = std::move(held);
        order[j] = j;
    }
}

// A task's sort keys where a sort reads them, one after the other: the comparisons of a sort
// of the records themselves each reached into two records of some 600 bytes, a cache miss or
// two each in a project of thousands. `rank`, `order` and `id` are the first keys, the file name
// the last but one, and the index in the list as read the last, so that a plain sort of the
// keys puts equal tasks in their listing order, as a stable sort does.
struct Sort_Key {
    uint64_t rank = 0;  // the live order's closedness and status rank; 0 in the archive's
    int64_t order = 0;  // `order` in the live order; 0 in the archive's
    int64_t id = 0;
    uint32_t index = 0;
};

// Sorts `tasks` by `keys` (by index of the list as it is), then by file name and place.
void sort_tasks_by_keys(std::vector<Task>* tasks, std::vector<Sort_Key>& keys) {
    const std::vector<Task>& t = *tasks;
    std::sort(keys.begin(), keys.end(), [&](const Sort_Key& a, const Sort_Key& b) {
        if (a.rank != b.rank) return a.rank < b.rank;
        if (a.order != b.order) return a.order < b.order;
        if (a.id != b.id) return a.id < b.id;
        if (const int c = task_name(t[a.index]).compare(task_name(t[b.index])); c != 0)
            return c < 0;
        return a.index < b.index;
    });
    std::vector<uint32_t> order(keys.size());
    for (size_t i = 0; i < keys.size(); i++) order[i] = keys[i].index;
    tasks_permute(tasks, order);
}

// The archive's order, archive_sorted_less.
void archive_sort(std::vector<Task>* tasks) {
    const std::vector<Task>& t = *tasks;
    std::vector<Sort_Key> keys(t.size());
    for (uint32_t i = 0; i < keys.size(); i++) keys[i] = {0, 0, t[i].fields.id, i};
    sort_tasks_by_keys(tasks, keys);
}

// A reader thread's heap is grown ahead of its reads (base::heap_grow_ahead) by what they will
// take, a task's text, record and parts some 5 KB each: by a megabyte first, then each time by
// as much as it was grown before, up to 16 MB at once. A small start so grows about what it
// fills, and a large one asks the kernel a few times a thread.
constexpr size_t reader_heap_per_file = 6 << 10;
constexpr size_t reader_heap_first = size_t(1) << 20, reader_heap_most = size_t(16) << 20;

void reader_heap_prepare() {
    thread_local size_t wanted = 0, grown = 0;
    wanted += reader_heap_per_file;
    if (wanted <= grown) return;
    const size_t step = std::clamp(grown, reader_heap_first, reader_heap_most);
    base::heap_grow_ahead(step);
    grown += step;
}

// At least twice this many task files of one project are read on a few threads of their own
// (one large project) when the discovery has readers and no task is to be taken over.
constexpr size_t files_per_reader = 128;

// A task file of a listing, to be read.
struct Listed_File {
    const Listing* listing;
    std::string_view name;  // into the listing
};

// The task files of a listing, in listing order, after `files`.
void listed_task_files(const Listing& listing, std::vector<Listed_File>* files) {
    for (const auto& entry : listing.entries)
        if (entry.kind == base::File_Kind::File && is_task_name(entry.name)) files->push_back({&listing, entry.name});
}

// The places of many tasks read on threads, made while the first of them are read: the
// records of 10,000 tasks are 6 MB of fresh pages, which one thread took some 6 ms to fault in
// before any read began. A task read before its place is made is held under the lock, and
// moved into its place with the others held once the places are made.
struct Task_Places {
    std::vector<Task>* tasks = nullptr;
    size_t first = 0;
    std::mutex lock;
    std::atomic<bool> made{false};
    std::vector<std::pair<size_t, Task>> held;  // under `lock` until `made`

    void make(size_t count) {
        tasks->resize(first + count);
        const std::lock_guard<std::mutex> hold(lock);
        for (auto& [i, task] : held) (*tasks)[first + i] = std::move(task);
        held.clear();
        made.store(true, std::memory_order_release);
    }

    void put(size_t i, Task task) {
        if (!made.load(std::memory_order_acquire)) {
            const std::lock_guard<std::mutex> hold(lock);
            if (!made.load(std::memory_order_relaxed)) {
                held.emplace_back(i, std::move(task));
                return;
            }
        }
        (*tasks)[first + i] = std::move(task);
    }
};

// Reads `files` onto the end of `tasks`, in their order, whole or up to their headers. The
// list's room is made once, for all the files counted: a Task is some 600 bytes, and each
// growth moved them all into fresh pages. `beside`, when given, runs once on the calling thread
// while the others read (first, where nobody else reads); it touches nothing the reads do.
// The readers leave the search marks to search_marks_fill (Snapshot::marks_pending): they were a
// sixth of a read's work, which the window's first picture waited on, and only a search needs
// them.
void read_files(const std::vector<Listed_File>& files, bool header_only, std::vector<Task>* tasks, Task_Reuse* reuse,
                bool readers, const std::function<void()>& beside = {}) {
    // Reserved here, so that the places made beside the reads never move.
    if (tasks->capacity() < tasks->size() + files.size()) tasks->reserve(tasks->size() + files.size());
    if (readers && files.size() >= 2 * files_per_reader && (!reuse || reuse->kept.empty())) {
        // Each file into its own place; a reuse with nothing kept only stamps the reads.
        Task_Places places;
        places.tasks = tasks;
        places.first = tasks->size();
        base::parallel_for(
            files.size(), files_per_reader,
            [&](size_t i) {
                reader_heap_prepare();
                places.put(i, read_listed(*files[i].listing, files[i].name, header_only, reuse, false));
            },
            [&] {
                places.make(files.size());
                if (beside) beside();
            },
            base::parallel_wide_threads);
        return;
    }
    if (beside) beside();
    for (const Listed_File& file : files) {
        if (readers) reader_heap_prepare();
        tasks->push_back(read_listed(*file.listing, file.name, header_only, reuse, !readers));
    }
}

// A goal folder of the tasks folder, listed; no listing when it could not be listed.
struct Goal_Folder {
    std::string_view folder;  // into the tasks folder's listing
    std::unique_ptr<Listing> listing;
};

// The live tasks: those of the tasks folder, then those of each goal folder in listing order,
// each folder's members given the id of its goal task (the first task of its name, with no
// goal, among those read before), which is marked as the goal.
// `beside` runs on the calling thread while the others read them (read_files).
void read_live_tasks(const Listing& tasks_listing, Project* project, Task_Reuse* reuse, bool readers,
                     const std::function<void()>& beside) {
    std::vector<Goal_Folder> goals;
    for (const auto& entry : tasks_listing.entries) {
        if (entry.kind != base::File_Kind::Folder || entry.name == "archive" || !begins_with_digit(entry.name)) continue;
        Goal_Folder goal{entry.name, std::make_unique<Listing>()};
        if (base::Error e = list_child(tasks_listing, entry.name, goal.listing.get())) {
            note_unreadable(project, tasks_listing.full_path(entry.name), e);
            goal.listing.reset();
        }
        goals.push_back(std::move(goal));
    }
    std::vector<Listed_File> files;
    listed_task_files(tasks_listing, &files);
    const size_t own = files.size();
    std::vector<size_t> members(goals.size(), 0);
    for (size_t k = 0; k < goals.size(); k++) {
        if (!goals[k].listing) continue;
        const size_t before = files.size();
        listed_task_files(*goals[k].listing, &files);
        members[k] = files.size() - before;
    }
    std::vector<Task>* tasks = &project->tasks;
    const size_t first = tasks->size();
    read_files(files, false, tasks, reuse, readers, beside);
    // Each goal folder's members, in place after the tasks before them, take their goal in order.
    // A task read here is named as its file is, so the names are compared in the files' list,
    // not in records some 600 bytes apart: in a folder of 10,000 tasks that walk waited on
    // memory for a millisecond, which the archive's reads waited on.
    size_t next = first + own;
    for (size_t k = 0; k < goals.size(); k++) {
        const std::string goal_file = base::format("%.*s.md", int(goals[k].folder.size()), goals[k].folder.data());
        int64_t id = 0;
        for (size_t i = 0; i < next; i++) {
            if ((i >= first ? files[i - first].name : task_name((*tasks)[i])) != goal_file) continue;
            Task& task = (*tasks)[i];
            if (task.goal == 0) {
                id = task.fields.id;
                task.is_goal = true;
                break;
            }
        }
        for (size_t end = next + members[k]; next < end; next++) (*tasks)[next].goal = id;
    }
}

// The archive folder of a tasks folder listed, with its goals' folders, and the files to read
// in their order.
struct Archive_Listing {
    Listing archive;
    base::Error error = 0;  // the archive folder's listing failed
    std::vector<std::unique_ptr<Listing>> goals;  // null where a goal's folder could not be listed
    std::vector<Listed_File> files;
};

// Lists the archive, the goals' folders first, so that the files are counted before they are
// read. A goal folder that cannot be listed goes into the project's error here; the archive's
// own failure is left in `out->error`.
void archive_list(const Listing& tasks_listing, Project* project, Archive_Listing* out) {
    if (base::Error e = list_child(tasks_listing, "archive", &out->archive)) {
        out->error = e;
        return;
    }
    const Listing& archive = out->archive;
    for (const auto& entry : archive.entries) {
        if (entry.kind != base::File_Kind::Folder || !begins_with_digit(entry.name)) continue;
        auto goal = std::make_unique<Listing>();
        if (base::Error e = list_child(archive, entry.name, goal.get())) {
            note_unreadable(project, archive.full_path(entry.name), e);
            goal.reset();
        }
        out->goals.push_back(std::move(goal));
    }
    size_t g = 0;
    for (const auto& entry : archive.entries) {
        if (entry.kind == base::File_Kind::Folder && begins_with_digit(entry.name)) {
            if (const auto& goal = out->goals[g++]) listed_task_files(*goal, &out->files);
        } else if (entry.kind == base::File_Kind::File && is_task_name(entry.name)) {
            out->files.push_back({&archive, entry.name});
        }
    }
}

// The archive's tasks of a listing made by archive_list, sorted; `beside` runs on the calling
// thread while the others read them (the live tasks' sort, which does not wait for the archive).
void discover_archive(const Archive_Listing& listed, std::string_view archive_path, Project* project,
                      Task_Reuse* reuse, bool readers, const std::function<void()>& beside) {
    if (listed.error) {
        beside();
        return note_unreadable(project, archive_path, listed.error);
    }
    std::vector<Task>* archived = &project->archived;
    read_files(listed.files, true, archived, reuse, readers, beside);
    if (archived->size() >= 2) archive_sort(archived);
}

size_t status_rank(std::string_view status, const std::vector<std::string_view>& ranking) {
    for (size_t i = 0; i < ranking.size(); i++)
        if (ranking[i] == status) return i;
    return ranking.size();
}

struct Candidate {
    std::string name;
    std::string path;
    bool resolved = false;  // `path` has no link in it: a listed real folder under a resolved one
};

// The name and path a folder that is itself a project is shown under.
Candidate root_project_candidate(std::string_view path) {
    std::string resolved;
    if (base::real_path(path, &resolved)) return {std::string(path), std::string(path)};
    return {std::string(base::path_base(resolved)), resolved};
}

// The candidates of a folder of projects: its real sub-folders by name, after the root
// itself when it has the tasks folder.
base::Error discover_root(std::string_view path, std::string_view tasks_folder, std::vector<Candidate>* out) {
    Listing listing;
    if (base::Error e = list_path(path, &listing)) return e;
    const bool root_has_tasks = has_tasks_folder(path, tasks_folder);
    const std::string_view first_component = tasks_folder.substr(0, tasks_folder.find('/'));
    std::vector<Candidate> folders;
    for (const auto& entry : listing.entries) {
        if (entry.kind != base::File_Kind::Folder || entry.name.starts_with('.')) continue;
        if (root_has_tasks && entry.name == first_component) continue;
        folders.push_back({std::string(entry.name), listing.full_path(entry.name), true});
    }
    std::stable_sort(folders.begin(), folders.end(),
                     [](const Candidate& a, const Candidate& b) { return a.name < b.name; });
    if (root_has_tasks) out->push_back(root_project_candidate(path));
    for (auto& c : folders) out->push_back(std::move(c));
    return 0;
}

}  // namespace

std::string_view tasks_folder_or_default(std::string_view tasks_folder) {
    return tasks_folder.empty() ? default_tasks_folder : tasks_folder;
}

bool has_tasks_folder(std::string_view folder, std::string_view tasks_folder) {
    return base::is_folder(base::path_join(folder, tasks_folder_or_default(tasks_folder)));
}

bool read_statuses(std::string_view path, std::vector<std::string>* statuses, base::Error* read_error) {
    std::string text;
    int64_t size = 0;
    if (base::Error e = base::read_file_bounded(path, task_file_limit, &text, &size)) {
        if (read_error) *read_error = e;
        return false;
    }
    Tasks_Index index;
    if (!base::json_read_direct(text, {{"next_id", &index.next_id}, {"statuses", &index.statuses}}).ok()) return false;
    *statuses = std::move(index.statuses);
    return true;
}

bool status_order_less(const Task& a, const Task& b, const std::vector<std::string_view>& ranking) {
    const bool a_closed = status_is_closed(a.fields.status);
    const bool b_closed = status_is_closed(b.fields.status);
    if (a_closed != b_closed) return !a_closed;
    const size_t a_rank = status_rank(a.fields.status, ranking);
    const size_t b_rank = status_rank(b.fields.status, ranking);
    if (a_rank != b_rank) return a_rank < b_rank;
    if (a.fields.order != b.fields.order) return a.fields.order < b.fields.order;
    if (a.fields.id != b.fields.id) return a.fields.id < b.fields.id;
    return task_name(a) < task_name(b);
}

bool archive_sorted_less(const Task& a, const Task& b) {
    if (a.fields.id != b.fields.id) return a.fields.id < b.fields.id;
    return task_name(a) < task_name(b);
}

namespace {

// The live tasks in status_order_less's order.
void live_sort(Project* project) {
    if (project->tasks.size() >= 2) {
        std::vector<std::string_view> ranking;
        if (project->statuses.empty()) {
            ranking.assign(std::begin(default_statuses), std::end(default_statuses));
        } else {
            ranking.assign(project->statuses.begin(), project->statuses.end());
        }
        // Each task's closedness and status rank, the first two keys of status_order_less, are
        // worked out once and not in every comparison: in a project of 10,000 tasks the status
        // names compared against the ranking were most of the sort, which the start waited on.
        const std::vector<Task>& t = project->tasks;
        std::vector<Sort_Key> keys(t.size());
        for (uint32_t i = 0; i < keys.size(); i++) {
            const Task_Fields& f = t[i].fields;
            keys[i] = {uint64_t(status_is_closed(f.status)) << 32 | status_rank(f.status, ranking), f.order, f.id, i};
        }
        sort_tasks_by_keys(&project->tasks, keys);
    }
}

}  // namespace

void project_tasks_sort(Project* project) {
    live_sort(project);
    if (project->archived.size() >= 2) archive_sort(&project->archived);
}

namespace {

// discover_project, with `readers` and `listed` as discover_roots has them.
Project discover_project_with(std::string_view name, std::string_view path, std::string_view tasks_folder,
                              Task_Reuse* reuse, bool readers, const Project_Listed& listed = {}) {
    Project project;
    project.name = name;
    project.path = path;
    const std::string folder = base::path_join(path, tasks_folder_or_default(tasks_folder));
    Listing listing;
    const base::Error listing_error = list_path(folder, &listing);
    if (listed) {
        std::vector<std::string_view> folders;
        for (const auto& entry : listing.entries)
            if (entry.kind == base::File_Kind::Folder) folders.push_back(entry.name);
        listed(project.path, folders);
    }
    if (base::Error e = listing_error) {
        // A folder that exists but cannot be listed is still there; only a missing one is
        // "no task folder yet".
        project.tasks_folder_found = base::is_folder(folder);
        note_unreadable(&project, folder, e);
        return project;
    }
    project.tasks_folder_found = true;
    if (reuse)
        if (auto it = reuse->vouched.find(std::string(path)); it != reuse->vouched.end())
            listing.vouched = it->second == listing.folder;

    for (const auto& entry : listing.entries) {
        if (entry.kind == base::File_Kind::File && entry.name == "tasks.json") {
            // Not valid: no statuses, and nothing to say; not readable: the project says so.
            const std::string path = listing.full_path(entry.name);
            base::Error e = 0;
            read_statuses(path, &project.statuses, &e);
            note_unreadable(&project, path, e);
        }
    }
    // The archive is listed while the live tasks are read, so that its reads begin as theirs end.
    Archive_Listing archive;
    read_live_tasks(listing, &project, reuse, readers, [&] { archive_list(listing, &project, &archive); });
    discover_archive(archive, listing.full_path("archive"), &project, reuse, readers, [&] {
        live_sort(&project);
    });
    return project;
}

}  // namespace

Project discover_project(std::string_view name, std::string_view path, std::string_view tasks_folder,
                         Task_Reuse* reuse) {
    return discover_project_with(name, path, tasks_folder, reuse, false);
}

Project discover_root_project(std::string_view path, std::string_view tasks_folder) {
    Candidate c = root_project_candidate(path);
    return discover_project(c.name, c.path, tasks_folder);
}

std::string discovery_key(std::string_view path) {
    std::string resolved;
    if (base::real_path(path, &resolved)) resolved = path;
    return base::path_clean(resolved);
}

std::string project_name_unique(const Snapshot& snapshot, std::string_view name, std::string_view key) {
    auto taken = [&](std::string_view candidate) {
        for (const auto& p : snapshot.projects)
            if (p.name == candidate) return true;
        return false;
    };
    if (!taken(name)) return std::string(name);
    const std::string folder = base::path_dir(key);
    std::string parent(base::path_base(folder));
    if (parent.empty()) parent = folder;  // the folder is "/"
    const int name_len = int(name.size());
    std::string unique = base::format("%.*s (%s)", name_len, name.data(), parent.c_str());
    for (int n = 2; taken(unique); n++)
        unique = base::format("%.*s (%s %d)", name_len, name.data(), parent.c_str(), n);
    return unique;
}

namespace {

// Moves the stamped tasks of one project into `reuse->kept`.
void reuse_keep_project(Task_Reuse* reuse, Project* project) {
    const auto keep = [&](std::vector<Task>& tasks) {
        for (Task& task : tasks) {
            if (!task.stamp.taken) continue;
            std::string path = task.path;  // the task itself moves into the entry
            reuse->kept.insert_or_assign(std::move(path), std::move(task));
        }
    };
    keep(project->tasks);
    keep(project->archived);
}

// ---- Reading a project again in place, only its reported files --------------------------

// What becomes of one reported file of a project read again in place.
struct Reread {
    std::string path;
    bool archived = false;
    int64_t goal = 0;
    bool there = false;  // a regular file: `task` is what it holds now (read, or kept)
    bool read = false;   // `task` was read anew
    Task task;
};

// Where a reported path lies below the tasks folder, and what it is there: a live task of the
// folder itself or of a goal folder whose goal task is known, or an archived task. False for
// anything else, which only a full discovery of the project gets right (a goal's own file,
// "tasks.json", a member of a goal without its goal file).
bool reread_place(const Project& project, std::string_view tasks_folder, std::string_view rel, Reread* out,
                  std::string* folder) {
    const size_t first = rel.find('/');
    const size_t second = first == std::string_view::npos ? first : rel.find('/', first + 1);
    const std::string_view name = rel.substr(rel.rfind('/') + 1);
    if (!is_task_name(name)) return false;
    *folder = std::string(tasks_folder);
    if (first == std::string_view::npos) {
        // A goal's own file names the goal of its folder's members.
        const std::string_view stem = name.substr(0, name.size() - 3);
        return !(begins_with_digit(stem) && stem != "archive" && base::is_folder(base::path_join(tasks_folder, stem)));
    }
    const std::string_view top = rel.substr(0, first);
    if (top == "archive") {
        if (second != std::string_view::npos && (rel.find('/', second + 1) != std::string_view::npos ||
                                                 !begins_with_digit(rel.substr(first + 1, second - first - 1))))
            return false;
        out->archived = true;
        *folder = base::path_join(tasks_folder, rel.substr(0, rel.rfind('/')));
        return true;
    }
    if (second != std::string_view::npos || !begins_with_digit(top)) return false;
    const std::string goal_file = std::string(top) + ".md";
    int goals = 0;
    for (const Task& task : project.tasks)
        if (task.is_goal && task_name(task) == goal_file && task.goal == 0) {
            out->goal = task.fields.id;
            goals++;
        }
    *folder = base::path_join(tasks_folder, top);
    return goals == 1 && out->goal != 0;
}

// The task of `path` in a project's list: the one `live_at` gives for a live task when it holds
// that path, else the first found by a walk. A path names one file, so one task of a list has it.
template <typename List>
auto task_of_path(List& list, bool archived, const std::string& path,
                  const std::unordered_map<std::string, size_t>& live_at) {
    if (!archived) {
        const auto hint = live_at.find(path);
        if (hint != live_at.end() && hint->second < list.size() && list[hint->second].path == path)
            return list.begin() + ptrdiff_t(hint->second);
    }
    return std::find_if(list.begin(), list.end(), [&](const Task& t) { return base::same_from_end(t.path, path); });
}

// Puts the task at `from` at `to`, the tasks between moved up by one place toward `from`: the
// rotation std::rotate makes, with one move of each task where its swaps make three.
void task_turn(std::vector<Task>::iterator from, std::vector<Task>::iterator to) {
    if (from == to) return;
    Task moving = std::move(*from);
    if (to < from)
        std::move_backward(to, from, from + 1);
    else
        std::move(from + 1, to + 1, from);
    *to = std::move(moving);
}

// Reads again the reported files of a project that the folder watch vouches for, in place:
// each reported file is read when its stamp changed, taken out when it is gone, and put where
// its project's order wants it. No folder is listed and no other file is asked about. False,
// with the project untouched, when the project needs a full discovery. `live_at` tells where
// the reported files' live tasks may lie, to be found without a walk.
bool reread_reported(Project* project, std::string_view tasks_folder, const base::String_Set& reported,
                     const std::unordered_map<std::string, size_t>& live_at) {
    std::string prefix(tasks_folder);
    if (prefix != "/") prefix.push_back('/');
    // A task whose stamp was dropped was changed in memory ahead of the disk (an edit shown
    // while it is saved): its file is read again as a reported one is, since a save that was
    // refused left the file as it was and the kernel reports nothing of it. The same walk
    // keeps, for a few reported files, the tasks of their names (a task's name is its file's)
    // for the check of names below.
    constexpr size_t names_kept_max = 8;
    const bool names_kept = reported.size() <= names_kept_max;
    std::vector<std::string_view> reported_names;
    if (names_kept)
        for (const std::string& path : reported) reported_names.push_back(base::path_base(path));
    std::vector<const Task*> named[2];  // live, archived
    std::vector<std::string> paths;
    for (const bool archived : {false, true})
        for (const Task& task : archived ? project->archived : project->tasks) {
            if (!task.stamp.taken && !reported.contains(task.path)) paths.push_back(task.path);
            for (const std::string_view name : reported_names)
                if (base::same_from_end(task_name(task), name)) {
                    named[archived].push_back(&task);
                    break;
                }
        }
    for (const std::string& path : reported) paths.push_back(path);
    std::vector<Reread> rereads;
    for (const std::string& path : paths) {
        if (!path.starts_with(prefix)) {
            if (reported.contains(path)) continue;
            return false;  // not where the watch vouches for: the full discovery reads it
        }
        Reread r;
        r.path = path;
        std::string folder;
        if (!reread_place(*project, tasks_folder, std::string_view(path).substr(prefix.size()), &r, &folder)) return false;
        // The file as its folder holds it now; a link in its place is not a task of the folder.
        base::Folder_Scan scan;
        if (base::Error e = scan.open(folder)) {
            if (e != ENOENT) return false;
            rereads.push_back(std::move(r));
            continue;
        }
        std::string real;
        if (scan.real_path(&real) || real != folder) return false;
        const std::string_view name = base::path_base(path);
        base::Entry_Status status;
        r.there = !scan.status(name, &status) && status.kind == base::File_Kind::File;
        if (r.there) {
            const std::vector<Task>& list = r.archived ? project->archived : project->tasks;
            const Task_Stamp stamp{status.size, status.mtime_ns, status.ctime_ns, r.archived, true};
            const auto kept = task_of_path(list, r.archived, path, live_at);
            if (kept == list.end() || !(kept->stamp == stamp)) {
                Task_Stamp read_stamp;
                r.task = read_task_in(scan, name, path, r.archived, &read_stamp);
                r.task.stamp = read_stamp;
                r.task.goal = r.goal;
                r.read = true;
            }
        }
        rereads.push_back(std::move(r));
    }
    // Tasks of one name are ordered by where their folders listed them, which is not known
    // here: a file put in among them needs the full discovery.
    for (const Reread& r : rereads) {
        if (!r.read) continue;
        if (names_kept && reported.contains(r.path)) {
            for (const Task* t : named[r.archived])
                if (base::same_from_end(task_name(*t), task_name(r.task)) && t->path != r.path) return false;
            continue;
        }
        const std::vector<Task>& list = r.archived ? project->archived : project->tasks;
        for (const Task& t : list)
            if (base::same_from_end(task_name(t), task_name(r.task)) && t.path != r.path) return false;
    }

    std::vector<std::string_view> ranking;
    if (project->statuses.empty()) {
        ranking.assign(std::begin(default_statuses), std::end(default_statuses));
    } else {
        ranking.assign(project->statuses.begin(), project->statuses.end());
    }
    const auto live_less = [&](const Task& a, const Task& b) { return status_order_less(a, b, ranking); };
    // A rewritten task takes its old record's place and is turned into where the order wants
    // it, past its equals as an insertion would put it: only the tasks between move.
    const auto put = [&](std::vector<Task>& list, Reread& r, auto less) {
        const auto old = task_of_path(list, r.archived, r.path, live_at);
        if (old == list.end()) {
            if (r.there) list.insert(std::upper_bound(list.begin(), list.end(), r.task, less), std::move(r.task));
        } else if (!r.there) {
            list.erase(old);
        } else {
            *old = std::move(r.task);
            if (old != list.begin() && less(*old, *(old - 1)))
                task_turn(old, std::upper_bound(list.begin(), old, *old, less));
            else if (old + 1 != list.end() && !less(*old, *(old + 1)))
                task_turn(old, std::upper_bound(old + 1, list.end(), *old, less) - 1);
        }
    };
    for (Reread& r : rereads) {
        if (r.there && !r.read) continue;  // unchanged
        if (r.archived)
            put(project->archived, r, archive_sorted_less);
        else
            put(project->tasks, r, live_less);
    }
    return true;
}

// Both discoveries: the candidates of every root, each folder once under its first root;
// then each project either taken over from `previous` or discovered.
Snapshot discover_with(const std::vector<Discovery_Root>& roots, std::string_view tasks_folder, Task_Reuse* reuse,
                       Snapshot* previous, const std::function<bool(const std::string&, size_t)>& keep,
                       bool readers, const std::function<void()>& beside,
                       const std::function<void(size_t, const Project&)>& after_read,
                       const std::function<void(const std::string&)>& reading, const Project_Listed& listed) {
    Snapshot snapshot;
    snapshot.tasks_folder = tasks_folder_or_default(tasks_folder);
    // Tasks taken over keep what they had.
    snapshot.marks_pending = readers || (previous && previous->marks_pending) || (reuse && !reuse->kept.empty());
    if (!roots.empty()) snapshot.root = roots.front().path;
    const std::string_view folder = snapshot.tasks_folder;

    struct Planned {
        Candidate candidate;
        std::string key;
        size_t root = 0;
        int64_t previous = -1;  // the project of `previous` taken over
    };
    std::vector<Planned> planned;
    std::unordered_set<std::string> keys;
    std::vector<std::string> errors;
    for (size_t r = 0; r < roots.size(); r++) {
        const Discovery_Root& root = roots[r];
        std::vector<Candidate> candidates;
        if (root.project) {
            if (base::is_folder(root.path)) {
                candidates.push_back(root_project_candidate(root.path));
            } else {
                errors.push_back(base::format("Could not inspect %s: it is not a folder.", root.path.c_str()));
            }
        } else if (base::Error e = discover_root(root.path, folder, &candidates)) {
            const std::string_view name = base::error_name(e);
            errors.push_back(base::format("Could not inspect %s: %.*s", root.path.c_str(), int(name.size()), name.data()));
        }
        // The key is checked before the candidate is read, so a folder reached twice is read
        // once; the snapshot is the same as reading every candidate and dropping the later.
        for (auto& c : candidates) {
            std::string key = c.resolved ? base::path_clean(c.path) : discovery_key(c.path);
            if (!keys.insert(key).second) continue;
            planned.push_back({std::move(c), std::move(key), r, -1});
        }
    }

    if (previous) {
        std::unordered_map<std::string_view, size_t> by_path;
        for (size_t p = 0; p < previous->projects.size(); p++) by_path.try_emplace(previous->projects[p].path, p);
        std::vector<bool> taken(previous->projects.size(), false);
        for (Planned& plan : planned) {
            auto found = by_path.find(plan.candidate.path);
            if (found == by_path.end() || taken[found->second]) continue;
            // A project whose every change was reported file by file is read again in place.
            const auto vouched = reuse ? reuse->vouched.find(plan.candidate.path) : decltype(reuse->vouched.end()){};
            if (!keep(plan.candidate.path, plan.root) &&
                !(reuse && vouched != reuse->vouched.end() &&
                  reread_reported(&previous->projects[found->second], vouched->second, reuse->reported,
                                  reuse->live_at)))
                continue;
            plan.previous = int64_t(found->second);
            taken[found->second] = true;
        }
        // What is discovered again may still take over the files that did not change.
        if (reuse) {
            reuse->kept.clear();
            for (size_t p = 0; p < previous->projects.size(); p++)
                if (!taken[p]) reuse_keep_project(reuse, &previous->projects[p]);
        }
    }

    // With nothing to take over, each project is read on its own (a worker only reads and
    // parses into its own slot and its own stamps), and put in place here in order.
    std::vector<Project> read;
    if (readers && !previous && (!reuse || reuse->kept.empty()) && !planned.empty()) {
        read.resize(planned.size());
        std::vector<Task_Reuse> stamped(reuse ? planned.size() : 0);  // empty: only stamps what it reads
        base::parallel_for(
            planned.size(), 1,
            [&](size_t i) {
                if (reading) reading(planned[i].candidate.path);
                read[i] = discover_project_with(planned[i].candidate.name, planned[i].candidate.path, folder,
                                                reuse ? &stamped[i] : nullptr, true, listed);
                if (after_read) after_read(i, read[i]);
            },
            beside, base::parallel_wide_threads);
    } else if (beside) {
        beside();
    }
    for (size_t i = 0; i < planned.size(); i++) {
        Planned& plan = planned[i];
        if (reading && read.empty() && plan.previous < 0) reading(plan.candidate.path);
        Project project = !read.empty()       ? std::move(read[i])
                          : plan.previous >= 0 ? std::move(previous->projects[size_t(plan.previous)])
                                               : discover_project_with(plan.candidate.name, plan.candidate.path, folder,
                                                                       reuse, false, listed);
        project.name = project_name_unique(snapshot, plan.candidate.name, plan.key);
        snapshot.projects.push_back(std::move(project));
    }
    for (size_t i = 0; i < errors.size(); i++) {
        if (i > 0) snapshot.error.push_back('\n');
        snapshot.error.append(errors[i]);
    }
    if (reuse) {
        reuse->kept.clear();  // what was not taken is gone or changed
        reuse->vouched.clear();
        reuse->reported.clear();
        reuse->live_at.clear();
    }
    return snapshot;
}

}  // namespace

void task_reuse_keep(Task_Reuse* reuse, Snapshot* snapshot) {
    reuse->kept.clear();
    size_t tasks = 0;
    for (const Project& project : snapshot->projects) tasks += project.tasks.size() + project.archived.size();
    reuse->kept.reserve(tasks);
    for (Project& project : snapshot->projects) reuse_keep_project(reuse, &project);
}

Snapshot discover_roots(const std::vector<Discovery_Root>& roots, std::string_view tasks_folder, Task_Reuse* reuse,
                        bool readers, const std::function<void()>& beside,
                        const std::function<void(size_t, const Project&)>& read,
                        const std::function<void(const std::string&)>& reading, const Project_Listed& listed) {
    return discover_with(roots, tasks_folder, reuse, nullptr, {}, readers, beside, read, reading, listed);
}

Snapshot discover_roots_again(const std::vector<Discovery_Root>& roots, std::string_view tasks_folder,
                              Task_Reuse* reuse, Snapshot* previous,
                              const std::function<bool(const std::string& path, size_t root)>& keep) {
    return discover_with(roots, tasks_folder, reuse, previous, keep, false, {}, {}, {}, {});
}

}  // namespace varnel
