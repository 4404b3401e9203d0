// varnel/store/watch.h: the folder watch signature. A 64-bit FNV-1a-style hash over the full path,
// size and modification time of exactly the entries discovery turns into live tasks, statuses
// and goals ("tasks.json", the ".md" files, the digit-first goal folders and their ".md"
// files). It only lists folders and never opens a file; the archive is not watched.
//
// Taking it over tens of thousands of files costs a status call each, so the frame does not
// take it blindly: the kernel reports changes to every folder the signature lists and to the
// folders discovery reads besides (project folders, the folders down to the tasks folder, the
// archive), and the frame takes the signature only when such a report arrived, then from the
// scans of the folders that reported, the others' kept; a report that names task files asks
// the disk only for those, the rest of the folder's entries standing as the last scan found
// them. The value is the same as a fresh one. A root the kernel cannot serve (no watch left,
// a file system not known to report changes, a root that is not there) is listed afresh every
// frame.
//
// The safety net looks at everything again in case a report was missed. While the reports
// can be trusted (every root served by a file system known to report, no queue overflow and
// no missed change seen since the watches were taken) it asks the disk for a few files at a
// check every watch_net_step_ns, so that every file is looked at once in
// watch_trusted_interval_ns; otherwise a fresh signature of everything is taken every
// watch_fresh_interval_ns (watch_net_interval_ns). Between those, a check that no report
// asks for does nothing (watch_due_ns).
//
//
// The listings of a check (the reported folders' scans, the safety net's) run on the watch's
// own thread, so that a folder slow to list (a busy or a network disk) never holds a frame: a
// check hands them over and returns, and a later check takes the signature they made once
// they are done; the thread wakes the run loop when that is worth a frame at once. While a
// listing is out the main thread leaves the watch's state alone; the steps that follow the
// program's own changes and every reload wait for it first (watch_renew, watch_changes_take),
// so that the program's own writes are never taken for an outside change. Without a window
// (`in_frame`) a check waits for its listings, as if it listed them itself.
//
//     if (watch_check(app.store, now_ns)) reload_projects(app);  // the frame's step
//     watch_renew(app.store);                                    // after the program's own change
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "base/string_set.h"
#include "varnel/store/discovery.h"

namespace varnel {

struct Store_State;

// What may have changed on disk since the last reload took the changes: what the next reload
// has to read again. Paths are project folders as discovery names them.
struct Watch_Changes {
    bool all = false;                          // anything may have changed (the first, a lost report)
    std::unordered_set<std::string> projects;  // project folders that reported
    std::unordered_set<size_t> listings;       // folder roots (by index) whose sub-folders or own tasks folder may differ
    std::unordered_set<size_t> roots;          // roots that are listed afresh each frame: all of it may differ
    // The task files the reports named, by full path as discovery names them; the projects
    // of `projects` whose reports reached beyond named files (a folder made, removed or
    // renamed, a watch that ended); and the others, watched all along, where a file not named
    // did not change, with their tasks folders resolved (Task_Reuse::vouched).
    base::String_Set files;
    std::unordered_set<std::string> whole;
    std::unordered_map<std::string, std::string> vouched;
};

struct Watch_Cache;
struct Watch_Worker;

// The watch's state between frames: the kernel's watches and the scans the signature was last
// folded from. One per application, in the store's state.
struct Folder_Watch {
    Folder_Watch();
    ~Folder_Watch();
    Folder_Watch(const Folder_Watch&) = delete;
    Folder_Watch& operator=(const Folder_Watch&) = delete;

    // Set by the record's user before the first check.
    bool notify = true;      // false: no kernel reports; the signature is taken afresh every frame
    size_t watch_limit = 0;  // the most watches to take; 0: as many as the kernel allows

    // Counts, for the tests and the benchmark.
    uint64_t signatures = 0;  // signatures taken
    uint64_t fresh = 0;       // of them, taken from fresh listings of everything
    uint64_t net_files = 0;   // files the spread safety net asked the disk for again
    uint64_t net_steps = 0;   // the times the watch's thread was handed the net's share

    // The one file followed besides the tasks (watch_file); empty for none.
    std::string file;

    // A check waits for the listings it hands over, as the runs without a window need it (the
    // snapshot and benchmark modes, tests); the window's run clears it.
    bool in_frame = true;
    // Tests only, set before the first check: called on the watch's thread before each
    // check's listings and before the start's listings beside the reads where they go on a
    // thread of their own (a slow disk).
    std::function<void()> listing_hook;

    // The projects the program changed ahead of the disk since the last reload took the
    // changes (watch_project_changed, watch_project_moved), kept apart from the cache, which
    // the watch's thread may hold.
    std::unordered_set<std::string> noted_projects;
    std::unordered_set<std::string> noted_whole;

    // While listings are out, when the next check has work (watch_due_ns).
    int64_t job_due_ns = 0;

