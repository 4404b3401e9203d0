// varnel/store/roots.h: the two settings that decide what discovery looks at: the list of discovery
// roots (added, replaced and cleared here; a new root is classed as one project or a folder
// of projects) and the tasks folder name inside every project; and a root's folder as the
// interface shows it.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace varnel {

struct Store_State;

// With HOME set and not empty (a trailing separator or two in it changing nothing), HOME
// itself as "~" and a path continuing it after "/" or "\" as "~" and the rest. Any other path
// stays as it is.
std::string home_tilde(std::string_view path);

// The path made absolute (a relative one joined to the working folder and cleaned; kept as
// given when that fails), then shown through home_tilde.
std::string folder_display(std::string_view path);

// Empties the list of roots.
void discovery_roots_clear(Store_State& store);

// Makes `path` the only root, as a folder of projects.
void discovery_roots_set(Store_State& store, std::string_view path);

// Adds the folders the user dropped or chose, each unless it is in the list already (by
// resolved, cleaned path), classed as discovery_root_is_project classes it. The caller reloads
// without animation, renews the watch signature and saves the settings when any was added
// (shell/store_steps.h).
struct Roots_Added {
    size_t added = 0;
    // The status line as the last folder leaves it: "%s is already in the list", or "" for
    // one added; none without folders.
    std::optional<std::string> status;
};
Roots_Added discovery_roots_add_all(Store_State& store, const std::vector<std::string>& paths);

// How a new root is classed: one project when it has the tasks folder or a ".git" entry, can
// be listed, and none of its visible sub-folders has the tasks folder of its own.
bool discovery_root_is_project(std::string_view path, std::string_view tasks_folder);

// The tasks folder a user typed, checked and cleaned: trimmed, relative, inside the project
// ("docs//tasks/" gives "docs/tasks"). False for an empty text, one beginning with "/" or
// "~", ".", or one that leaves the project through "..".
bool tasks_folder_clean(std::string_view text, std::string* out);

// Removes the root at `index` unless there is none there or it is the last one. True when
// removed: the caller reloads, renews the watch signature and saves the settings.
bool discovery_roots_remove(Store_State& store, int64_t index);

// The tasks folder followed by "/", for hints that name where task files go.
std::string tasks_folder_prefix(const Store_State& store);

}  // namespace varnel
