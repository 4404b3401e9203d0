// tests/varnel/store_bench.cpp: timings of the JSON5 reader and writer, of the task file
// readers, and of discovery and the folder watch over 100 projects of 100 tasks each in a
// temporary folder; run by hand: store_bench [ITERATIONS].
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/format.h"
#include "base/fs.h"
#include "base/json.h"
#include "varnel/discovery.h"
#include "varnel/task.h"
#include "varnel/task_write.h"
#include "varnel/watch.h"

namespace {

// All iterations are timed as one span and divided, so the printed time is a mean and the clock is
// read only twice. The iteration count must be at least 1, since it is the divisor. The byte count
// is the input of a single step; zero leaves the throughput out. A step over 2000 bytes that takes
// 4000 ns prints 500.0 MB/s.
template <typename F>
void measure(const char* name, int iterations, size_t bytes, F step) {
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < iterations; i++) step();
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    double per = seconds / iterations;
    std::printf("%-28s %10.0f ns/op", name, per * 1e9);
    if (bytes) std::printf("  %8.1f MB/s", double(bytes) / per / 1e6);
    std::printf("\n");
}

// The median of several runs, in milliseconds.
template <typename F>
void median_ms(const char* name, int runs, F step) {
    // Each run is timed on its own, so one slow run shows up in the maximum without moving the
    // median. At least one run is needed, because the middle, first and last entries are read
    // unconditionally. After sorting, 15 runs report index 7 and 51 runs index 25; an even count
    // would take the upper of the two middle values.
    std::vector<double> times;
    for (int i = 0; i < runs; i++) {
        auto start = std::chrono::steady_clock::now();
        step();
        times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(times.begin(), times.end());
    std::printf("%-28s %10.2f ms median of %d (min %.2f, max %.2f)\n", name, times[times.size() / 2], runs,
                times.front(), times.back());
}

// 100 projects of 100 live tasks (89 top-level tasks, a goal file and its 10 members), each
// with "tasks.json" and an archive of 20 closed tasks. Every task is the fixture with its own
// id, status and order.
bool make_projects(const std::string& root, const base::Json_Value& header, std::string_view body) {
    const char* statuses[] = {"proposed", "ready", "in-progress", "done", "canceled"};
    for (int p = 0; p < 100; p++) {
        const std::string tasks = base::format("%s/project-%03d/docs/tasks", root.c_str(), p);
        if (base::make_folders(tasks + "/01-goal") || base::make_folders(tasks + "/archive")) return false;
        // The ids written below end at 120, so 121 is the first free one. Raise it along with the
        // loop bound.
        base::write_entire_file(tasks + "/tasks.json", R"({"next_id": 121})");
        for (int i = 1; i <= 120; i++) {
            base::Json_Value h = base::json_object();
            base::json_add(&h, "id", base::json_int(i));
            base::json_add(&h, "status", base::json_string(statuses[i % 5]));
            // The order steps through all of 0 to 12 before repeating: task 1 gets 7, task 2 gets
            // 1, task 13 gets 0. It therefore disagrees with the file names, and tasks 13 apart
            // share a value.
            base::json_add(&h, "order", base::json_int((i * 7) % 13));
            // The three keys set above are skipped here, so each appears once in the header and
            // the fixture's values don't come back.
            for (const auto& m : header.members)
                if (m.key != "id" && m.key != "status" && m.key != "order") base::json_add(&h, m.key, m.value);
            std::string text = "---\n" + base::json_text(h, {.indent = 2}) + "\n---\n";
            text += body;
            const std::string name = base::format("%04d-task-number-%d.md", i, i);
            // The goal file sits beside the folder of the same name and carries id 90 only in its
            // header. Testing 90 first leaves 91 to 100 for the members; 101 to 120 go to the
            // archive.
            const std::string path = i == 90   ? tasks + "/01-goal.md"
                                     : i < 90  ? tasks + "/" + name
                                     : i <= 100 ? tasks + "/01-goal/" + name
                                                : tasks + "/archive/" + name;
            if (base::write_entire_file(path, text)) return false;
        }
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    const int n = argc > 1 ? std::atoi(argv[1]) : 20000;
    const std::string fixture = VARNEL_FIXTURES "/tasks/0001-full.md";
    std::string text;
    if (base::read_entire_file(fixture, &text)) {
        std::fprintf(stderr, "store_bench: cannot read %s\n", fixture.c_str());
        return 1;
    }
    const varnel::Frontmatter fm = varnel::split_frontmatter(text);
    const std::string header(fm.header);

    // A larger document: many headers in one array.
    std::string big = "[";
    // The last element keeps its comma before the closing bracket, which JSON5 allows.
    for (int i = 0; i < 1000; i++) big += header + ",";
    big += "]";

    // Every step adds something from its result here, and the sum is printed at the end, so the
    // optimizer can't drop the measured calls as unused.
    size_t sink = 0;
    measure("split_frontmatter", n, text.size(), [&] { sink += size_t(varnel::split_frontmatter(text).body); });
    measure("json_parse header", n, header.size(), [&] {
        base::Json_Value v;
        sink += base::json_parse(header, &v).ok();
    });
    measure("read_task_fields", n, header.size(), [&] {
        varnel::Task_Fields f;
        sink += varnel::read_task_fields(header, &f).ok();
    });
    // Parsed once outside the timing: the writer benchmark uses it, and later make_projects takes
    // the generated headers' remaining fields from it.
    base::Json_Value value;
    base::json_parse(header, &value);
    measure("json_write header indent 2", n, header.size(), [&] { sink += base::json_text(value, {.indent = 2}).size(); });
    measure("parse_task", n, text.size(), [&] { sink += varnel::parse_task(fixture, text).label.size(); });
    measure("read_task", n, text.size(), [&] { sink += varnel::read_task(fixture).label.size(); });
    // The rate counts only the bytes ahead of the body, not the whole file.
    measure("read_task_header", n, size_t(fm.body), [&] { sink += varnel::read_task_header(fixture).label.size(); });
    // Far fewer rounds for the large document: 20000 gives 21, and the added one keeps a small
    // argument from giving zero.
    measure("json_parse 1000 headers", n / 1000 + 1, big.size(), [&] {
        base::Json_Value v;
        sink += base::json_parse(big, &v).ok();
    });

    // Discovery and the watch signature over a generated tree.
    std::string tmp = std::getenv("TMPDIR") && *std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp";
    std::string root = tmp + "/store-bench-XXXXXX";
    // mkdtemp replaces the X's inside the string's own buffer, so from here on root names the
    // created folder.
    if (!mkdtemp(root.data())) {
        std::fprintf(stderr, "store_bench: cannot make a folder in %s\n", tmp.c_str());
        return 1;
    }
    if (!make_projects(root, value, std::string_view(text).substr(size_t(fm.body)))) {
        std::fprintf(stderr, "store_bench: cannot write the projects into %s\n", root.c_str());
        base::remove_tree(root);
        return 1;
    }
    const std::vector<varnel::Discovery_Root> roots = {{root, false}};
    size_t tasks = 0, archived = 0;
    // This untimed pass also visits the tree before the first timed run. The generator wrote 10000
    // live files and 2000 archived ones to compare the counts with.
    for (const auto& p : varnel::discover_roots(roots, "").projects) tasks += p.tasks.size(), archived += p.archived.size();
    std::printf("tree: 100 projects, %zu live tasks, %zu archived\n", tasks, archived);
    median_ms("discover_roots", 15, [&] { sink += varnel::discover_roots(roots, "").projects.size(); });
    median_ms("watch_roots_signature", 51, [&] { sink += varnel::watch_roots_signature(roots, ""); });
    const std::string one = root + "/project-000/docs/tasks/0001-task-number-1.md";
    int flip = 0;
    median_ms("task_write", 51, [&] {
        std::string reason;
        // The status alternates, starting with "ready", so each run after the first asks for a
        // different value than the one before it.
        sink += varnel::task_write({.path = one, .status = (flip++ % 2) ? "done" : "ready"}, "2026-03-04", &reason);
    });
    base::remove_tree(root);

    std::printf("(%zu)\n", sink % 10);
    return 0;
}
