// varnel/store/id_index.h: a project's task ids sorted once, for looking a blocker up by its id
// instead of walking the project for each.
#pragma once
#include <cstdint>
#include <utility>
#include <vector>

namespace varnel {

struct Project;

// The live tasks' and the archived tasks' (id, index) pairs, each sorted by id, then index.
struct Task_Ids {
    std::vector<std::pair<int64_t, int64_t>> live;
    std::vector<std::pair<int64_t, int64_t>> archived;
};

Task_Ids task_ids_make(const Project& project);

// The first of `list`'s pairs under `id`, or its end.
std::vector<std::pair<int64_t, int64_t>>::const_iterator task_ids_first(const std::vector<std::pair<int64_t, int64_t>>& list,
                                                                        int64_t id);

}  // namespace varnel
