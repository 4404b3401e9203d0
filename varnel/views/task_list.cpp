// varnel/views/task_list.cpp: the List view's build, its reactions and its keyboard navigation.
// The build makes only the rows near the visible part of the list (and those that hold the
// selection, the focus, the press, an event or a move); every other run of rows is one empty
// box of the height the rows would take, so that the list is as long as it would be in full.
#include "varnel/views/task_list.h"

#include <algorithm>

#include "base/format.h"
#include "ui/box.h"
#include "ui/context.h"
#include "ui/label.h"
#include "ui/paint.h"
#include "ui/panel.h"
#include "ui/scroll.h"
#include "ui/stack_build.h"
#include "ui/wrapped_label.h"
#include "varnel/app_state.h"
#include "varnel/prefs/app_paint.h"
#include "varnel/prefs/appearance.h"
#include "varnel/prefs/preferences.h"
#include "varnel/store/roots.h"
#include "varnel/store/selection.h"
#include "varnel/views/archive_line.h"
#include "varnel/views/board.h"
#include "varnel/views/events.h"
#include "varnel/views/move_scene.h"
#include "varnel/views/multi_selection.h"
#include "varnel/views/pane.h"
#include "varnel/views/preview.h"
#include "varnel/views/select.h"
#include "varnel/views/split.h"
#include "varnel/views/status_header.h"
#include "varnel/views/task_list_model.h"
#include "varnel/views/task_row.h"
#include "varnel/views/view.h"
#include "varnel/views/welcome.h"

