// varnel/views/task_ids.h: what the views index of a project's tasks once for a snapshot: their
// ids sorted, so that the rows' waits look their blockers up instead of walking the project for
// each; and which tasks are the same reads as in the snapshot before, so that what was made of
// a text (a height, a title's measure, a path's key) is taken over instead of made again.
#pragma once
#include <cstdint>
#include <utility>
#include <vector>

namespace varnel {

struct Project;
struct Task;

// The live tasks' (id, index) sorted by id, then index, and the archived tasks' ids sorted.
struct Task_Ids {
    std::vector<std::pair<int64_t, int32_t>> live;
    std::vector<int64_t> archived;
};

Task_Ids task_ids_make(const Project& project);

// For each of `tasks`, the index of the same read (Task::text_number, 0 matching nothing) in
// `before` (the text numbers of the snapshot before, by task index), or -1.
std::vector<int32_t> same_reads(const std::vector<uint64_t>& before, const std::vector<Task>& tasks);

// The text numbers of the tasks, by task index: the `before` of the next snapshot's same_reads.
std::vector<uint64_t> text_numbers_of(const std::vector<Task>& tasks);

}  // namespace varnel
