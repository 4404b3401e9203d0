// varnel/store/selection.cpp: the multi-selection's passage across a reload.
#include "varnel/store/selection.h"

#include <algorithm>
#include <unordered_map>

#include "varnel/store/store_state.h"

namespace varnel {

namespace {

bool contains(const std::vector<int64_t>& list, int64_t value) {
    return std::find(list.begin(), list.end(), value) != list.end();
}

}  // namespace

void selection_reset(Store_State& store) { store.selection.clear(); }

// Indexes that project_task finds outside the project are skipped, so the list may be shorter than
// the selection; its order is kept.
std::vector<std::string> selection_paths(const Store_State& store) {
    std::vector<std::string> paths;
    const Project* project = selected_project_of(store);
    if (!project) return paths;
    for (int64_t t : store.selection)
        if (const Task* task = project_task(*project, t)) paths.push_back(task->path);
    return paths;
}

// Reads selected_project and selected_task as indexes into the new snapshot, so both must be set
// before this call.
void selection_restore(Store_State& store, const std::vector<std::string>& paths) {
    store.selection.clear();
    if (const Project* project = selected_project_of(store)) {
        const auto& tasks = project->tasks;
        std::unordered_map<std::string_view, int64_t> by_path;
        by_path.reserve(tasks.size());
        // The first task keeps a path that occurs twice, since try_emplace leaves an existing key
        // alone.
        for (size_t t = 0; t < tasks.size(); t++) by_path.try_emplace(tasks[t].path, int64_t(t));
        for (const std::string& path : paths)
            if (auto found = by_path.find(path); found != by_path.end()) store.selection.push_back(found->second);
    }
    // With paths A, B, C and only B still there, one index remains and the selection is cleared;
    // so is a longer one that lacks selected_task.
    if (!contains(store.selection, store.selected_task) || store.selection.size() < 2) selection_reset(store);
}

}  // namespace varnel
