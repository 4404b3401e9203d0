// varnel/watch.cpp: the folder watch signature over listings only. Entries are told apart by
// the kinds their directory entries carry, so only the entries that count cost a status call.
#include "varnel/watch.h"

#include "base/fnv.h"
#include "base/folder_scan.h"
#include "base/path.h"
#include "base/utf8.h"
#include "varnel/app_state.h"

namespace varnel {

namespace {

// The bare name ".md" counts, and the match is case-sensitive, so "A.MD" does not.
bool is_task_name(std::string_view name) { return name.size() >= 3 && name.ends_with(".md"); }

// Only the first byte decides: "3-launch" passes, "v3" does not.
bool is_goal_folder(std::string_view name) {
    return !name.empty() && name[0] >= '0' && name[0] <= '9' && name != "archive";
}

// A folder's resolved path with room to append one entry name after it.
struct Path_Builder {
    // Holds the folder prefix plus the last name appended; folder_size marks where the prefix
    // ends, so one buffer serves a whole listing.
    std::string text;
    size_t folder_size = 0;

    void set_folder(std::string_view folder) {
        text.assign(folder);
        // The root already ends in its separator; a second one would give "//name".
        if (text != "/") text.push_back('/');
        folder_size = text.size();
    }
    // The returned view points into text, so it holds only until the next with or set_folder on
    // this builder.
    std::string_view with(std::string_view name) {
        text.resize(folder_size);
        text.append(name);
        return text;
    }
};

// Mixes the named entry when it is a regular file, as its status says now.
uint64_t mix_file(uint64_t s, const base::Folder_Scan& scan, Path_Builder& path, std::string_view name) {
    base::Entry_Status st;
    // A true status result means failure: an entry that vanished or changed kind since it was
    // listed leaves the signature as it was.
    if (scan.status(name, &st) || st.kind != base::File_Kind::File) return s;
    return watch_signature_mix(s, path.with(name), st.size, st.mtime_ns);
}

// The goal folder's own entry, then its ".md" files.
uint64_t mix_goal_folder(uint64_t s, const base::Folder_Scan& tasks, Path_Builder& tasks_path, std::string_view name) {
    base::Entry_Status st;
    if (tasks.status(name, &st) || st.kind != base::File_Kind::Folder) return s;
    // Mixing the folder itself lets even a goal folder without task files count. This part stays
    // in s if the listing below fails.
    s = watch_signature_mix(s, tasks_path.with(name), st.size, st.mtime_ns);

    base::Folder_Scan goal;
    if (goal.open_child(tasks, name)) return s;
    Path_Builder goal_path;
    goal_path.set_folder(tasks_path.with(name));
    uint64_t t = s;
    base::Folder_Entry entry;
    while (goal.next(&entry))
        if (entry.kind == base::File_Kind::File && is_task_name(entry.name)) t = mix_file(t, goal, goal_path, entry.name);
    // A listing that fails halfway contributes nothing, as a failed listing does.
    return goal.error() ? s : t;
}

}  // namespace

// Folds size and time in once, then runs one xor and multiply per code point of the path, so "/a"
// takes two rounds (47, then 97). Each call starts from the previous result, which makes the
// signature depend on the order of entries as well as on their content.
uint64_t watch_signature_mix(uint64_t s, std::string_view full_path, int64_t size, int64_t mtime_ns) {
    s ^= uint64_t(size) ^ uint64_t(mtime_ns);
    const size_t n = full_path.size();
    for (size_t i = 0; i < n;) {
        const unsigned char c = static_cast<unsigned char>(full_path[i]);
        char32_t code = c;
        if (c < 0x80) {
            i++;
        } else {
            // The loop advances by the decoded width, so that width must be at least 1 for it to
            // end.
            base::Decoded d = base::utf8_decode(full_path, i);
            code = d.code;
            i += size_t(d.width);
        }
        s ^= uint64_t(code);
        s *= base::fnv_prime;
    }
    return s;
}

// Returns s untouched when the tasks folder can't be opened, resolved or listed to its end, so
// such a project adds nothing to the chain.
uint64_t watch_project_signature(uint64_t s, std::string_view project_path, std::string_view tasks_folder) {
    base::Folder_Scan tasks;
    if (tasks.open(base::path_join(project_path, tasks_folder_or_default(tasks_folder)))) return s;
    std::string folder;
    if (tasks.real_path(&folder)) return s;
    Path_Builder path;
    path.set_folder(folder);

    uint64_t t = s;
    base::Folder_Entry entry;
    while (tasks.next(&entry)) {
        if (entry.kind == base::File_Kind::Folder) {
            if (is_goal_folder(entry.name)) t = mix_goal_folder(t, tasks, path, entry.name);
        } else if (entry.kind == base::File_Kind::File) {
            // "tasks.json" counts only at this level; inside goal folders only the ".md" files do.
            if (entry.name == "tasks.json" || is_task_name(entry.name)) t = mix_file(t, tasks, path, entry.name);
        }
    }
    return tasks.error() ? s : t;
}

uint64_t watch_roots_signature(const std::vector<Discovery_Root>& roots, std::string_view tasks_folder) {
    uint64_t s = base::fnv_basis;
    for (const auto& root : roots) {
        s = watch_project_signature(s, root.path, tasks_folder);
        // A root that is itself a project is finished here; any other root also has its direct
        // subfolders tried as projects.
        if (root.project) continue;
        base::Folder_Scan scan;
        std::string folder;
        if (scan.open(root.path) || scan.real_path(&folder)) continue;
        Path_Builder path;
        path.set_folder(folder);
        uint64_t t = s;
        base::Folder_Entry entry;
        // Passing a view into path is fine here, because the callee works with a builder of its
        // own and leaves this one alone.
        while (scan.next(&entry))
            if (entry.kind == base::File_Kind::Folder && !entry.name.starts_with('.'))
                t = watch_project_signature(t, path.with(entry.name), tasks_folder);
        // A listing that broke off drops all the subfolders' mixes, while the root's own part,
        // already in s, remains.
        if (!scan.error()) s = t;
    }
    return s;
}

uint64_t watch_roots_signature(const App_State& app) {
    return watch_roots_signature(app.discovery_roots, app.tasks_folder);
}

}  // namespace varnel