namespace varnel {

namespace {

using ui::Element_Flag;
using ui::Frame_Event_Kind;
using ui::Spacing_Size;
using ui::Text_Style;

// A restored selection opens the list on its row. The rows above it may still change height as
// they are measured, moving it, so it jumps again (a few times at most) until its row is laid
// out in view.
void reveal_jump(App_State& app, ui::Scroll_View* view, ui::Rect laid) {
    ui::Context* ctx = view->ctx;
    const ui::Scroll_Session* session = ui::context_scroll_session(ctx, view->id);
    if (session && laid.t >= session->viewport.t && laid.b <= session->viewport.b) {
        app.views.reveal_selection = false;
        app.views.reveal_jumps = 0;
        return;
    }
    app.views.reveal_selection = --app.views.reveal_jumps > 0;
    ui::scroll_into_view(view, laid, 8);
    ui::scroll_view_scroll_to(ctx, view->id, ui::Scroll_Axis::Vertical, ui::context_scroll_session(ctx, view->id)->target_y);
    app.shell.rebuild = true;
}

// For the selected task's row: gives it the keyboard focus when the task list is to have it,
// and scrolls it into view (margin 8) when the selection is to be revealed, one build later
// when the row is new.
void selection_focus_apply(App_State& app, ui::Element* row) {
    ui::Context* ctx = row->ctx;
    if (app.views.focus_pane == Focus_Pane::Tasks) {
        ctx->focused_id = row->id;
        app.views.focus_pane = Focus_Pane::None;
    }
    if (!app.views.reveal_selection) return;
    const ui::Rect laid = row->state ? row->state->committed_bounds : ui::Rect{};
    if (ui::rect_width(laid) <= 0 || ui::rect_height(laid) <= 0) {
        app.shell.rebuild = true;
        return;
    }
    ui::Element* view = row->parent;
    while (view && view->struct_name != "Scroll_View") view = view->parent;
    if (view && app.views.reveal_jumps > 0) return reveal_jump(app, static_cast<ui::Scroll_View*>(view), laid);
    app.views.reveal_selection = false;
    if (view) ui::scroll_into_view(static_cast<ui::Scroll_View*>(view), laid, 8);
}

constexpr std::string_view copy_text = "Copy";
constexpr int64_t copy_chip_height = 32;
// How far above and below the visible part of the list rows are made.
constexpr int64_t row_margin = 80;

bool narrow(const ui::Context* ctx) { return ui::rect_width(ctx->viewport) < pick_narrow_width; }

void clipboard_put(ui::Context* ctx, std::string_view text) {
    if (ctx->clipboard_set) ctx->clipboard_set(ctx->clipboard_user_data, text);
}

// The chip's command with its "/".
struct Copy_Chip {
    std::string_view command;
};

void copy_chip_paint(ui::Box* box, ui::Painter* painter) {
    ui::Context* ctx = box->ctx;
    const ui::Rect b = box->bounds;
    const float h = hover_amount(box);
    const int64_t radius = ui::rect_height(b) / 2;
    ui::paint_rect(painter, b, ui::color_blend(aurora.hover, aurora.active, h), radius);
    if (ctx->focused_id == box->id && ctx->focus_from_keyboard)
        ui::paint_rect_outline(painter, ui::rect_inset(b, -3), 2, aurora.ink, radius + 3);
    const auto* chip = static_cast<const Copy_Chip*>(box->user);
    const int64_t pad = ui::theme_padding(ctx->theme, Spacing_Size::LG);
    const int64_t cy = b.t + ui::rect_height(b) / 2;
    const ui::Rect kept = painter->clip;
    painter->clip = ui::rect_intersect(kept, b);
    if (!ui::rect_empty(painter->clip)) {
        ui::paint_text_styled(painter, ctx, Text_Style::Code, chip->command, b.l + pad, cy, aurora.ink);
        const int64_t w = ui::text_size_styled(ctx, Text_Style::Caption, copy_text).width;
        ui::paint_text_styled(painter, ctx, Text_Style::Caption, copy_text, b.r - pad - w, cy,
                              ui::color_blend(aurora.muted, aurora.ink, h));
    }
    painter->clip = kept;
}

// The label "empty" in a padded note.
void empty_note(ui::Element* list, std::string_view text) {
    ui::Panel* note = ui::panel_make(list, "empty-note", false, Spacing_Size::None, Spacing_Size::LG);
    note->flags.add(Element_Flag::H_Fill);
    ui::wrapped_label_make(note, "empty", ui::frame_copy(list->ctx, text), Text_Style::Body, false, true)
        ->flags.add(Element_Flag::H_Fill);
}

void empty_hint_make(ui::Element* list, App_State& app, const Project& project) {
    ui::Context* ctx = list->ctx;
    const Empty_Hint hint = project_empty_hint(app, project);
    ui::Panel* card = ui::panel_make(list, "empty-hint", false, Spacing_Size::SM, Spacing_Size::LG);
    card->flags.add(Element_Flag::H_Fill);
    card->control.paint = empty_hint_paint;
    ui::label_make(card, "title", hint.title, Text_Style::Body, true);
    ui::wrapped_label_make(card, "text", ui::frame_copy(ctx, hint.text), Text_Style::Body, false, true)
        ->flags.add(Element_Flag::H_Fill);
    ui::Panel* row = ui::panel_make(card, "", true);
    const std::string_view command = ui::frame_format(ctx, "/%.*s", int(hint.command.size()), hint.command.data());
    ui::Element* chip = copy_chip_make(row, "command", command);
    if (event_take(chip, Frame_Event_Kind::Activated) && ctx->clipboard_set) {
        clipboard_put(ctx, command);
        app.shell.status_message = base::format("Copied %.*s", int(command.size()), command.data());
    }
}

struct List_Build {
    App_State& app;
    ui::Context* ctx;
    const Project& project;
    int64_t project_index;
    int64_t now_ns;
    List_Model* model = nullptr;
    int64_t row_width = 0;        // what the rows are measured at
    std::vector<size_t> wanted{};  // rows of the model made wherever they lie, sorted
    std::vector<List_Built_Row> built{};
    ui::Element* archive_line = nullptr;
};

// The rows made wherever they lie: the selected task's (it takes the focus and is scrolled
// into view), of the last build's rows those holding the keyboard focus, the press or an event
// not read yet, and the rows taking part in a move (a task that the last change moved away
// flies out of the list from its row). As rows of the model, sorted.
std::vector<size_t> rows_wanted(App_State& app, ui::Context* ctx, int64_t project, List_Model& model) {
    std::vector<int64_t> tasks;
    if (app.store.selected_task >= 0) tasks.push_back(app.store.selected_task);
    if (app.views.list_built_project == project)
        for (const List_Built_Row& row : app.views.list_built) {
            bool holds = row.id == ctx->focused_id || row.id == ctx->active_id;
            for (const ui::Frame_Event& event : ctx->events) holds = holds || event.id == row.id;
            if (holds) tasks.push_back(row.task);
        }
    if (moves_busy(app)) {
        std::vector<uint64_t> held;
        moves_held_keys(app, &held);
        if (!held.empty() && model.task_of_key.empty()) {
            const std::vector<uint64_t>& keys = moves_task_keys(app, project);
            model.task_of_key.reserve(keys.size());
            for (size_t t = 0; t < keys.size(); t++) model.task_of_key.emplace_back(keys[t], int64_t(t));
            std::sort(model.task_of_key.begin(), model.task_of_key.end());
        }
        for (uint64_t key : held) {
            auto at = std::lower_bound(model.task_of_key.begin(), model.task_of_key.end(), std::pair{key, INT64_MIN});
            for (; at != model.task_of_key.end() && at->first == key; ++at) tasks.push_back(at->second);
        }
    }
    std::vector<size_t> rows;
    for (int64_t t : tasks)
        if (t >= 0 && size_t(t) < model.row_of.size() && model.row_of[size_t(t)] >= 0)
            rows.push_back(size_t(model.row_of[size_t(t)]));
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    return rows;
}

bool row_selected(const App_State& app, int64_t task) {
    const auto& selection = app.store.selection;
    if (!selection.empty()) return std::find(selection.begin(), selection.end(), task) != selection.end();
    return task == app.store.selected_task;
}

// The reactions of one row, found again by its key (the task's path) in this build.
void row_react(List_Build& b, Task_Row* row, int64_t task) {
    App_State& app = b.app;
    if (event_take(row, Frame_Event_Kind::Activated)) {
        if (selection_click(app, task, b.ctx->current_modifiers)) {
            const Task& t = b.project.tasks[size_t(task)];
            if (t.is_goal) {
                goal_set(app, t.fields.id);
                app.store.selected_task = -1;
                select_task(app, project_task_restore(app, b.project_index));
            } else {
                if (!app.store.selection.empty()) {
                    selection_reset(app.store);
                    app.shell.rebuild = true;
                }
                select_task(app, task);
                if (b.ctx->clipboard_set) {
                    clipboard_put(b.ctx, t.label);
                    app.shell.status_message.clear();
                }
                if (narrow(b.ctx)) board_open(app, t);
            }
        }
    }
    if (ui::Frame_Event* menu = ui::context_event_take(b.ctx, row->id, Frame_Event_Kind::Context_Menu_Requested)) {
        app.shell.item_menu.open = true;
        app.shell.item_menu.kind = Item_Menu_Kind::Task;
        app.shell.item_menu.index = task;
        app.shell.item_menu.at = menu->point;
        app.shell.item_menu.single = false;
    }
    if (task == app.store.selected_task) selection_focus_apply(app, row);
}

Task_Row* row_make(List_Build& b, ui::Element* parent, int64_t task, bool card, int64_t id_width, bool can_start,
                   int64_t unblocks, Date_Format format) {
    const Task& t = b.project.tasks[size_t(task)];
    const std::string_view key =
        ui::element_unique_key(parent, ui::frame_format(b.ctx, "task-%s", t.path.c_str()));
    Task_Row* row = task_caption(parent, key, b.project, t, row_selected(b.app, task), b.now_ns, card, id_width,
                                 can_start, unblocks, format, list_task_ids(b.app, b.project_index));
    row->keyboard_ring = card;
    ui::input_menu_key_bind(row);
    moves_track(b.app, row, t.path);
    b.built.push_back({row->id, task});
    return row;
}

// The fold of "Recently closed": the project's entry remembers it; a selected closed task
// moves to the last row left.
void closed_fold(List_Build& b, bool was_open) {
    App_State& app = b.app;
    project_selection(app, b.project.name)->closed_folded = was_open;
    if (app.views.moves.paints > 0) app.views.moves.armed = true;
    const int64_t selected = app.store.selected_task;
    if (was_open && selected >= 0 && selected < int64_t(b.project.tasks.size()) &&
        status_is_closed(b.project.tasks[size_t(selected)].fields.status)) {
        const std::vector<int64_t> rows = list_order(b.project, true, task_view(app, b.project_index));
        select_task(app, rows.empty() ? -1 : rows.back());
    }
    selection_reset(app.store);
    app.shell.rebuild = true;
    preferences_save(app);
}

// The list's keyboard steps (Value_Changed of "list").
void list_keys(App_State& app, ui::Element* list, ui::Element* archive_line) {
    ui::Frame_Event* event = ui::context_event_take(list->ctx, list->id, Frame_Event_Kind::Value_Changed);
    if (!event) return;
    ui::Context* ctx = list->ctx;
    const int64_t step = int64_t(event->number);
    const bool on_archive = archive_line && ctx->focused_id == archive_line->id;
    if (step == -2) return;
    if (step == 2) {
        if (on_archive) return;
        if (narrow(ctx)) {
            const Project& project = app.store.snapshot.projects[size_t(app.store.selected_project)];
            const int64_t t = app.store.selected_task;
            if (t >= 0 && t < int64_t(project.tasks.size())) board_open(app, project.tasks[size_t(t)]);
            return;
        }
        if (!app.views.reference.path.empty() && app.views.preview_tab == Preview_Tab::Reference)
            app.views.reference.focus_pending = true;
        else
            app.views.preview_focus_pending = true;
        app.shell.rebuild = true;
        return;
    }
    const std::vector<int64_t> rows = selected_list_order(app);
    const int64_t n = int64_t(rows.size());
    const auto at = std::find(rows.begin(), rows.end(), app.store.selected_task);
    int64_t cur = at == rows.end() ? -1 : int64_t(at - rows.begin());
    if (on_archive) {
        if (step > 0) return;
        cur = n;
    } else if (archive_line && step == 1 && cur == n - 1) {
        ctx->focused_id = archive_line->id;
        ctx->focus_from_keyboard = true;
        const ui::Rect laid = archive_line->state ? archive_line->state->committed_bounds : archive_line->bounds;
        for (ui::Element* a = archive_line->parent; a; a = a->parent)
            if (a->struct_name == "Scroll_View") {
                ui::scroll_into_view(static_cast<ui::Scroll_View*>(a), laid, 8);
                break;
            }
        return;
    }
    if (n >= 1) {
        const int64_t next = step == navigation_home ? 0
                             : step == navigation_end ? n - 1
                                                      : std::min(std::max(cur + step, int64_t(0)), n - 1);
        selection_reset(app.store);
        select_task(app, rows[size_t(next)]);
    }
    app.views.focus_pane = Focus_Pane::Tasks;
    app.views.reveal_selection = true;
    app.views.preview_focus_pending = false;
    app.shell.rebuild = true;
}

// The rows [from, to) of the model's heights, one part of the list (a run of open rows of one
// status, or the closed rows) stacked in `stack`: the rows that its window shows and the wanted
// ones are made by `make` (which measures a guessed height and passes the row), and each run
// of the others is passed as one. The rows in view are found by a search over the rows' tops,
// so that a frame costs the rows it makes, not the rows of the project.
template <typename Make>
void rows_walk(List_Build& b, ui::Stack_Build& stack, size_t from, size_t to, Make make) {
    const std::vector<int64_t>& tops = b.model->tops;
    const std::vector<int64_t>& heights = b.model->heights;
    auto wanted = std::lower_bound(b.wanted.begin(), b.wanted.end(), from);
    for (size_t row = from; row < to;) {
        // No row from `row` on was measured in this build, so the tops' differences give where
        // each of them lies: the first that reaches into the window is the first it shows.
        const int64_t base = stack.y - tops[row];
        size_t lo = row, hi = to;
        while (lo < hi) {
            const size_t mid = lo + (hi - lo) / 2;
            if (base + tops[mid] + heights[mid] > stack.window.top)
                hi = mid;
            else
                lo = mid + 1;
        }
        size_t next = lo < to && base + tops[lo] < stack.window.bottom ? lo : to;
        while (wanted != b.wanted.end() && *wanted < row) ++wanted;
        if (wanted != b.wanted.end() && *wanted < next) next = *wanted;
        if (next > row) ui::stack_skip(&stack, tops[next] - tops[row] - stack.gap);
        if (next == to) break;
        make(next);
        row = next + 1;
    }
}

// Row `row` of the model's heights (task `t`), measured when its height was a guess, made.
void group_row(List_Build& b, ui::Stack_Build& stack, int64_t t, size_t row, bool card,
               int64_t id_width, bool can_start, int64_t unblocks, Date_Format format) {
    const int64_t height = list_model_height_measured(b.ctx, b.app, *b.model, row);
    ui::stack_flush(&stack);
    Task_Row* made = row_make(b, stack.column, t, card, id_width, can_start, unblocks, format);
    row_react(b, made, t);
    ui::stack_advance(&stack, height);
}

// The open rows under their status headers. Runs of one status word that the project's order
// splits (statuses outside its list interleave) get headers with unique keys.
void open_groups(List_Build& b, ui::Stack_Build& stack, const List_Model& model, int64_t id_width) {
    ui::Element* list = stack.column;
    const std::vector<int64_t>& rows = model.open;
    const auto& tasks = b.project.tasks;
    for (size_t i = 0; i < rows.size();) {
        const base::Short_Text& status = tasks[size_t(rows[i])].fields.status;
        const size_t end = size_t(model.run_end[i]);
        const std::string_view key =
            ui::element_unique_key(list, ui::frame_format(b.ctx, "status-%s", status.c_str()));
        const std::string name = status.empty() ? std::string("No status") : status_name(status);
        ui::stack_flush(&stack);
        Status_Header* header = status_header_make(list, key, name, int64_t(end - i), status, i == 0 ? 2 : 12,
                                                   aurora.ink, aurora.muted);
        moves_track(b.app, header, key);
        ui::stack_advance(&stack, ui::element_height(header));
        rows_walk(b, stack, i, end, [&](size_t row) {
            group_row(b, stack, rows[row], row, false, id_width, model.can_start[row], model.unblocks[row],
                      Date_Format::European);
        });
        i = end;
    }
    ui::stack_flush(&stack);
}

void closed_group(List_Build& b, ui::Stack_Build& stack, List_Model& model) {
    App_State& app = b.app;
    ui::Element* list = stack.column;
    const std::vector<int64_t>& closed = model.closed;
    if (closed.empty()) return;
    const Project_Task_Selection* entry = project_selection_find(app, b.project.name);
    const bool open = !(entry && entry->closed_folded);
    Status_Header* header = status_header_make(list, "closed-header", "Recently closed", int64_t(closed.size()), "done",
                                               12, aurora.ink, aurora.muted);
    moves_track(app, header, "closed-header");
    status_header_foldable(header, open);
    ui::stack_advance(&stack, ui::element_height(header));
    if (event_take(header, Frame_Event_Kind::Activated)) closed_fold(b, open);
    if (!open) return;
    ui::Panel* panel = ui::panel_make(list, "closed", false);
    panel->flags.add(Element_Flag::H_Fill);
    // The panel's rows stack without gaps from the panel's top.
    ui::Stack_Build rows{panel, {stack.window.top - stack.y, stack.window.bottom - stack.y, stack.window.width}};
    const size_t first = model.open.size();
    rows_walk(b, rows, first, first + closed.size(), [&](size_t row) {
        group_row(b, rows, closed[row - first], row, true, id_column_max, false, 0, app.settings.date_format);
    });
    ui::stack_flush(&rows);
    ui::stack_advance(&stack, rows.y);
    b.archive_line = archive_line_make(list, app, list_model_archive_count(app, model));
}


}  // namespace

bool navigation_key_emit(ui::Element* e, ui::Key key) {
    double number = 0;
    switch (key) {
        case ui::Key::Left: number = -2; break;
        case ui::Key::Right: number = 2; break;
        case ui::Key::Up: number = -1; break;
        case ui::Key::Down: number = 1; break;
        case ui::Key::Home: number = double(navigation_home); break;
        case ui::Key::End: number = double(navigation_end); break;
        default: return false;
    }
    ui::Frame_Event event;
    event.id = e->id;
    event.kind = Frame_Event_Kind::Value_Changed;
    event.number = number;
    ui::context_emit(e->ctx, event);
    return true;
}

ui::Element* copy_chip_make(ui::Element* parent, std::string_view key, std::string_view command) {
    ui::Context* ctx = parent->ctx;
    const ui::Theme& t = ctx->theme;
    const int64_t width = ui::text_size_styled(ctx, Text_Style::Code, command).width + ui::theme_gap(t, Spacing_Size::LG) +
                          2 * ui::theme_padding(t, Spacing_Size::LG) +
                          ui::text_size_styled(ctx, Text_Style::Caption, copy_text).width;
    auto* chip = static_cast<Copy_Chip*>(ui::element_alloc(ctx, sizeof(Copy_Chip), alignof(Copy_Chip), "copy chip"));
    chip->command = command;
    return ui::button_box_make(parent, key, width, copy_chip_height, copy_chip_paint, chip, command);
}

Empty_Hint project_empty_hint(const App_State& app, const Project& project) {
    if (!project.tasks_folder_found) {
        const std::string prefix = tasks_folder_prefix(app.store);
        return {"No task folder yet",
                base::format("Varnel reads %s in %s. To set it up, run this in an agent session there:", prefix.c_str(),
                             project.name.c_str()),
                "varnel-init"};
    }
    return {"No tasks yet", "Ask an agent to add one, describing the work:", "varnel-add"};
}

int64_t id_column_width(ui::Context* ctx, const Project& project) {
    int64_t largest = 0;
    for (const Task& task : project.tasks) {
        if (status_is_closed(task.fields.status)) break;
        largest = std::max(largest, task.fields.id);
    }
    return id_column_width_for(ctx, largest);
}

int64_t id_column_width_for(ui::Context* ctx, int64_t largest) {
    // In the Mono face every digit is as wide as every other, so the widest number is the
    // largest one: a project of thousands of tasks measures one text, not thousands.
    int64_t widest = 0;
    if (largest >= 1) {
        const std::string id = base::format("%lld", static_cast<long long>(largest));
        widest = renderer::text_size(ctx->renderer, renderer::Face::Mono, id, ui::theme_font_size(ctx->theme, Spacing_Size::XS))
                     .width;
    }
    return std::min(widest + ui::theme_gap(ctx->theme, Spacing_Size::LG), id_column_max);
}

ui::Element* build_task_list(ui::Element* content, App_State& app) {
    ui::Context* ctx = content->ctx;
    Pane_Split* split = pane_split_make(content, &app.views.task_pane_width, &app.views.task_pane_grab);
    if (event_take(split->handle, Frame_Event_Kind::Value_Changed)) preferences_save(app);

    Pane* pane = pane_make(split, "tasks-pane", {4, 4, 4, 4});
    pane->well = true;
    ui::Scroll_View* scroll =
        ui::scroll_view_make(pane, "tasks", {ui::Scroll_Axis::Vertical}, ui::Scroll_Bar_Policy::Overlay);
    scroll->flags.add(Element_Flag::H_Fill).add(Element_Flag::V_Fill);
    scroll->hide_focus_ring = true;
    scroll->copy_scroll = false;
    scroll->copy_inset = 28;
    scroll->control.paint_post = scroll_overlay_list_well_paint;
    ui::Panel* list = ui::panel_make(scroll, "list", false, Spacing_Size::MD, Spacing_Size::SM);
    list->flags.add(Element_Flag::H_Fill);
    list->input.key_down = navigation_key_emit;

    const int64_t p = app.store.selected_project;
    app.views.list_built_project = -1;
    if (!snapshot_project(app.store.snapshot, p)) {
        app.views.list_built.clear();
        const std::string& error = app.store.snapshot.error;
        empty_note(list, error.empty() ? std::string_view("No project available.") : std::string_view(error));
        list_keys(app, list, nullptr);
        return split->single ? nullptr : build_preview_pane(split, app);
    }
    const Project& project = app.store.snapshot.projects[size_t(p)];
    List_Model& model = *list_model_update(app);
    List_Build b{app, ctx, project, p, ui::context_wall_ns(ctx), &model};
    b.wanted = rows_wanted(app, ctx, p, model);
    const int64_t pad = ui::theme_padding(ctx->theme, Spacing_Size::SM);
    ui::Stack_Build stack{list, ui::stack_window(scroll, list, row_margin), ui::theme_gap(ctx->theme, Spacing_Size::MD), pad};
    // Before the list's first layout its width is not known; the next frame measures again.
    b.row_width = std::max<int64_t>((stack.window.width > 0 ? stack.window.width : ui::rect_width(ctx->viewport)) - 2 * pad, 0);
    const int64_t id_width = id_column_width_for(ctx, model.largest_id);
    list_model_heights(ctx, app, model, b.row_width, id_width, stack.window.bottom);
    list_model_tops(model, stack.gap);
    // Rows guessed and not shown are measured in the frames that follow.
    if (model.guessed > 0) ctx->frame_requested = true;
    open_groups(b, stack, model, id_width);

    if (!project.tasks.empty() && model.open.empty()) {
        const Project_Task_Selection* entry = project_selection_find(app, project.name);
        const bool filtered = entry && (!entry->filter.area.empty() || !entry->filter.tag.empty() ||
                                        !entry->filter.hardness.empty() || !entry->filter.state.empty());
        empty_note(list, filtered ? "No open tasks match the filter." : "No open tasks.");
        ui::stack_advance(&stack, ui::element_height_for_width(list->children.tail, b.row_width));
    }
    // A tasks folder or "tasks.json" that could not be read says why in place of the hint.
    if (project.tasks.empty()) {
        if (project.error.empty())
            empty_hint_make(list, app, project);
        else
            empty_note(list, project.error);
        ui::stack_advance(&stack, ui::element_height_for_width(list->children.tail, b.row_width));
    }
    closed_group(b, stack, model);
    list_keys(app, list, b.archive_line);
    app.views.list_built = std::move(b.built);
    app.views.list_built_project = p;
    return split->single ? nullptr : build_preview_pane(split, app);
}

}  // namespace varnel
