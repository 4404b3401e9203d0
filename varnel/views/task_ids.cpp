// varnel/views/task_ids.cpp: a project's tasks matched to the same reads before.
#include "varnel/views/task_ids.h"

#include <cstdint>
#include <vector>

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
    // The old middle's first index of each number, in a table of open addressing: a map's node
    // for each of a few thousand tasks was made and freed again at every change.
    size_t room = 16;
    while (room < 2 * (old_count - tail - head)) room *= 2;
    std::vector<uint64_t> numbers(room, 0);  // 0: empty (0 names no text)
    std::vector<int32_t> olds(room, -1);
    const auto slot_of = [&](uint64_t number) {
        size_t at = size_t((number * 0x9E3779B97F4A7C15ull) >> 32) & (room - 1);
        while (numbers[at] != 0 && numbers[at] != number) at = (at + 1) & (room - 1);
        return at;
    };
    for (size_t o = head; o < old_count - tail; o++) {
        if (before[o] == 0) continue;
        const size_t at = slot_of(before[o]);
        if (numbers[at] != 0) continue;  // the first index of the number stays
        numbers[at] = before[o];
        olds[at] = int32_t(o);
    }
    for (size_t t = head; t < count - tail; t++) {
        const uint64_t number = tasks[t].text_number;
        if (number == 0) continue;
        const size_t at = slot_of(number);
        if (numbers[at] != 0) from[t] = olds[at];
    }
    return from;
}

std::vector<uint64_t> text_numbers_of(const std::vector<Task>& tasks) {
    std::vector<uint64_t> numbers;
    numbers.reserve(tasks.size());
    for (const Task& task : tasks) numbers.push_back(task.text_number);
    return numbers;
}

}  // namespace varnel
