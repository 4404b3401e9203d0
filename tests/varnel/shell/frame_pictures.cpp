// tests/varnel/shell/frame_pictures.cpp: writes the window's frames as BMP pictures, at rest and
// in motion (every frame of the view slides, a board column folding, the board regrouped and
// its cards gliding, a card dragged, Home and the List scrolled by the wheel, the project
// picker fading in and a hover over the toolbar), so that two builds of the renderer can be
// compared byte for byte: frames at rest must not change, and neither must frames in motion
// where the renderer only keeps what it drew before.
// Run by hand: target/tests/frame_pictures PROJECTS_FOLDER OUT_FOLDER [SCALE] [WIDTH HEIGHT]
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/format.h"
#include "base/fs.h"
#include "ui/context.h"
#include "varnel/app_state.h"
#include "varnel/shell/bench_rig.h"
#include "varnel/shell/dialogs.h"
#include "varnel/shell/program.h"
#include "varnel/store/roots.h"
#include "varnel/views/board.h"
#include "varnel/views/move_scene.h"
#include "varnel/views/moves.h"
#include "varnel/views/view.h"

namespace {

using namespace varnel;

struct Pictures {
    Bench_Rig& rig;
    App_State& app;
    std::string folder;
    int written = 0;

    void frame(const std::string& name, const std::vector<ui::Input_Event>& events = {}) {
        bench_one(rig, app, events);
        const std::string path = base::format("%s/%s.bmp", folder.c_str(), name.c_str());
        if (renderer::surface_save_bmp(rig.surface, path) != 0) std::fprintf(stderr, "cannot write %s\n", path.c_str());
        written++;
        // The work the driver does between frames on a still window, here after every frame:
        // the pictures must be the same whether it ran or not.
        bench_still(rig, app);
    }
    // Every frame until nothing is asked for (at most `most`), then the one at rest.
    void motion(const std::string& name, int most = 14) {
        for (int i = 0; i < most && ui::context_needs_frame(rig.ui.get()); i++) frame(base::format("%s-%02d", name.c_str(), i));
        bench_settle(rig, app, 400);
        frame(name + "-rest");
    }
    void switch_to(View_Mode mode, const char* name) {
        view_mode_set(app, mode);
        frame(base::format("%s-%02d", name, 0));
        motion(name);
    }
    void wheel(const char* name, ui::Point at, float dy, int steps) {
        for (int i = 0; i < steps; i++) {
            ui::Input_Event e;
            e.kind = ui::Input_Event_Kind::Wheel;
            e.position = at;
            e.delta_y = dy;
            frame(base::format("%s-w%02d", name, i), {e});
            frame(base::format("%s-w%02d-b", name, i));
        }
        motion(name);
    }
};

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3 || !base::is_folder(argv[1])) {
        std::fprintf(stderr, "usage: frame_pictures PROJECTS_FOLDER OUT_FOLDER [SCALE] [WIDTH HEIGHT]\n");
        return 2;
    }
    const float scale = argc > 3 ? float(std::atof(argv[3])) : 2.0f;
    const int64_t width = argc > 5 ? std::atoi(argv[4]) : 1280, height = argc > 5 ? std::atoi(argv[5]) : 760;
    if (base::make_folders(argv[2]) != 0) return 1;
    App_State app;
    discovery_roots_set(app.store, argv[1]);
    start_discovery(app);
    bench_saving_off(app);
    app.views.view_mode = View_Mode::List;
    Bench_Rig rig;
    if (!bench_rig_open(rig, {}, scale, width, height)) return 1;
    // A clock of frames, so that delays (tooltips, double clicks) fall on the same frame in every run.
    static uint64_t now = 1'000'000'000;
    rig.ui->clock = [](void*) { return now += 16'666'667; };
    Pictures p{rig, app, argv[2]};
    // As the start does beside discovery: the frames lay the backdrop's glow from what was made.
    bench_backdrop_ahead(rig, app);
    bench_settle(rig, app, 400);
    p.frame("list");
    const ui::Point middle{int32_t(width / 2), int32_t(height / 2)};
    p.switch_to(View_Mode::Home, "into-home");
    p.wheel("home-scroll", middle, 40, 3);
    p.wheel("home-scroll-back", middle, -40, 3);
    p.switch_to(View_Mode::Board, "into-board");
    if (const Project* project = selected_project_of(app.store)) {
        const std::string status = project->statuses.empty() ? std::string("proposed") : project->statuses.front();
        board_column_fold(app, status, true);
        p.motion("fold");
        board_column_fold(app, status, false);
        p.motion("unfold");
        // Regrouped, the cards glide to their new places by fractions of a pixel.
        for (Board_Group group : {Board_Group::Readiness, Board_Group::Status}) {
            app.views.board.group = group;
            if (app.views.moves.paints != 0) app.views.moves.armed = true;
            board_focus_reset(app);
            app.shell.rebuild = true;
            p.frame(group == Board_Group::Readiness ? "regroup-00" : "ungroup-00");
            p.motion(group == Board_Group::Readiness ? "regroup" : "ungroup");
        }
        // A card of the first column lifted (it tilts as it rises) and dragged over the next
        // one, the pointer moving by whole pixels, then let go of where it was.
        const Task* lifted = nullptr;
        for (const Task& task : project->tasks)
            if (!lifted && task.fields.status == status) lifted = &task;
        if (lifted) {
            Board_Drag& drag = app.views.board.drag;
            drag = {.active = true, .path = lifted->path, .status = lifted->fields.status, .grab = {20, 20},
                    .height = 62, .target_column = 1, .target_index = 0};
            moves_lift_start(app, lifted->path);
            for (int i = 0; i < 16; i++) {
                drag.point = {int32_t(260 + 9 * i), int32_t(180 + 4 * i - (i % 3))};
                app.shell.rebuild = true;
                p.frame(base::format("drag-%02d", i));
            }
            drag = {};
            app.shell.rebuild = true;
            p.motion("drag-end");
        }
    }
    p.switch_to(View_Mode::Plan, "into-plan");
    p.switch_to(View_Mode::Timeline, "into-timeline");
    p.switch_to(View_Mode::List, "into-list");
    p.wheel("list-scroll", {int32_t(width / 5), int32_t(height / 2)}, 40, 3);
    picker_open(app);
    app.shell.rebuild = true;
    p.motion("picker");
    for (int32_t x = 860; x <= 1270 && x < width; x += 60) {
        ui::Input_Event move;
        move.kind = ui::Input_Event_Kind::Pointer_Move;
        move.position = {x, 17};
        p.frame(base::format("hover-%04d", int(x)), {move});
    }
    std::printf("%d pictures in %s\n", p.written, argv[2]);
    return 0;
}
