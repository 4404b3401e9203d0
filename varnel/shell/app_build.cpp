// varnel/shell/app_build.cpp: the frame's build and apply loop.
#include "varnel/shell/app_build.h"

#include <algorithm>

#include "base/utf8.h"
#include "ui/context.h"
#include "ui/debug.h"
#include "ui/overlay.h"
#include "ui/scroll.h"
#include "varnel/app_state.h"
#include "varnel/prefs/preferences.h"
#include "varnel/prefs/project_memory.h"
#include "varnel/shell/menu_commands.h"
#include "varnel/shell/reload.h"
#include "varnel/shell/settings_dialog.h"
#include "varnel/shell/shortcuts.h"
#include "varnel/shell/store_steps.h"
#include "varnel/shell/window_build.h"
#include "varnel/store/archive.h"
#include "varnel/store/reload.h"
#include "varnel/store/roots.h"
#include "varnel/store/task_write.h"
#include "varnel/store/task_write_queue.h"
#include "varnel/store/watch.h"

namespace varnel {

namespace {

using Kind = ui::Input_Event_Kind;

// The start of a pan: the board is shown, nothing else holds the pointer, and the press lies
// on the board's scroll view.
bool pan_start(ui::Context* ctx, App_State& app, const ui::Input_Event& e, ui::Point p) {
    Board_Pan& pan = app.views.board.pan;
    bool button_ok = e.button == ui::Mouse_Button::Middle || (e.button == ui::Mouse_Button::Left && pan.space_held);
    if (!button_ok || pan.active || app.views.view_mode != View_Mode::Board) return false;
    if (ctx->active_id != 0 || !ctx->overlays.empty()) return false;
    auto* board = ctx->scroll_sessions.find(app.views.board.scroll);
    if (!board || !ui::rect_contains((*board)->viewport, p.x, p.y)) return false;
    pan.active = true;
    pan.button = e.button;
    pan.start = p;
    pan.board_origin = (*board)->scroll_x;
    pan.column = 0;
    pan.column_origin = 0;
    for (const auto& column : app.views.board.pan_columns) {
        auto* state = ctx->states.find(column.frame);
        if (!state || !ui::rect_contains((*state)->committed_bounds, p.x, p.y)) continue;
        if (auto* session = ctx->scroll_sessions.find(column.scroll)) {
            pan.column = column.scroll;
            pan.column_origin = (*session)->scroll_y;
        }
        break;
    }
    if (e.button == ui::Mouse_Button::Left) pan.space_panned = true;
    return true;
}

void pan_move(ui::Context* ctx, App_State& app, ui::Point p) {
    const Board_Pan& pan = app.views.board.pan;
    ui::scroll_view_scroll_to(ctx, app.views.board.scroll, ui::Scroll_Axis::Horizontal,
                              pan.board_origin - double(p.x - pan.start.x));
    if (pan.column != 0)
        ui::scroll_view_scroll_to(ctx, pan.column, ui::Scroll_Axis::Vertical,
                                  pan.column_origin - double(p.y - pan.start.y));
}

// The reload, signature and save that follow a change of what discovery reads.
void discovery_changed(App_State& app) {
    reload_projects(app, Reload_Cause::Discovery_Changed);
    watch_renew(app.store);
    preferences_save(app);
}

// F12 shows and hides the renderer diagnostics tray; no other shortcut uses the key. It is
// bound on the root, so it works wherever the focus is, but not while a dialog is open.
bool debug_tray_toggle(ui::Context* ctx, ui::Element*, void*) {
    ctx->debug.open = !ctx->debug.open;
    return true;
}

void build_once(ui::Context* ctx, App_State& app, ui::Rect window, std::vector<ui::Input_Event> events,
                float dt, int64_t title_height, Window_Build build, ui::Element** kept) {
    ui::context_begin_frame(ctx, window, std::move(events), dt);
    ui::element_bind_shortcut(ctx->root, debug_tray_key, {}, debug_tray_toggle, nullptr);
    *kept = build(ctx, app, title_height);
    ui::debug_tray_make(ctx);
    ui::context_end_build(ctx);
}

// What the last build left of the selected task and the preview's scroll offset.
void scroll_memory(ui::Context* ctx, App_State& app, ui::Element* preview) {
    if (!preview) return;
    ui::Scroll_Session* session = ui::context_scroll_session(ctx, preview->id);
    const Project* project = selected_project_of(app.store);
    if (!project) return;
    if (const Task* task = selected_task_of(app.store)) remember_project_task(app, project->name, task->label);
    for (auto& entry : app.settings.project_tasks) {
        if (entry.project != project->name) continue;
        entry.scroll_y = session->target_y > 0 ? session->target_y : 0;
        break;
    }
}

}  // namespace

std::vector<ui::Input_Event> board_pan_route(ui::Context* ctx, App_State& app,
                                             const std::vector<ui::Input_Event>& events) {
    std::vector<ui::Input_Event> kept;
    kept.reserve(std::max<size_t>(events.size(), 8));
    Board_Pan& pan = app.views.board.pan;
    for (const ui::Input_Event& e : events) {
        ui::Point p = ui::context_unzoom_point(ctx, e.position.x, e.position.y);
        switch (e.kind) {
            case Kind::Pointer_Down:
                if (pan_start(ctx, app, e, p)) continue;
                break;
            case Kind::Pointer_Move:
                if (pan.active) pan_move(ctx, app, p);
                break;
            case Kind::Pointer_Up:
                if (pan.active && e.button == pan.button) {
                    pan.active = false;
                    continue;
                }
                break;
            case Kind::Key_Down:
                if (e.key != ui::Key::Space) break;
                if (pan.space_held) continue;  // the key's repeats
                if (app.views.view_mode == View_Mode::Board && !ui::context_text_input_target(ctx).active &&
                    ctx->overlays.empty()) {
                    pan.space_held = true;
                    pan.space_panned = false;
                    continue;
                }
                break;
            case Kind::Key_Up:
                if (e.key != ui::Key::Space || !pan.space_held) break;
                pan.space_held = false;
                if (pan.space_panned) continue;
                {
                    // A tap of the space bar reaches the elements as one press, on release.
                    ui::Input_Event tap = e;
                    tap.kind = Kind::Key_Down;
                    kept.push_back(std::move(tap));
                }
                continue;
            case Kind::Pointer_Leave:
                pan.active = false;
                break;
            case Kind::Focus_Lost:
                pan.active = false;
                pan.space_held = false;
                break;
            default:
                break;
        }
        kept.push_back(e);
    }
    return kept;
}

void tasks_folder_apply(App_State& app) {
    // A submitted value is taken once.
    app.shell.tasks_folder_pending = false;
    app.shell.tasks_folder_error.clear();
    // Blanks alone stand for the default folder.
    std::string_view draft = app.shell.tasks_folder_draft;
    std::string text = settings_text_blank(draft) ? std::string(default_tasks_folder) : std::string(draft);
    std::string cleaned;
    bool accepted = tasks_folder_clean(text, &cleaned);
    app.shell.rebuild = true;
    // A folder outside the project is refused with the reason.
    if (!accepted) {
        app.shell.tasks_folder_error = "Use a folder inside each project, such as docs/tasks.";
        return;
    }
    if (cleaned != tasks_folder_or_default(app.store.tasks_folder)) {
        app.store.tasks_folder = cleaned;
        discovery_changed(app);
    }
    tasks_folder_draft_reset(app.store, app.shell);
}

void discovery_roots_apply(App_State& app) {
    std::optional<int64_t> index = app.shell.root_remove;
    app.shell.root_remove.reset();
    if (!index || !discovery_roots_remove(app.store, *index)) return;
    app.shell.rebuild = true;
    discovery_changed(app);
}

ui::Element* app_build(ui::Context* ctx, App_State& app, ui::Rect window, const std::vector<ui::Input_Event>& events,
                       int64_t title_height, Window_Build build) {
    if (!build) build = build_ui;
    shortcuts_bind(ctx, app);

    // The pan filter; the Timeline moves by one day per press, held or not.
    std::vector<ui::Input_Event> kept = board_pan_route(ctx, app, events);
    if (app.views.view_mode == View_Mode::Timeline)
        for (auto& e : kept)
            if (e.kind == Kind::Key_Down && (e.key == ui::Key::Left || e.key == ui::Key::Right)) e.repeat = false;

    // The build with the frame's input.
    ui::Element* preview = nullptr;
    build_once(ctx, app, window, std::move(kept), app_build_time_step, title_height, build, &preview);

    // Apply what the interaction queued; build again while anything asks for it.
    for (int rebuilds = 0; rebuilds < app_build_max_rebuilds; rebuilds++) {
        task_writes_poll(app);
        if (!app.queued.edits.empty()) task_edits_apply(app);
        if (!app.queued.archives.empty()) task_archives_apply(app);
        // A new tasks folder or root list reloads everything: it waits until the program's
        // own writes are done, instead of waiting for them within the frame.
        if (app.shell.tasks_folder_pending && !task_writes_busy(app.queued.writes)) tasks_folder_apply(app);
        if (app.shell.root_remove && !task_writes_busy(app.queued.writes)) discovery_roots_apply(app);
        menu_commands_apply(ctx, app);
        if (ctx->events.empty() && !app.shell.rebuild) break;
        app.shell.rebuild = false;
        build_once(ctx, app, window, {}, 0, title_height, build, &preview);
    }

    // Scroll memory and a zoom changed by the keyboard.
    scroll_memory(ctx, app, preview);
    if (ctx->zoom_changed) {
        ctx->zoom_changed = false;
        app.settings.zoom = ctx->zoom > 0 ? ctx->zoom : 1;
        preferences_save(app);
    }
    return preview;
}

}  // namespace varnel
