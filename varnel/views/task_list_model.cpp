// varnel/views/task_list_model.cpp: gathering the List view's model of the selected project and
// measuring its rows.
#include "varnel/views/task_list_model.h"

#include <algorithm>
#include <optional>
#include <unordered_map>

#include "ui/context.h"
#include "varnel/app_state.h"
#include "varnel/prefs/project_memory.h"
#include "varnel/store/archive.h"
#include "varnel/store/connections.h"
#include "varnel/store/dates.h"
#include "varnel/views/pick_view.h"
#include "varnel/views/task_ids.h"
#include "varnel/views/task_list.h"
#include "varnel/views/task_row.h"
#include "varnel/views/view.h"

namespace varnel {

namespace {

// The models kept besides the current one; each holds a few lists as long as the project.
constexpr size_t list_kept_max = 4;

void gather(List_Model& m, const App_State& app) {
    const int64_t p = m.key.project;
    const Project& project = app.store.snapshot.projects[size_t(p)];
    const Connections& c = app.store.connections;
    m.view = task_view(app, p);
    // One walk over the tasks gathers the open rows with their readiness and the tasks they
    // unblock, the closed rows to choose from, what pick for me draws from (the list's project
    // is the selected one), the title's counts and today's archive count, as list_open,
    // recent_closed, pick_startable, open_task_counts, status_task_count and
    // archive_candidate_count find them each on its own; every task is read once while it is
    // at hand.
    const int64_t goal = project_goal(app, p);
    m.archive_today = date_today_cached();
    const std::optional<int64_t> day = archive_day(m.archive_today);
    m.archive_count = 0;
    const bool board_order = m.view.sort == Task_Sort::Board_Order;
    m.open.clear();
    m.can_start.clear();
    m.unblocks.clear();
    m.startable.clear();
    m.closed.clear();
    m.counts = {};
    m.done = m.canceled = m.largest_id = 0;
    std::vector<int64_t> open_unblocks;   // by row of the open rows in the project's order
    std::vector<bool> open_can_start;
    bool open_part = true;  // discovery puts every open task before the closed ones
    for (size_t t = 0; t < project.tasks.size(); t++) {
        const Task& task = project.tasks[t];
        const bool in_view = task_in_view(m.view, int64_t(t));
        const bool closed = status_is_closed(task.fields.status);
        open_part = open_part && !closed;
        // A task reads its own fields before its links, so a task not ready costs no lookup.
        const bool can_start = task_can_start(c, app.store, p, int64_t(t));
        if (can_start && (goal == 0 || task.goal == goal) && task.error.empty()) m.startable.push_back(int64_t(t));
        if (open_part) {
            m.largest_id = std::max(m.largest_id, task.fields.id);
            if (in_view) {
                m.open.push_back(int64_t(t));
                open_can_start.push_back(can_start);
                open_unblocks.push_back(connections_unblocks_open(c, app.store, p, int64_t(t)));
            }
        } else if (closed && in_view) {
            m.closed.push_back(int64_t(t));
        }
        if (closed && archive_candidate_kind(c, app.store, p, int64_t(t), day) == Archive_Kind::Moves) m.archive_count++;
        if (in_view && task.fields.status == "done") m.done++;
        if (in_view && task.fields.status == "canceled") m.canceled++;
        if (closed || task.goal != goal) continue;
        m.counts.in_scope++;
        if (in_view) m.counts.visible++;
    }
    recent_closed_keep(project, m.closed);
    if (board_order) {
        m.can_start = std::move(open_can_start);
        m.unblocks = std::move(open_unblocks);
    } else {
        // The rows in the project's order are ascending task indexes: a sorted row finds its
        // own values there by a search.
        const std::vector<int64_t> in_order = m.open;
        list_open_sort(project, m.view, m.open);
        m.can_start.assign(m.open.size(), false);
        m.unblocks.assign(m.open.size(), 0);
        for (size_t i = 0; i < m.open.size(); i++) {
            const size_t at = size_t(std::lower_bound(in_order.begin(), in_order.end(), m.open[i]) - in_order.begin());
            m.can_start[i] = open_can_start[at];
            m.unblocks[i] = open_unblocks[at];
        }
    }
    m.run_end.assign(m.open.size(), 0);
    for (size_t i = 0; i < m.open.size();) {
        const base::Short_Text& status = project.tasks[size_t(m.open[i])].fields.status;
        size_t end = i + 1;
        while (end < m.open.size() && project.tasks[size_t(m.open[end])].fields.status == status) end++;
        m.run_end[i] = int64_t(end);
        i = end;
    }
    m.row_of.assign(project.tasks.size(), -1);
    for (size_t i = 0; i < m.open.size(); i++) m.row_of[size_t(m.open[i])] = int32_t(i);
    for (size_t i = 0; i < m.closed.size(); i++) m.row_of[size_t(m.closed[i])] = int32_t(m.open.size() + i);
    m.heights.clear();
    m.heights_width = -1;
}

}  // namespace

List_Model_Key list_model_key(const App_State& app) {
    List_Model_Key key;
    key.generation = app.store.snapshot_generation;
    const Project* project = selected_project_of(app.store);
    if (!project) return key;
    key.project = app.store.selected_project;
    if (const Project_Task_Selection* entry = project_selection_find(app, project->name)) {
        key.filter = entry->filter;
        key.goal = entry->goal;
        key.sort = entry->sort;
        key.descending = entry->sort_descending;
    }
    return key;
}

const List_Model* list_model_find(const App_State& app) {
    const List_Model& m = app.views.list_model;
    return m.valid && m.key == list_model_key(app) ? &m : nullptr;
}

List_Model* list_model_update(App_State& app) {
    List_Model& m = app.views.list_model;
    List_Model_Key key = list_model_key(app);
    if (key.project < 0) return nullptr;
    if (m.valid && m.key == key) return &m;
    // A model is its key's over its snapshot: those of another snapshot are dropped, one of the
    // same key comes back as it was left.
    std::vector<List_Model>& kept = app.views.list_kept;
    std::erase_if(kept, [&](const List_Model& k) { return k.key.generation != key.generation; });
    List_Model back;
    const auto found = std::find_if(kept.begin(), kept.end(), [&](const List_Model& k) { return k.key == key; });
    if (found != kept.end()) {
        back = std::move(*found);
        kept.erase(found);
    }
    if (m.valid && m.key.generation == key.generation) {
        kept.insert(kept.begin(), std::move(m));
        if (kept.size() > list_kept_max) kept.pop_back();
    }
    if (back.valid) {
        m = std::move(back);
        return &m;
    }
    m = {};
    m.key = std::move(key);
    gather(m, app);
    m.valid = true;
    return &m;
}

namespace {

// Row `row` of the model's heights: its task, form and what its caption depends on.
struct Height_Row {
    int64_t task;
    bool card, can_start;
    int64_t unblocks;
};

Height_Row height_row(const List_Model& m, size_t row) {
    if (row < m.open.size()) return {m.open[row], false, bool(m.can_start[row]), m.unblocks[row]};
    return {m.closed[row - m.open.size()], true, false, 0};
}

// The row's height measured into the shared entry, unless the entry holds it already.
int64_t height_measured(ui::Context* ctx, App_State& app, const List_Model& m, const Height_Row& r) {
    const Project& project = app.store.snapshot.projects[size_t(m.key.project)];
    List_Heights& shared = app.views.list_heights;
    List_Heights::Entry& e = shared.by_task[size_t(r.task)];
    if (e.height < 0 || e.card != r.card || e.can_start != r.can_start || e.unblocks != r.unblocks) {
        const Task& task = project.tasks[size_t(r.task)];
        e = {.height = task_row_height_of(ctx, project, task, r.card, r.card ? id_column_max : shared.id_width,
                                          r.can_start, r.unblocks, shared.width, &app.views.list_measures, r.task,
                                          list_task_ids(app, m.key.project)),
             .unblocks = r.unblocks, .card = r.card, .can_start = r.can_start,
             .own = task_row_height_own(task, r.card, r.can_start, r.unblocks)};
    }
    return e.height;
}

bool carried_from(const std::vector<int32_t>& from, size_t t, size_t old_size) {
    return from[t] >= 0 && size_t(from[t]) < old_size;
}

}  // namespace

// The title measures of a snapshot's tasks (by task index) put at the indexes of the same
// reads in the next one, in place: an entry at its own index stays, the others are taken out
// before any is put back (moved from an entry read once, copied from one read twice). An entry
// holds only for its own title, so one put wrong is only measured again.
void list_measures_carry(Row_Measures& measures, const std::vector<int32_t>& from) {
    std::vector<Row_Measures::Entry>& entries = measures.entries;
    const size_t old_size = entries.size();
    std::vector<uint8_t> reads(old_size, 0);
    for (size_t t = 0; t < from.size(); t++)
        if (carried_from(from, t, old_size) && reads[size_t(from[t])] < 2) reads[size_t(from[t])]++;
    std::vector<std::pair<size_t, Row_Measures::Entry>> put;
    for (size_t t = 0; t < from.size(); t++) {
        if (!carried_from(from, t, old_size)) {
            put.push_back({t, {}});
            continue;
        }
        const size_t s = size_t(from[t]);
        if (s == t) continue;
        if (reads[s] == 1)
            put.push_back({t, std::move(entries[s])});
        else
            put.push_back({t, entries[s]});
    }
    entries.resize(from.size());
    for (auto& [t, e] : put) entries[t] = std::move(e);
}

// The heights that are their rows' own (List_Heights::Entry::own) put at the indexes of the
// same reads, in place; the others (a caption that hangs on another task's status) are
// measured again.
void list_heights_carry(std::vector<List_Heights::Entry>& entries, const std::vector<int32_t>& from) {
    const size_t old_size = entries.size();
    std::vector<std::pair<size_t, List_Heights::Entry>> put;
    for (size_t t = 0; t < from.size(); t++) {
        if (!carried_from(from, t, old_size)) {
            put.push_back({t, {}});
            continue;
        }
        const List_Heights::Entry& e = entries[size_t(from[t])];
        if (size_t(from[t]) == t && e.own) continue;
        put.push_back({t, e.own ? e : List_Heights::Entry{}});
    }
    entries.resize(from.size());
    for (const auto& [t, e] : put) entries[t] = e;
}

namespace {

bool height_known(const List_Heights& shared, const Height_Row& r) {
    const List_Heights::Entry& e = shared.by_task[size_t(r.task)];
    return e.height >= 0 && e.card == r.card && e.can_start == r.can_start && e.unblocks == r.unblocks;
}

// Row `row`'s one-line guess, from the model's guesses when it has one at this id column and
// font size.
int64_t height_guessed(App_State& app, List_Model& m, size_t row, int64_t id_width, float px) {
    const size_t rows = m.open.size() + m.closed.size();
    if (m.guesses_id_width != id_width || m.guesses_px != px || m.guesses.size() != rows) {
        m.guesses.assign(rows, -1);
        m.guesses_id_width = id_width;
        m.guesses_px = px;
    }
    int64_t& guess = m.guesses[row];
    if (guess < 0) {
        const Project& project = app.store.snapshot.projects[size_t(m.key.project)];
        const Height_Row r = height_row(m, row);
        guess = task_row_height_guess(project, project.tasks[size_t(r.task)], r.card, r.card ? id_column_max : id_width,
                                      r.can_start, r.unblocks, list_task_ids(app, m.key.project));
    }
    return guess;
}

// Of the first `most` rows not measured yet, those that may start above `bottom`: the rows are
// stacked from 0 by their heights where known, else by their one-line guesses, which are never
// taller than the rows measured, and without the group headers and the top padding, so that
// every row the build shows above `bottom` is among them.
size_t rows_reaching(App_State& app, List_Model& m, const List_Heights& shared, size_t most, int64_t bottom,
                     int64_t id_width, float px) {
    const size_t rows = m.open.size() + m.closed.size();
    size_t unknown = 0;
    int64_t y = 0;
    for (size_t i = 0; i < rows && unknown < most && y < bottom; i++) {
        const Height_Row r = height_row(m, i);
        if (height_known(shared, r)) {
            y += shared.by_task[size_t(r.task)].height;
            continue;
        }
        unknown++;
        y += height_guessed(app, m, i, id_width, px);
    }
    return unknown;
}

}  // namespace

const std::vector<int64_t>& list_model_heights(ui::Context* ctx, App_State& app, List_Model& m, int64_t width,
                                               int64_t id_width, int64_t shown_bottom) {
    const float px = ui::theme_font_size(ctx->theme, ui::Spacing_Size::MD);
    const size_t rows = m.open.size() + m.closed.size();
    if (m.heights_width == width && m.heights_id_width == id_width && m.heights_px == px && m.heights.size() == rows &&
        m.guessed == 0)
        return m.heights;
    const Project& project = app.store.snapshot.projects[size_t(m.key.project)];
    List_Heights& shared = app.views.list_heights;
    if (shared.generation != m.key.generation || shared.project != m.key.project || shared.width != width ||
        shared.id_width != id_width || shared.px != px || shared.by_task.size() != project.tasks.size()) {
        std::vector<List_Heights::Entry> by_task;
        if (shared.generation != m.key.generation && shared.path == project.path) {
            const std::vector<int32_t> from = same_reads(shared.text_numbers, project.tasks);
            list_measures_carry(app.views.list_measures, from);
            if (shared.width == width && shared.id_width == id_width && shared.px == px) {
                by_task = std::move(shared.by_task);
                list_heights_carry(by_task, from);
            }
        }
        by_task.resize(project.tasks.size());
        shared = {.generation = m.key.generation, .project = m.key.project, .width = width, .id_width = id_width,
                  .px = px, .by_task = std::move(by_task), .path = project.path, .text_numbers = {}};
        shared.text_numbers = text_numbers_of(project.tasks);
    }
    // A build at a width (or an id column or a font size) the model has no heights at yet
    // measures fewer: the window's first frame builds at the window's width and then at the
    // list's, which its first layout gives.
    const bool new_width = m.heights_width != width || m.heights_id_width != id_width || m.heights_px != px;
    const size_t budget = new_width ? rows_reaching(app, m, shared, std::min(app.views.list_rows_measured_per_build,
                                                                             app.views.list_rows_measured_new_width),
                                                    shown_bottom, id_width, px)
                                    : app.views.list_rows_measured_per_build;
    // The titles of the rows this build measures, measured together first.
    std::vector<Title_Ask_Row> titles;
    for (size_t i = 0; i < rows && titles.size() < budget; i++) {
        const Height_Row r = height_row(m, i);
        if (!height_known(shared, r)) titles.push_back({r.task, r.card});
    }
    task_row_titles_measure(ctx, project, titles, &app.views.list_measures);
    m.heights.assign(rows, 0);
    m.guessed_rows.assign(rows, 0);
    m.guessed = 0;
    size_t measured = 0;
    for (size_t i = 0; i < rows; i++) {
        const Height_Row r = height_row(m, i);
        if (height_known(shared, r) || measured < budget) {
            if (!height_known(shared, r)) measured++;
            m.heights[i] = height_measured(ctx, app, m, r);
            continue;
        }
        m.heights[i] = height_guessed(app, m, i, id_width, px);
        m.guessed_rows[i] = 1;
        m.guessed++;
    }
    m.heights_width = width;
    m.heights_id_width = id_width;
    m.heights_px = px;
    m.tops_valid = 0;
    return m.heights;
}

const std::vector<int64_t>& list_model_tops(List_Model& m, int64_t gap) {
    const size_t rows = m.heights.size();
    if (m.tops.size() != rows + 1 || m.tops_gap != gap) {
        m.tops.assign(rows + 1, 0);
        m.tops_gap = gap;
        m.tops_valid = 1;
    }
    for (size_t r = std::max<size_t>(m.tops_valid, 1); r <= rows; r++)
        m.tops[r] = m.tops[r - 1] + m.heights[r - 1] + (r - 1 < m.open.size() ? gap : 0);
    m.tops_valid = rows + 1;
    return m.tops;
}

int64_t list_model_height_measured(ui::Context* ctx, App_State& app, List_Model& m, size_t row) {
    if (row >= m.heights.size()) return 0;
    if (row >= m.guessed_rows.size() || !m.guessed_rows[row]) return m.heights[row];
    const int64_t height = height_measured(ctx, app, m, height_row(m, row));
    if (height != m.heights[row]) m.tops_valid = std::min(m.tops_valid, row + 1);
    m.heights[row] = height;
    m.guessed_rows[row] = 0;
    m.guessed--;
    return m.heights[row];
}

const Task_Ids* list_task_ids(App_State& app, int64_t project) {
    const Project* p = snapshot_project(app.store.snapshot, project);
    if (!p) return nullptr;
    // The connections' own, made as the blockers were resolved, while they are this snapshot's.
    if (const Task_Ids* ids = connections_task_ids(app.store.connections, app.store.snapshot_generation, project))
        return ids;
    List_Ids& kept = app.views.list_ids;
    if (kept.generation != app.store.snapshot_generation || kept.project != project)
        kept = {.generation = app.store.snapshot_generation, .project = project, .ids = task_ids_make(*p)};
    return &kept.ids;
}

bool list_model_pick_available(const App_State& app) {
    const List_Model* m = list_model_find(app);
    if (!m) return pick_available(app);
    for (int64_t t : m->startable)
        if (t != app.store.selected_task) return true;
    return false;
}

int64_t list_model_archive_count(App_State& app, List_Model& m) {
    const std::string today = date_today_cached();
    if (m.archive_count < 0 || m.archive_today != today) {
        m.archive_count = archive_candidate_count(app.store);
        m.archive_today = today;
    }
    return m.archive_count;
}

}  // namespace varnel
