// varnel/store/id_index.cpp: a project's task ids sorted.
#include "varnel/store/id_index.h"

#include <algorithm>

#include "varnel/store/task.h"

namespace varnel {

Task_Ids task_ids_make(const Project& project) {
    Task_Ids ids;
    ids.live.reserve(project.tasks.size());
    for (size_t t = 0; t < project.tasks.size(); t++) ids.live.push_back({project.tasks[t].fields.id, int64_t(t)});
    std::sort(ids.live.begin(), ids.live.end());
    ids.archived.reserve(project.archived.size());
    for (size_t a = 0; a < project.archived.size(); a++) ids.archived.push_back({project.archived[a].fields.id, int64_t(a)});
    std::sort(ids.archived.begin(), ids.archived.end());
    return ids;
}

std::vector<std::pair<int64_t, int64_t>>::const_iterator task_ids_first(const std::vector<std::pair<int64_t, int64_t>>& list,
                                                                        int64_t id) {
    return std::lower_bound(list.begin(), list.end(), std::pair<int64_t, int64_t>{id, INT64_MIN});
}

}  // namespace varnel
