// varnel/store/watch.cpp: the folder watch signature over listings only. Entries are told apart by
// the kinds their directory entries carry, so only the entries that count cost a status call.
#include "varnel/store/watch.h"

#include <algorithm>
#include <atomic>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "base/fnv.h"
#include "base/folder_scan.h"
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
};

// What one project's tasks folder contributes; nothing when it cannot be listed.
struct Project_Scan {
    std::string project_path;
    std::vector<Watched> entries;
    bool listed = false;
};

// Records the named entry when it is a regular file, as its status says now.
void record_file(std::vector<Watched>* out, const base::Folder_Scan& scan, Path_Builder& path, std::string_view name) {
    base::Entry_Status st;
    if (scan.status(name, &st) || st.kind != base::File_Kind::File) return;
    out->push_back({std::string(path.with(name)), st.size, st.mtime_ns});
}

// The goal folder's own entry, then its ".md" files.
void record_goal_folder(std::vector<Watched>* out, const base::Folder_Scan& tasks, Path_Builder& tasks_path,
                        std::string_view name) {
    base::Entry_Status st;
    if (tasks.status(name, &st) || st.kind != base::File_Kind::Folder) return;
    out->push_back({std::string(tasks_path.with(name)), st.size, st.mtime_ns});

    base::Folder_Scan goal;
    if (goal.open_child(tasks, name)) return;
    Path_Builder goal_path;
    goal_path.set_folder(tasks_path.with(name));
    const size_t kept = out->size();
    base::Folder_Entry entry;
    while (goal.next(&entry))
        if (entry.kind == base::File_Kind::File && is_task_name(entry.name)) record_file(out, goal, goal_path, entry.name);
    // A listing that fails halfway contributes nothing, as a failed listing does.
    if (goal.error()) out->resize(kept);
}

void scan_project(Project_Scan* scan, std::string_view tasks_folder) {
    scan->entries.clear();
    scan->listed = false;
    base::Folder_Scan tasks;
    if (tasks.open(base::path_join(scan->project_path, tasks_folder_or_default(tasks_folder)))) return;
    std::string folder;
    if (tasks.real_path(&folder)) return;
    Path_Builder path;
    path.set_folder(folder);
    base::Folder_Entry entry;
    while (tasks.next(&entry)) {
        if (entry.kind == base::File_Kind::Folder) {
            if (is_goal_folder(entry.name)) record_goal_folder(&scan->entries, tasks, path, entry.name);
        } else if (entry.kind == base::File_Kind::File) {
            if (entry.name == "tasks.json" || is_task_name(entry.name)) record_file(&scan->entries, tasks, path, entry.name);
        }
    }
    scan->listed = !tasks.error();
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
constexpr unsigned max_scan_threads = 4;

void scan_projects(std::vector<Project_Scan>* scans, std::string_view tasks_folder) {
    const size_t n = scans->size();
    unsigned threads = std::min<unsigned>(max_scan_threads, std::max(1u, std::thread::hardware_concurrency()));
    threads = unsigned(std::min<size_t>(threads, n / projects_per_thread));
    if (threads <= 1) {
        for (auto& scan : *scans) scan_project(&scan, tasks_folder);
        return;
    }
    std::atomic<size_t> next{0};
    auto work = [&] {
        for (size_t i = next.fetch_add(1); i < n; i = next.fetch_add(1)) scan_project(&(*scans)[i], tasks_folder);
    };
    std::vector<std::thread> helpers;
    helpers.reserve(threads - 1);
    for (unsigned t = 1; t < threads; t++) {
        try {
            helpers.emplace_back(work);
        } catch (const std::system_error&) {
            break;  // no thread to be had: the calling thread does the rest
        }
    }
    work();
    for (auto& h : helpers) h.join();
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
    // First every project folder in order, each root's sub-folders as one group (a root whose
    // listing fails halfway contributes none of them); then the scans; then the fold.
    struct Group {
        size_t first = 0;
        size_t count = 0;
        bool listed = true;
    };
    std::vector<Project_Scan> scans;
    std::vector<Group> groups;
    for (const auto& root : roots) {
        groups.push_back({scans.size(), 1, true});
        scans.push_back({std::string(root.path), {}, false});
        if (root.project) continue;
        Group sub{scans.size(), 0, false};
        base::Folder_Scan scan;
        std::string folder;
        if (!scan.open(root.path) && !scan.real_path(&folder)) {
            Path_Builder path;
            path.set_folder(folder);
            base::Folder_Entry entry;
            while (scan.next(&entry))
                if (entry.kind == base::File_Kind::Folder && !entry.name.starts_with('.'))
                    scans.push_back({std::string(path.with(entry.name)), {}, false});
            sub.listed = !scan.error();
        }
        sub.count = scans.size() - sub.first;
        groups.push_back(sub);
    }
    scan_projects(&scans, tasks_folder);
    uint64_t s = base::fnv_basis;
    for (const auto& g : groups) {
        if (!g.listed) continue;
        for (size_t i = g.first; i < g.first + g.count; i++) s = fold_project(s, scans[i]);
    }
    return s;
}

uint64_t watch_roots_signature(const App_State& app) {
    return watch_roots_signature(app.store.discovery_roots, app.store.tasks_folder);
}

}  // namespace varnel
