// varnel/store/roots.cpp: changes to the list of discovery roots, the classing of a new root, and
// the tasks folder setting's check.
#include "varnel/store/roots.h"

#include <cstdlib>
#include <unordered_set>
#include <vector>

#include "base/format.h"
#include "base/fs.h"
#include "base/path.h"
#include "base/text.h"
#include "varnel/app_state.h"
#include "varnel/prefs/preferences.h"
#include "varnel/store/discovery.h"
#include "varnel/store/reload.h"
#include "varnel/store/watch.h"

namespace varnel {

void discovery_roots_clear(App_State& app) {
    app.store.discovery_roots.clear();
    if (app.store.discovery_roots.capacity() == 0) app.store.discovery_roots.reserve(4);
}

void discovery_roots_set(App_State& app, std::string_view path) {
    discovery_roots_clear(app);
    app.store.discovery_roots.push_back({std::string(path), false});
}

bool discovery_root_is_project(std::string_view path, std::string_view tasks_folder) {
    const std::string_view folder = tasks_folder_or_default(tasks_folder);
    std::vector<base::File_Info> entries;
    if (base::list_folder(path, &entries)) return false;
    bool marked = has_tasks_folder(path, folder);
    for (const auto& entry : entries)
        if (entry.name == ".git" && (entry.kind == base::File_Kind::File || entry.kind == base::File_Kind::Folder))
            marked = true;
    if (!marked) return false;
    for (const auto& entry : entries)
        if (entry.kind == base::File_Kind::Folder && !entry.name.starts_with('.') &&
            has_tasks_folder(entry.full_path, folder))
            return false;
    return true;
}

std::string folder_display(std::string_view given) {
    // An absolute path is shown as given; only a relative one is joined and cleaned.
    const std::string path = base::path_is_abs(given) ? std::string(given) : base::path_absolute(given);
    const char* env = std::getenv("HOME");
    if (!env || !*env) return path;
    // A home written with a trailing separator still names the same folder.
    std::string home = base::path_clean(env);
    if (path == home) return "~";
    if (path.size() > home.size() && path.starts_with(home) && home != "/" &&
        (path[home.size()] == '/' || path[home.size()] == '\\'))
        return "~" + path.substr(home.size());
    return path;
}

size_t discovery_roots_add_all(App_State& app, const std::vector<std::string>& paths) {
    std::unordered_set<std::string> keys;
    for (const auto& root : app.store.discovery_roots) keys.insert(discovery_key(root.path));
    size_t added = 0;
    for (const std::string& path : paths) {
        // The status line tells what became of the last folder, as if they came one by one.
        if (!keys.insert(discovery_key(path)).second) {
            set_status(app, base::format("%s is already in the list", folder_display(path).c_str()));
            continue;
        }
        const bool project = discovery_root_is_project(path, app.store.tasks_folder);
        app.store.discovery_roots.push_back({path, project});
        set_status(app, "");
        added++;
    }
    if (added == 0) return 0;
    reload_projects(app, Reload_Cause::Discovery_Changed);
    watch_renew(app);
    preferences_save(app);
    return added;
}

bool discovery_roots_add(App_State& app, std::string_view path) {
    return discovery_roots_add_all(app, {std::string(path)}) == 1;
}

bool tasks_folder_clean(std::string_view text, std::string* out) {
    const std::string_view trimmed = base::trim_ascii(text);
    if (trimmed.empty() || trimmed[0] == '/' || trimmed[0] == '~') return false;
    std::string cleaned = base::path_clean(trimmed);
    // Cleaning resolves every ".." but leading ones, which would leave the project.
    if (cleaned == "." || cleaned == ".." || cleaned.starts_with("../")) return false;
    *out = std::move(cleaned);
    return true;
}

void tasks_folder_draft_reset(App_State& app) {
    app.queued.tasks_folder_draft = tasks_folder_or_default(app.store.tasks_folder);
    app.queued.tasks_folder_error.clear();
}

std::string tasks_folder_prefix(const App_State& app) {
    const std::string_view folder = tasks_folder_or_default(app.store.tasks_folder);
    return base::format("%.*s/", int(folder.size()), folder.data());
}

}  // namespace varnel
