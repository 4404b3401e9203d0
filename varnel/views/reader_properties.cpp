// varnel/views/reader_properties.cpp: the task's property rows and the table that draws them.
#include "varnel/views/reader_properties.h"

#include <algorithm>

#include "base/format.h"
#include "base/text.h"
#include "ui/context.h"
#include "ui/paint.h"
#include "varnel/app_state.h"
#include "varnel/prefs/app_paint.h"
#include "varnel/prefs/appearance.h"
#include "varnel/prefs/text_fit.h"
#include "varnel/prefs/value_colors.h"
#include "varnel/store/connections.h"
#include "varnel/store/goals.h"
#include "varnel/views/date_text.h"
#include "varnel/views/task_row.h"
#include "varnel/views/view.h"

namespace varnel {

namespace {

using renderer::Face;
using ui::Spacing_Size;

// Width set aside before a value for the running marker. property_width adds it and property_paint
// shifts the value by it, so both must go on using this one constant.
constexpr int64_t ember_room = 15;
// Both centres are measured from the cell's top and have to fit within property_cell_height: the
// label's line at 8 and the value's at 26, in a cell 36 high.
constexpr int64_t label_centre = 8;
constexpr int64_t value_centre = 26;

// Dropping an empty value here is what makes a row optional, so task_properties can pass a field
// without testing it first. The value is cut by shown_text_string; the label is kept whole.
void add(std::vector<Task_Property>* rows, std::string_view label, std::string_view value, bool ember = false) {
    if (!value.empty()) rows->push_back({std::string(label), shown_text_string(value), ember, {}});
}

// The values of a list as many as are shown: each cut as a text is, and no more of them than
// make up shown_text_limit bytes, with "…" as the last value when some are left out (a header
// may hold a million tags).
template <typename Values>
std::vector<std::string> shown_values(const Values& values) {
    std::vector<std::string> shown;
    size_t bytes = 0;
    for (const auto& v : values) {
        const std::string_view text = v;
        // Tested before a value is added, not after, so the value that passes the limit is still
        // kept, and "…" appears only if another one follows it. A list whose last value passes the
        // limit ends without "…".
        if (bytes > shown_text_limit) {
            shown.emplace_back("\u2026");
            break;
        }
        shown.push_back(shown_text_string(text));
        // Counts the bytes of the cut text, so one very long tag uses up no more of the limit than
        // what is shown of it.
        bytes += shown.back().size();
    }
    return shown;
}

// The task's place in the connections, when they are built and know it.
const Task_Ref* task_ref_of(const App_State& app, const Task& task) {
    // The result points into the by_path map of the connections, so it is for use at once and not
    // for keeping across a rebuild of them.
    const Connections& c = app.store.connections;
    if (!c.built) return nullptr;
    const auto found = c.by_path.find(connections_key(c, task.path));
    // An entry whose project the snapshot does not have counts as not found. goal_rows
    // dereferences snapshot_project of the result without a test and relies on this.
    if (found == c.by_path.end() || !snapshot_project(app.store.snapshot, found->second.project)) return nullptr;
    return &found->second;
}

// Adds at most one row. A goal shows its progress even when it also names a goal of its own, as
// is_goal is tested first; a goal number of 0 means the task is in none.
void goal_rows(std::vector<Task_Property>* rows, const App_State& app, const Task& task) {
    if (!task.is_goal && task.goal == 0) return;
    const Task_Ref* ref = task_ref_of(app, task);
    if (!ref) return;
    const Project& project = *snapshot_project(app.store.snapshot, ref->project);
    if (task.is_goal) {
        add(rows, "Progress", goal_progress_text(goal_progress(project, task.fields.id)));
        return;
    }
    // The id is looked up among the tasks of the task's own project, and is_goal is part of the
    // match, so an ordinary task with that number is passed over. With no match there is no row.
    for (const Task& t : project.tasks)
        if (t.is_goal && t.fields.id == task.goal) {
            add(rows, "Goal", t.label);
            return;
        }
}

void unblocks_row(std::vector<Task_Property>* rows, const App_State& app, const Task& task) {
    // A closed task holds nothing back any more, so it gets no row whatever its links say.
    if (status_is_closed(task.fields.status)) return;
    const Task_Ref* ref = task_ref_of(app, task);
    const Task_Links* links =
        ref ? connections_links(app.store.connections, app.store.snapshot, ref->project, ref->task) : nullptr;
    if (!links) return;
    std::string text;
    for (const Task_Ref& r : links->unblocks) {
        const Task* other = snapshot_task(app.store.snapshot, r);
        // Dependants that the snapshot no longer has, or that are closed already, are left out.
        // When none remain the text stays empty and add drops the row.
        if (!other || status_is_closed(other->fields.status)) continue;
        if (!text.empty()) text += ", ";
        if (other->fields.id >= 1) text += std::to_string(other->fields.id);
    }
    add(rows, "Unblocks", text);
}

// Measures what property_paint draws, so the mode test, the face, the size and the ", " separator
// must stay the same in both; otherwise a cell is cut short or leaves a hole before the next one.
int64_t value_width(ui::Context* ctx, const Markdown_Property* p) {
    if (value_colors_mode == Value_Colors::Off || p->values.empty())
        return text_width(ctx, Face::Sans_Bold, Spacing_Size::SM, p->value);
    const bool pills = value_colors_mode == Value_Colors::Pills;
    const int64_t between = pills ? value_pill_gap : text_width(ctx, Face::Sans_Bold, Spacing_Size::SM, ", ");
    int64_t width = 0, shown = 0;
    for (std::string_view v : p->values) {
        // An empty value takes neither width nor a gap: "a", "", "b" counts as two values with one
        // gap between them.
        if (v.empty()) continue;
        width += text_width(ctx, Face::Sans_Bold, Spacing_Size::SM, v) + (pills ? value_pill_padding : 0);
        shown++;
    }
    // The max keeps a list of nothing but empty values at width 0; without it the count of -1 gaps
    // would give a negative width.
    return width + std::max<int64_t>(shown - 1, 0) * between;
}

int64_t property_width(ui::Element* e) {
    auto* p = static_cast<Markdown_Property*>(e);
    // The cell is as wide as the wider of its two lines. The marker's room counts towards the
    // value's line alone, because the label starts at the left edge above it.
    return std::max(text_width(e->ctx, Face::Sans, Spacing_Size::None, p->label),
                    value_width(e->ctx, p) + (p->ember ? ember_room : 0));
}

int64_t property_height(ui::Element*) { return property_cell_height; }

void property_paint(ui::Element* e, ui::Painter* painter) {
    auto* p = static_cast<Markdown_Property*>(e);
    const ui::Rect b = e->bounds;
    // table_flow caps a cell at the table's width, so a long value can be wider than its cell; the
    // clip cuts it there.
    ui::painter_clip_to(painter, b);
    ui::paint_text_line(painter, e->ctx, Face::Sans, Spacing_Size::None, p->label, b.l, b.t + label_centre, aurora.muted);
    int64_t x = b.l;
    if (p->ember) {
        ember_paint(painter, x, b.t + value_centre);
        x += ember_room;
    }
    // The reader lies on the pane's solid surface, as the task rows do: a value's colour is
    // raised against it, and a pill's text is written in it.
    if (value_colors_mode != Value_Colors::Off && !p->values.empty())
        values_paint(painter, e->ctx, Face::Sans_Bold, Spacing_Size::SM, p->values, ", ", x, b.r, b.t + value_centre,
                     aurora.ink, aurora.surface);
    else
        ui::paint_text_line(painter, e->ctx, Face::Sans_Bold, Spacing_Size::SM, p->value, x, b.t + value_centre, aurora.ink);
    // Goes back to the painter's own clip, so that what is painted next is not cut to this cell.
    ui::painter_clip_to(painter, painter->clip);
}

ui::Inspect_Properties property_inspect(ui::Element* e) {
    auto* p = static_cast<Markdown_Property*>(e);
    ui::Inspect_Properties props;
    props.role = "text";
    props.name = p->label;
    // The joined text is reported even when the values are painted one by one, so inspection reads
    // the same in each colour mode.
    props.value = p->value;
    props.has_value = true;
    return props;
}

// Visits the cells at their flow positions for a table of the width; returns the row breaks.
template <typename Place>
int64_t table_flow(ui::Element* table, int64_t width, Place place) {
    // Both the height and the layout come from this one walk, so they agree on where rows break.
    // With width 200 and cells of 80, 70 and 60, the second starts at 104 and ends at 174; the
    // third would end at 258, so it goes to x 0, y 42, and the result is 1.
    int64_t x = 0, y = 0, breaks = 0;
    bool first = true;
    for (ui::Element* c = table->children.head; c; c = c->node.next) {
        // A cell wider than the table is cut to the table's width, and then has a row to itself,
        // since no gap fits beside it. A child without get_width counts as 0 wide.
        const int64_t w = std::min(c->control.get_width ? c->control.get_width(c) : 0, width);
        // The first cell is exempt from the test: at full width, the gap added here would push it
        // down and leave an empty row above it.
        if (!first && x + property_gap + w > width) {
            x = 0;
            y += property_row_pitch;
            breaks++;
        } else if (!first) {
            x += property_gap;
        }
        place(c, x, y, w);
        x += w;
        first = false;
    }
    return breaks;
}

// The height when no width is given, taken as one row; table_height_for_width adds the rows that
// wrap. An empty table is 0 high in both, so it takes no room for its rule.
int64_t table_height(ui::Element* e) { return e->children.head ? property_table_height : 0; }

int64_t table_height_for_width(ui::Element* e, int64_t width) {
    if (!e->children.head) return 0;
    // The callback does nothing because the count of breaks is all that is needed: one break gives
    // 51 + 42 = 93.
    return property_table_height + property_row_pitch * table_flow(e, width, [](ui::Element*, int64_t, int64_t, int64_t) {});
}

void table_layout(ui::Element* e) {
    const ui::Rect b = e->bounds;
    // The flow's positions start at 0, so the table's left and top are added to each. The width
    // must be the one the height was worked out for, or the rows may not fit the bounds.
    table_flow(e, ui::rect_width(b), [&](ui::Element* c, int64_t x, int64_t y, int64_t w) {
        ui::element_layout(c, {b.l + x, b.l + x + w, b.t + y, b.t + y + property_cell_height});
    });
}

// Draws the rule alone; the cells are child elements with a paint of their own.
void table_paint(ui::Element* e, ui::Painter* painter) { rule_paint(painter, e->bounds); }

const ui::Element_Type table_type{"Property_Table", true,
                                  ui::Control_Receiver{.get_height = table_height,
                                                       .get_height_for_width = table_height_for_width,
                                                       .layout = table_layout,
                                                       .paint = table_paint},
                                  {}};

const ui::Element_Type property_type{"Markdown_Property", true,
                                     ui::Control_Receiver{.get_width = property_width,
                                                          .get_height = property_height,
                                                          .paint = property_paint,
                                                          .inspect = property_inspect},
                                     {}};

}  // namespace

void add_values(std::vector<Task_Property>* rows, std::string_view label, std::vector<std::string> values) {
    // Testing the first value lets callers wrap a single field in a list: an empty Hardness
    // arrives as one empty string and yields no row.
    if (values.empty() || values[0].empty()) return;
    std::string joined;
    // The joined text must be complete before the list is moved into the row below. It serves the
    // plain painting and inspection, while the list serves the coloured one.
    for (const std::string& v : values) joined += (joined.empty() ? "" : ", ") + v;
    rows->push_back({std::string(label), std::move(joined), false, std::move(values)});
}

std::vector<Task_Property> task_properties(const App_State& app, const Task& task, int64_t now_ns) {
    std::vector<Task_Property> rows;
    rows.reserve(9);
    const Task_Fields& f = task.fields;
    if (!f.running.empty()) {
        // The branch is worked into the running text, which is why a running task gets no Branch
        // row of its own. Both inputs are cut first, so a huge header value is not formatted
        // whole.
        const std::string text = running_text(base::text_head(f.running, shown_text_limit), shown_text_string(f.branch), now_ns);
        // When running_text makes nothing of the value, the stored text is shown instead, so a
        // running task still has its row.
        add(&rows, "Running", text.empty() ? f.running.view() : std::string_view(text), true);
    } else {
        add(&rows, "Branch", f.branch);
    }
    add(&rows, "Status", status_name(shown_text_string(f.status)));
    goal_rows(&rows, app, task);
    add_values(&rows, "Hardness", {shown_text_string(f.hardness)});
    add_values(&rows, "Area", {shown_text_string(f.area)});
    add_values(&rows, "Tags", shown_values(f.tags));
    std::string blockers;
    for (int64_t id : f.blocked_by) {
        // Bounds the work on a very long list: ids stop being added once the text has passed the
        // limit.
        if (blockers.size() > shown_text_limit) break;
        blockers += base::format("%s%lld", blockers.empty() ? "" : ", ", (long long)id);
    }
    add(&rows, "Blocked by", blockers);
    unblocks_row(&rows, app, task);
    const Date_Format format = app.settings.date_format;
    // The stored field decides between the two rows, not the text that date_text makes of it.
    if (!f.started.empty())
        add(&rows, "Started", date_text(f.started, format, Date_Form::Full));
    else
        add(&rows, "Created", date_text(f.created, format, Date_Form::Full));
    add(&rows, "Finished", date_text(f.finished, format, Date_Form::Full));
    add(&rows, "Reason", f.reason);
    return rows;
}

Property_Table* property_table_make(ui::Element* parent, const std::vector<Task_Property>& rows) {
    ui::Context* ctx = parent->ctx;
    auto* table = ui::element_make_in_scope<Property_Table>(ctx, parent, "metadata", {ui::Element_Flag::H_Fill}, table_type);
    for (size_t i = 0; i < rows.size(); i++) {
        const Task_Property& row = rows[i];
        // The key is the row's position, which keeps siblings distinct even if two rows had the
        // same label.
        auto* cell = ui::element_make_in_scope<Markdown_Property>(ctx, table, ui::frame_format(ctx, "property-%zu", i), {},
                                                                   property_type);
        // The texts are placed in the frame arena, so the caller's rows may go away once the table
        // is made.
        cell->label = shown_text(ctx, row.label);
        cell->value = shown_text(ctx, row.value);
        cell->ember = row.ember;
        // A row without a list keeps an empty span, which sends value_width and property_paint to
        // the plain text.
        if (!row.values.empty()) {
            // The span owns nothing, so the array of views is allocated from the context as the
            // texts are.
            auto* values = static_cast<std::string_view*>(
                ui::element_alloc(ctx, sizeof(std::string_view) * row.values.size(), alignof(std::string_view), "values"));
            for (size_t v = 0; v < row.values.size(); v++) values[v] = shown_text(ctx, row.values[v]);
            cell->values = {values, row.values.size()};
        }
    }
    return table;
}

}  // namespace varnel
