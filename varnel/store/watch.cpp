// varnel/store/watch.cpp: the folder watch signature over listings only. Entries are told apart by
// the kinds their directory entries carry, so only the entries that count cost a status call.
#include "varnel/store/watch.h"

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <span>
#include <system_error>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "base/fnv.h"
#include "base/folder_notify.h"
#include "base/folder_scan.h"
#include "base/parallel.h"
#include "base/fs.h"
#include "base/path.h"
#include "base/thread_name.h"
#include "base/utf8.h"
#include "varnel/store/store_state.h"

namespace varnel {

namespace {

bool is_task_name(std::string_view name) { return name.size() >= 3 && name.ends_with(".md"); }

bool is_goal_folder(std::string_view name) {
    return !name.empty() && name[0] >= '0' && name[0] <= '9' && name != "archive";
}

// The characters of a path (or of its parts one after the other) folded into a signature, as
// watch_signature_mix folds them.
uint64_t signature_mix_path(uint64_t s, std::string_view path) {
    const size_t n = path.size();
    for (size_t i = 0; i < n;) {
        const unsigned char c = static_cast<unsigned char>(path[i]);
        char32_t code = c;
        if (c < 0x80) {
            i++;
        } else {
            base::Decoded d = base::utf8_decode(path, i);
            code = d.code;
            i += size_t(d.width);
        }
        s ^= uint64_t(code);
        s *= base::fnv_prime;
    }
    return s;
}

// A folder's resolved path with room to append one entry name after it.
struct Path_Builder {
    std::string text;
    size_t folder_size = 0;

    void set_folder(std::string_view folder) {
        text.assign(folder);
        if (text != "/") text.push_back('/');
        folder_size = text.size();
    }
    std::string_view with(std::string_view name) {
        text.resize(folder_size);
        text.append(name);
        return text;
    }
};

// One watched entry as a scan found it; folded into the signature afterwards, in scan order.
// Its path lies in the scan's `paths`.
struct Watched {
    uint32_t path_at = 0;
    uint32_t path_size = 0;
    int64_t size = 0;
    int64_t mtime_ns = 0;
};

// What one project's tasks folder contributes; nothing when it cannot be listed. A scan again
// writes over the last one in place, so an unchanged folder costs no allocation, and tells
// whether anything differs. The entries' paths lie one after the other in one string: a
// string of its own for each was a tenth of the store at 50,000 tasks. Each leaves out the
// tasks folder it lies in (`paths_prefix`), which every path there begins with and which was
// 40 of their 60 bytes at 50,000 tasks.
struct Project_Scan {
    std::string project_path;
    std::vector<Watched> entries;
    std::string paths;
    std::string paths_prefix;  // the resolved tasks folder and a "/" the paths follow (Path_Builder's)
    std::string folder;  // the tasks folder's resolved path as the last scan listed it
    bool listed = false;
    bool changed = true;  // the last scan found something other than the one before
};

std::string_view path_of(const std::string& paths, const Watched& w) {
    return std::string_view(paths).substr(w.path_at, w.path_size);
}

// Writes a scan's entries over the last scan's, noting the first difference. With `reported`
// (the entries the kernel reported since the last scan), a file that the last scan found at
// the same path and that was not reported keeps the size and time found then, without a
// status call: a change to it would have been reported.
struct Scan_Writer {
    std::vector<Watched>& entries;
    std::string& paths;
    const base::String_Set* reported = nullptr;
    size_t prefix = 0;  // the bytes of every full path given that `paths` leaves out
    size_t count = 0;
    bool changed = false;
    // The last scan's entries from the first place where this listing departs from it (a file
    // added or removed shifts the rest), by path.
    base::String_Map<std::pair<int64_t, int64_t>> rest{};
    bool rest_made = false;

