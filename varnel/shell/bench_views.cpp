// varnel/shell/bench_views.cpp: the benchmarks of the views' own motion: switching views, the
// board's regrouping and folding, and closing a task with its move animation.
#include <cstdio>
#include <string>

#include "base/arena.h"
#include "base/format.h"
#include "varnel/app_state.h"
#include "varnel/prefs/preferences.h"
#include "varnel/shell/bench_rig.h"
#include "varnel/shell/reload.h"
#include "varnel/store/reload.h"
#include "varnel/views/board.h"
#include "varnel/views/moves.h"
#include "varnel/views/view.h"

namespace varnel {

namespace {

// Times view changes by altering the app state directly and rendering frames through a Bench_Rig,
// with no input events sent. The view run switches modes, then regroups and folds the board, with
// warm frames in between to keep one change's motion out of the next figure. The close run selects
// the project with the most open tasks and, for each view and motion mode, reloads, settles,
// closes one task in memory, times frames until the motion ends and puts the status back. Neither
// run restores the view it found.
constexpr std::string_view view_failure = "Varnel could not run its view benchmark";
constexpr std::string_view close_failure = "Varnel could not run its close benchmark";

constexpr int64_t warm_frames = 40;
constexpr int64_t settle_views_most = 40;
// Bounds both the settling and the measured loop of close_pass, so motion that never ends cannot
// hang the run.
constexpr int64_t settle_close_most = 400;
constexpr int64_t fold_after_frames = 5;

// Runs `count` frames and prints the last one.
void frames_print_last(Bench_Rig& rig, App_State& app, int64_t count, std::string_view label) {
    // Each frame overwrites the one before, so a count of 40 prints frame 40 and the earlier ones
    // only warm the view.
    Frame_Timings last;
    for (int64_t i = 0; i < count; i++) last = bench_one(rig, app);
    bench_frame_line(label, last);
}

// Prints just the first frame after the switch; the slide may still be running on return, so
// callers run warm frames next.
void switch_print(Bench_Rig& rig, App_State& app, View_Mode mode, std::string_view label) {
    view_mode_set(app, mode);
    bench_frame_line(label, bench_one(rig, app));
}

// The board regrouped the way the group button does it.
void regroup(App_State& app, Board_Group group) {
    // An unchanged group asks for no rebuild, yet the caller still settles and prints at least one
    // frame.
    if (app.views.board.group == group) return;
    app.views.board.group = group;
    if (app.views.moves.paints != 0) app.views.moves.armed = true;
    board_focus_reset(app);
    app.shell.rebuild = true;
    // Relies on saving having been switched off for the run by bench_saving_off, or the regrouping
    // would reach the settings file.
    preferences_save(app);
}

// A fold or unfold frame and the five after it, printed.
void fold_print(Bench_Rig& rig, App_State& app, std::string_view status, bool collapsed, int64_t pass) {
    board_column_fold(app, status, collapsed);
    std::string label = base::format("%s %.*s (%d)", collapsed ? "fold" : "unfold", int(status.size()), status.data(),
                                     int(pass));
    bench_frame_line(label, bench_one(rig, app));
    for (int64_t k = 1; k <= fold_after_frames; k++) bench_frame_line(base::format("  +%d", int(k)), bench_one(rig, app));
    // Gives the board time to come to rest, so that the opposite fold starts from a warm view.
    bench_frames(rig, app, warm_frames);
}

int64_t open_count(const Project& project) {
    int64_t n = 0;
    for (const Task& task : project.tasks)
        if (!status_is_closed(task.fields.status)) n++;
    return n;
}

// The project with the most open tasks (the first of equals); -1 when none has one.
int64_t busiest_project(const Snapshot& snapshot) {
    // Starting at 0 with a strict comparison skips projects without open tasks and keeps the first
    // of equals: counts of 3, 5 and 5 give index 1, and all zeros give -1.
    int64_t best = -1, most = 0;
    for (size_t p = 0; p < snapshot.projects.size(); p++) {
        int64_t n = open_count(snapshot.projects[p]);
        if (n > most) {
            most = n;
            best = int64_t(p);
        }
    }
    return best;
}

// The selected task when it is open, else the first open task in list order; none without one.
Task* task_to_close(App_State& app) {
    // Both ends are checked, so a selection of -1 or one past the last project gives no task
    // rather than a bad index.
    Project* project = app.store.selected_project >= 0 && size_t(app.store.selected_project) < app.store.snapshot.projects.size()
                           ? &app.store.snapshot.projects[size_t(app.store.selected_project)]
                           : nullptr;
    if (!project) return nullptr;
    const Task* selected = project_task(*project, app.store.selected_task);
    if (selected && !status_is_closed(selected->fields.status)) return &project->tasks[size_t(app.store.selected_task)];
    // The list order holds indexes into the project's tasks. The pointer returned leads into the
    // snapshot, so it must be used before the next reload.
    for (int64_t index : selected_list_order(app)) {
        Task& task = project->tasks[size_t(index)];
        if (!status_is_closed(task.fields.status)) return &task;
    }
    return nullptr;
}

// Closes the task in memory only and hands the change to the move animation as a reload
// would; the file is not written.
void close_in_memory(App_State& app, Task& task) {
    // Traced before the status changes, as the comparison below needs the state from before the
    // close.
    std::vector<Task_Trace> traces = task_traces(app.store.snapshot);
    task.fields.status = "done";
    // What the views keep of the snapshot is keyed by this number, so without the step they would
    // go on showing the task as open.
    app.store.snapshot_generation++;
    Moves& moves = app.views.moves;
    // The flag is read and cleared before the branches, so it counts for this one change even when
    // no animation follows.
    bool own_edit = moves.own_edit;
    moves.own_edit = false;
    // A pending skip is used up by this change, which then gets no animation; the next one is
    // compared again.
    if (moves.skip_next) {
        moves.skip_next = false;
    } else if (!moves.hidden) {
        Task_Changes changes = task_changes_compare(traces, app.store.snapshot);
        moves_apply_changes(app, changes, own_edit);
    }
    app.shell.rebuild = true;
}

// Finds the task by path rather than by pointer and bumps the generation, so the views drop what
// they built for the closed status.
void status_restore(App_State& app, std::string_view path, std::string_view status) {
    for (Project& project : app.store.snapshot.projects)
        for (Task& task : project.tasks)
            if (task.path == path) task.fields.status = std::string(status);
    app.store.snapshot_generation++;
}

// One measured close: reload, settle, close, then frames until the motion ends. Without an open
// task it returns having printed nothing. The motion mode stays set afterwards, so each pass sets
// its own.
void close_pass(Bench_Rig& rig, App_State& app, std::string_view view, ui::Motion_Mode motion, std::string_view motion_word) {
    rig.ui->motion_mode = motion;
    base::temp_arena().reset();
    reload_projects(app);
    bench_settle(rig, app, settle_close_most);
    // Looked up after the reload and the settling frames, so the pointer leads into the current
    // snapshot.
    Task* task = task_to_close(app);
    if (!task) return;
    // Copies, because close_in_memory overwrites the status that status_restore needs at the end.
    const std::string label = task->label, path = task->path, status = task->fields.status;
    close_in_memory(app, *task);
    std::printf("  %.*s, motion %.*s: %s\n", int(view.size()), view.data(), int(motion_word.size()), motion_word.data(),
                label.c_str());
    int64_t frames = 0, landed = 0, slowest = 0;
    double wall_ms = 0;
    do {
        frames++;
        Frame_Timings t = bench_one(rig, app);
        // A frame counts for at least 16 ms of wall clock: totals of 5, 20 and 9 ms add 16 + 20 +
        // 16 = 52 ms, while the slowest stays at the measured 20.
        wall_ms += std::max(bench_ms(t.total()), 16.0);
        slowest = std::max(slowest, t.total());
        // Prints frames 1 to 6, then 10, 20, 30 and so on, which keeps a long animation readable.
        if (frames <= 6 || frames % 10 == 0)
            std::printf("    frame %3d   build %6.2f  paint %5.2f  compose %7.2f  total %7.2f ms\n", int(frames),
                        bench_ms(t.build), bench_ms(t.paint), bench_ms(t.compose), bench_ms(t.total()));
        // Stays 0 when the motion is still running at the frame limit, so a printed 0 means it
        // never landed.
        if (landed == 0 && !ui::context_needs_frame(rig.ui.get())) landed = frames;
    } while (ui::context_needs_frame(rig.ui.get()) && frames < settle_close_most);
    std::printf("    landed after %d frames, %d animating frames, %5.0f ms of wall clock, slowest frame %5.2f ms\n",
                int(landed), int(frames), wall_ms, bench_ms(slowest));
    // The reload takes unchanged files over unread, so the status goes back to what the file
    // says before the next pass closes the task again.
    status_restore(app, path, status);
}

}  // namespace

bool run_view_bench(App_State& app, std::span<const std::string_view> args, Bench_Fonts fallbacks) {
    const Bench_Size size = bench_size_parse(args);
    Bench_Rig rig;
    if (!bench_rig_open(rig, fallbacks, size.scale, size.width, size.height)) return bench_fail(view_failure);
    std::printf("View benchmark: %dx%d @ %.1fx\n", int(size.width), int(size.height), double(size.scale));
    // Set directly instead of through view_mode_set, since the list is only the starting point and
    // no switch is being timed here.
    app.views.view_mode = View_Mode::List;

    // Switches between warm views.
    frames_print_last(rig, app, warm_frames, "list (warm)");
    switch_print(rig, app, View_Mode::Home, "first switch to home");
    frames_print_last(rig, app, warm_frames, "home (warm)");
    switch_print(rig, app, View_Mode::List, "back to list");
    bench_frames(rig, app, warm_frames);
    switch_print(rig, app, View_Mode::Home, "second switch to home");
    bench_frames(rig, app, warm_frames);
    switch_print(rig, app, View_Mode::Board, "first switch to board");
    frames_print_last(rig, app, warm_frames, "board (warm)");

    // Each switch until its slide has settled.
    for (View_Mode mode : {View_Mode::Home, View_Mode::List, View_Mode::Board}) {
        // The board is showing when the loop starts, so Home, List and Board are each a real
        // change of view.
        view_mode_set(app, mode);
        Settled s = bench_settle(rig, app, settle_views_most);
        std::string_view word = view_mode_word(mode);
        bench_frame_line(base::format("into %.*s, slowest of %d", int(word.size()), word.data(), int(s.frames)), s.slowest);
        bench_frames(rig, app, warm_frames);
    }

    // Regrouping the board, there and back.
    for (Board_Group group : {Board_Group::Readiness, Board_Group::Status}) {
        regroup(app, group);
        Settled s = bench_settle(rig, app, settle_views_most);
        bench_frame_line(base::format("regroup, slowest of %d", int(s.frames)), s.slowest);
        bench_frames(rig, app, warm_frames);
    }

    // Folding the first column twice.
    if (const Project* project = selected_project_of(app.store)) {
        // A project that lists no statuses falls back to "proposed" as the column to fold.
        const std::string status = project->statuses.empty() ? std::string("proposed") : project->statuses.front();
        for (int64_t pass = 1; pass <= 2; pass++) {
            // Each pass folds and then unfolds, so the second starts from an open column like the
            // first.
            fold_print(rig, app, status, true, pass);
            fold_print(rig, app, status, false, pass);
        }
    }
    std::fflush(stdout);
    return true;
}

bool run_close_bench(App_State& app, std::span<const std::string_view> args, Bench_Fonts fallbacks) {
    const Bench_Size size = bench_size_parse(args);
    Bench_Rig rig;
    if (!bench_rig_open(rig, fallbacks, size.scale, size.width, size.height)) return bench_fail(close_failure);
    const int64_t busiest = busiest_project(app.store.snapshot);
    if (busiest < 0) {
        // Two lines go to standard error, the reason and then the general failure; the second call
        // supplies the false returned.
        bench_fail("Varnel found no open task to close.");
        return bench_fail(close_failure);
    }
    // Set before the reload and the passes, because task_to_close looks only in the selected
    // project.
    app.store.selected_project = busiest;

    // The watcher's frame: every project read again.
    base::temp_arena().reset();
    // Only the reload lies between the two clock readings; no frame is rendered within this
    // figure.
    int64_t start = bench_now();
    reload_projects(app);
    int64_t reload = bench_now() - start;
    // Fetched again after the reload, which may have changed the projects; without one the name
    // prints empty.
    const Project* project = selected_project_of(app.store);
    std::printf("Close benchmark: %s, %dx%d @ %.1fx\n", project ? project->name.c_str() : "", int(size.width),
                int(size.height), double(size.scale));
    std::printf("  refresh all projects (the watcher's frame) %7.2f ms\n", bench_ms(reload));

    struct Pass_View {
        View_Mode mode;
        std::string_view word;
    };
    for (Pass_View view : {Pass_View{View_Mode::List, "list"}, Pass_View{View_Mode::Board, "board"}}) {
        view_mode_set(app, view.mode);
        // Settles the switch first, so that its slide is not counted as part of the closing
        // animation.
        bench_settle(rig, app, settle_close_most);
        close_pass(rig, app, view.word, ui::Motion_Mode::Normal, "normal");
        close_pass(rig, app, view.word, ui::Motion_Mode::Off, "off");
    }
    std::fflush(stdout);
    return true;
}

}  // namespace varnel
