// tests/ui/ui_bench.cpp: build + layout + paint of a tree of about 5,000 elements (a long
// scrolled list of rows with labels and a dialog on top), per frame, without the raster.
// Run by hand: target/bench/ui_bench [frames]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "demo_tree.h"
#include "ui_fixture.h"

int main(int argc, char** argv) {
    const int frames = argc > 1 ? std::atoi(argv[1]) : 300;
    ui_test::Fixture f(1280, 760, 2.0f);
    ui_test::Demo_Options options;
    options.rows = 1000;  // 5 elements a row
    int64_t elements = 0;
    auto build = [&](ui::Context* ctx) { ui_test::build_demo(ctx, options); };
    std::vector<double> times;
    times.reserve(size_t(frames));
    for (int i = 0; i < frames; i++) {
        // Scroll a little every frame, as a user reading down the list would.
        f.wheel(400, 400, 0, 40);
        const auto start = std::chrono::steady_clock::now();
        f.step(build);
        const auto end = std::chrono::steady_clock::now();
        times.push_back(std::chrono::duration<double, std::milli>(end - start).count());
    }
    auto count = [](auto&& self, const ui::Element* e) -> int64_t {
        int64_t n = 1;
        for (const ui::Element* c = e->children.head; c; c = c->node.next) n += self(self, c);
        return n;
    };
    elements = count(count, f.ui->root);
    std::sort(times.begin(), times.end());
    const double median = times[times.size() / 2];
    const double p90 = times[times.size() * 9 / 10];
    std::printf("ui_bench: %d frames, %lld elements (%zu with ids), %zu commands, arena peak %lld KiB\n", frames,
                (long long)elements, f.ui->id_table.size(), f.commands().size(), (long long)(f.ui->element_arena_peak / 1024));
    std::printf("build + layout + paint per frame: median %.3f ms, p90 %.3f ms, min %.3f ms\n", median, p90,
                times.front());
    return 0;
}
