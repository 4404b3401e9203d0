// tests/varnel/shell/frame_series.h: what the frame benchmarks share: a series of frame
// timings with its median, best and peak and their printed line, the element of a key in a
// build, and the generated project of many open and closed tasks the List is timed over.
#pragma once
#include <algorithm>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "base/format.h"
#include "base/fs.h"
#include "ui/element.h"
#include "varnel/shell/bench_rig.h"

namespace frame_series {

struct Series {
    std::vector<double> total, build, paint, compose;
    void add(const varnel::Frame_Timings& t) {
        total.push_back(varnel::bench_ms(t.total()));
        build.push_back(varnel::bench_ms(t.build));
        paint.push_back(varnel::bench_ms(t.paint));
        compose.push_back(varnel::bench_ms(t.compose));
    }
};

inline double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}
inline double best(const std::vector<double>& v) { return v.empty() ? 0 : *std::min_element(v.begin(), v.end()); }
inline double peak(const std::vector<double>& v) { return v.empty() ? 0 : *std::max_element(v.begin(), v.end()); }

inline void print(const char* name, const Series& s) {
    std::printf("  %-30s median %7.3f ms  best %7.3f  peak %7.3f  (build %.3f  paint %.3f  compose %.3f)  %zu frames\n",
                name, median(s.total), best(s.total), peak(s.total), median(s.build), median(s.paint), median(s.compose),
                s.total.size());
}

// The element of a key in the last build, depth first.
inline ui::Element* find_key(ui::Element* e, std::string_view key) {
    if (!e) return nullptr;
    if (e->key == key) return e;
    for (ui::Element* c = e->children.head; c; c = c->node.next)
        if (ui::Element* found = find_key(c, key)) return found;
    return nullptr;
}

// A project "big" under `root` of `open` open and `closed` closed tasks with short bodies and
// wrapping titles, a fifth of them waiting on the task before.
inline bool write_big_project(const std::string& root, int open, int closed) {
    const std::string tasks = root + "/big/docs/tasks";
    if (base::make_folders(tasks) != 0) return false;
    const char* statuses[] = {"proposed", "ready", "in-progress"};
    const char* areas[] = {"ui", "store", "net", "docs"};
    for (int i = 1; i <= open + closed; i++) {
        const bool done = i > open;
        const std::string blocked = i % 5 == 0 ? base::format(", \"blocked_by\": [%d]", i - 1) : std::string();
        const std::string finished = done ? base::format(", \"finished\": \"2025-04-%02d\"", 1 + i % 28) : std::string();
        const std::string text = base::format(
            "---\n{\"id\": %d, \"title\": \"Task %d of the %s work, with a title long enough to wrap\", "
            "\"status\": \"%s\", \"area\": \"%s\", \"hardness\": \"medium\", \"created\": \"2025-03-1%d\"%s%s}\n---\n"
            "Body of task %d.\n",
            i, i, areas[i % 4], done ? "done" : statuses[i % 3], areas[i % 4], i % 10, blocked.c_str(),
            finished.c_str(), i);
        if (base::write_entire_file(base::format("%s/%05d-task.md", tasks.c_str(), i), text) != 0) return false;
    }
    return true;
}

}  // namespace frame_series
