// varnel/views/task_ids.h: which tasks are the same reads as in the snapshot before, so that what
// a view made of a text (a height, a title's measure, a path's key) is taken over instead of made
// again. (A project's ids sorted for the rows' waits are the store's `Task_Ids`, store/id_index.h.)
#pragma once
#include <cstdint>
#include <vector>

namespace varnel {

struct Task;

// For each of `tasks`, the index of the same read (Task::text_number, 0 matching nothing) in
// `before` (the text numbers of the snapshot before, by task index), or -1.
std::vector<int32_t> same_reads(const std::vector<uint64_t>& before, const std::vector<Task>& tasks);

// The text numbers of the tasks, by task index: the `before` of the next snapshot's same_reads.
std::vector<uint64_t> text_numbers_of(const std::vector<Task>& tasks);

}  // namespace varnel
