// varnel/shell/app_frame.cpp: the frame driver.
#include "varnel/shell/app_frame.h"

#include <algorithm>

#include "base/clock.h"
#include "base/format.h"
#include "base/fs.h"
#include "ui/caret_blink.h"
#include "ui/context.h"
#include "ui/motion.h"
#include "update/update.h"
#include "varnel/app_state.h"
#include "varnel/prefs/preferences.h"
#include "varnel/shell/fallback_follow.h"
#include "varnel/shell/frame_ahead.h"
#include "varnel/shell/frame_render.h"
#include "varnel/shell/menu_commands.h"
#include "varnel/shell/native_runner.h"
#include "varnel/shell/reload.h"
#include "varnel/shell/store_steps.h"
#include "varnel/skills/skills.h"
#include "varnel/store/reload.h"
#include "varnel/store/roots.h"
#include "varnel/store/search.h"
#include "varnel/store/task_write_queue.h"
#include "varnel/store/watch.h"
#include "varnel/views/moves.h"
#include "varnel/views/path_reveal.h"
#include "varnel/views/reference.h"

namespace varnel {

namespace {

void system_appearance_take(App_State& app, int32_t reported) {
    constexpr ui::System_Appearance by_report[] = {ui::System_Appearance::Unknown, ui::System_Appearance::Light,
                                                  ui::System_Appearance::Dark};
    app.shell.system_appearance = reported >= 0 && reported <= 2 ? by_report[reported] : ui::System_Appearance::Unknown;
}

void drops_take(Native_Runner& runner, App_State& app) {
    std::vector<std::string> drops = std::move(runner.drops);
    runner.drops.clear();
    // Folders dropped together are added in one step: one reload and one settings save.
    std::erase_if(drops, [](const std::string& path) { return !base::is_folder(path); });
    if (!drops.empty()) discovery_roots_add_all(app, drops);
}

// While hidden, nothing animates and reloads hold their moves; the first visible frame
// plays everything that changed meanwhile in one go.
// True when it played the held moves.
bool visibility_take(Native_Runner& runner, App_State& app, bool viewable) {
    ui::Context* ctx = &runner.ui;
    if (!viewable && !ctx->motion_hidden) ui::motion_finish_all(ctx);
    ctx->motion_hidden = !viewable;
    app.views.moves.hidden = !viewable;
    if (!viewable || !app.views.moves.held) return false;
    app.views.moves.held = false;
    Task_Changes changes = task_changes_compare(app.views.moves.baseline, app.store.snapshot);
    moves_apply_changes(app, changes, false);
    moves_baseline_clear(&app.views.moves);
    return true;
}

// The signature is taken only when the kernel reported a change, a root is listed every
// frame or the safety net is due (store/watch.h), on the watch's own thread: a later frame
// takes it once it is done; a new value means an outside change. The program's own batches
// of writes are taken in first; while one is still out no signature is taken, so that the
// program's writes are not taken for outside changes. The open reference document is
// followed too: a change to it alone reads it again. The run loop wakes as soon as the
// watch's descriptor holds a report, or its thread is done. True when it read anything again.
bool watch_take(Native_Runner& runner, App_State& app, uint64_t now_ns) {
    watch_file(app.store, app.views.reference.path);
    task_writes_poll(app);
    const bool reloaded = !task_writes_busy(app.queued.writes) && watch_check(app.store, int64_t(now_ns));
    if (reloaded) reload_projects(app);
    const bool followed = watch_file_changed(app.store) && !reloaded;
    if (followed) reference_reload(app);
    const int fd = watch_notify_fd(app.store.watch);
    if (fd != runner.watch_fd) {
        runner.watch_fd = fd;
        runner.platform.watch_fd(runner.window, fd);
    }
    return reloaded || followed;
}

// Whether the frame brings anything a build would take before it runs its steps: input,
// dropped paths, menu commands, a worker's wake, and jobs or write batches out (whose ends
// the steps take).
bool news_before(Native_Runner& runner, const App_State& app) {
    const bool woken = runner.woken.exchange(false);
    return woken || !runner.input.empty() || !runner.drops.empty() || !app.shell.menu_pending.empty() ||
           app.update.job || app.skills.fetch || task_writes_busy(app.queued.writes);
}

// Whatever was queued while a modal chooser held the loop is dropped.
void input_discard(Native_Runner& runner) { runner.input.clear(); }

// Runs at most one pending chooser, the project folder first; true when one ran.
bool choosers_run(Native_Runner& runner, App_State& app) {
    const Native_Platform& p = runner.platform;
    if (app.shell.folder_choice_pending) {
        bool replace = app.shell.folder_choice_replace;
        app.shell.folder_choice_pending = false;
        app.shell.folder_choice_replace = false;
        std::string start = app.store.discovery_roots.empty() ? std::string() : app.store.discovery_roots.back().path;
        const char* title = replace ? "Choose a project folder" : "Add a project folder";
        char* chosen = p.choose_folder(runner.window, title, start.c_str());
        std::string path = chosen ? chosen : "";
        if (chosen) p.string_free(chosen);
        if (!path.empty()) {
            if (replace) discovery_roots_clear(app.store);
            discovery_roots_add(app, path);
        }
        input_discard(runner);
        return true;
    }
    if (app.skills.folder_pending) {
        app.skills.folder_pending = false;
        std::string start = skills_dest_path(app);
        char* chosen = p.choose_folder(runner.window, "Choose a skills folder", start.c_str());
        std::string path = chosen ? chosen : "";
        if (chosen) p.string_free(chosen);
        if (!path.empty()) {
            skills_folder_chosen(app, path);
        } else {
            app.skills.choice = app.skills.folder_return_choice;
            app.shell.rebuild = true;
        }
        input_discard(runner);
        return true;
    }
    return false;
}

// A folder that the desktop could not show, once its opener's thread ended, is said in the
// status line as a reveal that could not start is.
void reveal_failures_take(App_State& app) {
    for (const std::string& path : native::open_failures_take(*app.shell.open_failures)) {
        set_status(app, path_reveal_failure_text(path));
        app.shell.rebuild = true;
    }
}

void cursor_take(Native_Runner& runner) {
    ui::Context* ctx = &runner.ui;
    ui::Cursor cursor = ui::Cursor::Arrow;
    if (ui::Element* hovered = ui::context_element(ctx, ctx->hovered_id))
        if (hovered->control.get_cursor) cursor = hovered->control.get_cursor(hovered);
    if (int(cursor) > int(ui::Cursor::Resize_V)) cursor = ui::Cursor::Arrow;
    if (cursor == runner.cursor) return;
    runner.cursor = cursor;
    runner.platform.set_cursor(runner.window, Native_Cursor(int32_t(cursor)));
}

void title_take(Native_Runner& runner, const App_State& app) {
    std::string title = window_title_text(app);
    if (title == runner.title) return;
    runner.title = std::move(title);
    runner.platform.set_title(runner.window, runner.title.c_str());
}

}  // namespace

std::string window_title_text(const App_State& app) {
    const Project* project = selected_project_of(app.store);
    return project ? base::format("Varnel - %s", project->name.c_str()) : std::string("Varnel");
}

Noted_Placement window_placement_from_info(const Native_Window_Info& info) {
    Noted_Placement noted;
    if (!info.has_position) return noted;
    noted.placement = {info.x, info.y, info.restore_width, info.restore_height, info.maximized};
    noted.usable = info.restore_width >= 64 && info.restore_height >= 64;
    return noted;
}

int32_t frame_wait_ms(bool viewable, bool animating, int64_t frame_ms, int64_t placement_ms, int64_t caret_ms,
                      int64_t idle_ms) {
    if (viewable && animating) return int32_t(std::max<int64_t>(frame_pace_ms - frame_ms, 1));
    int64_t wait = idle_ms;
    if (placement_ms >= 0 && placement_ms < wait) wait = placement_ms;
    if (caret_ms >= 0 && caret_ms < wait) wait = caret_ms;
    return int32_t(wait);
}

int32_t app_frame(void* user, Native_Window_Info* info_in) {
    auto* runner = static_cast<Native_Runner*>(user);
    App_State& app = *runner->state;
    // Quit when asked.
    if (!runner->running || app.shell.quit_requested) return frame_end_loop;
    const Native_Window_Info info = info_in ? *info_in : Native_Window_Info{};
    // The frame's clock and its scratch memory.
    uint64_t started = runner_now_ns(*runner);
    base::temp_arena().reset();
    bool news = news_before(*runner, app);
    // What the system reported since the last frame.
    system_appearance_take(app, info.appearance);
    drops_take(*runner, app);
    news |= visibility_take(*runner, app, info.viewable);
    // Only outside changes differ here: the program's own writes renew the signature.
    news |= watch_take(*runner, app, started);
    menu_commands_apply(&runner->ui, app);
    if (app.update.job && update::poll(&app.update)) app.shell.rebuild = true;
    if (app.skills.fetch) skills_poll(app);
    preferences_save_follow(app);
    reveal_failures_take(app);
    // Fallback fonts found since the last frame.
    fallback_fonts_take(*runner, app);
    // The search marks of tasks the start's readers (or a full reload's) left without them, made
    // once a picture of them was drawn: the first frame does not wait on them.
    if (app.store.snapshot.marks_pending && runner->ui.frame > 0) search_marks_fill(&app.store.snapshot);
    news |= app.shell.rebuild;
    // Build, paint and present, unless nothing the picture is made from moved; then ask for
    // the fonts of what the frame's text missed.
    const uint64_t clock_ns = ui::context_now_ns(&runner->ui);
    const bool steady = frame_steady(*runner, info, news, clock_ns);
    const bool keeps = frame_keeps(*runner, steady, clock_ns);
    if (keeps) runner->keep.kept++;
    if (!keeps || runner->keep.mode == Frame_Keep_Mode::Check) {
        frame_render(*runner, info);
        frame_keep_note(*runner, info, steady, keeps, clock_ns);
        // A kept frame leaves the toolkit as the last build left it, still.
        runner->keep.moving = ui::context_needs_frame(&runner->ui);
        fallback_fonts_ask(*runner);
    }
    runner->info = info;
    // A window still for a while makes Home's glows before a switch to it needs them, then the
    // backdrop's in the room they leave (after a resize or a zoom change, for the next view's
    // first frame).
    if (steady && info.viewable && !runner->keep.moving && runner->ui_open && runner->surface &&
        clock_ns >= runner->keep.still_ns && clock_ns - runner->keep.still_ns >= frame_ahead_still_ns) {
        frame_ahead_home(runner->ahead, runner->ui, app, {0, info.width, 0, info.height});
        frame_ahead_backdrop(runner->ahead, runner->ui, app, {0, info.width, 0, info.height});
    }
    // A file chooser runs outside the frame loop.
    if (choosers_run(*runner, app)) return 0;
    // The pointer's shape and the window's title.
    cursor_take(*runner);
    title_take(*runner, app);
    // Remember where the window is.
    Noted_Placement noted = window_placement_from_info(info);
    int64_t placement_ms =
        window_placement_note(app, noted.placement, noted.usable, false, runner_now_ns(*runner));
    // How long to wait for the next frame; a batch of writes still out is told in time.
    bool animating = info.viewable && runner->keep.moving;
    uint64_t now = runner_now_ns(*runner);
    if (const int64_t told_ms = task_writes_tell(app, base::monotonic_ns()); told_ms >= 0)
        placement_ms = placement_ms < 0 ? told_ms : std::min(placement_ms, told_ms);
    int64_t frame_ms = now > started ? int64_t((now - started) / 1'000'000) : 0;
    // A still picture kept: the loop sleeps until something falls due, never less than usual.
    const int64_t watch_due = watch_due_ns(app.store.watch);
    const int64_t quiet_ms = frame_quiet_wait_ms(*runner, keeps, clock_ns,
                                                 watch_due > 0 ? watch_due - int64_t(started) : 0);
    return frame_wait_ms(info.viewable, animating, frame_ms, placement_ms, ui::caret_blink_wait_ms(&runner->ui),
                         std::max<int64_t>(quiet_ms, frame_idle_ms));
}

}  // namespace varnel
