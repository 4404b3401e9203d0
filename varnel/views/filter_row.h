// varnel/views/filter_row.h: the row under the title bar of the List, Kanban and Plan views - four
// filter selects (area, tag, hardness, state) with Clear in one pill, the board's grouping, the
// sort and its direction in a second - built each frame over the store's filter and sort, and
// growing open and shut with its fade.
#pragma once
#include <cstdint>
#include <span>
#include <string_view>

#include "ui/box.h"
#include "ui/element.h"
#include "ui/geometry.h"
#include "ui/select.h"
#include "varnel/store/filter.h"

namespace ui {
struct Painter;
}

namespace varnel {

struct App_State;

// The filter row's state for the run: whether it is shown (a setting), each select's chosen
// option, the select whose option list is open, and where the left button went down in
// this frame.
struct Filter_Row {
    bool open = false;
    int64_t area = 0, tag = 0, hardness = 0, state = 0, sort = 0, group = 0;
    uint64_t open_choice = 0;
    ui::Point press;
    bool pressed = false;
};

// The selected project's sort and direction, stored in its memory. When they change, the rows
// glide to their new places, the selection is revealed (on the board its card takes the
// focus) and the settings are saved.
void task_sort_set(App_State& app, int64_t sort, bool descending);

// The selected project's filter, stored in its memory (the selected task, when the list
// leaves it out, giving way to the first row). When it changes, the rows glide, the
// board's focus goes back to the selected card and the settings are saved.
void task_filter_set(App_State& app, const Task_Filter& filter);

// Makes "filter-row" under the shell for the project and applies what its controls chose:
// the filter through task_filter_set, the sort through task_sort_set, the grouping into the
// board. Returns the row; its opacity is the caller's.
ui::Element* build_filter_row(ui::Element* shell, App_State& app, int64_t project);

// A select of `values` labelled `labels`; `*slot` is set to the current value's place (the
// first when missing). True with `*chosen` when the select reported a choice this frame.
ui::Select* filter_select(ui::Element* parent, std::string_view key, std::string_view name,
                          std::span<const std::string_view> labels, std::span<const std::string_view> values,
                          std::string_view current, int64_t* slot, bool* changed, std::string_view* chosen);

// The row's receivers and the pills' paints.
int64_t filter_row_measure(ui::Element* row);
void filter_row_layout(ui::Element* row);
void filter_pill_paint(ui::Element* pill, ui::Painter* painter);
void filter_select_paint(ui::Element* select, ui::Painter* painter);
void filter_clear_paint(ui::Box* box, ui::Painter* painter);
void sort_direction_paint(ui::Box* box, ui::Painter* painter);

}  // namespace varnel
