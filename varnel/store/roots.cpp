// varnel/store/roots.cpp: changes to the list of discovery roots, the classing of a new root, and
// the tasks folder setting's check.
#include "varnel/store/roots.h"

#include <cstdlib>
#include <unordered_set>
#include <vector>

#include "base/format.h"
#include "base/fs.h"
#include "base/index.h"
#include "base/path.h"
#include "base/text.h"
#include "varnel/store/discovery.h"
#include "varnel/store/store_state.h"

namespace varnel {

void discovery_roots_clear(Store_State& store) {
    store.discovery_roots.clear();
    if (store.discovery_roots.capacity() == 0) store.discovery_roots.reserve(4);
}

void discovery_roots_set(Store_State& store, std::string_view path) {
    discovery_roots_clear(store);
    store.discovery_roots.push_back({std::string(path), false});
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

std::string home_tilde(std::string_view path) {
    const char* env = std::getenv("HOME");
    if (!env || !*env) return std::string(path);
    // A home written with a trailing separator still names the same folder.
    const std::string home = base::path_clean(env);
    if (path == home) return "~";
    if (path.size() > home.size() && path.starts_with(home) && home != "/" &&
        (path[home.size()] == '/' || path[home.size()] == '\\'))
        return "~" + std::string(path.substr(home.size()));
    return std::string(path);
}

std::string folder_display(std::string_view given) {
    // An absolute path is shown as given; only a relative one is joined and cleaned.
    return home_tilde(base::path_is_abs(given) ? std::string(given) : base::path_absolute(given));
}

Roots_Added discovery_roots_add_all(Store_State& store, const std::vector<std::string>& paths) {
    Roots_Added out;
    std::unordered_set<std::string> keys;
    for (const auto& root : store.discovery_roots) keys.insert(discovery_key(root.path));
    for (const std::string& path : paths) {
        // The status line tells what became of the last folder, as if they came one by one.
        if (!keys.insert(discovery_key(path)).second) {
            out.status = base::format("%s is already in the list", folder_display(path).c_str());
            continue;
        }
        const bool project = discovery_root_is_project(path, store.tasks_folder);
        store.discovery_roots.push_back({path, project});
        out.status = "";
        out.added++;
    }
    return out;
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

bool discovery_roots_remove(Store_State& store, int64_t index) {
    std::vector<Discovery_Root>& roots = store.discovery_roots;
    if (!base::index_in(roots, index) || roots.size() < 2) return false;
    roots.erase(roots.begin() + index);
    return true;
}

std::string tasks_folder_prefix(const Store_State& store) {
    const std::string_view folder = tasks_folder_or_default(store.tasks_folder);
    return base::format("%.*s/", int(folder.size()), folder.data());
}

}  // namespace varnel
