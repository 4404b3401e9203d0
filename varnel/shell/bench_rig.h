// varnel/shell/bench_rig.h: what the benchmarks share: the renderer, surface, UI context and
// frame they render into, one timed frame, settling, and their printed lines.
#pragma once
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "renderer/renderer.h"
#include "renderer/surface.h"
#include "ui/context.h"
#include "ui/input.h"
#include "varnel/shell/bench.h"
#include "varnel/shell/frame_ahead.h"

namespace varnel {

// One frame's durations in nanoseconds.
struct Frame_Timings {
    int64_t build = 0, paint = 0, compose = 0;
    int64_t total() const { return build + paint + compose; }
};

// The contexts of a benchmark, freed in reverse order of their making.
struct Bench_Rig {
    std::unique_ptr<renderer::Context> renderer;
    bool renderer_ready = false;
    renderer::Surface* surface = nullptr;
    std::unique_ptr<ui::Context> ui;
    renderer::Frame frame;
    ui::Rect viewport;  // logical pixels
    std::unique_ptr<Frame_Ahead> ahead;  // made by the first bench_still

    Bench_Rig() = default;
    Bench_Rig(const Bench_Rig&) = delete;
    Bench_Rig& operator=(const Bench_Rig&) = delete;
    ~Bench_Rig();
};

// The renderer on the benchmarks' 4 raster threads at the scale, a surface of the viewport's
// size in device pixels (unless `surface` is false) and a UI context. False when the renderer
// or the surface cannot be made.
bool bench_rig_open(Bench_Rig& rig, Bench_Fonts fallbacks, float scale, int64_t width, int64_t height,
                    bool surface = true);

// One frame: the temporary arena reset, the build (title bar 34) with the events, the paint
// and the compose, each timed. `preview` receives the preview's scroll view of the build.
Frame_Timings bench_one(Bench_Rig& rig, App_State& app, const std::vector<ui::Input_Event>& events = {},
                        ui::Element** preview = nullptr);
// Frames while the UI context needs one, at least one and at most `most`; the slowest frame
// (by its total) and the number run.
struct Settled {
    Frame_Timings slowest;
    int64_t frames = 0;
};
Settled bench_settle(Bench_Rig& rig, App_State& app, int64_t most);
// `count` frames, nothing kept.
void bench_frames(Bench_Rig& rig, App_State& app, int64_t count);
// What the frame driver does on a still window between frames (frame_ahead_home); true when
// it built Home ahead.
bool bench_still(Bench_Rig& rig, App_State& app);
// What the start does beside discovery once the window's renderer is made (frame_ahead_backdrop);
// true when it painted.
bool bench_backdrop_ahead(Bench_Rig& rig, const App_State& app);

// The raw monotonic clock in nanoseconds.
int64_t bench_now();
double bench_ms(int64_t ns);

// "  LABEL avg A ms   peak P ms" with the label padded to 10.
void bench_line(std::string_view label, int64_t total_ns, int64_t peak_ns, int64_t count);
// "  LABEL build B  paint P  compose C  total T ms" with the label padded to 26.
void bench_frame_line(std::string_view label, const Frame_Timings& t);
// Prints a failure message on standard error; false.
bool bench_fail(std::string_view message);

}  // namespace varnel
