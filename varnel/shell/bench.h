// varnel/shell/bench.h: the headless benchmarks of the command line - scrolling a long task
// body, switching views, closing a task with its move animation, and the task search - run
// on the user's own projects against a surface in memory, timed on the raw monotonic clock
// and printed on standard output. They never write the settings file.
#pragma once
#include <cstdint>
#include <span>
#include <string_view>

#include "renderer/renderer.h"

namespace varnel {

struct App_State;

using Bench_Fonts = std::span<const renderer::Fallback_Font>;

// One benchmark mode: its option and its run, false after its failure message.
struct Bench_Option {
    std::string_view name;
    bool (*run)(App_State& app, std::span<const std::string_view> args, Bench_Fonts fallbacks);
};

// The mode of a command-line argument, or none.
const Bench_Option* bench_option_find(std::string_view argument);

// The layout size of "--bench-views" and "--bench-close": with the option and at least three
// more arguments, width (an integer of at least 400, else 1280), height (at least 300, else
// 760) and scale (0.5 to 8, else 2), each on its own; with fewer, 1280 x 760 at 2.
struct Bench_Size {
    int64_t width = 1280;
    int64_t height = 760;
    float scale = 2;
};
// `args` is the whole command line, the program first and the option second.
Bench_Size bench_size_parse(std::span<const std::string_view> args);

// Switches saving off for the run: whatever a benchmark sets (view, grouping, folds) stays
// in memory and the settings file is left as it was.
void bench_saving_off(App_State& app);

// The four runs. Each prints its figures; false after printing its failure message.
bool run_scroll_bench(App_State& app, std::span<const std::string_view> args, Bench_Fonts fallbacks);
bool run_view_bench(App_State& app, std::span<const std::string_view> args, Bench_Fonts fallbacks);
bool run_close_bench(App_State& app, std::span<const std::string_view> args, Bench_Fonts fallbacks);
bool run_search_bench(App_State& app, std::span<const std::string_view> args, Bench_Fonts fallbacks);

}  // namespace varnel