    void put(std::string_view full, int64_t size, int64_t mtime_ns) {
        const std::string_view path = full.substr(prefix);
        if (count < entries.size() && path_of(paths, entries[count]) != path) {
            // The paths from here on are written again: the last scan's rest is kept aside first.
            rest_make();
            paths.resize(entries[count].path_at);
            entries.resize(count);
        }
        if (count == entries.size()) {
            entries.push_back({uint32_t(paths.size()), uint32_t(path.size()), size, mtime_ns});
            paths.append(path);
            changed = true;
        } else if (Watched& w = entries[count]; w.size != size || w.mtime_ns != mtime_ns) {
            w.size = size;
            w.mtime_ns = mtime_ns;
            changed = true;
        }
        count++;
    }
    void rest_make() {
        if (rest_made || !reported) return;
        rest_made = true;
        for (size_t i = count; i < entries.size(); i++)
            rest.try_emplace(std::string(path_of(paths, entries[i])), entries[i].size, entries[i].mtime_ns);
    }
    // The size and time the last scan found for the file at `path`, when they still stand.
    bool kept(std::string_view full, int64_t* size, int64_t* mtime_ns) {
        if (!reported || reported->contains(full)) return false;
        const std::string_view path = full.substr(prefix);
        if (!rest_made && count < entries.size() && path_of(paths, entries[count]) == path) {
            *size = entries[count].size;
            *mtime_ns = entries[count].mtime_ns;
            return true;
        }
        rest_make();
        const auto it = rest.find(path);
        if (it == rest.end()) return false;
        *size = it->second.first;
        *mtime_ns = it->second.second;
        return true;
    }
    // Takes back what was written since `at`; those places still hold what they are compared with.
    void drop_from(size_t at) { count = at; }
    void finish() {
        if (count != entries.size()) changed = true;
        entries.resize(count);
        paths.resize(count == 0 ? 0 : entries[count - 1].path_at + entries[count - 1].path_size);
        // A first scan grew both by doubling; what a scan keeps takes only its room.
        if (entries.capacity() > entries.size() + entries.size() / 4) entries.shrink_to_fit();
        if (paths.capacity() > paths.size() + paths.size() / 4) paths.shrink_to_fit();
    }
};

// Records the named entry when it is a regular file, as its status says now (or, where it
// stands, as the last scan found it).
void record_file(Scan_Writer& out, const base::Folder_Scan& scan, Path_Builder& path, std::string_view name) {
    const std::string_view full = path.with(name);
    int64_t size = 0, mtime_ns = 0;
    if (out.kept(full, &size, &mtime_ns)) {
        out.put(full, size, mtime_ns);
        return;
    }
    base::Entry_Status st;
    if (scan.status(name, &st) || st.kind != base::File_Kind::File) return;
    out.put(path.with(name), st.size, st.mtime_ns);
}

// The goal folder's own entry, then its ".md" files. The folder's own status is always asked:
// a change inside it is reported on its own watch, not on its parent's.
void record_goal_folder(Scan_Writer& out, const base::Folder_Scan& tasks, Path_Builder& tasks_path,
                        std::string_view name) {
    base::Entry_Status st;
    if (tasks.status(name, &st) || st.kind != base::File_Kind::Folder) return;
    out.put(tasks_path.with(name), st.size, st.mtime_ns);

    base::Folder_Scan goal;
    if (goal.open_child(tasks, name)) return;
    Path_Builder goal_path;
    goal_path.set_folder(tasks_path.with(name));
    const size_t kept = out.count;
    base::Folder_Entry entry;
    while (goal.next(&entry))
        if (entry.kind == base::File_Kind::File && is_task_name(entry.name)) record_file(out, goal, goal_path, entry.name);
    // A listing that fails halfway contributes nothing, as a failed listing does.
    if (goal.error()) out.drop_from(kept);
}

void scan_tasks_folder(Project_Scan* scan, Scan_Writer& out, std::string_view tasks_folder) {
    base::Folder_Scan tasks;
    if (tasks.open(base::path_join(scan->project_path, tasks_folder_or_default(tasks_folder)))) return;
    std::string folder;
    if (tasks.real_path(&folder)) return;
    Path_Builder path;
    path.set_folder(folder);
    // The entries of another folder than the last scan's are all written again.
    if (scan->paths_prefix != path.text) {
        out.entries.clear();
        out.paths.clear();
        scan->paths_prefix = path.text;
    }
    out.prefix = path.folder_size;
    base::Folder_Entry entry;
    while (tasks.next(&entry)) {
        if (entry.kind == base::File_Kind::Folder) {
            if (is_goal_folder(entry.name)) record_goal_folder(out, tasks, path, entry.name);
        } else if (entry.kind == base::File_Kind::File) {
            if (entry.name == "tasks.json" || is_task_name(entry.name)) record_file(out, tasks, path, entry.name);
        }
    }
    if (tasks.error()) return;
    scan->listed = true;
    if (scan->folder != folder) scan->folder = std::move(folder);
}

// A scan of one project; with `reported`, standing on the last scan where it can (Scan_Writer).
void scan_project(Project_Scan* scan, std::string_view tasks_folder, const base::String_Set* reported = nullptr) {
    const bool was_listed = scan->listed;
    scan->listed = false;
    Scan_Writer out{scan->entries, scan->paths};
    if (was_listed) out.reported = reported;
    scan_tasks_folder(scan, out, tasks_folder);
    out.finish();
    scan->changed = out.changed || scan->listed != was_listed;
}

uint64_t fold_project(uint64_t s, const Project_Scan& scan) {
    if (!scan.listed) return s;
    for (const auto& w : scan.entries)
        s = signature_mix_path(signature_mix_path(s ^ uint64_t(w.size) ^ uint64_t(w.mtime_ns), scan.paths_prefix),
                               path_of(scan.paths, w));
    return s;
}

// The status calls dominate (about a microsecond each); with many projects they are spread
// over a few short-lived threads. Folding stays in order on the calling thread, so the value
// is the same however the work was split. `reported`, when given, holds one entry per scan.
constexpr size_t projects_per_thread = 16;

void scan_projects(const std::vector<Project_Scan*>& scans, std::string_view tasks_folder,
                   const std::vector<const base::String_Set*>* reported = nullptr) {
    base::parallel_for(scans.size(), projects_per_thread,
                       [&](size_t i) { scan_project(scans[i], tasks_folder, reported ? (*reported)[i] : nullptr); });
}

// The sub-folders of a folder root that the signature scans (every folder whose name does
// not begin with "."), in listing order, written over `subs` in place, so that an unchanged
// listing costs no allocation; `differs` tells whether `subs` changed. False when the root
// cannot be listed, or its listing fails halfway, and then it contributes none of them.
bool list_root_folders(std::string_view root, std::vector<std::string>* subs, bool* differs = nullptr) {
    size_t count = 0;
    bool changed = false;
    const auto put = [&](std::string_view sub) {
        if (count == subs->size()) {
            subs->emplace_back(sub);
            changed = true;
        } else if ((*subs)[count] != sub) {
            (*subs)[count].assign(sub);
            changed = true;
        }
        count++;
    };
    base::Folder_Scan scan;
    std::string folder;
    bool listed = !scan.open(root) && !scan.real_path(&folder);
    if (listed) {
        Path_Builder path;
        path.set_folder(folder);
        base::Folder_Entry entry;
        while (scan.next(&entry))
            if (entry.kind == base::File_Kind::Folder && !entry.name.starts_with('.')) put(path.with(entry.name));
        listed = !scan.error();
    }
    if (!listed) count = 0;
    if (count != subs->size()) changed = true;
    subs->resize(count);
    if (differs) *differs = changed;
    return listed;
}

}  // namespace

uint64_t watch_signature_mix(uint64_t s, std::string_view full_path, int64_t size, int64_t mtime_ns) {
    return signature_mix_path(s ^ uint64_t(size) ^ uint64_t(mtime_ns), full_path);
}

uint64_t watch_project_signature(uint64_t s, std::string_view project_path, std::string_view tasks_folder) {
    Project_Scan scan;
    scan.project_path = project_path;
    scan_project(&scan, tasks_folder);
    return fold_project(s, scan);
}

uint64_t watch_roots_signature(const std::vector<Discovery_Root>& roots, std::string_view tasks_folder) {
    // First every project folder in order, each root's sub-folders after the root itself;
    // then the scans; then the fold.
    std::vector<Project_Scan> scans;
    std::vector<std::string> subs;
    const auto add = [&](std::string path) {
        scans.emplace_back();
        scans.back().project_path = std::move(path);
    };
    for (const auto& root : roots) {
        add(root.path);
        if (root.project || !list_root_folders(root.path, &subs)) continue;
        for (auto& sub : subs) add(std::move(sub));
    }
    std::vector<Project_Scan*> all;
    for (auto& scan : scans) all.push_back(&scan);
    scan_projects(all, tasks_folder);
    uint64_t s = base::fnv_basis;
    for (const auto& scan : scans) s = fold_project(s, scan);
    return s;
}

uint64_t watch_roots_signature(const Store_State& store) {
    return watch_roots_signature(store.discovery_roots, store.tasks_folder);
}

// ---- The watch between frames -------------------------------------------------------------

// What a watched folder is to whom it serves, which decides what a report on it means.
enum class Watched_As : uint8_t {
    Listing,  // a folder root's listing of its projects
    Path,     // a project folder, or a folder on the way down to its tasks folder
    Tasks,    // a project's tasks folder
    Goal,     // a goal folder in it (`sub` its name)
    Archive,  // the archive or a folder in it (`sub` "archive" or "archive/NAME")
    File,     // the folder of the one file followed besides the tasks (`sub` the file's name)
};

// Whom a kernel watch serves: the listing of folder root `root`, a folder of the project
// `project` (as the signature scans it), or the followed file. One folder can serve several.
struct Watch_Ref {
    int64_t root = -1;
    std::string project;
    Watched_As as = Watched_As::Path;
    std::string sub;
    bool operator==(const Watch_Ref&) const = default;
};

// A project folder the signature scans, with the folders watched for it: the folder itself,
// each folder down to the tasks folder, the goal folders, the archive and its sub-folders.
struct Watch_Owner {
    std::string resolved;  // the folder as discovery names it
    std::vector<int> wds;
    Project_Scan scan;
    bool scanned = false;  // `scan` is current
    bool synced = false;   // `wds` are current
    bool polled = false;   // a root that reaches it is listed every frame
    bool whole = false;    // a report reached beyond named files: the next scan asks for every entry
    base::String_Set reported;  // the files reported since the last scan, by full path
    base::String_Set scanning;  // those the running scan answers
    uint64_t round = 0;    // the last signature that used it
    bool deferred = false; // a reading worker takes its watches (Deferred_Owner)
};

// Why a root is listed every frame.
enum class Polled_For : uint8_t { None, Absent, File_System, Room, No_Reports };

struct Watch_Root {
    Discovery_Root root;
    bool polled = false;           // the kernel cannot serve it: listed every frame
    Polled_For polled_for = Polled_For::None;
    bool synced = false;           // the listing's watch is current
    bool listing_current = false;  // `subs` and `listed` are current
    bool listed = false;
    std::vector<std::string> subs;  // a folder root's sub-folders the signature scans
    std::vector<int> wds;
};

// A project folder whose watches a reading worker takes: what it took, for the cache's table
// once the reads are done.
struct Deferred_Owner {
    std::string project;
    Watch_Owner* owner = nullptr;
    size_t root = 0;       // the folder root whose listing reaches it
    bool claimed = false;  // a reader took its watches (under the cache's `deferred_lock`)
    bool served = false;   // the kernel serves every folder of it
    bool scanned = false;  // the start's lister scanned it after its watches were taken
    Polled_For refused_for = Polled_For::None;
    std::vector<int> wds;
    std::vector<std::pair<int, Watch_Ref>> refs;
};

// The followed file (watch_file).
struct Watch_File {
    std::string path;
    std::string name;  // its last path element, as the folder's reports name it
    std::vector<int> wds;
    bool synced = false;   // `wds` are current
    bool polled = false;   // the kernel cannot serve it: its status is compared every check
    bool changed = false;  // a report came since the last watch_file_changed
    base::File_Info last;  // the status the last check found, while polled
    bool has_last = false;
};

struct Watch_Cache {
    base::Folder_Notify notify;
    std::vector<Watch_Root> roots;
    std::string tasks_folder;
    std::unordered_map<std::string, Watch_Owner> owners;  // by the project path the signature scans
    std::unordered_map<int, std::vector<Watch_Ref>> by_wd;
    Watch_Changes changes;     // for the next reload
    bool reported = true;      // something may have changed since the last signature
    uint64_t reports = 0;      // reports taken that may change what the signature or discovery reads
    bool fold_stale = true;    // a listing or the owners changed since `folded` was taken
    uint64_t folded = 0;       // the last signature
    bool fresh_taken = false;  // the last signature was taken from fresh listings
    int64_t last_fresh_ns = -1;
    uint64_t round = 0;
    Polled_For refused_for = Polled_For::None;  // why the last watch was refused
    // What the trust in the reports rests on besides the roots (watch_trust).
    bool overflowed = false;
    bool missed = false;
    // The spread safety net: where it stands in the roots' order (a root's own project, then
    // its sub-folders; `sub` -1 for the root's own), the next entry of that project's scan, and
    // the entries it may ask for, earned with the time that passed.
    size_t net_root = 0;
    int64_t net_sub = -1;
    size_t net_entry = 0;
    double net_credit = 0;
    int64_t last_net_ns = -1;
    Watch_File file;
    // The start's project folders that the reading workers watch, each at the start of its own
    // project's read (watch_project_reading), and that the start's lister scans once they are
    // watched. Made before the reads and only looked up while they go on; an entry's watches
    // are written by the one worker that reads its project, its scan by the lister.
    bool deferring = false;    // prepare leaves a folder to be watched anew to the readers
    bool readers_watch = false;  // the readers are taking watches the table does not know yet
    std::vector<Deferred_Owner> deferred;
    std::unordered_map<std::string_view, size_t> deferred_at;  // by the owner's project path
    std::mutex deferred_lock;                  // over each entry's `claimed`, `claims` and `reads_done`
    std::condition_variable deferred_claimed;  // an entry was claimed, or the reads are done
    std::vector<size_t> claims;                // the entries claimed, in the order they were
    bool reads_done = false;
    // A signature's lists of what it scans again, kept so that taking one allocates nothing.
    std::vector<Watch_Owner*> rescanned;
    std::vector<Project_Scan*> scans;
    std::vector<const base::String_Set*> trusted;
    std::vector<char> current;
};

// What a check's listings on the watch's thread leave for the main thread.
struct Watch_Done {
    std::optional<uint64_t> signature;  // none when the net's asks alone were due
    bool reported = false;              // reports came in meanwhile: the next check looks again
};

// The watch's thread. A check hands it one job at a time and hands over no other before it
// took the last one's result; while a job is out, the thread alone touches the cache.
struct Watch_Worker {
    std::mutex mutex;
    std::condition_variable work;  // a job came, or the thread ends
    std::condition_variable done;  // the job is done
    std::function<Watch_Done()> job;  // handed over, not started
    bool out = false;       // handed over and not done
    bool finished = false;  // done, its result not taken
    Watch_Done result;
    uint64_t held = 0;      // the signature the application held when it was handed over
    bool wanted = false;    // a check found it out: the run loop waits for the wake
    bool stop = false;
    void (*wake)(void* user) = nullptr;
    void* wake_user = nullptr;
    std::thread thread;

