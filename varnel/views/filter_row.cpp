// varnel/views/filter_row.cpp: the filter row's build, its selects and its paints, and how the views
// follow a change of the sort or the filter.
#include "varnel/views/filter_row.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "ui/box.h"
#include "ui/context.h"
#include "ui/paint.h"
#include "ui/panel.h"
#include "varnel/app_state.h"
#include "varnel/prefs/app_paint.h"
#include "varnel/prefs/appearance.h"
#include "varnel/prefs/preferences.h"
#include "varnel/prefs/project_memory.h"
#include "varnel/views/board.h"
#include "varnel/views/events.h"
#include "varnel/views/select.h"
#include "varnel/views/view.h"

namespace varnel {

namespace {

using ui::Element_Flag;
using ui::Frame_Event_Kind;
using ui::Spacing_Size;
using ui::Text_Style;

// Shared by the selects, Clear and the direction button, so the controls in both pills have one
// height and line up.
constexpr int64_t control_height = 24;
constexpr std::string_view state_labels[] = {"Any state", "Running", "Can start"};
// Runs parallel to state_labels: filter_select finds the current choice here and reports the
// chosen one from here, while the list shows the label at the same index. An entry added to one
// array needs its partner at the same place in the other. The empty value at index 0 stands for no
// filter on the state.
constexpr std::string_view state_values[] = {"", "running", "can-start"};
constexpr std::string_view group_labels[] = {"Group by status", "Group by readiness"};
constexpr std::string_view group_values[] = {"status", "readiness"};

// The arrays come from the toolkit's element memory rather than the stack because a select still
// reads its labels when it is measured and painted, after build_filter_row has returned. Entries
// are constructed empty in the raw memory, and build_filter_row relies on that: it never fills
// values[0], so the "Any" option carries the empty value.
std::string_view* labels_of(ui::Context* ctx, size_t n) {
    auto* out = static_cast<std::string_view*>(ui::element_alloc(ctx, sizeof(std::string_view) * n, alignof(std::string_view), "options"));
    for (size_t i = 0; i < n; i++) new (&out[i]) std::string_view();
    return out;
}

// The toolkit's checked flag doubles as "the option list is open" for a select. A select without
// state yet reads as closed.
bool select_is_open(const ui::Element* e) { return e->state && e->state->checked; }

// Hover fill of the controls: the hover colour, full while a list is open.
float control_fill(ui::Element* e, ui::Painter* painter, bool open) {
    const ui::Rect b = e->bounds;
    const float h = open ? 1.0f : hover_amount(e);
    if (h > 0)
        ui::paint_rect(painter, b, ui::color_with_alpha(aurora.hover, uint32_t(std::lround(ui::color_alpha(aurora.hover) * h))),
                       ui::rect_height(b) / 2);
    // The focus ring appears only when focus came from the keyboard, so a click leaves none. Its
    // radius follows the inset of 2: a control 24 high has a fill radius of 12 and a ring radius
    // of 10, and the floor of 0 covers very flat bounds.
    if (e->ctx->focused_id == e->id && e->ctx->focus_from_keyboard)
        ui::paint_rect_outline(painter, ui::rect_inset(b, 2), 2, aurora.ink, std::max<int64_t>(ui::rect_height(b) / 2 - 2, 0));
    // Returns the plain hover amount, not h: an open select gets the full fill, but its text and
    // those of the buttons brighten with the pointer alone.
    return hover_amount(e);
}

// The width follows the chosen option, so the pill changes size with the choice. The 36 covers the
// 12 before the text, the 18 kept free for the arrow, and 6 to spare: a text 60 wide gives 96, is
// drawn from 12 to 72, and the clip in filter_select_paint ends at 78. The i > 0 flag must match
// the one used there, or the measured and the drawn text differ.
int64_t filter_select_width(ui::Element* e) {
    auto* s = static_cast<ui::Select*>(e);
    if (s->options.empty()) return 36;
    const int64_t i = std::clamp<int64_t>(*s->selected, 0, int64_t(s->options.size()) - 1);
    return ui::text_size_styled(e->ctx, Text_Style::Body, s->options[size_t(i)], i > 0).width + 36;
}

int64_t filter_select_height(ui::Element*) { return control_height; }

// A press on another select while a list is open opens that one at once.
void selects_hop(App_State& app, ui::Context* ctx, std::span<ui::Select* const> selects) {
    Filter_Row& row = app.views.filter_row;
    // A frame without input keeps the earlier press, because the open list may be seen to close in
    // a later build than the one that received the press. New input replaces or clears it.
    if (!ctx->input.empty()) {
        row.pressed = false;
        for (const ui::Input_Event& ev : ctx->input)
            if (ev.kind == ui::Input_Event_Kind::Pointer_Down && ev.button == ui::Mouse_Button::Left) {
                row.press = ev.position;
                row.pressed = true;
            }
    }
    // The select found open by the previous build is compared with what is open now. A hop needs
    // one open before, none open now and a press still pending, which is the picture left when a
    // press outside a list has closed it.
    const uint64_t old = row.open_choice;
    row.open_choice = 0;
    for (ui::Select* s : selects)
        if (select_is_open(s)) row.open_choice = s->id;
    if (old == 0 || row.open_choice != 0 || !row.pressed) return;
    // Used up before the search, so one press hops at most once even when it hit no select.
    row.pressed = false;
    for (ui::Select* s : selects) {
        // The select that was open is skipped, so a press on it merely closes its list. The test
        // uses the committed bounds because the selects of this build have not been laid out yet.
        if (s->id == old || !s->state || !ui::rect_contains(s->state->committed_bounds, row.press.x, row.press.y)) continue;
        s->state->checked = true;
        ctx->focused_id = s->id;
        row.open_choice = s->id;
        // The list was opened after its select had been built, so another build is needed to show
        // it.
        app.shell.rebuild = true;
        return;
    }
}

const ui::Element_Type filter_row_type{
    "Filter_Row", true, ui::Control_Receiver{.get_height = filter_row_measure, .layout = filter_row_layout}, {}};

}  // namespace

namespace {

// Rows glide to their new places once the move scene has painted.
void arm_moves(App_State& app) {
    // Before the first scene paint no places have been recorded, so there would be nothing to
    // glide from.
    if (app.views.moves.paints > 0) app.views.moves.armed = true;
}

// The selected project's sort (0..5) and direction, stored in its memory. False, changing
// nothing, without a selected project, for another number, or when that choice is stored
// already.
bool task_sort_store(App_State& app, int64_t sort, bool descending) {
    const Project* project = selected_project_of(app.store);
    if (!project || !task_sort_known(sort)) return false;
    Project_Task_Selection* entry = project_selection(app, project->name);
    return task_sort_choice(sort, descending, &entry->sort, &entry->sort_descending);
}

// The selected project's filter, stored in its memory; when the selected task leaves the
// list, the first row is selected instead and the multi-selection cleared. False, changing
// nothing, without a selected project or when that filter is stored already.
bool task_filter_store(App_State& app, const Task_Filter& filter) {
    const Project* project = selected_project_of(app.store);
    if (!project) return false;
    Project_Task_Selection* entry = project_selection(app, project->name);
    if (entry->filter == filter) return false;
    // Stored before the rows are worked out, so that the selected task is looked up in the list as
    // the new filter leaves it.
    entry->filter = filter;
    const bool folded = entry->closed_folded;
    const std::vector<int64_t> rows = list_order(*project, folded, task_view(app, app.store.selected_project));
    if (std::find(rows.begin(), rows.end(), app.store.selected_task) == rows.end()) {
        if (!app.store.selection.empty()) {
            app.store.selection.clear();
            app.shell.rebuild = true;
        }
        // With no rows left, -1 selects no task.
        select_task(app, rows.empty() ? -1 : rows.front());
    }
    return true;
}

}  // namespace

// The store step comes first and ends the call when nothing changed, so repeating the current
// choice starts no glide, triggers no rebuild and writes no settings. The board and the other
// views differ in how the selection is brought back into sight, hence the branch on the view mode.
void task_sort_set(App_State& app, int64_t sort, bool descending) {
    if (!task_sort_store(app, sort, descending)) return;
    arm_moves(app);
    if (app.views.view_mode == View_Mode::Board)
        board_focus_reset(app);
    else
        app.views.reveal_selection = true;
    app.shell.rebuild = true;
    preferences_save(app);
}

// build_filter_row calls this in the middle of a build, with parts of the frame possibly made from
// the old filter; the rebuild flag brings a build that sees the new one throughout.
void task_filter_set(App_State& app, const Task_Filter& filter) {
    if (!task_filter_store(app, filter)) return;
    arm_moves(app);
    // The selection may now stand elsewhere in a shorter list, or be a new one (the first row
    // when the old one left the list): the list scrolls to it, as after a change of sort.
    if (app.views.view_mode == View_Mode::Board)
        board_focus_reset(app);
    else
        app.views.reveal_selection = true;
    app.shell.rebuild = true;
    preferences_save(app);
}

// Multiplying by the opacity makes the row's height follow its fade, pushing the views below down
// smoothly. With children 24 high the full row is 32, and at opacity 0.5 it is 16.
int64_t filter_row_measure(ui::Element* row) {
    int64_t tallest = 0;
    for (ui::Element* c = row->children.head; c; c = c->node.next) tallest = std::max(tallest, ui::element_height(c));
    return std::lround(double(tallest + 8) * row->opacity);
}

void filter_row_layout(ui::Element* row) {
    const ui::Rect b = row->bounds;
    const int64_t g = ui::theme_gap(row->ctx->theme, Spacing_Size::MD);
    int64_t x = b.l + 16;
    for (ui::Element* c = row->children.head; c; c = c->node.next) {
        // A child gets at most what is left before the right margin of 16, and 0 once the row is
        // full, so a narrow window cuts the last controls instead of giving them a negative width.
        const int64_t w = std::min(ui::element_width(c), std::max<int64_t>(b.r - 16 - x, 0));
        const int64_t h = ui::element_height(c);
        // Children hang from the bottom edge, 6 above it, which leaves 2 of the 8 extra pixels on
        // top. While the row is still growing they therefore reach above its top edge and appear
        // to slide down: at height 16 a child 24 high runs from -14 to 10.
        ui::element_layout(c, {x, x + w, b.b - 6 - h, b.b - 6});
        x += w + g;
    }
}

void filter_pill_paint(ui::Element* pill, ui::Painter* painter) {
    paint_glow_rect(painter, pill->bounds, ui::rect_height(pill->bounds) / 2, aurora.surface, 12);
}

void filter_select_paint(ui::Element* e, ui::Painter* painter) {
    auto* s = static_cast<ui::Select*>(e);
    ui::Context* ctx = e->ctx;
    const bool open = select_is_open(e);
    const float h = control_fill(e, painter, open);
    const ui::Rect b = e->bounds;
    const int64_t cy = b.t + ui::rect_height(b) / 2;
    // The same clamp as in filter_select_width, so both pick the same option even if the index
    // lies outside the list.
    const int64_t i = s->options.empty() ? 0 : std::clamp<int64_t>(*s->selected, 0, int64_t(s->options.size()) - 1);
    if (!s->options.empty()) {
        const ui::Rect kept = painter->clip;
        // The text is cut 18 before the right edge, exactly where the arrow starts: its centre is
        // at 14 from the edge and it reaches 4 to either side. The old clip is put back before the
        // arrow is drawn.
        painter->clip = ui::rect_intersect(kept, {b.l, b.r - 18, b.t, b.b});
        if (!ui::rect_empty(painter->clip))
            ui::paint_text_styled(painter, ctx, Text_Style::Body, s->options[size_t(i)], b.l + 12, cy,
                                  i > 0 ? aurora.ink : ui::color_blend(aurora.muted, aurora.ink, h), i > 0);
        painter->clip = kept;
    }
    const float cx = float(b.r - 14), y = float(cy);
    const ui::Float2 down[] = {{cx - 4, y - 2}, {cx, y + 2}, {cx + 4, y - 2}};
    const ui::Float2 up[] = {{cx - 4, y + 2}, {cx, y - 2}, {cx + 4, y + 2}};
    ui::paint_polyline(painter, open ? std::span<const ui::Float2>(up) : std::span<const ui::Float2>(down), aurora.muted,
                       false, 1.6f);
}

void filter_clear_paint(ui::Box* box, ui::Painter* painter) {
    const float h = control_fill(box, painter, false);
    const ui::Rect b = box->bounds;
    ui::paint_text_styled(painter, box->ctx, Text_Style::Caption, "Clear", b.l + 12, b.t + ui::rect_height(b) / 2,
                          ui::color_blend(aurora.muted, aurora.ink, h));
}

void sort_direction_paint(ui::Box* box, ui::Painter* painter) {
    const float h = control_fill(box, painter, false);
    // The user pointer serves purely as a flag here: non-null means descending. What it points to
    // is not read.
    const bool descending = box->user != nullptr;
    const ui::Rect b = box->bounds;
    const float cx = float(b.l + b.r) / 2, cy = float(b.t + b.b) / 2;
    const ui::Color color = ui::color_blend(aurora.muted, aurora.ink, h);
    // For a centre at 12, descending puts the tail at 7 and the tip at 17, and back = -3.5 sets
    // the wings at 13.5, above the tip, so the arrow points down. Ascending mirrors all of it.
    const float tip = descending ? cy + 5 : cy - 5, tail = descending ? cy - 5 : cy + 5;
    const float back = descending ? -3.5f : 3.5f;
    ui::paint_line(painter, color, {cx, tail}, {cx, tip}, 1.5f);
    const ui::Float2 head[] = {{cx - 3.5f, tip + back}, {cx, tip}, {cx + 3.5f, tip + back}};
    ui::paint_polyline(painter, head, color, false, 1.5f);
}

// The current value decides the slot anew in each build, so the stored choice stays the truth and
// the slot merely passes it to the toolkit. The slot must outlive the build, since measuring and
// painting read the index through the select; that is why the slots live in Filter_Row. `chosen`
// is written only when `changed` becomes true, and `values` must not be empty.
ui::Select* filter_select(ui::Element* parent, std::string_view key, std::string_view name,
                          std::span<const std::string_view> labels, std::span<const std::string_view> values,
                          std::string_view current, int64_t* slot, bool* changed, std::string_view* chosen) {
    const auto at = std::find(values.begin(), values.end(), current);
    *slot = at == values.end() ? 0 : int64_t(at - values.begin());
    ui::Select* s = ui::select_make(parent, key, labels, slot);
    s->control.get_width = filter_select_width;
    s->control.get_height = filter_select_height;
    // Cleared so that the fixed height of filter_select_height applies instead of one derived from
    // the width.
    s->control.get_height_for_width = nullptr;
    s->control.paint = filter_select_paint;
    s->inspect_name = name;
    *changed = false;
    if (ui::Frame_Event* ev = ui::context_event_take(parent->ctx, s->id, Frame_Event_Kind::Value_Changed)) {
        // The event carries the option's index as a number; it is clamped to the values before it
        // is used as a subscript. The slot is then moved too, so this build already shows the new
        // choice.
        const int64_t i = std::clamp<int64_t>(int64_t(ev->number), 0, int64_t(values.size()) - 1);
        *changed = true;
        *chosen = values[size_t(i)];
        *slot = i;
    }
    return s;
}

// The selects and Clear write into `next`, a copy of the stored filter, which is compared and
// applied once after them all. `p` must be the selected project's index: the row reads its options
// and current values from `p`, while task_filter_set and task_sort_set write to the selected
// project.
ui::Element* build_filter_row(ui::Element* shell, App_State& app, int64_t p) {
    ui::Context* ctx = shell->ctx;
    const Project& project = app.store.snapshot.projects[size_t(p)];
    Filter_Row& state = app.views.filter_row;
    auto* row = ui::element_make_in_scope<ui::Element>(ctx, shell, "filter-row", {Element_Flag::H_Fill}, filter_row_type);
    row->inspect_name = "Filter";
    ui::Panel* filters = ui::panel_make(row, "filters", true, Spacing_Size::None, Spacing_Size::XS);
    filters->control.paint = filter_pill_paint;

    const Project_Task_Selection* entry = project_selection_find(app, project.name);
    const Task_Filter stored = entry ? entry->filter : Task_Filter{};
    Task_Filter next = stored;
    std::vector<ui::Select*> selects;

    struct Field_Select {
        Filter_Field field;
        std::string_view key, name, any;
        // Points into `next`, so a choice lands in the right member without a branch on the field.
        std::string* value;
        int64_t* slot;
    };
    const Field_Select fields[] = {
        {Filter_Field::Area, "area", "Area filter", "Any area", &next.area, &state.area},
        {Filter_Field::Tag, "tag", "Tag filter", "Any tag", &next.tag, &state.tag},
        {Filter_Field::Hardness, "hardness", "Hardness filter", "Any hardness", &next.hardness, &state.hardness},
    };
    for (const Field_Select& f : fields) {
        const std::vector<std::string> found = filter_values(project, f.field, *f.value);
        // One more than the values found, for the "Any" option at index 0.
        const size_t n = found.size() + 1;
        std::string_view* values = labels_of(ctx, n);
        std::string_view* labels = labels_of(ctx, n);
        labels[0] = f.any;
        for (size_t i = 0; i < found.size(); i++) {
            // Copied into frame memory because `found` is gone at the end of this pass, while the
            // select keeps views of the labels until painting.
            values[i + 1] = ui::frame_copy(ctx, found[i]);
            labels[i + 1] = f.field == Filter_Field::Hardness ? ui::frame_copy(ctx, status_name(found[i])) : values[i + 1];
        }
        bool changed = false;
        std::string_view chosen;
        selects.push_back(filter_select(filters, f.key, f.name, {labels, n}, {values, n},
                                        ui::frame_copy(ctx, *f.value), f.slot, &changed, &chosen));
        if (changed) *f.value = std::string(chosen);
    }
    {
        bool changed = false;
        std::string_view chosen;
        selects.push_back(filter_select(filters, "state", "State filter", state_labels, state_values,
                                        ui::frame_copy(ctx, next.state), &state.state, &changed, &chosen));
        if (changed) next.state = std::string(chosen);
    }
    // Clear is offered according to the stored filter, not `next`, so it appears in the build
    // after the first choice and goes in the build after the filter is emptied.
    if (!(stored == Task_Filter{})) {
        // The 24 is the 12 that filter_clear_paint leaves before the text, and the same again
        // after it.
        const int64_t w = ui::text_size_styled(ctx, Text_Style::Caption, "Clear").width + 24;
        ui::Box* clear = ui::button_box_make(filters, "clear", w, control_height, filter_clear_paint, nullptr, "Clear");
        if (event_take(clear, Frame_Event_Kind::Activated)) next = Task_Filter{};
    }
    if (!(next == stored)) task_filter_set(app, next);

    ui::Panel* sort_pill = ui::panel_make(row, "sort", true, Spacing_Size::None, Spacing_Size::XS);
    sort_pill->control.paint = filter_pill_paint;
    if (app.views.view_mode == View_Mode::Board) {
        bool changed = false;
        std::string_view chosen;
        selects.push_back(filter_select(sort_pill, "group", "Group", group_labels, group_values,
                                        board_group_word(app.views.board.group), &state.group, &changed, &chosen));
        // Without a choice this parses an empty text, and the result is then ignored because
        // `changed` is tested first.
        const Board_Group group = board_group_parse(chosen);
        if (changed && group != app.views.board.group) {
            app.views.board.group = group;
            if (app.views.moves.paints > 0) app.views.moves.armed = true;
            board_focus_reset(app);
            app.shell.rebuild = true;
            preferences_save(app);
        }
    }
    const Project_Sort sort = project_task_sort(app, project.name);
    {
        std::string_view labels[std::size(task_sort_names)], values[std::size(task_sort_names)];
        for (size_t i = 0; i < std::size(task_sort_names); i++) {
            labels[i] = task_sort_names[i].label;
            values[i] = task_sort_names[i].stored;
        }
        // The local arrays end with this block, so the views are copied to element memory that the
        // select can go on reading.
        auto* l = labels_of(ctx, std::size(labels));
        auto* v = labels_of(ctx, std::size(values));
        std::copy(std::begin(labels), std::end(labels), l);
        std::copy(std::begin(values), std::end(values), v);
        bool changed = false;
        std::string_view chosen;
        selects.push_back(filter_select(sort_pill, "sort", "Sort", {l, std::size(labels)}, {v, std::size(values)},
                                        task_sort_word(sort.sort), &state.sort, &changed, &chosen));
        // A new sort keeps the present direction.
        if (changed) task_sort_set(app, int64_t(task_sort_parse(chosen)), sort.descending);
    }
    // Board order has no direction to reverse, so it gets no button.
    if (sort.sort != Task_Sort::Board_Order) {
        ui::Box* direction = ui::button_box_make(sort_pill, "direction", control_height, control_height,
                                                 sort_direction_paint, sort.descending ? &state : nullptr,
                                                 sort.descending ? "Descending" : "Ascending");
        direction->inspect_props.selected = sort.descending;
        direction->inspect_props.has_selected = true;
        if (event_take(direction, Frame_Event_Kind::Activated)) task_sort_set(app, int64_t(sort.sort), !sort.descending);
    }
    // Runs last because it needs the full list of selects, those of the sort pill included, to hop
    // between any two of them.
    selects_hop(app, ctx, selects);
    return row;
}

}  // namespace varnel
