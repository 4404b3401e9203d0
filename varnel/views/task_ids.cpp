// varnel/views/task_ids.cpp: a project's tasks matched to the same reads before.
#include "varnel/views/task_ids.h"

#include <unordered_map>

#include "varnel/store/task.h"

namespace varnel {

// The unchanged runs at both ends are matched first, without a map: a change that moves one
// task shifts the index of every task between its old and new place, but only those.
std::vector<int32_t> same_reads(const std::vector<uint64_t>& before, const std::vector<Task>& tasks) {
    const size_t old_count = before.size(), count = tasks.size();
    std::vector<int32_t> from(count, -1);
    size_t head = 0, tail = 0;
    while (head < old_count && head < count && before[head] != 0 && before[head] == tasks[head].text_number) head++;
    while (tail < old_count - head && tail < count - head && before[old_count - 1 - tail] != 0 &&
           before[old_count - 1 - tail] == tasks[count - 1 - tail].text_number)
        tail++;
    for (size_t i = 0; i < head; i++) from[i] = int32_t(i);
    for (size_t i = 0; i < tail; i++) from[count - 1 - i] = int32_t(old_count - 1 - i);
    if (head + tail == count) return from;
    std::unordered_map<uint64_t, size_t> middle;
    middle.reserve(old_count - tail - head);
    for (size_t o = head; o < old_count - tail; o++)
        if (before[o] != 0) middle.try_emplace(before[o], o);
    for (size_t t = head; t < count - tail; t++)
        if (const auto found = middle.find(tasks[t].text_number); found != middle.end() && tasks[t].text_number != 0)
            from[t] = int32_t(found->second);
    return from;
}

std::vector<uint64_t> text_numbers_of(const std::vector<Task>& tasks) {
    std::vector<uint64_t> numbers;
    numbers.reserve(tasks.size());
    for (const Task& task : tasks) numbers.push_back(task.text_number);
    return numbers;
}

}  // namespace varnel