    std::unique_ptr<Watch_Cache> cache;
    // The watch's thread and the check it carries out; made with the first check.
    std::unique_ptr<Watch_Worker> worker;
};

// The safety net where the reports cannot be trusted: a fresh signature this often.
constexpr int64_t watch_fresh_interval_ns = 10'000'000'000;
// Where they can: every file looked at once in this time, a few at each check.
constexpr int64_t watch_trusted_interval_ns = 300'000'000'000;
// The files that time earns are asked for together, at most this often, so that a still
// window wakes the watch's thread a few times a minute rather than at every check.
constexpr int64_t watch_net_step_ns = 10'000'000'000;

// What decides how far the kernel's reports are trusted.
struct Watch_Trust {
    bool notify = true;                 // the kernel's reports are there at all
    bool reporting_file_systems = true; // every watched folder lies on a file system known to report
    bool watches_left = true;           // no watch was refused for want of room
    bool overflowed = false;            // the kernel's queue overflowed since the watches were taken
    bool missed = false;                // the net found a change nothing reported
};
// The time in which the safety net looks at everything once.
int64_t watch_net_interval_ns(const Watch_Trust& trust);
// The trust of the watch as the last check left it.
Watch_Trust watch_trust(const Folder_Watch& watch);

// The frame's step: takes in what the kernel reported and, when a report arrived, a root is
// listed every frame, or the safety net is due, hands the listings and the signature to the
// watch's thread. True when a signature that differs from `store.watch_signature` is done
// (one that an earlier check handed over, or, with `in_frame`, this check's), which is then
// stored there: the caller reloads. It never waits for a listing without `in_frame`: while one
// is out it returns false at once.
bool watch_check(Store_State& store, int64_t now_ns);

// When the next check has work that no report asks for (the safety net's next step, the next
// fresh signature), on the clock of watch_check's `now_ns`: until then a check without a
// report does nothing, so a run loop that waits on the descriptor may sleep. 0 when every
// check has work (a root or the followed file listed every frame, a report waiting, listings
// out that take a signature, nothing checked yet).
int64_t watch_due_ns(const Folder_Watch& watch);

// The run loop's wake (null to stop waking it), called on the watch's thread when a check's
// listings are done and their signature differs, reports came in meanwhile, or a check found
// them still out. The call never overlaps a change of it.
void watch_wake(Folder_Watch& watch, void (*wake)(void* user), void* user);
// Returns once no check's listings are out; their signature waits for the next check.
void watch_wait(Folder_Watch& watch);

// After a change the program made itself (a write, a move, new roots or a new tasks folder):
// takes the watches anew where the roots changed and stores a fresh signature, so that the
// change is not taken for an outside one. Listings out are waited for and their signature,
// taken before this one, is dropped.
void watch_renew(Store_State& store);

// The start's watch around its first discovery: the roots watched and listed and what was
// pending taken, then `discover`. Where the kernel may serve every root, each project folder
// of a folder root is watched and scanned by the worker that reads it, right before its read
// (watch_project_reading), and the signature is folded after the reads; where a root is listed
// every frame, every folder is watched first and the signature's listings go on beside the
// reads on a thread of their own (without a thread, watch_renew first). A report that came
// after the watches were set, or a root that came to be listed every frame, leaves the
// signature as one the next check finds changed: a change between a file's read and its
// listing is then read again.
void watch_start(Store_State& store, const std::function<void()>& discover);

// Called by a discovery worker at the start of a project's read, with the project's folder,
// and again on the same thread once the project's tasks folder is listed (or could not be),
// with the folders listed in it, before any of those is listed: during watch_start's
// discovery, the folders down to the tasks folder are watched at the first call, the goal
// folders and the archive among those listed at the second, which hands the project to the
// signature's scan, before any of its files is read. The tasks folder is so listed once, by
// the reader. Anywhere else they do nothing. Safe on several workers at once, each with its
// own project.
void watch_project_reading(Folder_Watch& watch, const std::string& project_path);
void watch_project_listed(Folder_Watch& watch, const std::string& project_path,
                          std::span<const std::string_view> folders);

// What changed since the last call, for the reload; listings out are waited for and the
// reports waiting taken in first.
Watch_Changes watch_changes_take(Store_State& store);

// A project the program changed in memory ahead of the disk (its own edits shown before they
// are written, their tasks unstamped): the next reload looks at it again, whatever the kernel
// reports, and reads the unstamped tasks' files again. `project_path` is the project's path in
// the snapshot.
void watch_project_changed(Store_State& store, const std::string& project_path);
// The same for a project whose files were moved in memory (archived ahead of the disk): the
// next reload discovers the whole project again, since a move that fails leaves nothing on the
// disk for the kernel to report.
void watch_project_moved(Store_State& store, const std::string& project_path);

// Whether root `index` of the last check is listed every frame (the kernel cannot serve it).
// Like watch_trust and the counts, for a watch with no listings out.
bool watch_root_polled(const Folder_Watch& watch, size_t index);

// The kernel's descriptor of the watch, -1 when it has none: it is readable when a report
// waits, which the next check takes in. The run loop waits on it, so that an outside change
// is followed at once. It changes when the roots or the tasks folder change, and is -1 while
// a check waits for listings out: the watch's thread takes the reports in then, and wakes
// the loop when it is done.
int watch_notify_fd(const Folder_Watch& watch);

// Follows one file besides the tasks (the open reference document): the folder that holds it
// is watched while it is set; empty for none, which costs nothing. While listings are out,
// the watch of the folder follows once they are done.
void watch_file(Store_State& store, std::string_view path);
// Whether that file changed since the last call: the kernel reported a change to it or to
// its folder, or, where the kernel cannot serve it (another file system, a link), its size
// or times differ from the last call's. False while listings are out: a change waits for the
// first call after them.
bool watch_file_changed(Store_State& store);

// The signature of the application's roots and tasks folder, from fresh listings.
uint64_t watch_roots_signature(const Store_State& store);
// The same for given roots; the start value (the FNV offset basis) when there are none.
uint64_t watch_roots_signature(const std::vector<Discovery_Root>& roots, std::string_view tasks_folder);

// The signature extended by one project's tasks folder; unchanged when it cannot be listed.
uint64_t watch_project_signature(uint64_t signature, std::string_view project_path, std::string_view tasks_folder);

// The signature extended by one listed entry: its size and modification time, then every
// code point of its full path (an invalid byte counts as U+FFFD).
uint64_t watch_signature_mix(uint64_t signature, std::string_view full_path, int64_t size, int64_t mtime_ns);

}  // namespace varnel
