// tests/varnel/shell/frames_bench.cpp: frame costs of the main window measured the way the
// "--bench-" modes measure (build, paint and compose on the raw monotonic clock, a surface in
// memory, no present), each kind as its 50th and 99th percentile and worst frame: an idle
// frame and a hover moving over the toolbar; the view switches of "--bench-views" repeated
// (the first frame into each view after a reload has changed the snapshot, the first Board
// and Plan frames among them, the first frame into a view already built, the slide's frames,
// and the build of Home ahead that the driver
// runs on a still window), a board column folding and the board
// regrouping; the project picker's ranking of 10,000 names per keystroke and the frames of
// typing into it over the List view (the List over thousands of tasks is list_bench's); the
// first frames' CPU time over all threads and page faults, which a loaded machine does not
// lengthen as it does their wall time.
// Run by hand on a tree of projects (the demo projects, or varnel/demo/scale_tree.py's):
//   target/bench/frames_bench PROJECTS_FOLDER [first|window|views|palette] [--size=WxH] [--scale=S] [--rounds=N]
//                             [--menu-bar]
// (all parts when none is named). --menu-bar draws the menu bar's row above the title bar, as
// the program's window does; without it the frames are those of a window without one.
#include <stdlib.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "base/format.h"
#include "base/fs.h"
#include "quick_open/quick_open.h"
#include "tests/varnel/shell/frame_series.h"
#include "varnel/app_state.h"
#include "varnel/prefs/preferences.h"
#include "varnel/shell/bench_rig.h"
#include "varnel/shell/dialogs.h"
#include "varnel/shell/program.h"
#include "varnel/shell/project_picker.h"
#include "varnel/store/filter.h"
#include "varnel/store/roots.h"
#include "varnel/views/board.h"
#include "varnel/views/moves.h"
#include "varnel/views/view.h"

