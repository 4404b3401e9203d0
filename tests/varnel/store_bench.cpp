// tests/varnel/store_bench.cpp: timings of the JSON5 reader and writer and of the task file
// readers, run by hand: store_bench [ITERATIONS].
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "base/fs.h"
#include "base/json.h"
#include "varnel/task.h"

namespace {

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
    for (int i = 0; i < 1000; i++) big += header + ",";
    big += "]";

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
    base::Json_Value value;
    base::json_parse(header, &value);
    measure("json_write header indent 2", n, header.size(), [&] { sink += base::json_text(value, {.indent = 2}).size(); });
    measure("parse_task", n, text.size(), [&] { sink += varnel::parse_task(fixture, text).label.size(); });
    measure("read_task", n, text.size(), [&] { sink += varnel::read_task(fixture).label.size(); });
    measure("read_task_header", n, size_t(fm.body), [&] { sink += varnel::read_task_header(fixture).label.size(); });
    measure("json_parse 1000 headers", n / 1000 + 1, big.size(), [&] {
        base::Json_Value v;
        sink += base::json_parse(big, &v).ok();
    });
    std::printf("(%zu)\n", sink % 10);
    return 0;
}
