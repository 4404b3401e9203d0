// varnel/store/archive.cpp: which closed tasks may be archived, the queue, and the move into the
// archive folder. A move never replaces what it finds at its target: both renames refuse an
// existing target, so a file or folder that appeared meanwhile is kept.
#include "varnel/store/archive.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <optional>
#include <unordered_set>
#include <fcntl.h>
#include <sys/stat.h>

#include "base/error.h"
#include "base/file_replace.h"
#include "base/format.h"
#include "base/fs.h"
#include "base/path.h"
#include "varnel/store/connections.h"
#include "varnel/store/dates.h"
#include "varnel/store/goals.h"
#include "varnel/store/store_state.h"
#include "varnel/store/task_write.h"
#include "varnel/store/task_write_queue.h"
#include "varnel/store/watch.h"

namespace varnel {

namespace {

// Archiving runs in stages. A request checks the task against the snapshot and queues its path;
// task_archives_job turns the queue into steps and checks each again, as the snapshot may have
// changed. archive_steps_move then works on the steps and the disk alone, and archive_steps_status
// puts the outcome into one line. archives_preview_change applies the same steps to a snapshot
// without waiting for the next discovery. The candidate functions choose tasks by age and share
// the dependency checks with the refusals.
constexpr std::string_view archive_folder_name = "archive";
constexpr int64_t day_ns = int64_t(86400) * 1000000000;

std::string id_text(int64_t id) { return id > 0 ? std::to_string(id) : std::string(); }

std::string error_text(base::Error e) { return std::string(base::error_name(e)); }

// A rename that fails with EEXIST instead of replacing the target.
base::Error rename_no_replace(const std::string& from, const std::string& to) {
    // The kernel checks the target and renames in one step, so nothing can slip in between. A file
    // system that doesn't support the flag gives an error, which is reported like any other, and
    // the target is still not replaced.
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
    return errno;
}

// Looks at the entry itself, so a symbolic link counts as existing even when its target is gone.
// `exists` tells a missing entry from one of kind Other.
base::File_Kind entry_kind(const std::string& path, bool* exists) {
    base::File_Info info;
    *exists = base::lstat_path(path, &info) == 0;
    return *exists ? info.kind : base::File_Kind::Other;
}

std::string already_exists(std::string_view name) {
    return base::format("%.*s/%.*s already exists", int(archive_folder_name.size()), archive_folder_name.data(),
                        int(name.size()), name.data());
}

}  // namespace

namespace {

// `now`: today's date read by date_parse, or nothing when today's date did not read.
bool candidate_on(const Task_Fields& fields, std::optional<int64_t> now) {
    if (!now || !status_is_closed(fields.status) || fields.finished.size() < 10) return false;
    int64_t finished = 0;
    // Only the first ten bytes are read, so a time written after the date doesn't matter.
    if (!date_parse(std::string_view(fields.finished).substr(0, 10), &finished)) return false;
    // The 1 ns less makes day 31 itself count: a task finished on 1 January qualifies on 1
    // February, 31 days later, but not on 31 January.
    return *now - finished > 31 * day_ns - 1;
}

std::optional<int64_t> day_of(std::string_view today) {
    int64_t now = 0;
    if (!date_parse(today, &now)) return std::nullopt;
    return now;
}

}  // namespace

bool archive_candidate(const Task_Fields& fields, std::string_view today) { return candidate_on(fields, day_of(today)); }

// Answers with the first reason that applies, worded to follow "Can't archive 12: ", or with the
// empty text when the task may go. Age plays no part here, so a task closed today can be archived
// on request.
std::string archive_refusal(const Connections& connections, const Store_State& store, int64_t project, int64_t task) {
    const Task* t = snapshot_task(store.snapshot, project, task);
    if (!t) return "it is not in the task folder";
    if (!status_is_closed(t->fields.status)) return "it is still open";
    if (std::string goal = goal_refusal(connections, store, project, task); !goal.empty()) return goal;
    if (const auto dependent = connections_dependent(connections, store, project, task)) {
        const Task& needing = *snapshot_task(store.snapshot, dependent->task);
        return base::format("%s %s it", id_text(needing.fields.id).c_str(), dependent->waits_on ? "waits on" : "links to");
    }
    return {};
}

// Lets a caller that asks about many tasks parse the date once and pass it to
// archive_candidate_kind. Without a value, no task is a candidate.
std::optional<int64_t> archive_day(std::string_view today) { return day_of(today); }

// `project` and `task` must be valid indexes, as they are used here without a check. None means
// the task isn't due, Stays that it is due but something holds it, and Moves that it can go.
Archive_Kind archive_candidate_kind(const Connections& connections, const Store_State& store, int64_t project,
                                    int64_t task, std::optional<int64_t> now) {
    const Project& p = store.snapshot.projects[size_t(project)];
    const Task& t = p.tasks[size_t(task)];
    // A task that belongs to a goal is not offered by itself; it is judged as a member when its
    // goal's turn comes.
    if (!candidate_on(t.fields, now) || t.goal != 0) return Archive_Kind::None;
    if (t.is_goal) {
        // One member that is open or closed too recently makes the whole goal None rather than
        // Stays, so it isn't counted among those held back.
        for (const Task& member : p.tasks)
            if (member.goal == t.fields.id && !candidate_on(member.fields, now)) return Archive_Kind::None;
        if (!goal_refusal(connections, store, project, task).empty()) return Archive_Kind::Stays;
    }
    return connections_dependent(connections, store, project, task) ? Archive_Kind::Stays : Archive_Kind::Moves;
}

// The answer holds indexes into the project's task list, so it is good only for the snapshot it
// was made from. An unknown project or an unreadable date gives an empty answer.
Archive_Candidates archive_candidates(const Connections& connections, const Store_State& store, int64_t project,
                                      std::string_view today) {
    Archive_Candidates out;
    out.tasks.reserve(16);
    const Project* found = snapshot_project(store.snapshot, project);
    if (!found) return out;
    const std::optional<int64_t> now = day_of(today);
    for (size_t t = 0; t < found->tasks.size(); t++) {
        const Archive_Kind kind = archive_candidate_kind(connections, store, project, int64_t(t), now);
        if (kind == Archive_Kind::Moves) out.tasks.push_back(int64_t(t));
        if (kind == Archive_Kind::Stays) out.staying++;
    }
    return out;
}

int64_t archive_candidate_count(const Store_State& store) {
    const std::string today = date_today_cached();
    return int64_t(archive_candidates(store.connections, store, store.selected_project, today).tasks.size());
}

// Moves nothing itself. An unknown task gives an answer with neither `queued` nor a refusal set,
// so callers must not take an empty refusal for success.
Archive_Request task_archive_request(const Store_State& store, Store_Queues& queued, int64_t project, int64_t task) {
    const Task* t = snapshot_task(store.snapshot, project, task);
    if (!t) return {};
    const std::string reason = archive_refusal(store.connections, store, project, task);
    if (!reason.empty())
        return {.refusal = base::format("Can't archive %s: %s", id_text(t->fields.id).c_str(), reason.c_str())};
    // The path is queued rather than the index, because indexes may shift before the job is made.
    task_archive_queue(queued, {t->path});
    return {.queued = true};
}

void task_archive_queue(Store_Queues& queued, const std::vector<std::string>& paths) {
    if (queued.archives.capacity() == 0) queued.archives.reserve(paths.size());
    queued.archives.insert(queued.archives.end(), paths.begin(), paths.end());
}

// For "tasks/12-fix.md" the target is "tasks/archive/12-fix.md", and a folder "tasks/12-fix" goes
// along to "tasks/archive/12-fix". On false, `reason` says why, and also where the file is if it
// could not be put back.
bool archive_move(std::string_view path, std::string* reason, const Archive_Move_Hooks& hooks,
                  const std::atomic<bool>* hurry) {
    // The names involved.
    const std::string folder = base::path_dir(path);
    const std::string name = path.empty() ? std::string(".") : std::string(base::path_base(path));
    const std::string archive = base::path_join(folder, archive_folder_name);
    const std::string target = base::path_join(archive, name);
    // A name without ".md" is its own stem. The companion path is then the file itself, which is
    // not a folder, so only the file moves.
    const std::string stem = name.ends_with(".md") ? name.substr(0, name.size() - 3) : name;
    const std::string companion = base::path_join(folder, stem);
    const std::string companion_target = base::path_join(archive, stem);
    const std::string file(path);

    // The file is still there, and nothing stands where it and its folder go.
    bool exists = false;
    if (entry_kind(file, &exists) != base::File_Kind::File) {
        *reason = "it is no longer in the task folder";
        return false;
    }
    // Checking both targets before anything moves spares an undo in the usual case. The renames
    // below still refuse a target that appears later.
    entry_kind(target, &exists);
    if (exists) {
        *reason = already_exists(name);
        return false;
    }
    // Decided once here: a folder that appears after this check is not moved with the file.
    const bool has_companion = entry_kind(companion, &exists) == base::File_Kind::Folder;
    if (has_companion) {
        entry_kind(companion_target, &exists);
        if (exists) {
            *reason = already_exists(stem);
            return false;
        }
    }

    // The file, held from before its header is read again until after it moved: a program
    // that opens it for writing meanwhile waits (where the lease is granted) and is seen.
    base::Held_File held;
    if (!task_file_hold(file, !hooks.no_lease, hurry, &held, reason)) return false;
    // The status is parsed from the held file's text, not taken from the snapshot, which may be
    // older than the file.
    if (!status_is_closed(parse_task(file, held.text()).fields.status)) {
        *reason = "it was reopened meanwhile";
        return false;
    }

    // The archive folder, one level; a link in its place is not taken for it.
    if (entry_kind(archive, &exists) != base::File_Kind::Folder) {
        const base::Error e = base::make_folder(archive);
        // Another program may have made the folder between the check and the call, so an error
        // counts only if there is still no folder.
        if (e && entry_kind(archive, &exists) != base::File_Kind::Folder) {
            *reason = base::format("could not create %.*s/: %s", int(archive_folder_name.size()),
                                   archive_folder_name.data(), error_text(e).c_str());
            return false;
        }
    }

    if (hooks.held) hooks.held();
    if (const base::Error e = rename_no_replace(file, target)) {
        *reason = e == EEXIST ? already_exists(name) : "could not move it: " + error_text(e);
        return false;
    }
    // What moved must be the file read, as it was read, with nobody waiting to write it: a
    // rename over the task or a write in place since the read goes back where the agent put it.
    struct stat moved;
    // A rename keeps the inode, so another inode or device means a different file had taken the
    // path before the move. A write into the same file keeps both, which is why unchanged() is
    // asked too. The lstat comes first, as `moved` is unset when it fails.
    if (::lstat(target.c_str(), &moved) != 0 || uint64_t(moved.st_ino) != held.stamp().inode ||
        uint64_t(moved.st_dev) != held.stamp().device || !held.unchanged()) {
        *reason = "it changed while it was being archived";
        // Going back doesn't replace either: if a new file already stands at the old path, both
        // are kept and the reason tells where this one stayed.
        if (const base::Error back = rename_no_replace(target, file))
            *reason += base::format("; its file stays in %.*s/ because moving it back failed: %s",
                                    int(archive_folder_name.size()), archive_folder_name.data(), error_text(back).c_str());
        return false;
    }
    if (hooks.between) hooks.between();

    // Its folder; when that fails the file goes back, and when even that fails the reason
    // says where the file is.
    if (has_companion) {
        // The file and its folder can't move in one step, so a failure here undoes the file's move
        // to keep the two together.
        if (const base::Error e = rename_no_replace(companion, companion_target)) {
            *reason = e == EEXIST ? already_exists(stem)
                                  : base::format("could not move its folder %s: %s", stem.c_str(), error_text(e).c_str());
            if (const base::Error back = rename_no_replace(target, file))
                *reason += base::format("; its file stays in %.*s/ because moving it back failed: %s",
                                        int(archive_folder_name.size()), archive_folder_name.data(),
                                        error_text(back).c_str());
            return false;
        }
    }
    return true;
}

// The archived tasks leave the live list at once, and with a goal the tasks of its folder;
// each task file goes to the archive list under its new path. The next discovery reads the
// project again.
void archives_preview_change(Store_State& store, const std::vector<Archive_Step>& steps, Snapshot* snapshot) {
    // Both sets hold views, into the paths of `steps` and the strings of `companions`, so neither
    // may change while the sets are in use.
    std::unordered_set<std::string_view> files, folders;
    std::vector<std::string> companions;
    companions.reserve(steps.size());
    for (const Archive_Step& step : steps) {
        // A refused step leaves its task in the live list.
        if (!step.move) continue;
        files.insert(step.path);
        const std::string_view name = base::path_base(step.path);
        const std::string_view stem = name.ends_with(".md") ? name.substr(0, name.size() - 3) : name;
        companions.push_back(base::path_join(base::path_dir(step.path), stem));
    }
    // Filled only once `companions` is complete: had the vector grown afterwards, views of its
    // short strings would have been left dangling.
    for (const std::string& folder : companions) folders.insert(folder);
    for (Project& project : snapshot->projects) {
        std::vector<Task> kept;
        bool touched = false;
        for (Task& task : project.tasks) {
            if (files.contains(task.path)) {
                const std::string folder = base::path_dir(task.path);
                task.path = base::path_join(base::path_join(folder, archive_folder_name), task_name(task));
                task.stamp = {};
                project.archived.push_back(std::move(task));
                touched = true;
            } else if (folders.contains(base::path_dir(task.path))) {
                // Tasks in an archived goal's folder are dropped here without joining the archived
                // list.
                touched = true;
            } else {
                kept.push_back(std::move(task));
            }
        }
        // Must come before the `continue`, even for an untouched project: its tasks were moved
        // into `kept`, and the old list holds only emptied ones.
        project.tasks = std::move(kept);
        if (!touched) continue;
        project_tasks_sort(&project);
        watch_project_moved(store, project.path);
    }
}

// Makes one step for each queued path, including those refused, so that the status line can report
// them. Nothing when the queue is empty.
std::optional<Write_Job> task_archives_job(const Store_State& store, Store_Queues& queued) {
    if (queued.archives.empty()) return std::nullopt;
    Write_Job job;
    job.archives.reserve(queued.archives.size());
    for (const std::string& path : queued.archives) {
        Archive_Step& step = job.archives.emplace_back();
        step.path = path;
        // The task as the current snapshot knows it.
        const Task_Ref* ref = nullptr;
        // Until the path index is built no path can be looked up, and each step is then refused as
        // no longer in the folder.
        if (store.connections.built) {
            auto found = store.connections.by_path.find(connections_key(store.connections, path));
            // The reference found is checked against the snapshot before use, as it consists of
            // indexes.
            if (found != store.connections.by_path.end() && snapshot_task(store.snapshot, found->second))
                ref = &found->second;
        }
        if (!ref) {
            step.reason = "it is no longer in the task folder";
            continue;
        }
        // The state may have changed since the request.
        step.reason = archive_refusal(store.connections, store, ref->project, ref->task);
        step.move = step.reason.empty();
        // Kept in the step because the status is worded without access to the snapshot.
        step.id = id_text(snapshot_task(store.snapshot, *ref)->fields.id);
    }
    // Swapping with an empty vector also gives back the memory, which clear() would not do.
    std::vector<std::string>().swap(queued.archives);
    return job;
}

// The steps are independent: a failed move leaves its reason in its step and the next one still
// runs. Steps refused earlier keep the reason they came with.
void archive_steps_move(std::vector<Archive_Step>* steps, const Archive_Move_Hooks& hooks,
                        const std::atomic<bool>* hurry) {
    for (Archive_Step& step : *steps)
        if (step.move) step.moved = archive_move(step.path, &step.reason, hooks, hurry);
}

// Two moved and one refused gives "Archived 2; could not archive 12-fix.md: it is still open".
// With none moved and three refused, the first is named and "(2 more stayed)" follows. No steps
// give the empty text.
std::string archive_steps_status(const std::vector<Archive_Step>& steps) {
    int64_t moved = 0, failed = 0;
    std::string moved_id, first_failure;
    for (const Archive_Step& step : steps) {
        if (step.moved) {
            moved++;
            // Holds the last one moved, which is enough because it is shown only when exactly one
            // moved.
            moved_id = step.id;
            continue;
        }
        if (failed++ == 0) {
            const std::string name = step.path.empty() ? std::string(".") : std::string(base::path_base(step.path));
            first_failure = base::format("Could not archive %s: %s", name.c_str(), step.reason.c_str());
        }
    }
    // How many stayed, the first of them named with its reason.
    if (failed > 1) first_failure += base::format(" (%lld more stayed)", (long long)(failed - 1));
    if (moved == 0) return first_failure;
    if (failed == 0)
        return moved == 1 ? "Archived task " + moved_id : base::format("Archived %lld tasks", (long long)moved);
    // Some step failed if this is reached, so the text is not empty and has a first character. It
    // is lowered because the text now continues a sentence.
    first_failure[0] = char(std::tolower(static_cast<unsigned char>(first_failure[0])));
    return base::format("Archived %lld; %s", (long long)moved, first_failure.c_str());
}

void task_archives_destroy(Store_Queues& queued) { std::vector<std::string>().swap(queued.archives); }

// An empty `tasks_folder` is shown as the default folder. Zero, one and several have their own
// sentences, as the verb changes with the number.
std::string archive_moves_text(int64_t candidates, std::string_view tasks_folder) {
    const std::string folder =
        base::format("%s/%.*s/", std::string(tasks_folder.empty() ? default_tasks_folder : tasks_folder).c_str(),
                     int(archive_folder_name.size()), archive_folder_name.data());
    const long long days = archive_after_days;
    if (candidates == 0)
        return base::format("No done or canceled task finished more than %lld days ago can move to %s.", days, folder.c_str());
    if (candidates == 1)
        return base::format("1 done or canceled task finished more than %lld days ago moves to %s.", days, folder.c_str());
    return base::format("%lld done or canceled tasks finished more than %lld days ago move to %s.", (long long)candidates,
                        days, folder.c_str());
}

std::string archive_stays_text(int64_t staying) {
    if (staying <= 0) return {};
    if (staying == 1) return "1 stays because an open task waits on or links to it.";
    return base::format("%lld stay because an open task waits on or links to them.", (long long)staying);
}

std::string archive_prompt_title(std::string_view project) {
    return base::format("Archive closed tasks in %.*s", int(project.size()), project.data());
}

std::string archive_line_text(int64_t count) {
    return base::format("Archive %lld closed over %lld days\u2026", (long long)count, (long long)archive_after_days);
}

}  // namespace varnel