namespace {

using varnel::Frame_Timings;

using frame_series::Bench_Args;
using frame_series::Series;
using frame_series::median;
using frame_series::print;

// The aim of every frame of the window while something moves, and of a frame that starts it.
constexpr double frame_aim_ms = 16;

// The window draws the menu bar (--menu-bar), set once by main before any part runs.
bool menu_bar_drawn = false;

// An application over one root, discovered and selected as at start, saving nothing, with the
// menu bar drawn when asked.
void open_app(varnel::App_State& app, const std::string& root) {
    varnel::discovery_roots_set(app.store, root);
    varnel::start_discovery(app);
    varnel::bench_saving_off(app);
    app.shell.menu_bar.drawn = menu_bar_drawn;
}

int64_t task_count(const varnel::App_State& app) {
    int64_t n = 0;
    for (const varnel::Project& p : app.store.snapshot.projects) n += int64_t(p.tasks.size());
    return n;
}

void settle(varnel::Bench_Rig& rig, varnel::App_State& app) { varnel::bench_settle(rig, app, 400); }

bool rig_open(varnel::Bench_Rig& rig, const Bench_Args& a) {
    return varnel::bench_rig_open(rig, {}, a.scale, a.width, a.height);
}

// What a frame cost the process besides its wall time: the CPU time of all its threads (the
// raster's helpers too), which the machine's load does not lengthen, and the page faults.
struct Frame_Cost {
    std::vector<double> cpu_ms, faults;
};

void print_cost(const char* name, const Frame_Cost& c) {
    std::printf("  %-40s cpu p50 %8.3f  worst %8.3f ms (all threads)  page faults p50 %.0f  worst %.0f\n", name,
                median(c.cpu_ms), frame_series::peak(c.cpu_ms), median(c.faults), frame_series::peak(c.faults));
}

// One frame, its cost added to `cost`.
Frame_Timings costed_frame(varnel::Bench_Rig& rig, varnel::App_State& app, Frame_Cost& cost) {
    const auto usage = [] {
        rusage u{};
        getrusage(RUSAGE_SELF, &u);
        return u;
    };
    const auto ms = [](const timeval& t) { return double(t.tv_sec) * 1e3 + double(t.tv_usec) / 1e3; };
    const rusage before = usage();
    const Frame_Timings t = varnel::bench_one(rig, app);
    const rusage after = usage();
    cost.cpu_ms.push_back(ms(after.ru_utime) + ms(after.ru_stime) - ms(before.ru_utime) - ms(before.ru_stime));
    cost.faults.push_back(double(after.ru_minflt - before.ru_minflt + after.ru_majflt - before.ru_majflt));
    return t;
}

// The slowest frames of a run by what they were, to tell a first computation from the load's.
struct Slowest {
    std::vector<std::pair<double, std::string>> frames;  // total ms, what the frame was
    void add(const Frame_Timings& t, std::string what) {
        frames.push_back({varnel::bench_ms(t.total()), std::move(what)});
        std::sort(frames.begin(), frames.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
        if (frames.size() > 6) frames.pop_back();
    }
    void print() const {
        std::printf("  slowest:");
        for (const auto& [ms, what] : frames) std::printf(" %s %.1f ms;", what.c_str(), ms);
        std::printf("\n");
    }
};

// Frames until nothing is asked for, each added to `series` (and to `slowest` as `what` and
// its place in the motion).
void frames_until_settled(varnel::Bench_Rig& rig, varnel::App_State& app, Series& series, Slowest* slowest = nullptr,
                          const std::string& what = {}) {
    for (int64_t frames = 0; ui::context_needs_frame(rig.ui.get()) && frames < 400; frames++) {
        const Frame_Timings t = varnel::bench_one(rig, app);
        series.add(t);
        if (slowest) slowest->add(t, base::format("%s frame %lld", what.c_str(), (long long)frames + 1));
    }
}

void window_frames(const std::string& root, const Bench_Args& a) {
    varnel::App_State app;
    open_app(app, root);
    app.views.view_mode = varnel::View_Mode::List;
    varnel::Bench_Rig rig;
    if (!rig_open(rig, a)) return;
    std::printf("Window frames: %s, %lld tasks, %lldx%lld @ %.1fx\n", root.c_str(), (long long)task_count(app),
                (long long)a.width, (long long)a.height, double(a.scale));
    settle(rig, app);

    // Idle: frames with nothing to do, as the driver's 750 ms frames run them.
    Series idle;
    for (int i = 0; i < 200; i++) idle.add(varnel::bench_one(rig, app));
    print("idle frame (List)", idle);
    std::printf("  %-40s %s; a minute of 80 idle frames costs %.3f %% of a core\n", "after settling",
                ui::context_needs_frame(rig.ui.get()) ? "still animating" : "no frame asked for",
                median(idle.total) * 80 / 60000 * 100);

    // Hover: the pointer moves over the toolbar's right half, 6 pixels a frame, and back.
    Series hover;
    const int32_t right = int32_t(a.width) - 10, left = right - 410;
    for (int round = 0; round < 4; round++)
        for (int32_t x = left; x <= right; x += 6) {
            ui::Input_Event move;
            move.kind = ui::Input_Event_Kind::Pointer_Move;
            move.position = {round % 2 ? left + right - x : x, 17};
            hover.add(varnel::bench_one(rig, app, {move}));
        }
    print("hover over the toolbar", hover, frame_aim_ms);
}

// The first frame of a window, as the start draws it: a fresh renderer, its buffers prepared
// for the window's size, and the List built over the discovered store. Each round opens a new
// window, so that nothing is kept from the one before; the rounds take turns with and without
// the backdrop's glow made ahead, as the start makes it beside discovery (timed apart).
void first_frames(const std::string& root, const Bench_Args& a, int rounds) {
    varnel::App_State app;
    open_app(app, root);
    app.views.view_mode = varnel::View_Mode::List;
    std::printf("First frames of a window: %s, %lld tasks, %lldx%lld @ %.1fx, %d rounds each\n", root.c_str(),
                (long long)task_count(app), (long long)a.width, (long long)a.height, double(a.scale), rounds);
    Series first[2], ahead;
    Frame_Cost cost[2];
    for (int round = 0; round < 2 * rounds; round++) {
        const int made = round % 2;
        varnel::Bench_Rig rig;
        if (!rig_open(rig, a)) return;
        if (made) {
            const int64_t start = varnel::bench_now();
            varnel::bench_backdrop_ahead(rig, app);
            ahead.add({varnel::bench_now() - start, 0, 0});
        }
        first[made].add(costed_frame(rig, app, cost[made]));
    }
    print("first frame of a window (List)", first[0], frame_aim_ms);
    print("  the backdrop's glow made ahead", first[1], frame_aim_ms);
    print("the backdrop's glow made ahead", ahead);
    print_cost("first frame of a window (List)", cost[0]);
    print_cost("  the backdrop's glow made ahead", cost[1]);
}

// The board regrouped the way the group button does it.
void regroup(varnel::App_State& app, varnel::Board_Group group) {
    app.views.board.group = group;
    if (app.views.moves.paints != 0) app.views.moves.armed = true;
    varnel::board_focus_reset(app);
    app.shell.rebuild = true;
}

// The view switches repeated: in each round the snapshot's generation is counted up first,
// as a reload that changed a file does, so that the first visit of each view finds none of
// its models kept; the second visit of the round finds them.
void view_frames(const std::string& root, const Bench_Args& a, int rounds) {
    varnel::App_State app;
    open_app(app, root);
    app.views.view_mode = varnel::View_Mode::List;
    varnel::Bench_Rig rig;
    if (!rig_open(rig, a)) return;
    std::printf("View switches: %s, %lld tasks in %zu projects, %lldx%lld @ %.1fx, %d rounds\n", root.c_str(),
                (long long)task_count(app), app.store.snapshot.projects.size(), (long long)a.width,
                (long long)a.height, double(a.scale), rounds);
    settle(rig, app);
    using varnel::View_Mode;
    const View_Mode order[] = {View_Mode::Home, View_Mode::List, View_Mode::Board, View_Mode::Plan,
                               View_Mode::Timeline, View_Mode::List};
    Series first_home, first_other, kept, first_board, first_plan, slide, ahead;
    // What the frame driver does between frames while the window is still (Home's glows made
    // before a switch to it), timed where it built.
    const auto still = [&] {
        const int64_t start = varnel::bench_now();
        if (varnel::bench_still(rig, app)) ahead.add({varnel::bench_now() - start, 0, 0});
    };
    const int64_t kept_before = rig.renderer->gradient_bytes;
    still();
    const int64_t kept_after = rig.renderer->gradient_bytes;
    Frame_Cost first_home_cost, first_other_cost;
    Slowest slowest;
    for (int round = 0; round < rounds; round++) {
        app.store.snapshot_generation++;
        still();
        for (int visit = 0; visit < 2; visit++)
            for (View_Mode mode : order) {
                varnel::view_mode_set(app, mode);
                Frame_Cost unused;
                const Frame_Timings t = costed_frame(
                    rig, app, visit == 1 ? unused : mode == View_Mode::Home ? first_home_cost : first_other_cost);
                if (visit == 1) kept.add(t);
                else if (mode == View_Mode::Home) first_home.add(t);
                else first_other.add(t);
                if (mode == View_Mode::Board && visit == 0) first_board.add(t);
                if (mode == View_Mode::Plan && visit == 0) first_plan.add(t);
                const std::string what = base::format("round %d visit %d %s", round + 1, visit + 1,
                                                      std::string(varnel::view_mode_word(mode)).c_str());
                slowest.add(t, what + " first");
                frames_until_settled(rig, app, slide, &slowest, what + " slide");
                varnel::bench_frames(rig, app, 5);
                still();
            }
    }
    print("first frame into Home (new snapshot)", first_home, frame_aim_ms);
    print("first frame into another view (new)", first_other, frame_aim_ms);
    print("  of them the first Board frame", first_board, frame_aim_ms);
    print("  of them the first Plan frame", first_plan, frame_aim_ms);
    std::printf("  %-40s", "first Board frames, round by round");
    for (double ms : first_board.total) std::printf(" %.1f", ms);
    std::printf(" ms\n");
    print("first frame into a view (models kept)", kept, frame_aim_ms);
    print("view slide frames", slide, frame_aim_ms);
    std::printf("  %-40s", "first frames into Home, round by round");
    for (double ms : first_home.total) std::printf(" %.1f", ms);
    std::printf(" ms\n");
    print("Home built ahead on the still window", ahead);
    std::printf("  %-40s %.1f MB before the first build ahead, %.1f MB after\n", "kept glow images over the List",
                double(kept_before) / 1048576.0, double(kept_after) / 1048576.0);
    print_cost("first frame into Home (new snapshot)", first_home_cost);
    print_cost("first frame into another view (new)", first_other_cost);
    slowest.print();

    // Folding the first column and unfolding it, every frame of the fold's motion.
    varnel::view_mode_set(app, View_Mode::Board);
    settle(rig, app);
    if (const varnel::Project* project = varnel::selected_project_of(app.store)) {
        const std::string status = project->statuses.empty() ? std::string("proposed") : project->statuses.front();
        Series fold;
        for (int pass = 0; pass < rounds; pass++)
            for (bool collapsed : {true, false}) {
                varnel::board_column_fold(app, status, collapsed);
                fold.add(varnel::bench_one(rig, app));
                frames_until_settled(rig, app, fold);
                varnel::bench_frames(rig, app, 5);
            }
        print("folding a column (every frame)", fold, frame_aim_ms);
    }
    Series regrouping;
    for (int pass = 0; pass < rounds; pass++)
        for (varnel::Board_Group group : {varnel::Board_Group::Readiness, varnel::Board_Group::Status}) {
            regroup(app, group);
            regrouping.add(varnel::bench_one(rig, app));
            frames_until_settled(rig, app, regrouping);
            varnel::bench_frames(rig, app, 5);
        }
    print("regrouping the board (every frame)", regrouping, frame_aim_ms);
}

// 10,000 project names of a few shapes, so that a query meets prefixes, inner matches and
// scattered letters.
std::vector<std::string> generated_names() {
    const char* words[] = {"store", "api", "web-client", "docs", "payments", "search", "mobile", "infra"};
    std::vector<std::string> names;
    for (int i = 0; i < 10000; i++)
        names.push_back(base::format("%s-%s-%04d", words[i % 8], words[(i / 8) % 8], i));
    return names;
}

// The picker's ranking per keystroke: the query typed letter by letter, each step ranking
// every name (quick_open::rank alone, then picker_rows over a snapshot of the same names).
void rank_keystrokes() {
    const std::vector<std::string> names = generated_names();
    const std::string_view queries[] = {"s", "st", "sto", "stor", "store", "store-", "store-w", "swc9"};
    std::printf("Project picker: 10,000 names, the query typed letter by letter\n");
    Series rank;
    volatile int64_t sink = 0;
    for (int round = 0; round < 20; round++)
        for (std::string_view q : queries) {
            const int64_t start = varnel::bench_now();
            int64_t matched = 0;
            for (const std::string& name : names) matched += quick_open::rank(name, q) >= 0;
            sink = sink + matched;
            rank.add({varnel::bench_now() - start, 0, 0});
        }
    print("rank 10,000 names", rank);

    varnel::App_State app;
    for (const std::string& name : names) {
        varnel::Project project;
        project.name = name;
        project.path = "/p/" + name;
        app.store.snapshot.projects.push_back(std::move(project));
    }
    Series rows;
    for (int round = 0; round < 20; round++)
        for (std::string_view q : queries) {
            const int64_t start = varnel::bench_now();
            sink = sink + int64_t(varnel::picker_rows(app, q).size());
            rows.add({varnel::bench_now() - start, 0, 0});
        }
    print("picker_rows over 10,000", rows);
}

// Frames with the project picker open over the List view: typing a letter, then Backspace.
void palette_frames(const std::string& root, const Bench_Args& a) {
    varnel::App_State app;
    open_app(app, root);
    app.views.view_mode = varnel::View_Mode::List;
    varnel::Bench_Rig rig;
    if (!rig_open(rig, a)) return;
    std::printf("Palette over the List view: %s, %zu projects, %lldx%lld @ %.1fx\n", root.c_str(),
                app.store.snapshot.projects.size(), (long long)a.width, (long long)a.height, double(a.scale));
    settle(rig, app);
    varnel::picker_open(app);
    settle(rig, app);
    Series open;
    for (int i = 0; i < 100; i++) open.add(varnel::bench_one(rig, app));
    print("palette open, idle", open);
    Series typing;
    uint64_t dirty = 0, tiles = 0, full = 0;
    for (int i = 0; i < 100; i++) {
        ui::Input_Event e;
        if (i % 2 == 0) {
            e.kind = ui::Input_Event_Kind::Text_Input;
            e.text = std::string(1, char('a' + (i / 2) % 26));
        } else {
            e.kind = ui::Input_Event_Kind::Key_Down;
            e.key = ui::Key::Backspace;
        }
        typing.add(varnel::bench_one(rig, app, {e}));
        const renderer::Stats& stats = rig.renderer->last_stats;
        dirty += stats.dirty_tiles;
        tiles = stats.tile_count;
        full += stats.full_raster_frames;
    }
    print("palette keystroke frame", typing, frame_aim_ms);
    std::printf("  %-40s %llu of %llu tiles a frame; %llu full rasters\n", "repainted", (unsigned long long)(dirty / 100),
                (unsigned long long)tiles, (unsigned long long)full);
}

}  // namespace

int main(int argc, char** argv) {
    Bench_Args a = frame_series::bench_args(argc, argv);
    int rounds = 6;
    std::vector<std::string> rest;
    for (const std::string& arg : a.rest)
        if (arg.rfind("--rounds=", 0) == 0)
            rounds = std::max(1, std::atoi(arg.c_str() + 9));
        else if (arg == "--menu-bar")
            menu_bar_drawn = true;
        else
            rest.push_back(arg);
    if (rest.empty() || !base::is_folder(rest[0])) {
        std::fprintf(stderr,
                     "usage: frames_bench PROJECTS_FOLDER [first|window|views|palette] [--size=WxH] [--scale=S] [--rounds=N]\n"
                     "                    [--menu-bar]\n");
        return 2;
    }
    const std::string part = rest.size() > 1 ? rest[1] : "";
    if (menu_bar_drawn) std::printf("With the menu bar drawn above the title bar\n");
    if (part.empty() || part == "first") first_frames(rest[0], a, rounds);
    if (part.empty() || part == "window") window_frames(rest[0], a);
    if (part.empty() || part == "views") view_frames(rest[0], a, rounds);
    if (part.empty() || part == "palette") {
        rank_keystrokes();
        palette_frames(rest[0], a);
    }
    return 0;
}
