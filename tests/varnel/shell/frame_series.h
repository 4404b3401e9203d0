// tests/varnel/shell/frame_series.h: what the frame benchmarks share: a series of frame
// timings with its 50th and 99th percentiles and worst frame and their printed line, the
// size, scale and task count arguments, the element of a key in a build, and the generated
// project of many open and closed tasks the List is timed over.
#pragma once
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "base/format.h"
#include "base/fs.h"
#include "ui/element.h"
#include "varnel/shell/bench_rig.h"

namespace frame_series {

// Frames of one kind, by their totals and parts in milliseconds.
struct Series {
    std::vector<double> total, build, paint, compose;
    void add(const varnel::Frame_Timings& t) {
        total.push_back(varnel::bench_ms(t.total()));
        build.push_back(varnel::bench_ms(t.build));
        paint.push_back(varnel::bench_ms(t.paint));
        compose.push_back(varnel::bench_ms(t.compose));
    }
    void add_ms(double ms) { add_parts(ms, ms, 0, 0); }
    void add_parts(double all, double b, double p, double c) {
        total.push_back(all);
        build.push_back(b);
        paint.push_back(p);
        compose.push_back(c);
    }
};

// The value below which a fraction q of the values lie (nearest rank): q = 0.5 the median,
// 0.99 the 99th percentile; 0 for none.
inline double percentile(std::vector<double> v, double q) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const size_t rank = size_t(std::ceil(q * double(v.size())));
    return v[std::min(v.size(), std::max<size_t>(rank, 1)) - 1];
}
inline double median(const std::vector<double>& v) { return percentile(v, 0.5); }
inline double peak(const std::vector<double>& v) { return v.empty() ? 0 : *std::max_element(v.begin(), v.end()); }

// "  NAME  p50 A  p99 B  worst C ms  (build, paint, compose medians)  N frames"; `aim` > 0
// adds whether the 99th percentile is under it.
inline void print(const char* name, const Series& s, double aim = 0) {
    const double p99 = percentile(s.total, 0.99);
    std::printf("  %-40s p50 %8.3f  p99 %8.3f  worst %8.3f ms  (build %.3f  paint %.3f  compose %.3f)  %zu frames", name,
                median(s.total), p99, peak(s.total), median(s.build), median(s.paint), median(s.compose),
                s.total.size());
    if (aim > 0) std::printf("  [aim %g ms: %s]", aim, p99 < aim ? "met" : "not met");
    std::printf("\n");
}

// What the frame benchmarks are asked for besides their own arguments: "--size=WxH" (logical
// pixels, 1280x760 unless given), "--scale=S" (2 unless given) and "--tasks=N" (the bench's
// own default unless given, 0 here). The other arguments stay in order in `rest`.
struct Bench_Args {
    int64_t width = 1280, height = 760;
    float scale = 2;
    int64_t tasks = 0;
    std::vector<std::string> rest;
};
inline Bench_Args bench_args(int argc, char** argv) {
    Bench_Args a;
    for (int i = 1; i < argc; i++) {
        const std::string arg = argv[i];
        long long w = 0, h = 0;
        if (arg.rfind("--size=", 0) == 0 && std::sscanf(arg.c_str() + 7, "%lldx%lld", &w, &h) == 2 && w >= 400 && h >= 300) {
            a.width = w;
            a.height = h;
        } else if (arg.rfind("--scale=", 0) == 0) {
            a.scale = float(std::atof(arg.c_str() + 8));
            if (!(a.scale >= 0.5f && a.scale <= 8)) a.scale = 2;
        } else if (arg.rfind("--tasks=", 0) == 0) {
            a.tasks = std::atoll(arg.c_str() + 8);
        } else {
            a.rest.push_back(arg);
        }
    }
    return a;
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
