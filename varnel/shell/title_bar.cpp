// varnel/shell/title_bar.cpp: the title bar, its controls and their reactions, and the row
// under it in Home and Timeline.
#include "varnel/shell/title_bar.h"

#include <algorithm>
#include <new>

#include "base/format.h"
#include "ui/context.h"
#include "ui/id.h"
#include "ui/panel.h"
#include "ui/tooltip.h"
#include "ui/window_buttons.h"
#include "varnel/app_state.h"
#include "varnel/overview/home_model.h"
#include "varnel/overview/home_totals.h"
#include "varnel/prefs/app_paint.h"
#include "varnel/prefs/appearance.h"
#include "varnel/prefs/preferences.h"
#include "varnel/prefs/project_memory.h"
#include "varnel/prefs/text_fit.h"
#include "varnel/shell/dialogs.h"
#include "varnel/shell/shortcuts.h"
#include "varnel/shell/toolbar_icons.h"
#include "varnel/shell/view_switch.h"
#include "varnel/shell/window_build.h"
#include "varnel/skills/update_glue.h"
#include "varnel/store/dates.h"
#include "varnel/store/goals.h"
#include "varnel/views/pick_view.h"
#include "varnel/views/board.h"
#include "varnel/views/events.h"
#include "varnel/views/task_list_model.h"
#include "varnel/views/view.h"

