// varnel/store/reload.cpp: the store's step of a reload: the projects discovered again, the
// snapshot installed and the selection restored across it. What it remembers is small: one
// name, one label, a list of paths and the old traces.
#include "varnel/store/reload.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <unordered_map>
#include <unordered_set>

#include "base/text.h"
#include "varnel/store/connections.h"
#include "varnel/store/discovery.h"
#include "varnel/store/selection.h"
#include "varnel/store/store_state.h"
#include "varnel/store/task_write_queue.h"
#include "varnel/store/watch.h"

namespace varnel {

namespace {

// What a reload keeps of the place across a new snapshot: the project and task (in the result,
// by name and label) and the multi-selection (by path).
void place_keep(const Store_State& store, Reload_Result* result) {
    const Reload_Place before = reload_place(store);
    result->had_project = before.has_project;
    result->project_before = before.project;
    result->task_before = before.task;
    result->had_selection = !store.selection.empty();
    result->selection_paths = selection_paths(store);
}

// The project by name; the place after goes into the result as far as the project goes.
void project_restore(Store_State& store, Reload_Result* result) {
    store.selected_project = project_to_select(store.snapshot, result->project_before);
    store.selected_task = 0;
    const Project* project = selected_project_of(store);
    result->has_project = project != nullptr;
    result->project = project ? project->name : std::string();
}

// The move detection after reports of a few project folders alone: only those projects are
// traced and compared. Every other project is taken over as it was, so each of its old traces
// finds its own path unchanged and none is left to match a rename: leaving them out on both
// sides gives the same change list, in the same order.
//
// Within a reported project the watch vouches for, a file the reports did not name did not
// change: its task is the same before and after, found under its own path, and leaving it out
// on both sides gives the same list again. Only the named files and the tasks changed in
// memory ahead of the disk (read again as named ones are) are traced there.
struct Narrow_Moves {
    bool on = false;
    std::vector<std::string> old_paths;          // every project before, in order
    std::unordered_set<std::string> taken_over;  // by the discovery, as it chose them
    const base::String_Set* files = nullptr;     // the task files the reports named
    std::unordered_set<std::string> unstamped;   // tasks of the vouched projects changed in memory
    // The vouched projects by path, with their names, how many of their tasks were left out and,
    // after the reload, the tasks that were not (sorted by address).
    struct Vouched {
        std::string name;
        size_t left_out = 0;
        std::vector<const Task*> suspects;
    };
    std::unordered_map<std::string, Vouched> vouched;
};

// Whether a set holds a path. A report names a file or two, and the question is asked of every
// task of the project: a few are compared from their ends (paths differ there), where hashing
// every task's path was a third of a change's reload in a project of 10,000 tasks.
template <typename Set>
bool holds_path(const Set& set, const std::string& path) {
    constexpr size_t compared_max = 8;
    if (set.empty()) return false;
    if (set.size() > compared_max) return set.contains(path);
    for (const std::string& listed : set)
        if (base::same_from_end(listed, path)) return true;
    return false;
}

// Whether a task of a vouched project may have changed, before the reload or after it.
bool narrow_suspect(const Narrow_Moves& narrow, const Task& task) {
    return holds_path(*narrow.files, task.path) || holds_path(narrow.unstamped, task.path);
}

// The suspects of a vouched project in the store's snapshot, by index: each path the reports
// named or a task changed in memory has, found through the connections' index of live tasks.
// False when the index cannot tell for one of them, or there are too many to look up one by
// one; then the project's tasks are walked.
bool suspects_found(const Store_State& store, size_t p, const Narrow_Moves& narrow, std::vector<const Task*>* out) {
    constexpr size_t looked_up_max = 64;
    if (narrow.files->size() + narrow.unstamped.size() > looked_up_max) return false;
    const std::vector<Task>& tasks = store.snapshot.projects[p].tasks;
    std::vector<int64_t> found;
    const auto look_up = [&](const std::string& path) {
        int64_t t = -1;
        const Live_Found how = connections_live_task(store, int64_t(p), path, &t);
        if (how == Live_Found::Task) found.push_back(t);
        return how != Live_Found::Unknown;
    };
    for (const std::string& path : *narrow.files)
        if (!look_up(path)) return false;
    for (const std::string& path : narrow.unstamped)
        if (!look_up(path)) return false;
    std::sort(found.begin(), found.end());
    found.erase(std::unique(found.begin(), found.end()), found.end());
    for (int64_t t : found) out->push_back(&tasks[size_t(t)]);
    return true;
}

// The suspects of a vouched project, in task order: found by index where it can tell, else by
// a walk of the project's tasks.
std::vector<const Task*> suspects_of(const Store_State& store, size_t p, const Narrow_Moves& narrow) {
    std::vector<const Task*> suspects;
    if (suspects_found(store, p, narrow, &suspects)) return suspects;
    suspects.clear();
    for (const Task& task : store.snapshot.projects[p].tasks)
        if (narrow_suspect(narrow, task)) suspects.push_back(&task);
    return suspects;
}

std::vector<Task_Trace> reported_traces(const Store_State& store, const Watch_Changes& changes, Narrow_Moves* narrow) {
    const Snapshot& snapshot = store.snapshot;
    std::vector<Task_Trace> traces;
    narrow->files = &changes.files;
    const auto narrowed = [&](const Project& project) {
        return changes.projects.contains(project.path) && changes.vouched.contains(project.path) &&
               !changes.whole.contains(project.path);
    };
    // The tasks of the vouched projects changed in memory first: a suspect is one of their
    // paths or of the reports'.
    for (const Project& project : snapshot.projects)
        if (narrowed(project))
            for (const std::vector<Task>* list : {&project.tasks, &project.archived})
                for (const Task& task : *list)
                    if (!task.stamp.taken) narrow->unstamped.insert(task.path);
    for (size_t p = 0; p < snapshot.projects.size(); p++) {
        const Project& project = snapshot.projects[p];
        if (!changes.projects.contains(project.path)) continue;
        if (!narrowed(project)) {
            for (const Task& task : project.tasks)
                traces.push_back({task.path, project.name, task.fields.status, task.fields.id});
            continue;
        }
        Narrow_Moves::Vouched& vouched = narrow->vouched[project.path];
        vouched.name = project.name;
        const std::vector<const Task*> suspects = suspects_of(store, p, *narrow);
        for (const Task* task : suspects) traces.push_back({task->path, project.name, task->fields.status, task->fields.id});
        vouched.left_out += project.tasks.size() - suspects.size();
    }
    return traces;
}

// Where the reported files' live tasks lie in the vouched projects, as far as the connections'
// index of live tasks tells, for the reread of those projects in place; a few files only, each
// looked up once per project that vouches for its folder.
void live_at_fill(const Store_State& store, const Watch_Changes& changes, std::unordered_map<std::string, size_t>* out) {
    constexpr size_t looked_up_max = 64;
    out->clear();
    if (changes.files.size() > looked_up_max) return;
    for (size_t p = 0; p < store.snapshot.projects.size(); p++) {
        const auto vouched = changes.vouched.find(store.snapshot.projects[p].path);
        if (vouched == changes.vouched.end()) continue;
        for (const std::string& path : changes.files) {
            if (!path.starts_with(vouched->second)) continue;
            int64_t t = -1;
            if (connections_live_task(store, int64_t(p), path, &t) == Live_Found::Task) out->insert_or_assign(path, size_t(t));
        }
    }
}

// Whether each vouched project came back under its name with as many tasks left out: else a
// file not named changed after all, and the narrow list would not be the whole one. The
// suspects of the new snapshot are kept for the comparison.
bool vouched_hold(Narrow_Moves* narrow, const Store_State& store) {
    const Snapshot& snapshot = store.snapshot;
    size_t found = 0;
    for (size_t p = 0; p < snapshot.projects.size(); p++) {
        const Project& project = snapshot.projects[p];
        const auto it = narrow->vouched.find(project.path);
        if (it == narrow->vouched.end()) continue;
        found++;
        Narrow_Moves::Vouched& vouched = it->second;
        const std::vector<const Task*> suspects = suspects_of(store, p, *narrow);
        vouched.suspects.insert(vouched.suspects.end(), suspects.begin(), suspects.end());
        if (project.name != vouched.name || project.tasks.size() - suspects.size() != vouched.left_out) return false;
    }
    // Two projects under one path share the list; sorted, it is searched by address.
    for (auto& [path, vouched] : narrow->vouched)
        std::sort(vouched.suspects.begin(), vouched.suspects.end(), std::less<const Task*>());
    return found == narrow->vouched.size();
}

// Whether every project left out before was taken over: else the narrow list is not the whole one.
bool narrow_holds(const Narrow_Moves& narrow, const Watch_Changes& changes) {
    for (const std::string& path : narrow.old_paths)
        if (!changes.projects.contains(path) && !narrow.taken_over.contains(path)) return false;
    return true;
}

// Compares the old traces with the projects not taken over: every task of each, but for the
// vouched projects only the suspects vouched_hold kept (a project's tasks lie in one array, so
// its suspects are the ones within it, in task order by their addresses).
Task_Changes narrow_changes(const Store_State& store, const std::vector<Task_Trace>& old_traces,
                            const Narrow_Moves& narrow) {
    std::vector<Compared_Task> compared;
    for (const Project& project : store.snapshot.projects) {
        if (narrow.taken_over.contains(project.path)) continue;
        const auto it = narrow.vouched.find(project.path);
        if (it == narrow.vouched.end()) {
            for (const Task& task : project.tasks) compared.push_back({&project, &task});
            continue;
        }
        const std::less<const Task*> before;
        for (const Task* task : it->second.suspects)
            if (!project.tasks.empty() && !before(task, &project.tasks.front()) && before(task, &project.tasks.back() + 1))
                compared.push_back({&project, task});
    }
    return task_changes_compare_tasks(old_traces, compared);
}

}  // namespace

int64_t project_to_select(const Snapshot& snapshot, std::string_view name) {
    const auto& projects = snapshot.projects;
    if (!name.empty())
        for (size_t p = 0; p < projects.size(); p++)
            if (projects[p].name == name) return int64_t(p);
    for (size_t p = 0; p < projects.size(); p++)
        for (const Task& task : projects[p].tasks)
            if (!status_is_closed(task.fields.status)) return int64_t(p);
    return projects.empty() ? -1 : 0;
}

Reload_Place reload_place(const Store_State& store) {
    Reload_Place place;
    const Project* project = selected_project_of(store);
    if (!project) return place;
    place.has_project = true;
    place.project = project->name;
    if (const Task* task = selected_task_of(store)) place.task = task->label;
    return place;
}

namespace {

// The snapshot put in place, its connections built from `parts` or finished from `merge`.
void snapshot_install_with(Store_State& store, Snapshot snapshot, std::vector<Connections_Part>* parts,
                           Connections_Merge_Ptr merge) {
    destroy_snapshot(&store.snapshot);
    store.snapshot = std::move(snapshot);
    store.snapshot_generation++;
    store.search.results_valid = false;
    store.search.kept.clear();  // they hold places in the old snapshot's texts
    store.search.spares.clear();
    if (merge)
        connections_merge_finish(std::move(merge), store.snapshot);
    else
        connections_build(&store.connections, store.snapshot, parts);
    store.connections.generation = store.snapshot_generation;
}

}  // namespace

void snapshot_install(Store_State& store, Snapshot snapshot, std::vector<Connections_Part>* parts) {
    snapshot_install_with(store, std::move(snapshot), parts, nullptr);
}

bool snapshot_discover(Store_State& store, const std::function<void()>& beside,
                       const std::function<void(size_t, const Project&)>& also) {
    const Connections_Base base =
        connections_base(store.discovery_roots.empty() ? std::string_view() : store.discovery_roots.front().path,
                         store.tasks_folder);
    // Each worker makes its project's parts unlocked and only hands them in under the lock.
    struct Made {
        size_t project;
        Connections_Part links;
    };
    // At the start the parts are merged into the connections as they come, off the path to
    // the first picture; the last read then leaves only what needs every project.
    std::mutex lock;
    std::vector<Made> made;
    size_t handed = 0;
    Connections_Merge_Ptr merge = connections_merge_start(&store.connections, base);
    Snapshot snapshot = discover_roots(store.discovery_roots, store.tasks_folder, &store.task_reuse,
                                       store.incremental, beside, [&](size_t p, const Project& project) {
                                           Made part{p, connections_part(base, project, merge.get(), p)};
                                           if (also) also(p, project);
                                           if (merge) {
                                               connections_merge_hand(merge.get(), p, project, std::move(part.links));
                                               const std::lock_guard<std::mutex> hold(lock);
                                               handed += 1;
                                               return;
                                           }
                                           const std::lock_guard<std::mutex> hold(lock);
                                           made.push_back(std::move(part));
                                       },
                                       [&store](const std::string& path) { watch_project_reading(store.watch, path); },
                                       [&store](const std::string& path, std::span<const std::string_view> folders) {
                                           watch_project_listed(store.watch, path, folders);
                                       });
    if (merge) {
        const bool whole = handed == snapshot.projects.size();
        snapshot_install_with(store, std::move(snapshot), nullptr, std::move(merge));
        return whole;
    }
    std::vector<Connections_Part> parts(snapshot.projects.size());
    bool whole = made.size() == snapshot.projects.size();
    for (Made& part : made) {
        if (part.project >= parts.size() || parts[part.project].made) {
            whole = false;
            break;
        }
        parts[part.project] = std::move(part.links);
    }
    snapshot_install(store, std::move(snapshot), whole ? &parts : nullptr);
    return whole;
}

Reload_Result reload_store(Store_State& store, Write_Back& writes, Reload_Trace trace) {
    // A batch of the program's own writes still going on lands first: a discovery in its
    // middle would show its files half written.
    task_writes_wait(writes);

    Reload_Result result;
    // Remember the place.
    place_keep(store, &result);

    // What changed since the last reload: the projects to discover again.
    const Watch_Changes changes = watch_changes_take(store);
    const bool again = store.incremental && !changes.all;

    // The old traces: all of them for a baseline; for the changes, only the reported projects'
    // when nothing else can have changed.
    std::vector<Task_Trace> old_traces;
    Narrow_Moves narrow;
    if (trace == Reload_Trace::Baseline) {
        result.traces = task_traces(store.snapshot);
    } else if (trace == Reload_Trace::Changes && again && changes.roots.empty() && changes.listings.empty()) {
        narrow.on = true;
        for (const Project& project : store.snapshot.projects) narrow.old_paths.push_back(project.path);
        old_traces = reported_traces(store, changes, &narrow);
    } else if (trace == Reload_Trace::Changes) {
        old_traces = task_traces(store.snapshot);
    }

    // Discover again; tasks whose files did not change are taken over unread, and so are
    // whole projects whose folders reported nothing since the last reload.
    if (again) {
        store.task_reuse.vouched = changes.vouched;
        store.task_reuse.reported = changes.files;
        live_at_fill(store, changes, &store.task_reuse.live_at);
        const auto keep = [&](const std::string& path, size_t root) {
            const bool kept = !changes.roots.contains(root) && !changes.projects.contains(path);
            if (kept && narrow.on) narrow.taken_over.insert(path);
            return kept;
        };
        snapshot_install(store, discover_roots_again(store.discovery_roots, store.tasks_folder, &store.task_reuse,
                                                   &store.snapshot, keep));
    } else {
        task_reuse_keep(&store.task_reuse, &store.snapshot);
        snapshot_install(store, discover_roots(store.discovery_roots, store.tasks_folder, &store.task_reuse, store.incremental));
    }

    project_restore(store, &result);

    // What changed, while the same project stays selected.
    if (trace == Reload_Trace::Changes && result.same_project()) {
        if (!narrow.on) {
            result.changes = task_changes_compare(old_traces, store.snapshot);
            result.changes_known = true;
        } else if (narrow_holds(narrow, changes) && vouched_hold(&narrow, store)) {
            result.changes = narrow_changes(store, old_traces, narrow);
            result.changes_known = true;
        }
        result.traces = std::move(old_traces);
    }
    return result;
}

Reload_Result reload_store_in_memory(Store_State& store, Reload_Trace trace,
                                     const std::function<void(Snapshot*)>& change) {
    // Remember the place and the old traces, as a reload does.
    Reload_Result result;
    place_keep(store, &result);
    std::vector<Task_Trace> old_traces;
    if (trace == Reload_Trace::Baseline) result.traces = task_traces(store.snapshot);
    if (trace == Reload_Trace::Changes) old_traces = task_traces(store.snapshot);

    // The change, on the snapshot itself: it is taken out and put back whole.
    Snapshot snapshot = std::move(store.snapshot);
    change(&snapshot);
    snapshot_install(store, std::move(snapshot));

    project_restore(store, &result);
    if (trace == Reload_Trace::Changes && result.same_project()) {
        result.changes = task_changes_compare(old_traces, store.snapshot);
        result.changes_known = true;
        result.traces = std::move(old_traces);
    }
    return result;
}

void reload_place_restore(Store_State& store, int64_t task, Reload_Result* result) {
    store.selected_task = task;
    if (result->had_selection || !result->selection_paths.empty()) selection_restore(store, result->selection_paths);
    result->task = reload_place(store).task;
}

}  // namespace varnel