    void run() {
        base::thread_name_set("watch");
        std::unique_lock<std::mutex> lock(mutex);
        for (;;) {
            work.wait(lock, [&] { return stop || job; });
            if (stop) return;
            std::function<Watch_Done()> next = std::move(job);
            job = nullptr;
            lock.unlock();
            Watch_Done r = next();
            lock.lock();
            result = r;
            out = false;
            finished = true;
            const bool news = wanted || r.reported || (r.signature && *r.signature != held);
            wanted = false;
            done.notify_all();
            if (news && wake) wake(wake_user);
        }
    }
    ~Watch_Worker() {
        {
            const std::lock_guard<std::mutex> hold(mutex);
            stop = true;
        }
        work.notify_all();
        if (thread.joinable()) thread.join();
    }
};

Folder_Watch::Folder_Watch() = default;
// The thread ends before the cache it may hold goes.
Folder_Watch::~Folder_Watch() { worker.reset(); }

namespace {

enum class Take { Taken, Missing, Refused };

// Lets every ref that `mine` picks go of every watch in `wds` but those in `kept`; a watch that
// serves nobody ends.
template <typename Mine>
void unwatch(Watch_Cache& c, const std::vector<int>& wds, Mine mine, const std::vector<int>& kept = {}) {
    for (int wd : wds) {
        if (std::find(kept.begin(), kept.end(), wd) != kept.end()) continue;
        auto it = c.by_wd.find(wd);
        if (it == c.by_wd.end()) continue;
        std::erase_if(it->second, mine);
        if (!it->second.empty()) continue;
        c.notify.remove(wd);
        c.by_wd.erase(it);
    }
}

auto refs_of_project(const std::string& project) {
    return [&project](const Watch_Ref& r) { return r.root < 0 && r.as != Watched_As::File && r.project == project; };
}
auto refs_of_root(int64_t root) {
    return [root](const Watch_Ref& r) { return r.root == root; };
}
auto refs_of_file() {
    return [](const Watch_Ref& r) { return r.as == Watched_As::File; };
}

// A watch on one folder for `ref`. A folder that is not there (or not readable) needs none:
// its parent reports when that changes. Refused: the kernel cannot serve it, so whatever
// needed it is listed every frame instead (`c.refused_for` says why).
// With `away` (a reading worker's), the watch and why one was refused go there and the cache
// is only read; the start then takes no more watches than the kernel allows (no `watch_limit`).
Take watch_folder(const Folder_Watch& w, Watch_Cache& c, std::vector<int>* wds, const Watch_Ref& ref,
                  const std::string& folder, Deferred_Owner* away = nullptr) {
    Polled_For& refused_for = away ? away->refused_for : c.refused_for;
    if (!c.notify.is_open()) {
        refused_for = Polled_For::No_Reports;
        return Take::Refused;
    }
    if (!away && w.watch_limit > 0 && c.by_wd.size() >= w.watch_limit) {
        refused_for = Polled_For::Room;
        return Take::Refused;
    }
    int wd = -1;
    if (base::Error e = c.notify.add(folder, &wd)) {
        if (e == ENOENT || e == ENOTDIR || e == EACCES || e == ELOOP) return Take::Missing;
        refused_for = e == ENOSPC ? Polled_For::Room : Polled_For::File_System;
        return Take::Refused;
    }
    if (away) {
        away->refs.emplace_back(wd, ref);
    } else {
        auto& refs = c.by_wd[wd];
        if (std::find(refs.begin(), refs.end(), ref) == refs.end()) refs.push_back(ref);
    }
    if (std::find(wds->begin(), wds->end(), wd) == wds->end()) wds->push_back(wd);
    if (base::folder_reports_changes(folder)) return Take::Taken;
    refused_for = Polled_For::File_System;
    return Take::Refused;
}

bool watch_project(const Folder_Watch& w, Watch_Cache& c, const std::string& project, std::vector<int>* wds,
                   bool root, Deferred_Owner* away = nullptr);

// Watches a project folder anew; false when the kernel cannot serve it. Each folder is
// watched before it is listed, so whatever appears in it afterwards is reported.
bool sync_owner(const Folder_Watch& w, Watch_Cache& c, const std::string& project, Watch_Owner& o, bool root) {
    std::vector<int> before = std::move(o.wds);
    o.wds.clear();
    o.synced = true;
    // The project's refs are made anew (a goal folder renamed is watched under its new name);
    // a kernel watch is let go only after the new ones are taken, so a folder kept is never
    // unwatched.
    for (int wd : before)
        if (auto it = c.by_wd.find(wd); it != c.by_wd.end()) std::erase_if(it->second, refs_of_project(project));
    const bool served = watch_project(w, c, project, &o.wds, root);
    unwatch(c, before, refs_of_project(project), o.wds);
    return served;
}

// The first part of watch_project: the project's folder and the folders down to its tasks
// folder. Nullopt when the tasks folder is watched (`*tasks` its path), so that the folders in
// it are to be watched next (watch_project_inner); else whether the kernel serves what there is.
std::optional<bool> watch_project_outer(const Folder_Watch& w, Watch_Cache& c, const std::string& project,
                                        std::vector<int>* wds, bool root, Deferred_Owner* away, std::string* tasks) {
    const auto ref = [&](Watched_As as) { return Watch_Ref{-1, project, as, {}}; };
    std::string folder = project;
    Take t = watch_folder(w, c, wds, ref(Watched_As::Path), folder, away);
    // A root that is not there is listed every frame until it is.
    if (t != Take::Taken) {
        if (t == Take::Missing && root) c.refused_for = Polled_For::Absent;
        return t == Take::Missing && !root;
    }
    const std::string_view tasks_folder = tasks_folder_or_default(c.tasks_folder);
    for (size_t at = 0; at < tasks_folder.size();) {
        size_t end = tasks_folder.find('/', at);
        if (end == std::string_view::npos) end = tasks_folder.size();
        folder = base::path_join(folder, tasks_folder.substr(at, end - at));
        at = end + 1;
        t = watch_folder(w, c, wds, ref(at >= tasks_folder.size() ? Watched_As::Tasks : Watched_As::Path), folder,
                         away);
        if (t != Take::Taken) return t == Take::Missing;
    }
    *tasks = std::move(folder);
    return std::nullopt;
}

// The rest of watch_project, once its tasks folder `folder` is watched: the goal folders and the
// archive among the folders listed in it (`folders`, in listing order), and the archive's goal
// folders.
bool watch_project_inner(const Folder_Watch& w, Watch_Cache& c, const std::string& project, std::vector<int>* wds,
                         const std::string& folder, std::span<const std::string_view> folders, Deferred_Owner* away) {
    const auto ref = [&](Watched_As as, std::string sub) { return Watch_Ref{-1, project, as, std::move(sub)}; };
    for (const std::string_view name : folders) {
        const bool archive = name == "archive";
        if (!archive && !is_goal_folder(name)) continue;
        const std::string path = base::path_join(folder, name);
        if (watch_folder(w, c, wds, ref(archive ? Watched_As::Archive : Watched_As::Goal, std::string(name)), path, away) ==
            Take::Refused)
            return false;
        if (!archive) continue;
        std::vector<std::string> archive_folders;
        base::Folder_Scan scan;
        if (scan.open(path)) continue;
        base::Folder_Entry entry;
        while (scan.next(&entry))
            if (entry.kind == base::File_Kind::Folder && is_goal_folder(entry.name)) archive_folders.emplace_back(entry.name);
        for (const std::string& sub : archive_folders)
            if (watch_folder(w, c, wds, ref(Watched_As::Archive, "archive/" + sub), base::path_join(path, sub),
                             away) == Take::Refused)
                return false;
    }
    return true;
}

bool watch_project(const Folder_Watch& w, Watch_Cache& c, const std::string& project, std::vector<int>* wds,
                   bool root, Deferred_Owner* away) {
    std::string folder;
    if (const std::optional<bool> served = watch_project_outer(w, c, project, wds, root, away, &folder)) return *served;
    std::vector<std::string> names;
    {
        base::Folder_Scan tasks;
        if (tasks.open(folder)) return true;
        base::Folder_Entry entry;
        while (tasks.next(&entry))
            if (entry.kind == base::File_Kind::Folder) names.emplace_back(entry.name);
    }
    const std::vector<std::string_view> folders(names.begin(), names.end());
    return watch_project_inner(w, c, project, wds, folder, folders, away);
}

bool sync_root(const Folder_Watch& w, Watch_Cache& c, size_t index) {
    Watch_Root& r = c.roots[index];
    const Watch_Ref ref{int64_t(index), {}, Watched_As::Listing, {}};
    std::vector<int> before = std::move(r.wds);
    r.wds.clear();
    r.synced = true;
    const Take t = watch_folder(w, c, &r.wds, ref, r.root.path);
    if (t == Take::Missing) c.refused_for = Polled_For::Absent;
    unwatch(c, before, refs_of_root(int64_t(index)), r.wds);
    return t == Take::Taken;
}

// The followed file's folder, watched anew; where the kernel cannot serve it (or the file is
// a link, whose target's changes its folder never reports) its status is compared instead.
void sync_file(const Folder_Watch& w, Watch_Cache& c) {
    Watch_File& f = c.file;
    std::vector<int> before = std::move(f.wds);
    f.wds.clear();
    f.synced = true;
    f.polled = false;
    if (!f.path.empty()) {
        base::File_Info info;
        const bool link = base::lstat_path(f.path, &info) == 0 && info.kind == base::File_Kind::Symlink;
        const Watch_Ref ref{-1, {}, Watched_As::File, f.name};
        f.polled = link || watch_folder(w, c, &f.wds, ref, base::path_dir(f.path)) != Take::Taken;
        f.has_last = f.polled && base::stat_path(f.path, &f.last) == 0;
    }
    unwatch(c, before, refs_of_file(), f.wds);
}

Watch_Owner& owner_of(Watch_Cache& c, const std::string& project, bool root) {
    auto [it, made] = c.owners.try_emplace(project);
    if (made) {
        c.fold_stale = true;
        it->second.scan.project_path = project;
        // Discovery names a root project by its resolved folder, a sub-folder by its listing.
        if (!root || base::real_path(project, &it->second.resolved)) it->second.resolved = project;
    }
    return it->second;
}

// A report that may change what the signature or discovery reads.
void report_noted(Watch_Cache& c) {
    c.reported = true;
    c.reports++;
}

// A report that reaches beyond named files: everything of the project is looked at again.
void mark_whole(Watch_Cache& c, const std::string& project, Watch_Owner& o) {
    report_noted(c);
    o.scanned = false;
    o.synced = false;
    o.whole = true;
    c.changes.projects.insert(o.resolved);
    c.changes.whole.insert(o.resolved);
    // A folder root's own tasks folder decides whether the root is a project too.
    for (size_t i = 0; i < c.roots.size(); i++)
        if (!c.roots[i].root.project && c.roots[i].root.path == project) c.changes.listings.insert(i);
}

// A report naming one file of the project, `rel` its path below the tasks folder.
void mark_file(Watch_Cache& c, const std::string& project, Watch_Owner& o, std::string_view rel) {
    if (!o.scan.listed || o.scan.folder.empty()) return mark_whole(c, project, o);
    report_noted(c);
    o.scanned = false;
    std::string path = o.scan.folder;
    if (path != "/") path.push_back('/');
    path.append(rel);
    c.changes.projects.insert(o.resolved);
    c.changes.files.insert(path);
    o.reported.insert(std::move(path));
}

bool is_task_folder_part(std::string_view tasks_folder, std::string_view name) {
    for (size_t at = 0; at < tasks_folder.size();) {
        size_t end = tasks_folder.find('/', at);
        if (end == std::string_view::npos) end = tasks_folder.size();
        if (tasks_folder.substr(at, end - at) == name) return true;
        at = end + 1;
    }
    return false;
}

// What a report on a watch means for the ref it serves. Reports that cannot change what the
// signature or discovery read (another program's temporary files, notes beside the tasks)
// mean nothing.
void mark_ref(Watch_Cache& c, const Watch_Ref& ref, const base::Folder_Event& e) {
    const bool self = e.name.empty() || e.gone;
    if (ref.as == Watched_As::File) {
        if (self || e.name == ref.sub) c.file.changed = true;
        return;
    }
    if (ref.as == Watched_As::Listing) {
        if (!self && (!e.folder || e.name.starts_with('.'))) return;
        report_noted(c);
        c.roots[size_t(ref.root)].listing_current = false;
        c.changes.listings.insert(size_t(ref.root));
        return;
    }
    auto it = c.owners.find(ref.project);
    if (it == c.owners.end()) return;
    Watch_Owner& o = it->second;
    const bool task_file = !e.folder && is_task_name(e.name);
    switch (ref.as) {
        case Watched_As::Path:
            if (self || is_task_folder_part(tasks_folder_or_default(c.tasks_folder), e.name)) mark_whole(c, ref.project, o);
            return;
        case Watched_As::Tasks:
            if (self || (e.folder && (is_goal_folder(e.name) || e.name == "archive"))) return mark_whole(c, ref.project, o);
            if (task_file || (!e.folder && e.name == "tasks.json")) mark_file(c, ref.project, o, e.name);
            return;
        case Watched_As::Goal:
        case Watched_As::Archive:
            if (self || (e.folder && ref.sub == "archive" && is_goal_folder(e.name))) return mark_whole(c, ref.project, o);
            if (task_file) mark_file(c, ref.project, o, ref.sub + "/" + std::string(e.name));
            return;
        case Watched_As::Listing:
        case Watched_As::File: return;
    }
}

void mark_everything(Watch_Cache& c) {
    report_noted(c);
    c.changes.all = true;
    for (Watch_Root& r : c.roots) r.listing_current = r.synced = false;
    for (auto& [path, o] : c.owners) {
        o.scanned = o.synced = false;
        o.whole = true;
    }
    c.file.changed = true;
    c.file.synced = false;
}

void drain(Watch_Cache& c) {
    // A report on a watch a reader took and the table does not know yet would be lost: the
    // reports wait in the kernel's queue until the table has them.
    if (!c.notify.is_open() || c.readers_watch) return;
    std::vector<Watch_Ref> refs;
    const base::Folder_Notify::Read_Result result = c.notify.read([&](const base::Folder_Event& e) {
        auto it = c.by_wd.find(e.wd);
        if (it == c.by_wd.end()) return;
        refs = it->second;
        for (const Watch_Ref& ref : refs) mark_ref(c, ref, e);
        if (!e.gone) return;
        // The kernel ended the watch itself: forget its number.
        for (const Watch_Ref& ref : refs) {
            if (ref.as == Watched_As::File) {
                std::erase(c.file.wds, e.wd);
                c.file.synced = false;
            } else if (ref.root >= 0) {
                std::erase(c.roots[size_t(ref.root)].wds, e.wd);
                c.roots[size_t(ref.root)].synced = false;
            } else if (auto o = c.owners.find(ref.project); o != c.owners.end()) {
                std::erase(o->second.wds, e.wd);
            }
        }
        c.by_wd.erase(e.wd);
    });
    if (result.overflowed) {
        mark_everything(c);
        c.overflowed = true;
    }
}

// The run loop waits on the descriptor for the next check: a drain outside a check that takes
// a report asking for one wakes the loop, as the report left there would have.
void wake_loop(Folder_Watch& w) {
    if (!w.worker) return;
    void (*wake)(void*) = nullptr;
    void* user = nullptr;
    {
        const std::lock_guard<std::mutex> hold(w.worker->mutex);
        wake = w.worker->wake;
        user = w.worker->wake_user;
    }
    if (wake) wake(user);
}

// Whether the drain took a report that asks for a check.
bool drain_reported(Watch_Cache& c) {
    const bool before = c.reported;
    c.reported = false;
    drain(c);
    const bool came = c.reported;
    c.reported = came || before;
    return came;
}

void cache_reset(Folder_Watch& w, const std::vector<Discovery_Root>& roots, std::string_view tasks_folder) {
    w.cache = std::make_unique<Watch_Cache>();
    Watch_Cache& c = *w.cache;
    c.tasks_folder = tasks_folder;
    c.changes.all = true;
    const bool notify = w.notify && c.notify.open() == 0;
    for (const auto& root : roots) {
        c.roots.push_back({});
        c.roots.back().root = root;
        c.roots.back().polled = !notify;
        if (!notify) c.roots.back().polled_for = Polled_For::No_Reports;
    }
    c.file.path = w.file;
    c.file.name = base::path_base(w.file);
}

bool cache_matches(const Watch_Cache& c, const std::vector<Discovery_Root>& roots, std::string_view tasks_folder) {
    if (c.tasks_folder != tasks_folder || c.roots.size() != roots.size()) return false;
    for (size_t i = 0; i < roots.size(); i++)
        if (c.roots[i].root.path != roots[i].path || c.roots[i].root.project != roots[i].project) return false;
    return true;
}

// ---- The watch's thread -------------------------------------------------------------------

// Whether a job is out; with `want`, the run loop is woken when it is done.
bool job_out(const Folder_Watch& w, bool want) {
    if (!w.worker) return false;
    Watch_Worker& k = *w.worker;
    const std::lock_guard<std::mutex> hold(k.mutex);
    if (k.out && want) k.wanted = true;
    return k.out;
}

// Hands a job to the thread, which starts with the first; `held` is the application's
// signature, which a result that differs from is news.
void job_hand(Folder_Watch& w, uint64_t held, std::function<Watch_Done()> job) {
    if (!w.worker) w.worker = std::make_unique<Watch_Worker>();
    Watch_Worker& k = *w.worker;
    {
        const std::lock_guard<std::mutex> hold(k.mutex);
        k.job = std::move(job);
        k.out = true;
        k.finished = false;
        k.held = held;
        k.wanted = false;
        if (!k.thread.joinable()) k.thread = std::thread([&k] { k.run(); });
    }
    k.work.notify_one();
}

void job_wait(Folder_Watch& w) {
    if (!w.worker) return;
    Watch_Worker& k = *w.worker;
    std::unique_lock<std::mutex> lock(k.mutex);
    k.done.wait(lock, [&] { return !k.out; });
}

// The result of the job done since the last call; none when there is none. No job is out.
std::optional<Watch_Done> job_take(Folder_Watch& w) {
    if (!w.worker) return std::nullopt;
    Watch_Worker& k = *w.worker;
    const std::lock_guard<std::mutex> hold(k.mutex);
    if (!k.finished) return std::nullopt;
    k.finished = false;
    return k.result;
}

Folder_Watch& watch_for(Store_State& store) {
    Folder_Watch& w = store.watch;
    if (!w.cache || !cache_matches(*w.cache, store.discovery_roots, store.tasks_folder)) {
        // A job's signature of other roots means nothing now.
        job_wait(w);
        job_take(w);
        cache_reset(w, store.discovery_roots, store.tasks_folder);
    }
    return w;
}

// The followed file's watch, when it was set anew since.
void file_follow(Folder_Watch& w) {
    Watch_Cache& c = *w.cache;
    if (c.file.path == w.file) return;
    unwatch(c, c.file.wds, refs_of_file());
    c.file = {};
    c.file.path = w.file;
    c.file.name = base::path_base(w.file);
}

// Brings the listings and the watches up to date for one signature: every root's listing
// that may differ is read again, every project folder that reported is watched anew, and
// what no root reaches any more is let go. With `fresh`, every listing is taken as changed
// and a root the kernel could not serve is tried again. True when a fresh listing found a
// change nothing reported.
bool prepare(Folder_Watch& w, bool fresh) {
    Watch_Cache& c = *w.cache;
    drain(c);
    c.round++;
    bool missed = false;
    const bool notify = c.notify.is_open();
    const auto poll = [&](Watch_Root& r) {
        r.polled = true;
        r.polled_for = c.refused_for;
    };
    for (size_t i = 0; i < c.roots.size(); i++) {
        Watch_Root& r = c.roots[i];
        Watch_Owner& self = owner_of(c, r.root.path, true);
        // The safety net tries again what the kernel could not serve.
        const bool retry = fresh && notify && r.polled;
        if (retry) {
            r.polled = r.synced = self.synced = false;
            r.polled_for = Polled_For::None;
        }
        if (!r.polled && !r.synced && !r.root.project && !sync_root(w, c, i)) poll(r);
        if (!r.polled && !self.synced && !sync_owner(w, c, r.root.path, self, true)) poll(r);
        if (!r.root.project && (fresh || r.polled || !r.listing_current)) {
            bool differs = false;
            const bool listed = list_root_folders(r.root.path, &r.subs, &differs);
            differs = differs || listed != r.listed;
            if (fresh && r.listing_current && differs) missed = true;
            if (differs) c.fold_stale = true;
            r.listed = listed;
            r.listing_current = !r.polled;
        }
        self.round = c.round;
        self.polled = r.polled;
        if (r.root.project || !r.listed) continue;
        for (const std::string& sub : r.subs) {
            Watch_Owner& o = owner_of(c, sub, false);
            if (o.round != c.round) o.polled = false;
            if (retry) o.synced = false;
            o.round = c.round;
            if (r.polled) {
                o.polled = true;
            } else if (o.synced || o.deferred) {
            } else if (c.deferring && o.wds.empty()) {
                o.deferred = true;
                Deferred_Owner& d = c.deferred.emplace_back();
                d.project = sub;
                d.owner = &o;
                d.root = i;
            } else if (!sync_owner(w, c, sub, o, false)) {
                o.polled = true;
                poll(r);
            }
        }
    }
    // Projects no root reaches any more.
    for (auto it = c.owners.begin(); it != c.owners.end();) {
        if (it->second.round == c.round || it->second.deferred) {
            ++it;
            continue;
        }
        unwatch(c, it->second.wds, refs_of_project(it->first));
        it = c.owners.erase(it);
        c.fold_stale = true;
    }
    if (!c.file.synced) sync_file(w, c);
    for (size_t i = 0; i < c.roots.size(); i++)
        if (c.roots[i].polled) c.changes.roots.insert(i);
    return missed;
}

// The kernel lost a report, so nothing kept is trusted, and the reports are no longer trusted
// to leave the safety net rare.
void take_miss(Watch_Cache& c) {
    mark_everything(c);
    c.reported = false;
    c.missed = true;
}

// One signature: the project folders that may have changed are scanned again (all of them
// with `fresh`), the others' scans kept, and all folded in the roots' order. A folder whose
// reports all named files asks the disk only for those. When no listing and no scan differs
// from the last signature's, the fold would give the last value again.
uint64_t take_signature(Folder_Watch& w, bool fresh) {
    Watch_Cache& c = *w.cache;
    bool missed = prepare(w, fresh);
    std::vector<Watch_Owner*>& rescanned = c.rescanned;
    std::vector<Project_Scan*>& scans = c.scans;
    std::vector<const base::String_Set*>& trusted = c.trusted;
    std::vector<char>& current = c.current;  // kept as current before this scan
    rescanned.clear();
    scans.clear();
    trusted.clear();
    current.clear();
    for (auto& [path, o] : c.owners) {
        if (o.deferred || (!fresh && !o.polled && o.scanned)) continue;
        // The reports this scan answers; those arriving during it wait for the next one.
        o.scanning.clear();
        o.scanning.swap(o.reported);
        const bool full = fresh || o.polled || o.whole;
        o.whole = false;
        rescanned.push_back(&o);
        scans.push_back(&o.scan);
        trusted.push_back(full ? nullptr : &o.scanning);
        current.push_back(o.scanned && !o.polled);
        o.scanned = !o.polled;
    }
    c.reported = false;
    scan_projects(scans, c.tasks_folder, &trusted);
    // A report that arrived while the folders were scanned leaves its folder to be scanned
    // again at the next check; what the scan saw there was reported, not missed. Scanning
    // every folder takes long enough that an agent's write lands in it often.
    drain(c);
    for (size_t i = 0; i < rescanned.size(); i++) {
        if (!rescanned[i]->scan.changed) continue;
        c.fold_stale = true;
        // Kept as current, yet different: a change that no report announced.
        if (fresh && current[i] && rescanned[i]->scanned) missed = true;
    }
    if (missed) take_miss(c);
    w.signatures++;
    if (fresh) w.fresh++;
    if (!c.fold_stale) return c.folded;

    uint64_t s = base::fnv_basis;
    for (const Watch_Root& r : c.roots) {
        s = fold_project(s, c.owners.at(r.root.path).scan);
        if (r.root.project || !r.listed) continue;
        for (const std::string& sub : r.subs) s = fold_project(s, c.owners.at(sub).scan);
    }
    c.folded = s;
    c.fold_stale = false;
    return s;
}

bool trusted(const Watch_Cache& c, const Folder_Watch& w) {
    return watch_net_interval_ns(watch_trust(w)) > watch_fresh_interval_ns && !c.roots.empty();
}

// The owner the spread net stands at, moving on past the end of a root's projects; null at
// the end of the last root.
Watch_Owner* net_owner(Watch_Cache& c) {
    while (c.net_root < c.roots.size()) {
        Watch_Root& r = c.roots[c.net_root];
        if (c.net_sub < 0) {
            if (auto it = c.owners.find(r.root.path); it != c.owners.end()) return &it->second;
        } else if (!r.root.project && r.listed && size_t(c.net_sub) < r.subs.size()) {
            if (auto it = c.owners.find(r.subs[size_t(c.net_sub)]); it != c.owners.end()) return &it->second;
        } else {
            c.net_root++;
            c.net_sub = -1;
            c.net_entry = 0;
            continue;
        }
        c.net_sub++;
        c.net_entry = 0;
    }
    return nullptr;
}

// The spread safety net, while the reports are trusted: at a check every watch_net_step_ns
// the entries that the time since the last step earned are asked of the disk again and compared with the scans
// kept; a project's folders are listed again when the net comes to it, and the roots' own
// listings at the end of each round. A difference that no report explains is a missed one.
// The check earns them (net_earn); the watch's thread asks for them (net_step).
bool net_earn(Watch_Cache& c, int64_t now_ns) {
    if (c.last_net_ns < 0 || now_ns < c.last_net_ns) c.last_net_ns = now_ns;
    // What the time earned is asked for together, one wake of the watch's thread a step.
    if (now_ns - c.last_net_ns < watch_net_step_ns) return false;
    size_t total = 0;
    for (const auto& [path, o] : c.owners) total += o.scan.entries.size() + 1;
    // After a long sleep the net does not make up for all of it at once; a step a little late
    // still earns its time.
    const int64_t passed = std::min<int64_t>(now_ns - c.last_net_ns, 2 * watch_net_step_ns);
    c.net_credit += double(total) * double(passed) / double(watch_trusted_interval_ns);
    c.last_net_ns = now_ns;
    return c.net_credit >= 1;
}

void net_step(Folder_Watch& w) {
    Watch_Cache& c = *w.cache;
    w.net_steps++;
    // A listing costs about what asking for a sixteenth of its entries does.
    while (c.net_credit >= 1) {
        Watch_Owner* o = net_owner(c);
        if (!o) {
            // A round is done: the roots' listings are taken again too.
            bool differs_unreported = false;
            for (Watch_Root& r : c.roots) {
                if (r.root.project || r.polled || !r.listing_current) continue;
                std::vector<std::string> subs = r.subs;
                bool differs = false;
                const bool listed = list_root_folders(r.root.path, &subs, &differs);
                c.net_credit -= double(subs.size()) / 16 + 1;
                drain(c);
                if ((differs || listed != r.listed) && r.listing_current) differs_unreported = true;
            }
            c.net_root = 0;
            c.net_sub = -1;
            c.net_entry = 0;
            if (differs_unreported) take_miss(c);
            return;
        }
        if (o->polled || !o->scanned || !o->scan.listed) {
            // Listed every frame, or waiting to be scanned for a report: nothing to check.
            c.net_sub++;
            c.net_entry = 0;
            c.net_credit -= 1;
            continue;
        }
        bool differs = false;
        if (c.net_entry == 0) {
            // The listing again, every file's status taken as the scan kept it.
            const base::String_Set none;
            scan_project(&o->scan, c.tasks_folder, &none);
            differs = o->scan.changed;
            if (differs) c.fold_stale = true;
            c.net_credit -= double(o->scan.entries.size()) / 16 + 1;
        }
        const size_t end = std::min(o->scan.entries.size(), c.net_entry + size_t(std::max(0.0, c.net_credit)) + 1);
        // Each file is asked for by its name in its folder, opened once for the files of it
        // that follow one another: the kernel walks one step of the path, not all of them.
        base::Folder_Scan folder;
        std::string opened, full;
        for (size_t i = c.net_entry; i < end && !differs; i++) {
            const Watched& entry = o->scan.entries[i];
            full.assign(o->scan.paths_prefix).append(path_of(o->scan.paths, entry));
            const std::string_view path = full;
            const size_t slash = path.rfind('/');
            const std::string_view dir = path.substr(0, std::max<size_t>(slash, 1));
            if (i == c.net_entry || dir != opened) {
                opened = dir;
                folder.open(dir);  // a folder that cannot be opened answers no status: a difference
            }
            base::Entry_Status st;
            differs = folder.status(path.substr(slash + 1), &st) != 0 || st.size != entry.size ||
                      st.mtime_ns != entry.mtime_ns;
        }
        w.net_files += end - c.net_entry;
        c.net_credit -= double(end - c.net_entry);
        c.net_entry = end;
        // A report that came meanwhile explains what differs.
        drain(c);
        if (differs && o->scanned) {
            take_miss(c);
            return;
        }
        if (c.net_entry >= o->scan.entries.size()) {
            c.net_sub++;
            c.net_entry = 0;
        }
    }
}

}  // namespace

int64_t watch_net_interval_ns(const Watch_Trust& trust) {
    const bool trusted = trust.notify && trust.reporting_file_systems && trust.watches_left && !trust.overflowed &&
                         !trust.missed;
    return trusted ? watch_trusted_interval_ns : watch_fresh_interval_ns;
}

Watch_Trust watch_trust(const Folder_Watch& w) {
    Watch_Trust trust;
    if (!w.cache) return trust;
    const Watch_Cache& c = *w.cache;
    trust.notify = w.notify && c.notify.is_open();
    for (const Watch_Root& r : c.roots) {
        if (!r.polled) continue;
        if (r.polled_for == Polled_For::File_System) trust.reporting_file_systems = false;
        if (r.polled_for == Polled_For::Room) trust.watches_left = false;
        if (r.polled_for == Polled_For::No_Reports) trust.notify = false;
    }
    trust.overflowed = c.overflowed;
    trust.missed = c.missed;
    return trust;
}

namespace {

// What the listings of a check left: true when their signature differs from the one held,
// which it then replaces.
bool done_take(Store_State& store, const std::optional<Watch_Done>& done) {
    if (!done || !done->signature || *done->signature == store.watch_signature) return false;
    store.watch_signature = *done->signature;
    return true;
}

bool any_polled(const Watch_Cache& c) {
    for (const Watch_Root& r : c.roots)
        if (r.polled) return true;
    return false;
}

}  // namespace

bool watch_check(Store_State& store, int64_t now_ns) {
    // Listings still out: the frame goes on without them, and is woken once they are done.
    if (job_out(store.watch, true)) return false;
    Folder_Watch& w = watch_for(store);
    Watch_Cache& c = *w.cache;
    if (done_take(store, job_take(w))) return true;
    drain(c);
    if (c.last_fresh_ns < 0 || c.fresh_taken) {
        c.last_fresh_ns = now_ns;
        c.fresh_taken = false;
    }
    bool fresh = false, net = false;
    if (trusted(c, w)) {
        net = net_earn(c, now_ns);
    } else {
        fresh = now_ns - c.last_fresh_ns >= watch_fresh_interval_ns;
    }
    if (!fresh && !net && !any_polled(c) && !c.reported) return false;
    // A job of the net alone leaves the next check nothing to take, unless it finds news, and
    // then the thread wakes the loop.
    w.job_due_ns = fresh || any_polled(c) || c.reported ? 0 : now_ns + watch_net_step_ns;
    job_hand(w, store.watch_signature, [&w, now_ns, fresh, net] {
        Watch_Cache& c = *w.cache;
        if (w.listing_hook) w.listing_hook();
        if (net) net_step(w);
        Watch_Done done;
        if (fresh || any_polled(c) || c.reported) {
            done.signature = take_signature(w, fresh);
            if (fresh) c.last_fresh_ns = now_ns;
        }
        done.reported = c.reported;
        return done;
    });
    if (!w.in_frame) return false;
    job_wait(w);
    return done_take(store, job_take(w));
}

int64_t watch_due_ns(const Folder_Watch& w) {
    if (!w.cache) return 0;
    if (job_out(w, false)) return w.job_due_ns;
    const Watch_Cache& c = *w.cache;
    if (c.reported || any_polled(c) || (!c.file.path.empty() && c.file.polled)) return 0;
    if (trusted(c, w)) return c.last_net_ns < 0 ? 0 : c.last_net_ns + watch_net_step_ns;
    return c.last_fresh_ns < 0 ? 0 : c.last_fresh_ns + watch_fresh_interval_ns;
}

void watch_wake(Folder_Watch& w, void (*wake)(void* user), void* user) {
    if (!w.worker) w.worker = std::make_unique<Watch_Worker>();
    const std::lock_guard<std::mutex> hold(w.worker->mutex);
    w.worker->wake = wake;
    w.worker->wake_user = user;
}

void watch_wait(Folder_Watch& w) { job_wait(w); }

void watch_renew(Store_State& store) {
    // Listings out finish first; their signature is older than this one.
    job_wait(store.watch);
    job_take(store.watch);
    Folder_Watch& w = watch_for(store);
    // A cache made anew has scanned nothing yet, so this signature is a fresh one.
    if (w.cache->round == 0) w.cache->fresh_taken = true;
    store.watch_signature = take_signature(w, false);
    // Reports that came while the folders were scanned wait for the next check.
    if (w.cache->reported) wake_loop(w);
}

namespace {

// The watches the readers took, into the table; a folder no reader claimed is watched now,
// after the reads. Its project was not read (it is no candidate of discovery, or came after
// discovery listed its root, which the root's watch reported), unless the discovery read
// without the readers' call: `read` then says so, and its project is read again at the next
// check.
void deferred_take(Folder_Watch& w, Watch_Cache& c, const std::function<bool(const std::string&)>& read) {
    for (Deferred_Owner& d : c.deferred) {
        Watch_Owner& o = *d.owner;
        o.deferred = false;
        Watch_Root& r = c.roots[d.root];
        bool served = true;
        if (d.claimed) {
            for (const auto& [wd, ref] : d.refs) {
                auto& refs = c.by_wd[wd];
                if (std::find(refs.begin(), refs.end(), ref) == refs.end()) refs.push_back(ref);
            }
            o.wds = std::move(d.wds);
            o.synced = true;
            o.scanned = d.scanned;
            c.fold_stale = true;
            served = d.served;
            if (!served) c.refused_for = d.refused_for;
        } else {
            served = sync_owner(w, c, d.project, o, false);
            if (read(o.resolved)) mark_whole(c, d.project, o);
        }
        if (served) continue;
        o.polled = true;
        r.polled = true;
        r.polled_for = c.refused_for;
        c.changes.roots.insert(d.root);
    }
    c.deferred.clear();
    c.deferred_at.clear();
}

}  // namespace

namespace {

// A project's watches taken by the worker that reads it, from watch_project_reading to
// watch_project_listed, which the same thread calls.
struct Reading_Watches {
    const Watch_Cache* cache = nullptr;
    std::string project;
    Deferred_Owner taken;
    std::string tasks;  // the tasks folder, when it is watched and its folders are still to be
};
thread_local Reading_Watches reading_watches;

}  // namespace

void watch_project_reading(Folder_Watch& w, const std::string& project_path) {
    Reading_Watches& r = reading_watches;
    r.cache = nullptr;
    if (!w.cache || !w.cache->readers_watch) return;
    Watch_Cache& c = *w.cache;
    const auto at = c.deferred_at.find(project_path);
    if (at == c.deferred_at.end()) return;
    // Watched before it is read and listed: whatever changes afterwards is reported. The
    // folders inside its tasks folder wait for the reader's listing of it.
    r.cache = &c;
    r.project = project_path;
    r.taken = Deferred_Owner{};
    r.tasks.clear();
    if (const std::optional<bool> served = watch_project_outer(w, c, c.deferred[at->second].project, &r.taken.wds, false,
                                                               &r.taken, &r.tasks)) {
        r.taken.served = *served;
        r.tasks.clear();
    }
}

void watch_project_listed(Folder_Watch& w, const std::string& project_path, std::span<const std::string_view> folders) {
    Reading_Watches& r = reading_watches;
    if (!w.cache || r.cache != w.cache.get() || r.project != project_path) return;
    r.cache = nullptr;
    Watch_Cache& c = *w.cache;
    const auto at = c.deferred_at.find(project_path);
    if (at == c.deferred_at.end()) return;
    Deferred_Owner& d = c.deferred[at->second];
    Deferred_Owner& taken = r.taken;
    if (!r.tasks.empty()) taken.served = watch_project_inner(w, c, d.project, &taken.wds, r.tasks, folders, &taken);
    const std::lock_guard<std::mutex> hold(c.deferred_lock);
    if (d.claimed) return;  // a folder read twice keeps its first watches
    d.claimed = true;
    d.served = taken.served;
    d.refused_for = taken.refused_for;
    d.wds = std::move(taken.wds);
    d.refs = std::move(taken.refs);
    c.claims.push_back(at->second);
    c.deferred_claimed.notify_all();
}

namespace {

// The start's lister: each project folder scanned once a reader has watched it, in the order
// they were watched, while the reads go on; a folder not claimed by the end of the reads is left
// to the signature.
void deferred_scan(Folder_Watch& w) {
    base::thread_name_set("watch listings");
    Watch_Cache& c = *w.cache;
    if (w.listing_hook) w.listing_hook();
    for (size_t next = 0;; next++) {
        Deferred_Owner* d = nullptr;
        {
            std::unique_lock<std::mutex> hold(c.deferred_lock);
            c.deferred_claimed.wait(hold, [&] { return next < c.claims.size() || c.reads_done; });
            if (next == c.claims.size()) return;
            d = &c.deferred[c.claims[next]];
        }
        if (!d->served) continue;
        scan_project(&d->owner->scan, c.tasks_folder);
        d->scanned = true;
    }
}

}  // namespace

void watch_start(Store_State& store, const std::function<void()>& discover) {
    Folder_Watch& w = watch_for(store);
    const bool first = w.cache->round == 0;
    Watch_Cache& c = *w.cache;
    // The roots watched and listed, and what was pending taken: it is older than every read.
    // Where the kernel may serve every root, each project folder is left to the worker that
    // reads it, which watches it first; a lister thread scans it once it is watched. So the
    // watches and the listings go on beside the reads.
    c.deferring = c.notify.is_open() && w.watch_limit == 0;
    watch_changes_take(store);
    c.deferring = false;
    const uint64_t reports = c.reports;
    if (!c.deferred.empty()) {
        if (any_polled(c)) {
            // Some root is listed every frame: everything is watched first, in turn.
            deferred_take(w, c, [](const std::string&) { return false; });
        } else {
            for (size_t i = 0; i < c.deferred.size(); i++) c.deferred_at.emplace(c.deferred[i].project, i);
            c.readers_watch = true;
            c.reads_done = false;
            c.claims.clear();
            std::thread lister;
            try {
                lister = std::thread([&w] { deferred_scan(w); });
            } catch (const std::system_error&) {
            }
            if (first) c.fresh_taken = true;
            discover();
            {
                const std::lock_guard<std::mutex> hold(c.deferred_lock);
                c.reads_done = true;
                c.deferred_claimed.notify_all();
            }
            if (lister.joinable()) lister.join();
            c.readers_watch = false;
            std::unordered_set<std::string_view> read;
            for (const Project& p : store.snapshot.projects) read.insert(p.path);
            deferred_take(w, c, [&](const std::string& path) { return read.contains(path); });
            // The rest (the roots' own projects, a folder the lister did not reach) scanned now,
            // after the reads, and the whole folded in the roots' order.
            store.watch_signature = take_signature(w, false);
            if (first) c.fresh_taken = true;
            // A report since the watches were set may name a change between a read and the
            // listing that the signature holds: the signature is kept as one the next check
            // finds changed, and the projects reported are read again then.
            drain(c);
            if (c.reports != reports || any_polled(c)) {
                store.watch_signature = ~store.watch_signature;
                c.reported = true;
            }
            return;
        }
    }
    std::thread lister;
    if (c.notify.is_open() && !any_polled(c)) {
        try {
            lister = std::thread([&store, &w] {
                if (w.listing_hook) w.listing_hook();
                watch_renew(store);
            });
        } catch (const std::system_error&) {
        }
    }
    if (!lister.joinable()) {
        // In turn: the signature before the reads.
        watch_renew(store);
        watch_changes_take(store);
        discover();
        return;
    }
    if (first) c.fresh_taken = true;
    discover();
    lister.join();
    // The listings stood beside the reads, so a file may have changed between its read and its
    // listing, which the signature then holds. Only a report tells: after one, or where a root
    // came to be listed every frame meanwhile, the signature is kept as one the next check
    // finds changed, and the projects reported are read again then.
    drain(c);
    if (c.reports != reports || any_polled(c)) {
        store.watch_signature = ~store.watch_signature;
        c.reported = true;
    }
}

Watch_Changes watch_changes_take(Store_State& store) {
    // Listings out finish first, and what they took in is taken too; their signature is left
    // for the next check.
    job_wait(store.watch);
    Folder_Watch& w = watch_for(store);
    prepare(w, false);
    Watch_Cache& c = *w.cache;
    Watch_Changes changes = std::move(c.changes);
    c.changes = {};
    changes.projects.merge(w.noted_projects);
    changes.whole.merge(w.noted_whole);
    changes.projects.insert(changes.whole.begin(), changes.whole.end());
    w.noted_projects.clear();
    w.noted_whole.clear();
    if (!changes.all)
        for (const auto& [path, o] : c.owners)
            if (!o.polled && o.synced && o.scan.listed && changes.projects.contains(o.resolved) &&
                !changes.whole.contains(o.resolved))
                changes.vouched.emplace(o.resolved, o.scan.folder);
    return changes;
}

void watch_project_changed(Store_State& store, const std::string& project_path) {
    store.watch.noted_projects.insert(project_path);
}

void watch_project_moved(Store_State& store, const std::string& project_path) {
    store.watch.noted_whole.insert(project_path);
}

bool watch_root_polled(const Folder_Watch& w, size_t index) {
    return w.cache && index < w.cache->roots.size() && w.cache->roots[index].polled;
}

int watch_notify_fd(const Folder_Watch& w) {
    if (w.worker) {
        const std::lock_guard<std::mutex> hold(w.worker->mutex);
        if (w.worker->out && w.worker->wanted) return -1;
    }
    return w.cache ? w.cache->notify.fd() : -1;
}

void watch_file(Store_State& store, std::string_view path) {
    Folder_Watch& w = store.watch;
    if (w.file == path && (!w.cache || w.cache->file.path == path)) return;
    w.file = path;
    if (w.cache && !job_out(w, false)) file_follow(w);
}

bool watch_file_changed(Store_State& store) {
    if (store.watch.file.empty() || job_out(store.watch, false)) return false;
    Folder_Watch& w = watch_for(store);
    file_follow(w);
    Watch_Cache& c = *w.cache;
    if (!c.file.synced) sync_file(w, c);
    // The tasks' reports share the descriptor; this frame's check may have passed already.
    if (drain_reported(c)) wake_loop(w);
    bool changed = c.file.changed;
    c.file.changed = false;
    if (c.file.polled) {
        base::File_Info info;
        const bool there = base::stat_path(c.file.path, &info) == 0;
        if (there != c.file.has_last ||
            (there && (info.size != c.file.last.size || info.mtime_ns != c.file.last.mtime_ns)))
            changed = true;
        c.file.last = info;
        c.file.has_last = there;
    }
    return changed;
}

}  // namespace varnel
