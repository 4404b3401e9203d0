// varnel/shell/bench.cpp: the benchmark modes' table and size arguments, their shared frame,
// and the scroll and search benchmarks.
#include "varnel/shell/bench.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "base/arena.h"
#include "base/clock.h"
#include "base/format.h"
#include "base/number.h"
#include "ui/paint.h"
#include "ui/scroll.h"
#include "varnel/app_state.h"
#include "varnel/shell/app_build.h"
#include "varnel/shell/bench_rig.h"
#include "varnel/shell/dialogs.h"
#include "varnel/shell/render_config.h"
#include "varnel/shell/window_build.h"
#include "varnel/store/search.h"
#include "varnel/store/watch.h"

namespace varnel {

namespace {

// Each row ties a command-line argument to the function that runs it. The functions share one
// signature, so a new mode needs only a row here and a matching function.
constexpr Bench_Option options[] = {
    {"--bench-scroll", run_scroll_bench},
    {"--bench-views", run_view_bench},
    {"--bench-close", run_close_bench},
    {"--bench-search", run_search_bench},
};

constexpr std::string_view scroll_failure = "Varnel could not run its scroll benchmark";
constexpr std::string_view search_failure = "Varnel could not run its search benchmark";

// Warm frames are numbered below zero in the loop and stay out of the averages.
constexpr int64_t scroll_warm_frames = 3;
constexpr int64_t scroll_frames = 240;
constexpr float scroll_wheel_step = 6;
constexpr int64_t search_runs = 50;
constexpr std::string_view search_queries[] = {"search", "preview task", "connections preview", "the", "a", "zzzz"};

// A text in double quotes with its quotes and backslashes escaped.
std::string quoted(std::string_view text) {
    std::string out = "\"";
    // Each quote or backslash gets a backslash before it, so a"b comes out as "a\"b".
    for (char c : text) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    out += '"';
    return out;
}

// The task with the longest text among each project's first n tasks, n its open count (open
// tasks come first in a project's order); only a strictly longer text replaces the choice.
struct Longest {
    // Both indices stay -1 and bytes stays 0 when no open task has text, and the caller tests
    // bytes to learn that.
    int64_t project = -1, task = -1;
    size_t bytes = 0;
};
Longest longest_open_text(const Snapshot& snapshot) {
    Longest best;
    for (size_t p = 0; p < snapshot.projects.size(); p++) {
        const Project& project = snapshot.projects[p];
        size_t open = 0;
        for (const Task& task : project.tasks)
            if (!status_is_closed(task.fields.status)) open++;
        // The second bound on t is only a guard, as the open count can't exceed the number of
        // tasks. Of two texts of equal length the earlier one is kept.
        for (size_t t = 0; t < open && t < project.tasks.size(); t++)
            if (project.tasks[t].text.size() > best.bytes) best = {int64_t(p), int64_t(t), project.tasks[t].text.size()};
    }
    return best;
}

// The largest value and the sum of one figure over the measured frames.
struct Figure {
    // Starting the peak at 0 works because the figures are elapsed times, which aren't negative.
    int64_t total = 0, peak = 0;
    void add(int64_t ns) {
        total += ns;
        if (ns > peak) peak = ns;
    }
};

}  // namespace

const Bench_Option* bench_option_find(std::string_view argument) {
    // The whole argument must match, so a prefix or a name with a value attached finds nothing.
    for (const auto& option : options)
        if (option.name == argument) return &option;
    return nullptr;
}

Bench_Size bench_size_parse(std::span<const std::string_view> args) {
    Bench_Size size;
    // The three sizes sit at positions 2 to 4, so with fewer than five arguments the defaults
    // stand for all of them.
    if (args.size() < 5) return size;
    int64_t value = 0;
    // Each value is judged alone, and one that fails to parse or is too small leaves its default.
    // With 300, 800 and 2 the width stays at its default while the height becomes 800 and the
    // scale 2.
    if (base::parse_int_prefixed(args[2], &value) && value >= 400) size.width = value;
    if (base::parse_int_prefixed(args[3], &value) && value >= 300) size.height = value;
    float scale = 0;
    if (base::parse_float(args[4], &scale) && scale >= 0.5f && scale <= 8.0f) size.scale = scale;
    return size;
}

void bench_saving_off(App_State& app) { app.settings.preferences_path.clear(); }

// ---- the shared frame ----

Bench_Rig::~Bench_Rig() {
    // The order matters: the frame-ahead work goes first, as it was run against the ui context,
    // and the renderer goes last, as the ui context was initialised with it.
    ahead.reset();
    renderer::frame_destroy(&frame);
    if (ui) ui::context_destroy(ui.get());
    renderer::surface_destroy(surface);
    // A renderer whose init failed is not destroyed; bench_rig_open sets the flag only after
    // success.
    if (renderer_ready) renderer::context_destroy(renderer.get());
}

// On failure the rig is left partly built, and its destructor releases what was made. Without a
// surface the rig can run builds but is not set up for painting.
bool bench_rig_open(Bench_Rig& rig, Bench_Fonts fallbacks, float scale, int64_t width, int64_t height, bool surface) {
    rig.renderer = std::make_unique<renderer::Context>();
    if (!renderer::context_init(rig.renderer.get(), render_config(fallbacks, window_raster_threads))) return false;
    rig.renderer_ready = true;
    renderer::set_scale(rig.renderer.get(), scale);
    if (surface) {
        // The surface is sized in scaled pixels, rounded up so that a fractional edge still has a
        // pixel: 1280 at scale 2 gives 2560, and 801 at 1.5 gives 1202.
        rig.surface = renderer::surface_create(int64_t(std::ceil(double(width) * double(scale))),
                                               int64_t(std::ceil(double(height) * double(scale))));
        if (!rig.surface || !rig.surface->pixels) return false;
        // As the window's surface and the renderer's buffers are made before its first frame.
        renderer::surface_populate(rig.surface);
        renderer::prepare(rig.renderer.get(), rig.surface->w, rig.surface->h);
    }
    rig.ui = std::make_unique<ui::Context>();
    ui::context_init(rig.ui.get(), rig.renderer.get());
    // The viewport keeps the unscaled size; only the surface is multiplied by the scale.
    rig.viewport = {0, width, 0, height};
    return true;
}

int64_t bench_now() { return base::monotonic_raw_ns(); }
double bench_ms(int64_t ns) { return double(ns) / 1e6; }

// Runs one frame as build, paint and compose, with a clock reading between the stages so that each
// figure starts where the last one ended. The rig's frame is still readable afterwards, and the
// scroll benchmark counts its commands. The preview pointer is optional.
Frame_Timings bench_one(Bench_Rig& rig, App_State& app, const std::vector<ui::Input_Event>& events,
                        ui::Element** preview) {
    Frame_Timings t;
    // Anything the previous frame left in the temporary arena is gone from here on, so callers
    // must not keep such memory across frames.
    base::temp_arena().reset();
    renderer::begin(rig.renderer.get(), &rig.frame, rig.surface);
    // Read after renderer::begin, so the cost of starting the frame is in none of the three
    // figures.
    int64_t start = bench_now();
    ui::Element* shown = app_build(rig.ui.get(), app, rig.viewport, events, title_height_default);
    int64_t built = bench_now();
    ui::context_paint(rig.ui.get(), &rig.frame);
    int64_t painted = bench_now();
    renderer::end(rig.renderer.get(), &rig.frame);
    int64_t composed = bench_now();
    t.build = built - start;
    t.paint = painted - built;
    t.compose = composed - painted;
    if (preview) *preview = shown;
    return t;
}

Settled bench_settle(Bench_Rig& rig, App_State& app, int64_t most) {
    Settled s;
    // The body runs before the test, so at least one frame is drawn even when most is 0. Frames of
    // 9, 4 and 2 ms give a count of 3 and keep the 9 ms one as the slowest.
    do {
        Frame_Timings t = bench_one(rig, app);
        if (s.frames == 0 || t.total() > s.slowest.total()) s.slowest = t;
        s.frames++;
    } while (ui::context_needs_frame(rig.ui.get()) && s.frames < most);
    return s;
}

void bench_frames(Bench_Rig& rig, App_State& app, int64_t count) {
    // Draws exactly count frames, whether or not the ui context asks for more, unlike
    // bench_settle.
    for (int64_t i = 0; i < count; i++) bench_one(rig, app);
}

bool bench_still(Bench_Rig& rig, App_State& app) {
    if (!rig.ui) return false;
    // Created on first use and then kept, so this and bench_backdrop_ahead share one Frame_Ahead.
    if (!rig.ahead) rig.ahead = std::make_unique<Frame_Ahead>();
    return frame_ahead_home(*rig.ahead, *rig.ui, app, rig.viewport);
}

bool bench_backdrop_ahead(Bench_Rig& rig, const App_State& app) {
    if (!rig.ui) return false;
    if (!rig.ahead) rig.ahead = std::make_unique<Frame_Ahead>();
    return frame_ahead_backdrop(*rig.ahead, *rig.ui, app, rig.viewport);
}

void bench_line(std::string_view label, int64_t total_ns, int64_t peak_ns, int64_t count) {
    // The label is printed with an explicit length because a string_view need not end in a null.
    // Times arrive in nanoseconds: a total of 480,000,000 over 240 frames prints an average of
    // 2.000 ms. A count of 0 prints 0 instead of dividing.
    std::printf("  %-10.*s avg %7.3f ms   peak %7.3f ms\n", int(label.size()), label.data(),
                count > 0 ? bench_ms(total_ns) / double(count) : 0.0, bench_ms(peak_ns));
}

void bench_frame_line(std::string_view label, const Frame_Timings& t) {
    std::printf("  %-26.*s build %7.2f  paint %6.2f  compose %7.2f  total %7.2f ms\n", int(label.size()), label.data(),
                bench_ms(t.build), bench_ms(t.paint), bench_ms(t.compose), bench_ms(t.total()));
}

bool bench_fail(std::string_view message) {
    // Flushed first so that results already printed come out before the error. The result is
    // always false, which lets a caller report and return in one statement.
    std::fflush(stdout);
    std::fprintf(stderr, "%.*s\n", int(message.size()), message.data());
    return false;
}

// ---- scrolling a long task body ----

bool run_scroll_bench(App_State& app, std::span<const std::string_view>, Bench_Fonts fallbacks) {
    app.views.view_mode = View_Mode::List;
    // The longest open text, else the selection restored at start.
    Longest longest = longest_open_text(app.store.snapshot);
    if (longest.bytes > 0) {
        app.store.selected_project = longest.project;
        app.store.selected_task = longest.task;
    }
    app.views.preview_restore_y = 0;
    app.views.preview_restore_pending = true;
    const Project* project = selected_project_of(app.store);
    const Task* task = project ? project_task(*project, app.store.selected_task) : nullptr;
    // Covers both a missing project and a missing task, so project and task can be used freely
    // below.
    if (!task) {
        bench_fail("Varnel found no task to benchmark.");
        return bench_fail(scroll_failure);
    }

    constexpr int64_t width = 1280, height = 760;
    constexpr float scale = 2;
    Bench_Rig rig;
    if (!bench_rig_open(rig, fallbacks, scale, width, height)) return bench_fail(scroll_failure);

    Figure watch, build, paint, compose;
    int64_t cold_build = 0, commands = 0;
    ui::Point centre;
    float direction = 1;
    // The count runs from -3 to 239: three warm frames, then 240 measured ones.
    for (int64_t n = -scroll_warm_frames; n < scroll_frames; n++) {
        const bool measured = n >= 0;
        base::temp_arena().reset();
        int64_t start = bench_now();
        // Timed on its own and apart from the build; the result is not used, only the time it
        // took.
        watch_roots_signature(app.store);
        int64_t watched = bench_now() - start;
        std::vector<ui::Input_Event> events;
        // Warm frames send no wheel. They also supply the preview's centre, which the first
        // measured wheel needs as its position.
        if (measured) {
            ui::Input_Event wheel;
            wheel.kind = ui::Input_Event_Kind::Wheel;
            wheel.position = centre;
            wheel.delta_y = direction * scroll_wheel_step;
            events.push_back(wheel);
        }
        ui::Element* preview = nullptr;
        Frame_Timings t = bench_one(rig, app, events, &preview);
        // Only the very first frame counts as cold, since later ones can reuse what it prepared.
        if (n == -scroll_warm_frames) cold_build = t.build;
        if (measured) {
            watch.add(watched);
            build.add(t.build);
            paint.add(t.paint);
            compose.add(t.compose);
            commands += int64_t(rig.frame.prepared.commands.size());
        }
        // The next wheel goes to the middle of the preview; without one there is nothing to scroll.
        if (!preview) return bench_fail(scroll_failure);
        const ui::Rect& box = preview->bounds;
        centre = {box.l + (box.r - box.l) / 2, box.t + (box.b - box.t) / 2};
        const ui::Scroll_Session* session = ui::context_scroll_session(rig.ui.get(), preview->id);
        // The furthest scroll offset: content 3000 high in a viewport of 700 gives 2300. Content
        // shorter than the viewport gives 0, not a negative number.
        const double largest = std::max<double>(double(session->content_height - ui::rect_height(session->viewport)), 0);
        // The wheel turns round at either end, so the preview keeps moving for the whole run. If
        // the content fits, both tests hold and the second one leaves the direction at 1.
        if (session->target_y >= largest) direction = -1;
        if (session->target_y <= 0) direction = 1;
    }

    std::printf("Scroll benchmark: %s / %s (%d bytes), %dx%d @ %.1fx, %d frames\n", project->name.c_str(),
                task->label.c_str(), int(longest.bytes), int(width), int(height), double(scale), int(scroll_frames));
    std::printf("  cold build %7.3f ms (first frame, nothing wrapped yet)\n", bench_ms(cold_build));
    bench_line("watch", watch.total, watch.peak, scroll_frames);
    bench_line("build", build.total, build.peak, scroll_frames);
    bench_line("paint", paint.total, paint.peak, scroll_frames);
    bench_line("compose", compose.total, compose.peak, scroll_frames);
    // A whole-number average: the division drops the remainder.
    std::printf("  commands   avg %7d\n", int(commands / scroll_frames));
    std::fflush(stdout);
    return true;
}

// ---- the task search ----

bool run_search_bench(App_State& app, std::span<const std::string_view>, Bench_Fonts fallbacks) {
    int64_t tasks = 0, bytes = 0;
    for (const Project& project : app.store.snapshot.projects) {
        tasks += int64_t(project.tasks.size());
        for (const Task& task : project.tasks) bytes += int64_t(task.text.size());
    }
    std::printf("Search benchmark: %d projects, %d tasks, %lld bytes, %d runs per query\n",
                int(app.store.snapshot.projects.size()), int(tasks), static_cast<long long>(bytes), int(search_runs));
    // One vector serves every run, so after the inner loop it holds the last run's results, whose
    // count goes into the label.
    std::vector<Search_Result> results;
    search_marks_fill(&app.store.snapshot);  // as the window's search has them
    for (std::string_view query : search_queries) {
        Figure run;
        for (int64_t i = 0; i < search_runs; i++) {
            int64_t start = bench_now();
            search_run(app.store.snapshot, query, true, app.store.selected_project, &results);
            run.add(bench_now() - start);
            // Reset after the time is taken, so clearing the arena isn't charged to the search.
            base::temp_arena().reset();
        }
        // The width of 21 fits the longest query, "connections preview", with its quotes, which
        // keeps the columns in line.
        std::string label = base::format("%-21s %3d found", quoted(query).c_str(), int(results.size()));
        bench_line(label, run.total, run.peak, search_runs);
    }
    std::fflush(stdout);

    // Typing into the palette: builds only, nothing painted.
    Bench_Rig rig;
    // The false asks for no surface, as app_build is called directly here and nothing is painted.
    if (!bench_rig_open(rig, fallbacks, 2, 1280, 760, false)) return bench_fail(search_failure);
    app.views.view_mode = View_Mode::List;
    // One build before the palette opens and one after it, both untimed, so the typing figure
    // below doesn't include the first layout of the window or of the palette.
    app_build(rig.ui.get(), app, rig.viewport, {}, title_height_default);
    search_open(app);
    app.store.search.scope = Search_Scope::All;
    app_build(rig.ui.get(), app, rig.viewport, {}, title_height_default);
    ui::Input_Event typed;
    typed.kind = ui::Input_Event_Kind::Text_Input;
    typed.text = "search";
    // app_build is called without bench_one, so the arena has to be reset by hand before each
    // timed build.
    base::temp_arena().reset();
    int64_t start = bench_now();
    app_build(rig.ui.get(), app, rig.viewport, {typed}, title_height_default);
    int64_t typing = bench_now() - start;
    Figure rebuild;
    // These builds get no events, so they show what a frame costs while the typed query simply
    // stands. Comparing them with the typing figure separates the cost of handling the new text.
    for (int64_t i = 0; i < search_runs; i++) {
        base::temp_arena().reset();
        start = bench_now();
        app_build(rig.ui.get(), app, rig.viewport, {}, title_height_default);
        rebuild.add(bench_now() - start);
    }
    std::printf("  typing %s: build %7.3f ms (runs the query)\n", quoted("search").c_str(), bench_ms(typing));
    bench_line("rebuild", rebuild.total, rebuild.peak, search_runs);
    std::fflush(stdout);
    return true;
}

}  // namespace varnel
