// varnel/overview/dashboard.cpp: the Home index.
#include "varnel/overview/dashboard.h"

#include "base/fs.h"
#include "varnel/app_state.h"

namespace varnel {

void home_index_build(Home* home, const App_State& app) {
    home->modified.clear();
    const auto& projects = app.store.snapshot.projects;
    for (size_t p = 0; p < projects.size(); p++) {
        const auto& tasks = projects[p].tasks;
        for (size_t t = 0; t < tasks.size(); t++) {
            const Task& task = tasks[t];
            if (task.fields.running.empty() || status_is_closed(task.fields.status)) continue;
            base::File_Info info;
            if (base::stat_path(task.path, &info)) continue;
            home->modified.push_back({{int64_t(p), int64_t(t)}, info.mtime_ns});
        }
    }
}

}  // namespace varnel