namespace varnel {

namespace {

using ui::Element_Flag;
using ui::Spacing_Size;

// Builds the title bar, lays it out and answers its buttons, and makes the row under it for Home
// and Timeline. build_title_bar creates the children in an order that window_title_layout depends
// on: the centre well first, the rest found through the `left` and `buttons` pointers or by their
// place in the list. A button is made and asked for its pending event in the same build, so a
// press changes the App_State there and then. The command center's text comes from title_text and
// is shortened by title_fit, both while building and while painting.
constexpr int64_t toolbar_button_size = 28;
constexpr int64_t chevron_width = 12;
constexpr float disabled_opacity = 0.4f;
// Two counts texts are joined by this: a blank, U+00B7 and a blank.
constexpr std::string_view part_separator = " \u00b7 ";

int64_t gap(const ui::Context* ctx, Spacing_Size s) { return ui::theme_gap(ctx->theme, s); }
int64_t padding(const ui::Context* ctx, Spacing_Size s) { return ui::theme_padding(ctx->theme, s); }

// Home and Timeline go without the crumbs and the counts, and their filter, group and pick buttons
// are disabled.
bool overview_view(View_Mode mode) { return mode == View_Mode::Home || mode == View_Mode::Timeline; }

// Null when the snapshot has no project for the selection; the callers test for that.
const Project* selected_project(const App_State& app) {
    return snapshot_project(app.store.snapshot, app.store.selected_project);
}

// Measures in the same face and size that fitted_crumb_make cuts with, so a label that was cut to
// fit also measures as fitting.
int64_t bold_md_width(ui::Context* ctx, std::string_view text) {
    return renderer::text_size(ctx->renderer, renderer::Face::Sans_Bold, text,
                               ui::theme_font_size(ctx->theme, Spacing_Size::MD))
        .width;
}

// ---- the Window_Title element ----

int64_t window_title_height(ui::Element* e) { return static_cast<Window_Title*>(e)->height; }

const ui::Element_Type window_title_type{
    "Window_Title", true, ui::Control_Receiver{.get_height = window_title_height, .layout = window_title_layout}, {}};

// Places a child at its own size, vertically centred in the bar, with its left edge at x.
void place_centred(ui::Element* child, const ui::Rect& bar, int64_t x, int64_t width) {
    // Half of the spare height goes above the child: a child 28 high in a bar 40 high starts 6
    // below the top.
    const int64_t h = ui::element_height(child);
    const int64_t top = bar.t + (ui::rect_height(bar) - h) / 2;
    ui::element_layout(child, {x, x + width, top, top + h});
}

// ---- buttons ----

using ui::button_box_make;

// This changes how the button looks and reports itself. The callers also test their own condition
// when they take the event, so a press that arrives for a disabled button has no effect.
void disable(ui::Box* b) {
    b->flags.add(Element_Flag::Disabled);
    b->opacity = disabled_opacity;
    b->inspect_props.activatable = false;
}

// Gives for example "Search tasks Ctrl+F". The result is formatted into frame memory because
// `keys` is gone when this returns.
std::string_view tooltip_text(ui::Context* ctx, std::string_view text, Shortcut_Id shortcut) {
    const std::string keys = shortcut_text(shortcut);
    return ui::frame_format(ctx, "%.*s %s", int(text.size()), text.data(), keys.c_str());
}

// ---- the command center ----

// The right button asks for the project's item menu at the pointer; the left one presses.
bool title_button_mouse_down(ui::Element* e, ui::Mouse_Button button) { return ui::input_accept_left_or_menu(e, button); }

void command_center_paint(ui::Box* box, ui::Painter* painter) {
    const auto& app = *static_cast<const App_State*>(box->user);
    ui::Context* ctx = box->ctx;
    const ui::Rect b = box->bounds;
    const int64_t half = ui::rect_height(b) / 2;
    const float g = hover_amount(box);
    // The hover amount fades the fill in: at 0.5 the alpha is 127, and at 0 nothing is painted.
    if (g > 0) ui::paint_rect(painter, b, ui::color_with_alpha(aurora.hover, uint32_t(255 * g)), half);
    pill_focus_ring_paint(box, painter);

    const ui::Rect incoming = painter->clip;
    // Narrows the clip to the pill so that long text can't run over its neighbours. The incoming
    // clip is put back at the end; without that, whatever is painted next would be cut to this
    // box.
    painter->clip = ui::rect_intersect(incoming, b);
    const int64_t lg = padding(ctx, Spacing_Size::LG);
    const std::string_view keys = ui::frame_copy(ctx, shortcut_text(Shortcut_Id::Open_Project));
    const int64_t cy = (b.t + b.b) / 2;
    const int64_t sw =
        ui::paint_text_styled(painter, ctx, ui::Text_Style::Caption, keys, b.l + lg, cy, aurora.muted).width;
    // title_fit chooses its face and size by the same flag. The two must agree, or the text would
    // be cut for one font and painted in another.
    const bool name = title_text(app).is_project_name;
    // Fitted again with the width the box really got, since the layout can make the well narrower
    // than was asked for while building.
    const std::string_view fitted = title_fit(ctx, app, ui::rect_width(b));
    const renderer::Face face = name ? renderer::Face::Sans_Bold : renderer::Face::Sans;
    const Spacing_Size size = name ? Spacing_Size::MD : Spacing_Size::XS;
    const int64_t w = renderer::text_size(ctx->renderer, face, fitted, ui::theme_font_size(ctx->theme, size)).width;
    const int64_t from = b.l + lg + sw + gap(ctx, Spacing_Size::MD), to = b.r - lg;
    // Centres the text in what is left beside the key text, not in the whole pill: between 100 and
    // 200, a text 60 wide starts at 120.
    ui::paint_text_line(painter, ctx, face, size, fitted, from + (to - from - w) / 2, cy, aurora.ink);
    painter->clip = incoming;
}

void build_command_center(ui::Context* ctx, App_State& app, ui::Element* well) {
    // The width is the viewport less 610, held between 80 and 248: a viewport of 640 gives 80, one
    // of 800 gives 190, and one of 1280 gives 248.
    const int64_t width = command_center_width(ui::rect_width(ctx->viewport));
    // Must come before title_text, which takes its counts from this model and otherwise has to
    // count the tasks itself.
    if (!overview_view(app.views.view_mode)) list_model_update(app);  // its counts, once a change
    const Title_Text title = title_text(app);
    ui::Box* cc = button_box_make(well, "command-center", width, title_control_height, command_center_paint, &app,
                                  "Go to project");
    // Lets the right button through as well, which is what leads to the menu request taken below.
    cc->input.mouse_down = title_button_mouse_down;
    cc->inspect_props.value = ui::frame_copy(ctx, title.text);
    cc->inspect_props.has_value = true;
    // The tooltip carries the whole text and is added only when the pill can't show all of it.
    if (title_fit(ctx, app, width) != title.text) ui::tooltip_overlay(cc, cc->inspect_props.value);
    if (ui::Frame_Event* e = ui::context_event_take(ctx, cc->id, ui::Frame_Event_Kind::Context_Menu_Requested))
        app.shell.item_menu = {.open = true,
                               .kind = Item_Menu_Kind::Project,
                               .index = app.store.selected_project,
                               .at = e->point,
                               .single = false};
    if (event_take(cc, ui::Frame_Event_Kind::Activated)) picker_open(app);
}

// The sunken pill round the command center and the view switch, with a rule between them.
void title_well_paint(ui::Element* well, ui::Painter* painter) {
    const ui::Rect b = well->bounds;
    paint_glow_rect(painter, b, ui::rect_height(b) / 2, aurora.surface, 6);
    ui::Element* first = well->children.head;
    // The rule stands at the right edge of the first child and needs a second one to separate it
    // from. Without content there is no view switch, and so no rule.
    if (!first || !first->node.next || ui::color_alpha(aurora.line) == 0) return;
    const ui::Rect rule{first->bounds.r, first->bounds.r + 1, b.t + 6, b.b - 6};
    if (!ui::rect_empty(rule)) ui::paint_rect(painter, rule, aurora.line);
}

// ---- the toolbar ----

void build_toolbar(ui::Context* ctx, App_State& app, Window_Title* title) {
    const View_Mode mode = app.views.view_mode;
    const bool overview = overview_view(mode);
    const int64_t s = toolbar_button_size;

    ui::Box* search = button_box_make(title, "search", s, s, search_icon_paint, nullptr, "Search");
    ui::tooltip_overlay(search, tooltip_text(ctx, "Search tasks", Shortcut_Id::Find));
    if (event_take(search, ui::Frame_Event_Kind::Activated)) search_open(app);

    ui::Box* filter = button_box_make(title, "filter", s, s, filter_button_paint, &app, "Filter");
    filter->inspect_props.selected = selected_project_filtered(app);
    filter->inspect_props.has_selected = true;
    filter->inspect_props.expanded = app.views.filter_row.open;
    filter->inspect_props.has_expanded = true;
    ui::tooltip_overlay(filter, tooltip_text(ctx, "Filter", Shortcut_Id::Filter_Row));
    if (overview) disable(filter);
    // event_take runs first, so a press is used up even in Home and Timeline, where it does
    // nothing.
    if (event_take(filter, ui::Frame_Event_Kind::Activated) && !overview) {
        app.views.filter_row.open = !app.views.filter_row.open;
        app.shell.rebuild = true;
        preferences_save(app);
    }

    const bool readiness = app.views.board.group == Board_Group::Readiness;
    ui::Box* group = button_box_make(title, "group", s, s, group_button_paint, &app, "Group by readiness");
    // Shown as selected only in the Board, although the grouping is remembered in the other views
    // too.
    group->inspect_props.selected = mode == View_Mode::Board && readiness;
    group->inspect_props.has_selected = true;
    ui::tooltip_overlay(group, mode == View_Mode::Board
                                   ? tooltip_text(ctx, readiness ? "Group by status" : "Group by readiness",
                                                  Shortcut_Id::Group_Readiness)
                                   : std::string_view("Group by readiness"));
    if (overview) disable(group);
    if (event_take(group, ui::Frame_Event_Kind::Activated) && !overview) {
        // Shared by both directions of the button: it sets the grouping, resets the board's focus,
        // asks for a rebuild and saves the preference.
        const auto regroup = [&app](Board_Group to) {
            app.views.board.group = to;
            if (app.views.moves.paints != 0) app.views.moves.armed = true;
            board_focus_reset(app);
            app.shell.rebuild = true;
            preferences_save(app);
        };
        // In the Board, the button switches back from readiness to status. In every other case it
        // leads to the Board grouped by readiness: from the List with readiness already set, only
        // the view changes; from the Board by status, only the grouping does.
        if (mode == View_Mode::Board && readiness) {
            regroup(Board_Group::Status);
        } else {
            if (!readiness) regroup(Board_Group::Readiness);
            view_mode_set(app, View_Mode::Board);
        }
    }

    ui::Box* pick = button_box_make(title, "pick", s, s, pick_icon_paint, nullptr, "Pick for me");
    ui::tooltip_overlay(pick, tooltip_text(ctx, "Pick for me", Shortcut_Id::Pick_Task));
    // The model is asked only outside Home and Timeline. The same result then guards the press
    // below, so the look of the button and its effect can't disagree.
    const bool pickable = !overview && list_model_pick_available(app);
    if (!pickable) disable(pick);
    // A key derived from the button's id keeps this motion apart from others that belong to the
    // same button.
    const uint64_t tumble = ui::id_derive(pick->id, "tumble");
    constexpr float turn = 6.2831853f, tumble_seconds = 0.28f;
    if (app.views.pick_rolled) {
        // Cleared at once so that one roll starts one tumble, however often the bar is built while
        // it runs.
        app.views.pick_rolled = false;
        // With motion off or hidden the value jumps to its end. That end is 2π, a full turn, so a
        // turned icon comes to rest looking as it did at the start.
        if (ctx->motion_mode == ui::Motion_Mode::Off || ctx->motion_hidden)
            ui::motion_snap(ctx, tumble, turn);
        else
            ui::motion_start(ctx, tumble, 0, turn, tumble_seconds, ui::Motion_Curve::Ease_Out);
    }
    ui::motion_value(ctx, tumble, turn, tumble_seconds, ui::Motion_Curve::Ease_Out);
    if (event_take(pick, ui::Frame_Event_Kind::Activated) && pickable) pick_for_me(*ctx, app, app.store.pick_random);

    ui::Box* help = button_box_make(title, "help", s, s, help_icon_paint, nullptr, "Keyboard shortcuts");
    ui::tooltip_overlay(help, tooltip_text(ctx, "Keyboard shortcuts", Shortcut_Id::Shortcut_Sheet));
    if (event_take(help, ui::Frame_Event_Kind::Activated)) shortcut_sheet_show(app);
}

// "Update %s" while a newer version is known.
void build_update_button(ui::Context* ctx, App_State& app, Window_Title* title) {
    // Bounds the length to the buffer's capacity before it is used as the print precision, so the
    // text is read by length and needs no terminating zero. A length of zero or less means that no
    // update is known, and there is no button.
    const int64_t len = std::clamp<int64_t>(app.update.latest_len, 0, update::latest_capacity);
    if (len == 0) return;
    const std::string_view name =
        ui::frame_format(ctx, "Update %.*s", int(len), app.update.latest);
    const ui::Text_Extent text = ui::text_size_styled(ctx, ui::Text_Style::Caption, name, true);
    // The button grows with its text and is never lower than the other title controls.
    ui::Box* update = button_box_make(title, "update", text.width + 16,
                                      std::max(title_control_height, text.line_height + 8), update_box_paint, nullptr, name);
    if (event_take(update, ui::Frame_Event_Kind::Activated)) update_download_open(app);
}

void build_settings_button(App_State& app, Window_Title* title) {
    ui::Box* settings = button_box_make(title, "settings", toolbar_button_size, toolbar_button_size,
                                        settings_icon_paint, nullptr, "Settings");
    if (event_take(settings, ui::Frame_Event_Kind::Activated)) settings_show(app);
}

// ---- the crumbs ----

// The label a crumb paints, kept in the frame element arena with the crumb.
void* crumb_label(ui::Context* ctx, std::string_view key, std::string_view label) {
    // The painter receives a pointer to a string_view, so the view itself needs a home that lasts
    // as long as the crumb; its characters are copied into frame memory too. No destructor has to
    // run, as a string_view owns nothing.
    void* memory = ui::element_alloc(ctx, sizeof(std::string_view), alignof(std::string_view), key);
    return new (memory) std::string_view(ui::frame_copy(ctx, label));
}

// A goal number of 0 means no goal. The id must match a task that is marked as a goal; an ordinary
// task with that id doesn't count. The pointer leads into the project's own task list and is good
// only as long as that list stays as it is.
const Task* goal_task(const Project& project, int64_t goal) {
    if (goal == 0) return nullptr;
    for (const Task& task : project.tasks)
        if (task.is_goal && task.fields.id == goal) return &task;
    return nullptr;
}

// The crumb's label cut to what the crumb may take, and a tooltip with the whole text when cut.
ui::Box* fitted_crumb_make(ui::Element* panel, std::string_view key, std::string_view name, std::string_view text,
                           int64_t take) {
    ui::Context* ctx = panel->ctx;
    // Takes off the padding that title_crumb_make adds again, so the finished crumb keeps within
    // `take` as long as the label fits its room. With a padding of 8, a take of 100 leaves 84 for
    // the text; a take smaller than the padding leaves 0 and not a negative room.
    const int64_t room = std::max<int64_t>(take - 2 * padding(ctx, Spacing_Size::SM), 0);
    const std::string_view label = fit_text(ctx, renderer::Face::Sans_Bold, Spacing_Size::MD, text, room);
    ui::Box* crumb = title_crumb_make(panel, key, name, label);
    if (label != text) ui::tooltip_overlay(crumb, ui::frame_copy(ctx, text));
    return crumb;
}

void crumbs_make(ui::Context* ctx, App_State& app, Window_Title* title, ui::Element* panel, int64_t home_width) {
    const Project* project = selected_project(app);
    if (!project) return;
    const Task* goal = goal_task(*project, project_goal(app, app.store.selected_project));
    const int64_t buttons = title->buttons ? ui::element_width(title->buttons) : 0;
    const int64_t room = ui::rect_width(ctx->viewport) / 2 - buttons / 2 - 24 - title->inset -
                         gap(ctx, Spacing_Size::MD) - home_width;
    // Without a goal the project's crumb may use all the room, and at least 30 even in a very
    // narrow window.
    int64_t project_take = std::max<int64_t>(room, 30), goal_take = 0;
    std::string goal_text;
    if (goal) {
        goal_text = goal_label(*goal);
        const int64_t k = room - 24;
        const int64_t p = bold_md_width(ctx, project->name), g = bold_md_width(ctx, goal_text);
        // The goal's text gets its width first, but the project keeps up to 48. Take k = 276 and a
        // project text of 200: a goal of 150 leaves the project 126 and takes 150 itself; a goal
        // of 260 would leave 16, so the project gets 48 and the goal 228.
        project_take = std::max<int64_t>(std::max(k - g, std::min<int64_t>(p, 48)), 30);
        // Subtracts what the project's text needs when that is less than its share, so a short
        // name passes its spare room on: with k = 276, a project text of 40 leaves the goal 236.
        goal_take = std::max<int64_t>(30, k - std::min(p, project_take));
    }
    ui::box_make(panel, "chevron", chevron_width, title_control_height, {}, title_chevron_paint);
    ui::Box* crumb = fitted_crumb_make(panel, "title-project", goal ? "Leave goal" : "Change project", project->name,
                                       project_take);
    if (event_take(crumb, ui::Frame_Event_Kind::Activated)) {
        // The same crumb has two uses: with no goal shown it opens the project picker, and with
        // one it leaves the goal. The focus moves to the list only if goal_show answers true.
        if (!goal) {
            picker_open(app);
            return;
        }
        if (goal_show(app)) list_refocus(app);
    }
    if (!goal) return;
    ui::box_make(panel, "goal-chevron", chevron_width, title_control_height, {}, title_chevron_paint);
    ui::Box* goal_crumb = fitted_crumb_make(panel, "title-goal", "Show goal", goal_text, goal_take);
    if (event_take(goal_crumb, ui::Frame_Event_Kind::Activated)) board_open(app, *goal);
}

// ---- the row under the title bar ----

int64_t timeline_toolbar_height(ui::Element* e) { return 2 * padding(e->ctx, Spacing_Size::XS) + 32; }

void timeline_toolbar_layout(ui::Element* row) {
    const ui::Rect b = row->bounds;
    int64_t x = b.l + 16;
    for (ui::Element* c = row->children.head; c; c = c->node.next) {
        // A child gets its own width or what is left before the right margin of 16, whichever is
        // less. In a row from 0 to 200, a child 100 wide that starts at 150 gets 34. Once the room
        // is used up, the width is held at 0 so that no rectangle turns inside out.
        const int64_t w = std::max<int64_t>(std::min(ui::element_width(c), b.r - 16 - x), 0);
        ui::element_layout(c, {x, x + w, b.t + 2, b.t + 2 + ui::element_height(c)});
        x += w + gap(row->ctx, Spacing_Size::MD);
    }
}

const ui::Element_Type timeline_toolbar_type{
    "Element", true,
    ui::Control_Receiver{.get_height = timeline_toolbar_height, .layout = timeline_toolbar_layout}, {}};

}  // namespace

// ---- public ----

int64_t command_center_width(int64_t viewport_width) { return std::min<int64_t>(std::max<int64_t>(viewport_width - 610, 80), 248); }

bool selected_project_filtered(const App_State& app) {
    const Project* project = selected_project(app);
    if (!project) return false;
    // The filter is remembered under the project's name, so a project without an entry counts as
    // unfiltered. One filled field of the four tested below is enough to make it filtered.
    const Project_Task_Selection* entry = project_selection_find(app, project->name);
    if (!entry) return false;
    const Task_Filter& f = entry->filter;
    return !f.area.empty() || !f.tag.empty() || !f.hardness.empty() || !f.state.empty();
}

Title_Text title_text(const App_State& app) {
    // A status message comes before everything else, even in Home and Timeline, and hides the
    // project name or the counts until it is emptied.
    if (!app.shell.status_message.empty()) return {app.shell.status_message, false};
    if (app.store.selected_project < 0) return {"No project", false};
    const Project* project = selected_project(app);
    if (!project) return {"No project", false};
    if (overview_view(app.views.view_mode)) return {project->name, true};
    // The List's model has the counts while it belongs to the project as it stands.
    const List_Model* model = list_model_find(app);
    // The counts are worked out from the tasks when no current model is found, so the text is
    // right either way; the model only spares the work.
    const Open_Task_Counts counts = model ? model->counts : open_task_counts(app);
    const std::string open = selected_project_filtered(app)
                                 ? base::format("%lld of %lld open", (long long)counts.visible, (long long)counts.in_scope)
                                 : base::format("%lld open", (long long)counts.in_scope);
    // Grouped by readiness, the text leaves out the done and canceled tasks and reads for example
    // "By readiness · 3 of 8 open".
    if (app.views.view_mode == View_Mode::Board && app.views.board.group == Board_Group::Readiness)
        return {base::format("By readiness \u00b7 %s", open.c_str()), false};
    const int64_t done = model ? model->done : status_task_count(app, "done");
    const int64_t canceled = model ? model->canceled : status_task_count(app, "canceled");
    return {base::format("%s \u00b7 %lld done \u00b7 %lld canceled", open.c_str(), (long long)done, (long long)canceled),
            false};
}

std::string_view title_fit(ui::Context* ctx, const App_State& app, int64_t width) {
    const Title_Text title = title_text(app);
    const std::string keys = shortcut_text(Shortcut_Id::Open_Project);
    // Subtracts the key text, the gap after it and the padding at both ends, the same parts that
    // command_center_paint sets around the title. A change to one of them has to be made in both
    // places.
    const int64_t room = width - ui::text_size_styled(ctx, ui::Text_Style::Caption, keys).width -
                         gap(ctx, Spacing_Size::MD) - 2 * padding(ctx, Spacing_Size::LG);
    std::string_view text = ui::frame_copy(ctx, title.text);
    if (title.is_project_name) return fit_text(ctx, renderer::Face::Sans_Bold, Spacing_Size::MD, text, room);
    const float xs = ui::theme_font_size(ctx->theme, Spacing_Size::XS);
    const bool fits = renderer::text_size(ctx->renderer, renderer::Face::Sans, text, xs).width <= room;
    // Drops the last part before cutting into words: "12 open · 3 done · 1 canceled" becomes "12
    // open · 3 done", and fit_text shortens that if it is still too wide. A status message is left
    // whole here, since a separator in it would not divide counts.
    if (!fits && app.shell.status_message.empty()) {
        const size_t last = text.rfind(part_separator);
        if (last != std::string_view::npos) text = text.substr(0, last);
    }
    return fit_text(ctx, renderer::Face::Sans, Spacing_Size::XS, text, room);
}

void window_title_layout(ui::Element* e) {
    auto* title = static_cast<Window_Title*>(e);
    ui::Context* ctx = e->ctx;
    const ui::Rect b = e->bounds;
    const int64_t sm = gap(ctx, Spacing_Size::SM), md = gap(ctx, Spacing_Size::MD);
    // The window buttons take the whole height at the right edge.
    int64_t u = b.r;
    // `u` is the right edge still free and moves left as children are placed. Without window
    // buttons it starts one medium gap inside the bar.
    if (title->buttons) {
        const int64_t w = ui::element_width(title->buttons);
        ui::element_layout(title->buttons, {u - w, u, b.t, b.b});
        u -= w + sm;
    } else {
        u = b.r - md;
    }
    // The toolbar, right to left: it reads left to right in the order it was made.
    ui::Element* first = e->children.head;
    // Walks from the last child back towards the first, so the one made last ends up rightmost.
    // The walk stops before the first child, the well, which can be placed only when the free
    // edges on both sides are known.
    for (ui::Element* c = e->children.tail; c && c != first; c = c->node.prev) {
        if (c == title->buttons || c == title->left) continue;
        const int64_t w = ui::element_width(c);
        place_centred(c, b, u - w, w);
        u -= w + sm;
    }
    // `v` is the matching free edge on the left. It starts at the inset and moves past the crumbs.
    int64_t v = b.l + title->inset;
    if (title->left) {
        const int64_t w = ui::element_width(title->left);
        place_centred(title->left, b, v, w);
        v += w + md;
    }
    // The title well: centred on the whole bar while it fits between the crumbs and the toolbar.
    if (first && first != title->left && first != title->buttons) {
        const int64_t width = std::min(ui::element_width(first), std::max<int64_t>(0, u - md - v));
        // Centres the well on the bar and then pushes it off whatever it would cover. In a bar of
        // 1000 with a width of 248 the centred start is 376; with crumbs up to 400 it starts at
        // 400. The inner max keeps the upper bound from falling below `v`, which std::clamp
        // requires.
        const int64_t x = std::clamp(b.l + (ui::rect_width(b) - width) / 2, v, std::max(v, u - md - width));
        place_centred(first, b, x, width);
    }
}

ui::Box* title_crumb_make(ui::Element* parent, std::string_view key, std::string_view name, std::string_view label) {
    ui::Context* ctx = parent->ctx;
    const int64_t width = bold_md_width(ctx, label) + 2 * padding(ctx, Spacing_Size::SM);
    return button_box_make(parent, key, width, title_control_height, title_crumb_paint, crumb_label(ctx, key, label),
                           name);
}

std::string goal_label(const Task& goal) {
    // A goal's own title wins. Otherwise the label is made from the file name by dropping ".md",
    // leading digits and the separators after them: "012-launch-plan.md" gives "launch-plan".
    if (!goal.fields.title.empty()) return shown_text_string(goal.fields.title);
    std::string_view name = task_name(goal);
    if (name.ends_with(".md")) name.remove_suffix(3);
    std::string_view rest = name;
    while (!rest.empty() && rest.front() >= '0' && rest.front() <= '9') rest.remove_prefix(1);
    while (!rest.empty() && (rest.front() == '-' || rest.front() == '_' || rest.front() == ' ')) rest.remove_prefix(1);
    // A name made only of digits and separators would end up empty, so it is kept without its
    // ending: "2024.md" gives "2024".
    return std::string(rest.empty() ? name : rest);
}

ui::Element* build_title_left(Window_Title* title, App_State& app, bool plain) {
    ui::Context* ctx = title->ctx;
    ui::Panel* panel = ui::panel_make(title, "title-left", true);
    const int64_t mark = bold_md_width(ctx, product_name) + 2 * padding(ctx, Spacing_Size::MD);
    // With nothing to show, the product name is plain text: it has no press, no Home view to lead
    // to and no crumbs after it.
    if (plain) {
        ui::Box* home = ui::box_make(panel, "title-home", mark, title_control_height, {}, title_home_paint);
        home->inspect_props = {.role = "text", .name = product_name, .value = product_name, .has_value = true};
        return panel;
    }
    // The icon gets its room only from the viewport width at which the view labels are shown. The
    // sum is also passed to crumbs_make, which takes it off the room for the crumbs.
    const int64_t width = mark + (ui::rect_width(ctx->viewport) >= view_labels_min_width ? home_icon_room : 0);
    ui::Box* home = button_box_make(panel, "title-home", width, title_control_height, title_home_paint, nullptr,
                                    "Home view");
    home->inspect_props.selected = app.views.view_mode == View_Mode::Home;
    home->inspect_props.has_selected = true;
    if (event_take(home, ui::Frame_Event_Kind::Activated)) view_mode_set(app, View_Mode::Home);
    if (!overview_view(app.views.view_mode)) crumbs_make(ctx, app, title, panel, width);
    return panel;
}

Window_Title* build_title_bar(ui::Context* ctx, App_State& app, ui::Element* shell, int64_t height, bool any_content) {
    auto* title = ui::element_make_in_scope<Window_Title>(ctx, shell, "window-title", {Element_Flag::H_Fill},
                                                          window_title_type);
    title->height = height;
    // Set before the children are made because crumbs_make reads it to work out its room; the
    // layout later starts the left side from the same value.
    title->inset = gap(ctx, Spacing_Size::MD) + gap(ctx, Spacing_Size::SM);

    // The well has to be the first child: the layout recognizes it by that place alone, and the
    // walk over the toolbar ends there.
    ui::Panel* well = ui::panel_make(title, "title-center", true);
    well->control.paint = title_well_paint;
    build_command_center(ctx, app, well);
    if (any_content) build_mode_switch(well, app);

    title->left = build_title_left(title, app, !any_content);
    // The toolbar, update and settings buttons appear from left to right in the order of these
    // calls. Without content the toolbar is left out, while the other two stay available.
    if (any_content) build_toolbar(ctx, app, title);
    build_update_button(ctx, app, title);
    build_settings_button(app, title);
    title->buttons = ui::window_buttons_make(title, height);
    return title;
}

ui::Element* build_timeline_toolbar(ui::Context* ctx, App_State& app, ui::Element* shell) {
    ui::Element* row = ui::element_make_in_scope<ui::Element>(ctx, shell, "timeline-toolbar", {Element_Flag::H_Fill},
                                                              timeline_toolbar_type);
    row->inspect_name = "Home and Timeline";
    build_home_switch(row, app);
    if (app.views.view_mode == View_Mode::Home) {
        // Brings the model up to today's date before its totals are read for the chip, whose width
        // is then measured from that text.
        home_model_update(app, date_today_cached());
        const std::string_view text = ui::frame_copy(ctx, home_model_totals(app));
        const int64_t width = ui::text_size_styled(ctx, ui::Text_Style::Caption, text).width +
                              2 * padding(ctx, Spacing_Size::LG);
        ui::Box* chip = ui::box_make(row, "home-totals", width, title_control_height, {}, home_totals_paint, &app);
        chip->inspect_props = {.role = "text", .name = "Totals", .value = text, .has_value = true};
    }
    return row;
}

}  // namespace varnel
