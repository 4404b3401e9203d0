// varnel/store/id_index.cpp: a project's task ids sorted.
#include "varnel/store/id_index.h"

#include <algorithm>
#include <cstdint>

#include "varnel/store/task.h"

namespace varnel {

namespace {

// Sorts (id, index) pairs made in index order by id, then index. Ids that span no more than a
// few times their count (a project's tasks numbered one by one) are counted into place, each
// id's pairs in the order they come, so by index: the order a sort gives, without its
// comparisons over ten thousand pairs at every change. Others are sorted.
void ids_sort(std::vector<std::pair<int64_t, int64_t>>& pairs) {
    constexpr size_t counted_least = 64;
    const size_t count = pairs.size();
    if (count < counted_least) {
        std::sort(pairs.begin(), pairs.end());
        return;
    }
    int64_t low = pairs[0].first, high = pairs[0].first;
    for (const auto& pair : pairs) {
        low = std::min(low, pair.first);
        high = std::max(high, pair.first);
    }
    const uint64_t span = uint64_t(high) - uint64_t(low);  // as unsigned: no overflow
    if (span > 4 * uint64_t(count) + 1024) {
        std::sort(pairs.begin(), pairs.end());
        return;
    }
    std::vector<uint32_t> starts(size_t(span) + 2, 0);
    for (const auto& pair : pairs) starts[size_t(uint64_t(pair.first) - uint64_t(low)) + 1]++;
    for (size_t i = 1; i < starts.size(); i++) starts[i] += starts[i - 1];
    std::vector<std::pair<int64_t, int64_t>> sorted(count);
    for (const auto& pair : pairs) sorted[starts[size_t(uint64_t(pair.first) - uint64_t(low))]++] = pair;
    pairs.swap(sorted);
}

}  // namespace

Task_Ids task_ids_make(const Project& project) {
    Task_Ids ids;
    ids.live.reserve(project.tasks.size());
    for (size_t t = 0; t < project.tasks.size(); t++) ids.live.push_back({project.tasks[t].fields.id, int64_t(t)});
    ids_sort(ids.live);
    ids.archived.reserve(project.archived.size());
    for (size_t a = 0; a < project.archived.size(); a++) ids.archived.push_back({project.archived[a].fields.id, int64_t(a)});
    ids_sort(ids.archived);
    return ids;
}

std::vector<std::pair<int64_t, int64_t>>::const_iterator task_ids_first(const std::vector<std::pair<int64_t, int64_t>>& list,
                                                                        int64_t id) {
    return std::lower_bound(list.begin(), list.end(), std::pair<int64_t, int64_t>{id, INT64_MIN});
}

}  // namespace varnel
