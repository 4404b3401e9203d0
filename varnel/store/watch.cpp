// varnel/store/watch.cpp: the folder watch signature over listings only. Entries are told apart by
// the kinds their directory entries carry, so only the entries that count cost a status call.
#include "varnel/store/watch.h"

#include <algorithm>
#include <cerrno>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/fnv.h"
#include "base/folder_notify.h"
#include "base/folder_scan.h"
#include "base/parallel.h"
#include "base/path.h"
#include "base/utf8.h"
#include "varnel/app_state.h"

namespace varnel {

namespace {

bool is_task_name(std::string_view name) { return name.size() >= 3 && name.ends_with(".md"); }

bool is_goal_folder(std::string_view name) {
    return !name.empty() && name[0] >= '0' && name[0] <= '9' && name != "archive";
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
struct Watched {
    std::string path;
    int64_t size = 0;
    int64_t mtime_ns = 0;
    bool operator==(const Watched&) const = default;
};

// What one project's tasks folder contributes; nothing when it cannot be listed. A scan again
// writes over the last one in place, so an unchanged folder costs no allocation, and tells
// whether anything differs.
struct Project_Scan {
    std::string project_path;
    std::vector<Watched> entries;
    bool listed = false;
    bool changed = true;  // the last scan found something other than the one before
};

// Writes a scan's entries over the last scan's, noting the first difference.
struct Scan_Writer {
    std::vector<Watched>& entries;
    size_t count = 0;
    bool changed = false;

    void put(std::string_view path, int64_t size, int64_t mtime_ns) {
        if (count == entries.size()) {
            entries.push_back({std::string(path), size, mtime_ns});
            changed = true;
        } else if (Watched& w = entries[count]; w.path != path || w.size != size || w.mtime_ns != mtime_ns) {
            w.path.assign(path);
            w.size = size;
            w.mtime_ns = mtime_ns;
            changed = true;
        }
        count++;
    }
    // Takes back what was written since `at`; those places still hold what they are compared with.
    void drop_from(size_t at) { count = at; }
    void finish() {
        if (count != entries.size()) changed = true;
        entries.resize(count);
    }
};

// Records the named entry when it is a regular file, as its status says now.
void record_file(Scan_Writer& out, const base::Folder_Scan& scan, Path_Builder& path, std::string_view name) {
    base::Entry_Status st;
    if (scan.status(name, &st) || st.kind != base::File_Kind::File) return;
    out.put(path.with(name), st.size, st.mtime_ns);
}

// The goal folder's own entry, then its ".md" files.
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
}

void scan_project(Project_Scan* scan, std::string_view tasks_folder) {
    const bool was_listed = scan->listed;
    scan->listed = false;
    Scan_Writer out{scan->entries};
    scan_tasks_folder(scan, out, tasks_folder);
    out.finish();
    scan->changed = out.changed || scan->listed != was_listed;
}

uint64_t fold_project(uint64_t s, const Project_Scan& scan) {
    if (!scan.listed) return s;
    for (const auto& w : scan.entries) s = watch_signature_mix(s, w.path, w.size, w.mtime_ns);
    return s;
}

// The status calls dominate (about a microsecond each); with many projects they are spread
// over a few short-lived threads. Folding stays in order on the calling thread, so the value
// is the same however the work was split.
constexpr size_t projects_per_thread = 16;

void scan_projects(const std::vector<Project_Scan*>& scans, std::string_view tasks_folder) {
    base::parallel_for(scans.size(), projects_per_thread, [&](size_t i) { scan_project(scans[i], tasks_folder); });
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
    s ^= uint64_t(size) ^ uint64_t(mtime_ns);
    const size_t n = full_path.size();
    for (size_t i = 0; i < n;) {
        const unsigned char c = static_cast<unsigned char>(full_path[i]);
        char32_t code = c;
        if (c < 0x80) {
            i++;
        } else {
            base::Decoded d = base::utf8_decode(full_path, i);
            code = d.code;
            i += size_t(d.width);
        }
        s ^= uint64_t(code);
        s *= base::fnv_prime;
    }
    return s;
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
    for (const auto& root : roots) {
        scans.push_back({std::string(root.path), {}, false});
        if (root.project || !list_root_folders(root.path, &subs)) continue;
        for (auto& sub : subs) scans.push_back({std::move(sub), {}, false});
    }
    std::vector<Project_Scan*> all;
    for (auto& scan : scans) all.push_back(&scan);
    scan_projects(all, tasks_folder);
    uint64_t s = base::fnv_basis;
    for (const auto& scan : scans) s = fold_project(s, scan);
    return s;
}

uint64_t watch_roots_signature(const App_State& app) {
    return watch_roots_signature(app.store.discovery_roots, app.store.tasks_folder);
}

// ---- The watch between frames -------------------------------------------------------------

// Whom a kernel watch serves: the listing of folder root `root`, or the project folder
// `project` (as the signature scans it). One folder can serve several.
struct Watch_Ref {
    int64_t root = -1;
    std::string project;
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
    uint64_t round = 0;    // the last signature that used it
};

struct Watch_Root {
    Discovery_Root root;
    bool polled = false;           // the kernel cannot serve it: listed every frame
    bool synced = false;           // the listing's watch is current
    bool listing_current = false;  // `subs` and `listed` are current
    bool listed = false;
    std::vector<std::string> subs;  // a folder root's sub-folders the signature scans
    std::vector<int> wds;
};

struct Watch_Cache {
    base::Folder_Notify notify;
    std::vector<Watch_Root> roots;
    std::string tasks_folder;
    std::unordered_map<std::string, Watch_Owner> owners;  // by the project path the signature scans
    std::unordered_map<int, std::vector<Watch_Ref>> by_wd;
    Watch_Changes changes;     // for the next reload
    bool reported = true;      // something may have changed since the last signature
    bool fold_stale = true;    // a listing or the owners changed since `folded` was taken
    uint64_t folded = 0;       // the last signature
    bool fresh_taken = false;  // the last signature was taken from fresh listings
    int64_t last_fresh_ns = -1;
    uint64_t round = 0;
    // A signature's lists of what it scans again, kept so that taking one allocates nothing.
    std::vector<Watch_Owner*> rescanned;
    std::vector<Project_Scan*> scans;
    std::vector<char> current;
};

Folder_Watch::Folder_Watch() = default;
Folder_Watch::~Folder_Watch() = default;

namespace {

enum class Take { Taken, Missing, Refused };

// Lets `ref` go of every watch in `wds` but those in `kept`; a watch that serves nobody ends.
void unwatch(Watch_Cache& c, const std::vector<int>& wds, const Watch_Ref& ref, const std::vector<int>& kept = {}) {
    for (int wd : wds) {
        if (std::find(kept.begin(), kept.end(), wd) != kept.end()) continue;
        auto it = c.by_wd.find(wd);
        if (it == c.by_wd.end()) continue;
        std::erase(it->second, ref);
        if (!it->second.empty()) continue;
        c.notify.remove(wd);
        c.by_wd.erase(it);
    }
}

// A watch on one folder for `ref`. A folder that is not there (or not readable) needs none:
// its parent reports when that changes. Refused: the kernel cannot serve it, so whatever
// needed it is listed every frame instead.
Take watch_folder(const Folder_Watch& w, Watch_Cache& c, std::vector<int>* wds, const Watch_Ref& ref,
                  const std::string& folder) {
    if (w.watch_limit > 0 && c.by_wd.size() >= w.watch_limit) return Take::Refused;
    int wd = -1;
    if (base::Error e = c.notify.add(folder, &wd))
        return e == ENOENT || e == ENOTDIR || e == EACCES || e == ELOOP ? Take::Missing : Take::Refused;
    auto& refs = c.by_wd[wd];
    if (std::find(refs.begin(), refs.end(), ref) == refs.end()) refs.push_back(ref);
    if (std::find(wds->begin(), wds->end(), wd) == wds->end()) wds->push_back(wd);
    return base::folder_reports_changes(folder) ? Take::Taken : Take::Refused;
}

bool watch_project(const Folder_Watch& w, Watch_Cache& c, const std::string& project, std::vector<int>* wds,
                   const Watch_Ref& ref, bool root);

// Watches a project folder anew; false when the kernel cannot serve it. Each folder is
// watched before it is listed, so whatever appears in it afterwards is reported.
bool sync_owner(const Folder_Watch& w, Watch_Cache& c, const std::string& project, Watch_Owner& o, bool root) {
    const Watch_Ref ref{-1, project};
    std::vector<int> before = std::move(o.wds);
    o.wds.clear();
    o.synced = true;
    const bool served = watch_project(w, c, project, &o.wds, ref, root);
    // Watches are let go only after the new ones are taken, so a folder kept is never unwatched.
    unwatch(c, before, ref, o.wds);
    return served;
}

bool watch_project(const Folder_Watch& w, Watch_Cache& c, const std::string& project, std::vector<int>* wds,
                   const Watch_Ref& ref, bool root) {
    std::string folder = project;
    Take t = watch_folder(w, c, wds, ref, folder);
    // A root that is not there is listed every frame until it is.
    if (t != Take::Taken) return t == Take::Missing && !root;
    const std::string_view tasks_folder = tasks_folder_or_default(c.tasks_folder);
    for (size_t at = 0; at < tasks_folder.size();) {
        size_t end = tasks_folder.find('/', at);
        if (end == std::string_view::npos) end = tasks_folder.size();
        folder = base::path_join(folder, tasks_folder.substr(at, end - at));
        at = end + 1;
        t = watch_folder(w, c, wds, ref, folder);
        if (t != Take::Taken) return t == Take::Missing;
    }
    std::vector<std::string> inner;
    {
        base::Folder_Scan tasks;
        if (tasks.open(folder)) return true;
        base::Folder_Entry entry;
        while (tasks.next(&entry))
            if (entry.kind == base::File_Kind::Folder && (is_goal_folder(entry.name) || entry.name == "archive"))
                inner.emplace_back(entry.name);
    }
    for (const std::string& name : inner) {
        const std::string path = base::path_join(folder, name);
        if (watch_folder(w, c, wds, ref, path) == Take::Refused) return false;
        if (name != "archive") continue;
        std::vector<std::string> archive_folders;
        base::Folder_Scan archive;
        if (archive.open(path)) continue;
        base::Folder_Entry entry;
        while (archive.next(&entry))
            if (entry.kind == base::File_Kind::Folder && is_goal_folder(entry.name)) archive_folders.emplace_back(entry.name);
        for (const std::string& sub : archive_folders)
            if (watch_folder(w, c, wds, ref, base::path_join(path, sub)) == Take::Refused) return false;
    }
    return true;
}

bool sync_root(const Folder_Watch& w, Watch_Cache& c, size_t index) {
    Watch_Root& r = c.roots[index];
    const Watch_Ref ref{int64_t(index), {}};
    std::vector<int> before = std::move(r.wds);
    r.wds.clear();
    r.synced = true;
    const bool served = watch_folder(w, c, &r.wds, ref, r.root.path) == Take::Taken;
    unwatch(c, before, ref, r.wds);
    return served;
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

// What a report on a watch means: the listing or the project it serves may differ.
void mark_ref(Watch_Cache& c, const Watch_Ref& ref) {
    c.reported = true;
    if (ref.root >= 0) {
        Watch_Root& r = c.roots[size_t(ref.root)];
        r.listing_current = false;
        c.changes.listings.insert(size_t(ref.root));
        return;
    }
    auto it = c.owners.find(ref.project);
    if (it == c.owners.end()) return;
    it->second.scanned = false;
    it->second.synced = false;
    c.changes.projects.insert(it->second.resolved);
    // A folder root's own tasks folder decides whether the root is a project too.
    for (size_t i = 0; i < c.roots.size(); i++)
        if (!c.roots[i].root.project && c.roots[i].root.path == ref.project) c.changes.listings.insert(i);
}

void mark_everything(Watch_Cache& c) {
    c.reported = true;
    c.changes.all = true;
    for (Watch_Root& r : c.roots) r.listing_current = r.synced = false;
    for (auto& [path, o] : c.owners) o.scanned = o.synced = false;
}

void drain(Watch_Cache& c) {
    if (!c.notify.is_open()) return;
    const base::Folder_Notify::Read_Result result = c.notify.read([&](int wd, bool gone) {
        auto it = c.by_wd.find(wd);
        if (it == c.by_wd.end()) return;
        const std::vector<Watch_Ref> refs = it->second;
        for (const Watch_Ref& ref : refs) mark_ref(c, ref);
        if (!gone) return;
        // The kernel ended the watch itself: forget its number.
        for (const Watch_Ref& ref : refs) {
            if (ref.root >= 0) {
                std::erase(c.roots[size_t(ref.root)].wds, wd);
                c.roots[size_t(ref.root)].synced = false;
            } else if (auto o = c.owners.find(ref.project); o != c.owners.end()) {
                std::erase(o->second.wds, wd);
            }
        }
        c.by_wd.erase(wd);
    });
    if (result.overflowed) mark_everything(c);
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
    }
}

bool cache_matches(const Watch_Cache& c, const std::vector<Discovery_Root>& roots, std::string_view tasks_folder) {
    if (c.tasks_folder != tasks_folder || c.roots.size() != roots.size()) return false;
    for (size_t i = 0; i < roots.size(); i++)
        if (c.roots[i].root.path != roots[i].path || c.roots[i].root.project != roots[i].project) return false;
    return true;
}

Folder_Watch& watch_for(App_State& app) {
    Folder_Watch& w = app.store.watch;
    if (!w.cache || !cache_matches(*w.cache, app.store.discovery_roots, app.store.tasks_folder))
        cache_reset(w, app.store.discovery_roots, app.store.tasks_folder);
    return w;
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
    for (size_t i = 0; i < c.roots.size(); i++) {
        Watch_Root& r = c.roots[i];
        Watch_Owner& self = owner_of(c, r.root.path, true);
        // The safety net tries again what the kernel could not serve.
        const bool retry = fresh && notify && r.polled;
        if (retry) r.polled = r.synced = self.synced = false;
        if (!r.polled && !r.synced && !r.root.project && !sync_root(w, c, i)) r.polled = true;
        if (!r.polled && !self.synced && !sync_owner(w, c, r.root.path, self, true)) r.polled = true;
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
            } else if (!o.synced && !sync_owner(w, c, sub, o, false)) {
                r.polled = o.polled = true;
            }
        }
    }
    // Projects no root reaches any more.
    for (auto it = c.owners.begin(); it != c.owners.end();) {
        if (it->second.round == c.round) {
            ++it;
            continue;
        }
        unwatch(c, it->second.wds, {-1, it->first});
        it = c.owners.erase(it);
        c.fold_stale = true;
    }
    for (size_t i = 0; i < c.roots.size(); i++)
        if (c.roots[i].polled) c.changes.roots.insert(i);
    return missed;
}

// One signature: the project folders that may have changed are scanned again (all of them
// with `fresh`), the others' scans kept, and all folded in the roots' order. When no listing
// and no scan differs from the last signature's, the fold would give the last value again.
uint64_t take_signature(Folder_Watch& w, bool fresh) {
    Watch_Cache& c = *w.cache;
    bool missed = prepare(w, fresh);
    std::vector<Watch_Owner*>& rescanned = c.rescanned;
    std::vector<Project_Scan*>& scans = c.scans;
    std::vector<char>& current = c.current;  // kept as current before this scan
    rescanned.clear();
    scans.clear();
    current.clear();
    for (auto& [path, o] : c.owners) {
        if (!fresh && !o.polled && o.scanned) continue;
        rescanned.push_back(&o);
        scans.push_back(&o.scan);
        current.push_back(o.scanned && !o.polled);
        o.scanned = !o.polled;
    }
    c.reported = false;
    scan_projects(scans, c.tasks_folder);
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
    // The kernel lost a report, so nothing kept is trusted.
    if (missed) {
        mark_everything(c);
        c.reported = false;
    }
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

}  // namespace

bool watch_check(App_State& app, int64_t now_ns) {
    Folder_Watch& w = watch_for(app);
    Watch_Cache& c = *w.cache;
    drain(c);
    if (c.last_fresh_ns < 0 || c.fresh_taken) {
        c.last_fresh_ns = now_ns;
        c.fresh_taken = false;
    }
    const bool fresh = now_ns - c.last_fresh_ns >= watch_fresh_interval_ns;
    bool polled = false;
    for (const Watch_Root& r : c.roots) polled = polled || r.polled;
    if (!fresh && !polled && !c.reported) return false;
    const uint64_t s = take_signature(w, fresh);
    if (fresh) c.last_fresh_ns = now_ns;
    if (s == app.store.watch_signature) return false;
    app.store.watch_signature = s;
    return true;
}

void watch_renew(App_State& app) {
    Folder_Watch& w = watch_for(app);
    // A cache made anew has scanned nothing yet, so this signature is a fresh one.
    if (w.cache->round == 0) w.cache->fresh_taken = true;
    app.store.watch_signature = take_signature(w, false);
}

Watch_Changes watch_changes_take(App_State& app) {
    Folder_Watch& w = watch_for(app);
    prepare(w, false);
    Watch_Changes changes = std::move(w.cache->changes);
    w.cache->changes = {};
    return changes;
}

void watch_project_changed(App_State& app, const std::string& project_path) {
    watch_for(app).cache->changes.projects.insert(project_path);
}

bool watch_root_polled(const Folder_Watch& w, size_t index) {
    return w.cache && index < w.cache->roots.size() && w.cache->roots[index].polled;
}

int watch_notify_fd(const Folder_Watch& w) { return w.cache ? w.cache->notify.fd() : -1; }

}  // namespace varnel
