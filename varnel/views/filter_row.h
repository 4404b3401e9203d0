// varnel/views/filter_row.h: the row under the title bar of the List, Kanban and Plan views - four
// filter selects (area, tag, hardness, state) with Clear in one pill, the board's grouping, the
// sort and its direction in a second - built each frame over the store's filter and sort, and
// growing open and shut with its fade.
#pragma once
#include <cstdint>
#include <span>
#include <string_view>

#include "ui/element.h"
#include "ui/box.h"
#include "ui/select.h"

namespace ui {
struct Painter;
}

namespace varnel {

struct App_State;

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
