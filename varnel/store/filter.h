// varnel/store/filter.h: which of a project's tasks are in view and in which order. Three
// per-project choices decide it, remembered in the settings: the goal looked at, a filter on
// area, tag, hardness and state, and a sort with a direction. The filter row's builder, painters
// and state belong to the views; the rules and the operations that change them live here.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace varnel {

struct Store_State;
struct Project;
struct Task;

// One project's filter; an empty text constrains nothing. `state` is "", "running" or
// "can-start"; any other stored word constrains nothing.
struct Task_Filter {
    std::string area = {};
    std::string tag = {};
    std::string hardness = {};
    std::string state = {};
    bool operator==(const Task_Filter&) const = default;
};

enum class Task_Sort : int64_t { Board_Order = 0, ID = 1, Hardness = 2, Created = 3, Started = 4, Area = 5 };

struct Task_Sort_Name {
    Task_Sort sort;
    std::string_view stored;  // the word in the settings file
    std::string_view label;   // what the sort select shows
};
constexpr Task_Sort_Name task_sort_names[] = {
    {Task_Sort::Board_Order, "board", "Board order"}, {Task_Sort::ID, "id", "By ID"},
    {Task_Sort::Hardness, "hardness", "By hardness"}, {Task_Sort::Created, "created", "By created"},
    {Task_Sort::Started, "started", "By started"},    {Task_Sort::Area, "area", "By area"},
};

// The stored word of a sort, and the sort of a word (Board_Order for any other word).
std::string_view task_sort_word(Task_Sort sort);
Task_Sort task_sort_parse(std::string_view word);

// What a project's views show: one in-view flag per task in the project's task order (empty:
// every task is in view), the sort and its direction.
struct Task_View {
    std::vector<bool> visible;
    Task_Sort sort = Task_Sort::Board_Order;
    bool descending = false;
};

// Whether task `task` is in view; with flags, an index outside them counts as out of view.
bool task_in_view(const Task_View& view, int64_t task);

struct Project_Sort {
    Task_Sort sort = Task_Sort::Board_Order;
    bool descending = false;
};

// The sort of a stored word and direction; descending only for a sort other than Board_Order.
Project_Sort project_sort_parse(std::string_view word, bool descending);

// The view of a project: the tasks of the goal `goal` (when that goal's own task exists, else
// those outside every goal, in a project with goals) that pass the filter, in the sort.
Task_View task_view(const Store_State& store, int64_t project, const Task_Filter& filter, Project_Sort sort,
                    int64_t goal);

// Whether a number is a sort (0..5).
bool task_sort_known(int64_t sort);

// A sort choice (0..5) and direction stored into a sort word and direction; descending only
// for a sort other than Board_Order. False, changing nothing, for another number or when that
// choice is stored already.
bool task_sort_choice(int64_t sort, bool descending, std::string* word, bool* stored_descending);

// "Sorted %s: choose Board order to reorder" with the sort's label in lower case; empty for
// Board_Order.
std::string sort_refusal_text(Task_Sort sort);

// The three parts of a task's sort key.
struct Task_Sort_Key {
    bool has = false;
    int64_t number = 0;
    std::string_view text;  // a view into the task's fields
};
Task_Sort_Key task_sort_key(const Task& task, Task_Sort sort);

// The non-board order: tasks with a key first (both directions), then the key in the
// direction, then order and id ascending.
bool task_sort_less(const Task& a, const Task& b, Task_Sort sort, bool descending);

// "easy", "medium", "hard", then every other text, each place by bytes.
bool hardness_less(std::string_view a, std::string_view b);

// The open tasks in view, in the project's order, each run of one status sorted with the
// view's sort unless it is Board_Order.
std::vector<int64_t> list_open(const Project& project, const Task_View& view);

// list_open's sort of its rows (the open tasks in view, in the project's order), in place.
void list_open_sort(const Project& project, const Task_View& view, std::vector<int64_t>& rows);

// The closed tasks in view, the newest `finished` first. The tasks before `from` are not looked
// at: a caller that walked them already knows none of them is closed.
std::vector<int64_t> recent_closed(const Project& project, const Task_View& view, size_t from = 0);

// recent_closed's choice among its rows (the closed tasks in view, in the project's order): the
// newest first, cut to the number shown, in place.
void recent_closed_keep(const Project& project, std::vector<int64_t>& rows);

// The task list's rows: list_open, then recent_closed unless the closed group is folded.
std::vector<int64_t> list_order(const Project& project, bool closed_folded, const Task_View& view);

enum class Filter_Field : uint8_t { Area, Tag, Hardness };

// The choices a filter select offers besides its first ("Any ..."): the values of the
// project's open tasks (empty ones and repeats skipped) and the current value last, sorted
// when two or more (hardness by hardness_less, the others by bytes).
std::vector<std::string> filter_values(const Project& project, Filter_Field field, std::string_view current);

}  // namespace varnel
