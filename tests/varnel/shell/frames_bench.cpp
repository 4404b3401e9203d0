// tests/varnel/shell/frames_bench.cpp: frame costs of the main window measured the way the
// "--bench-" modes measure (build, paint and compose on the raw monotonic clock, a surface in
// memory, no present): an idle frame, a hover moving over the toolbar and the view slide on a
// tree of projects (the demo projects, say); the project picker's ranking of 10,000 names per
// keystroke and the frames of typing into it over the List view (the List over thousands of
// tasks is list_bench's).
// Run by hand: target/bench/frames_bench PROJECTS_FOLDER [SCALE] [window|palette]
// (both when no part is named).
#include <stdlib.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "base/format.h"
#include "base/fs.h"
#include "varnel/app_state.h"
#include "quick_open/quick_open.h"
#include "tests/varnel/shell/frame_series.h"
#include "varnel/shell/bench_rig.h"
#include "varnel/shell/dialogs.h"
#include "varnel/shell/program.h"
#include "varnel/shell/project_picker.h"
#include "varnel/store/filter.h"
#include "varnel/store/roots.h"
#include "varnel/views/view.h"

namespace {

using varnel::Frame_Timings;

using frame_series::Series;
using frame_series::median;
using frame_series::print;

// An application over one root, discovered and selected as at start, saving nothing.
void open_app(varnel::App_State& app, const std::string& root) {
    varnel::discovery_roots_set(app, root);
    varnel::start_discovery(app);
    varnel::bench_saving_off(app);
}

void settle(varnel::Bench_Rig& rig, varnel::App_State& app) { varnel::bench_settle(rig, app, 400); }

void window_frames(const std::string& root, float scale) {
    varnel::App_State app;
    open_app(app, root);
    app.views.view_mode = varnel::View_Mode::List;
    varnel::Bench_Rig rig;
    if (!varnel::bench_rig_open(rig, {}, scale, 1280, 760)) return;
    std::printf("Window frames: %s, 1280x760 @ %.1fx\n", root.c_str(), double(scale));
    settle(rig, app);

    // Idle: frames with nothing to do, as the driver's 750 ms frames run them.
    Series idle;
    for (int i = 0; i < 200; i++) idle.add(varnel::bench_one(rig, app));
    print("idle frame (List)", idle);
    std::printf("  %-30s %s; a minute of 80 idle frames costs %.3f %% of a core\n", "after settling",
                ui::context_needs_frame(rig.ui.get()) ? "still animating" : "no frame asked for",
                median(idle.total) * 80 / 60000 * 100);

    // Hover: the pointer moves over the toolbar's right half, 6 pixels a frame, and back.
    Series hover;
    for (int round = 0; round < 4; round++)
        for (int64_t x = 860; x <= 1270; x += 6) {
            ui::Input_Event move;
            move.kind = ui::Input_Event_Kind::Pointer_Move;
            move.position = {round % 2 ? 2130 - x : x, 17};
            hover.add(varnel::bench_one(rig, app, {move}));
        }
    print("hover over the toolbar", hover);
    ui::Input_Event away;
    away.kind = ui::Input_Event_Kind::Pointer_Leave;
    varnel::bench_one(rig, app, {away});
    settle(rig, app);

    // The view slide: every frame of each switch until it settles.
    Series slide;
    const varnel::View_Mode order[] = {varnel::View_Mode::Board, varnel::View_Mode::List, varnel::View_Mode::Home,
                                       varnel::View_Mode::List};
    for (int round = 0; round < 3; round++)
        for (varnel::View_Mode mode : order) {
            varnel::view_mode_set(app, mode);
            int64_t frames = 0;
            do {
                slide.add(varnel::bench_one(rig, app));
                frames++;
            } while (ui::context_needs_frame(rig.ui.get()) && frames < 400);
            varnel::bench_frames(rig, app, 10);
        }
    print("view slide frames", slide);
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
void palette_frames(const std::string& root, float scale) {
    varnel::App_State app;
    open_app(app, root);
    app.views.view_mode = varnel::View_Mode::List;
    varnel::Bench_Rig rig;
    if (!varnel::bench_rig_open(rig, {}, scale, 1280, 760)) return;
    std::printf("Palette over the List view: %s, %zu projects, 1280x760 @ %.1fx\n", root.c_str(),
                app.store.snapshot.projects.size(), double(scale));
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
    print("palette keystroke frame", typing);
    std::printf("  %-30s %llu of %llu tiles a frame; %llu full rasters\n", "repainted", (unsigned long long)(dirty / 100),
                (unsigned long long)tiles, (unsigned long long)full);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2 || !base::is_folder(argv[1])) {
        std::fprintf(stderr, "usage: frames_bench PROJECTS_FOLDER [SCALE]\n");
        return 2;
    }
    const float scale = argc > 2 ? float(std::atof(argv[2])) : 2.0f;
    const std::string_view part = argc > 3 ? argv[3] : "";
    if (part.empty() || part == "window") window_frames(argv[1], scale);
    if (part.empty() || part == "palette") {
        rank_keystrokes();
        palette_frames(argv[1], scale);
    }
    return 0;
}
