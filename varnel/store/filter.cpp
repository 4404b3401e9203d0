// varnel/store/filter.cpp: the in-view test, the sort keys and order, the task list's rows, and the
// operations that change a project's filter and sort.
#include "varnel/store/filter.h"

#include <algorithm>

#include "base/utf8.h"
#include "varnel/store/connections.h"
#include "varnel/store/goals.h"
#include "varnel/store/store_state.h"

namespace varnel {

namespace {

// Turns a project's goal, filter and sort choices into a Task_View, and that view into the rows of
// the task list. task_view sets one flag per task, or leaves the flags empty when nothing narrows
// the project; list_open and recent_closed then ask task_in_view and return task indexes, which
// list_order joins. The rows are positions in project.tasks, so they hold only while that order
// stays. The view's sort orders the open rows, while the closed ones have a fixed order of their
// own. Sort words are read and written through the one table task_sort_names.
constexpr size_t recent_closed_max = 10;

// Newest `finished` first (byte order, a longer text greater than its prefix), then the higher id.
bool recent_closed_less(const Task& a, const Task& b) {
    if (a.fields.finished == b.fields.finished) return a.fields.id > b.fields.id;
    return a.fields.finished > b.fields.finished;
}

// The position is the rank: easy 0, medium 1, hard 2. hardness_less takes the array's size as the
// rank of other words, so a new entry shifts that too.
constexpr std::string_view hardness_ranks[] = {"easy", "medium", "hard"};

// Matches whole words by bytes, so "Hard" gives -1 like an empty text. task_sort_key reads -1 as
// having no key, hardness_less as coming last.
int64_t hardness_rank(std::string_view hardness) {
    for (size_t i = 0; i < std::size(hardness_ranks); i++)
        if (hardness_ranks[i] == hardness) return int64_t(i);
    return -1;
}

// An unknown state word still counts as a filter here; task_view then builds flags, and
// passes_filter lets the word constrain nothing.
bool filter_empty(const Task_Filter& f) {
    return f.area.empty() && f.tag.empty() && f.hardness.empty() && f.state.empty();
}

bool project_has_goals(const Project& project) {
    for (const Task& task : project.tasks)
        if (task.is_goal || task.goal != 0) return true;
    return false;
}

// The constraints all have to hold. `t` must be the index of `task` in the project, since the
// can-start test looks the task up by it.
bool passes_filter(const Store_State& store, int64_t project, int64_t t, const Task& task, const Task_Filter& f) {
    const Task_Fields& fields = task.fields;
    if (!f.area.empty() && f.area != fields.area) return false;
    if (!f.tag.empty() && std::find(fields.tags.begin(), fields.tags.end(), f.tag) == fields.tags.end()) return false;
    if (!f.hardness.empty() && f.hardness != fields.hardness) return false;
    if (f.state == "can-start") return task_can_start(store.connections, store, project, t);
    if (f.state == "running") return !fields.running.empty();
    return true;
}

}  // namespace

std::string_view task_sort_word(Task_Sort sort) {
    for (const auto& n : task_sort_names)
        if (n.sort == sort) return n.stored;
    return task_sort_names[0].stored;
}

Task_Sort task_sort_parse(std::string_view word) {
    for (const auto& n : task_sort_names)
        if (n.stored == word) return n.sort;
    return Task_Sort::Board_Order;
}

bool task_in_view(const Task_View& view, int64_t task) {
    if (view.visible.empty()) return true;
    return task >= 0 && task < int64_t(view.visible.size()) && view.visible[size_t(task)];
}

Project_Sort project_sort_parse(std::string_view word, bool descending) {
    Project_Sort out;
    out.sort = task_sort_parse(word);
    // Board order has no direction. An unknown word parses to Board_Order, so it loses a stored
    // descending flag as well.
    out.descending = out.sort != Task_Sort::Board_Order && descending;
    return out;
}

Task_View task_view(const Store_State& store, int64_t project, const Task_Filter& filter, Project_Sort sort,
                    int64_t goal) {
    Task_View view;
    const Project* found = snapshot_project(store.snapshot, project);
    // An unknown project gets the default view, without the requested sort: no flags and board
    // order.
    if (!found) return view;
    const Project& p = *found;
    view.sort = sort.sort;
    view.descending = sort.descending;
    const bool goals = project_has_goals(p);
    // The sort is set before this return because a view without flags still needs it.
    if (filter_empty(filter) && !goals) return view;
    // An id whose goal task is gone becomes 0, so the view falls back to the tasks outside every
    // goal.
    goal = existing_goal(p, goal);
    view.visible.resize(p.tasks.size());
    for (size_t t = 0; t < p.tasks.size(); t++) {
        const Task& task = p.tasks[t];
        // With goals, one level shows at a time: for goal 12 a task with goal 12 may pass, one
        // with goal 0 or 7 may not. The goal test comes first and spares the others the filter's
        // lookups.
        view.visible[t] = !(goals && task.goal != goal) && passes_filter(store, project, int64_t(t), task, filter);
    }
    return view;
}

// The bound is the table's length, so the enum's values must stay 0, 1, 2 and so on, with one
// table row each. Callers test this before casting a number to Task_Sort.
bool task_sort_known(int64_t sort) { return sort >= 0 && sort < int64_t(std::size(task_sort_names)); }

bool task_sort_choice(int64_t sort, bool descending, std::string* word, bool* stored_descending) {
    if (!task_sort_known(sort)) return false;
    const Task_Sort chosen = Task_Sort(sort);
    descending = descending && chosen != Task_Sort::Board_Order;
    // Compares parsed sorts, not words: with an unknown word and ascending stored, choosing
    // Board_Order changes nothing and the word stays.
    if (task_sort_parse(*word) == chosen && *stored_descending == descending) return false;
    *word = task_sort_word(chosen);
    *stored_descending = descending;
    return true;
}

std::vector<int64_t> list_open(const Project& project, const Task_View& view) {
    std::vector<int64_t> rows;
    for (size_t t = 0; t < project.tasks.size(); t++) {
        // Discovery puts every open task before the closed ones.
        if (status_is_closed(project.tasks[t].fields.status)) break;
        if (task_in_view(view, int64_t(t))) rows.push_back(int64_t(t));
    }
    // The rows are still in task order here, which list_open_sort relies on to find its runs.
    list_open_sort(project, view, rows);
    return rows;
}

void list_open_sort(const Project& project, const Task_View& view, std::vector<int64_t>& rows) {
    if (view.sort == Task_Sort::Board_Order) return;
    const auto less = [&](int64_t a, int64_t b) {
        return task_sort_less(project.tasks[size_t(a)], project.tasks[size_t(b)], view.sort, view.descending);
    };
    // Splits the rows into runs of neighbours with one status and sorts inside each, so no row
    // crosses into another status. Statuses a, a, b give the runs [0, 2) and [2, 3); the second
    // has one row and is left alone.
    size_t run = 0;
    while (run < rows.size()) {
        size_t end = run + 1;
        const base::Short_Text& status = project.tasks[size_t(rows[run])].fields.status;
        while (end < rows.size() && project.tasks[size_t(rows[end])].fields.status == status) end++;
        if (end - run >= 2) std::stable_sort(rows.begin() + run, rows.begin() + end, less);
        run = end;
    }
}

std::vector<int64_t> recent_closed(const Project& project, const Task_View& view, size_t from) {
    std::vector<int64_t> rows;
    for (size_t t = from; t < project.tasks.size(); t++)
        if (status_is_closed(project.tasks[t].fields.status) && task_in_view(view, int64_t(t)))
            rows.push_back(int64_t(t));
    recent_closed_keep(project, rows);
    return rows;
}

void recent_closed_keep(const Project& project, std::vector<int64_t>& rows) {
    // The first ten of a stable sort: equal rows keep their task order. A project with
    // thousands of closed tasks sorts no more than it shows.
    const size_t kept = std::min(rows.size(), size_t(recent_closed_max));
    // Puts the `kept` newest rows in front in order and leaves the rest in no set order; the
    // resize then drops them. With 23 rows, 10 stay; with 4, all are sorted.
    std::partial_sort(rows.begin(), rows.begin() + ptrdiff_t(kept), rows.end(), [&](int64_t a, int64_t b) {
        const Task &ta = project.tasks[size_t(a)], &tb = project.tasks[size_t(b)];
        if (recent_closed_less(ta, tb)) return true;
        // std::partial_sort does not keep equal rows in place, so the lower task index decides
        // when neither task is newer.
        return !recent_closed_less(tb, ta) && a < b;
    });
    rows.resize(kept);
}

// The closed rows are appended after the open ones are sorted, so the view's sort and direction do
// not touch them.
std::vector<int64_t> list_order(const Project& project, bool closed_folded, const Task_View& view) {
    std::vector<int64_t> rows = list_open(project, view);
    if (!closed_folded) {
        const std::vector<int64_t> closed = recent_closed(project, view);
        rows.insert(rows.end(), closed.begin(), closed.end());
    }
    return rows;
}

// For Hardness the label "By hardness" gives "Sorted by hardness: choose Board order to reorder".
std::string sort_refusal_text(Task_Sort sort) {
    if (sort == Task_Sort::Board_Order) return {};
    for (const auto& n : task_sort_names)
        if (n.sort == sort) return "Sorted " + base::ascii_to_lower(n.label) + ": choose Board order to reorder";
    return {};
}

// Number sorts leave the text empty and text sorts leave the number 0, so task_sort_less can
// compare both parts without knowing which one counts. The text points into `task`, which must
// outlive the key.
Task_Sort_Key task_sort_key(const Task& task, Task_Sort sort) {
    const Task_Fields& f = task.fields;
    switch (sort) {
        case Task_Sort::Board_Order: return {true, 0, {}};
        case Task_Sort::ID: return {f.id > 0, f.id, {}};
        case Task_Sort::Hardness: {
            const int64_t rank = hardness_rank(f.hardness);
            return {rank >= 0, rank, {}};
        }
        case Task_Sort::Created: return {!f.created.empty(), 0, f.created};
        case Task_Sort::Started: return {!f.started.empty(), 0, f.started};
        case Task_Sort::Area: return {!f.area.empty(), 0, f.area};
    }
    return {};
}

bool task_sort_less(const Task& a, const Task& b, Task_Sort sort, bool descending) {
    const Task_Sort_Key ka = task_sort_key(a, sort), kb = task_sort_key(b, sort);
    // Tested before the direction is looked at, so tasks without a key stay last either way:
    // descending hardness gives hard, medium, easy, then the unranked.
    if (ka.has != kb.has) return ka.has;
    if (ka.number != kb.number) return descending ? ka.number > kb.number : ka.number < kb.number;
    if (ka.text != kb.text) return descending ? ka.text > kb.text : ka.text < kb.text;
    // The tie-breaks ignore `descending`: two hard tasks with orders 1 and 2 keep that order in
    // both directions.
    if (a.fields.order != b.fields.order) return a.fields.order < b.fields.order;
    return a.fields.id < b.fields.id;
}

bool hardness_less(std::string_view a, std::string_view b) {
    const auto rank = [](std::string_view h) {
        const int64_t r = hardness_rank(h);
        // Moves unknown words from -1 to 3, behind hard; left at -1 they would sort before easy.
        return r < 0 ? int64_t(std::size(hardness_ranks)) : r;
    };
    if (rank(a) != rank(b)) return rank(a) < rank(b);
    return a < b;
}

std::vector<std::string> filter_values(const Project& project, Filter_Field field, std::string_view current) {
    std::vector<std::string> values;
    const auto add = [&](std::string_view value) {
        if (value.empty() || std::find(values.begin(), values.end(), value) != values.end()) return;
        values.emplace_back(value);
    };
    for (const Task& task : project.tasks) {
        // Skips closed tasks one by one, so this walk does not depend on the open ones coming
        // first.
        if (status_is_closed(task.fields.status)) continue;
        switch (field) {
            case Filter_Field::Area: add(task.fields.area); break;
            case Filter_Field::Hardness: add(task.fields.hardness); break;
            case Filter_Field::Tag:
                for (const base::Short_Text& tag : task.fields.tags) add(tag);
                break;
        }
    }
    // Keeps the current value among the choices even when no open task has it any more; an empty
    // one is skipped by `add`.
    add(current);
    if (values.size() >= 2) {
        if (field == Filter_Field::Hardness)
            std::stable_sort(values.begin(), values.end(), [](const std::string& a, const std::string& b) {
                return hardness_less(a, b);
            });
        else
            std::sort(values.begin(), values.end());
    }
    return values;
}

}  // namespace varnel
