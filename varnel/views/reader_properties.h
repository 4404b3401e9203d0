// varnel/views/reader_properties.h: the task's header values above its body - the rows a task
// shows (`task_properties`) and the flowing table of label-over-value cells that draws them.
// Cells take no input.
#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "ui/element.h"
#include "varnel/store/task.h"

namespace varnel {

struct App_State;

// One cell of the table.
struct Task_Property {
    std::string label;
    std::string value;
    bool ember = false;               // the running marker before the value ("Running")
    std::vector<std::string> values;  // a list painted value by value (Hardness, Area, Tags)
};

// Appends {label, the values joined by ", ", values}; nothing when the list is empty or its
// first value is.
void add_values(std::vector<Task_Property>* rows, std::string_view label, std::vector<std::string> values);

// The rows of a task, in a fixed order, each only when it has a value: Running (with the
// elapsed time and branch) or Branch, Status, Progress (a goal) or Goal (a task in one),
// Hardness, Area, Tags, Blocked by (every id as stored), Unblocks (open dependants of an open
// task), Started or else Created, Finished, Reason. Dates in the settings' format.
std::vector<Task_Property> task_properties(const App_State& app, const Task& task, int64_t now_ns);

// "metadata": a cell per row ("property-%d"), flowing left to right with a gap of 24, rows 42
// apart, a 1-pixel rule along the table's bottom edge.
struct Property_Table : ui::Element {};
struct Markdown_Property : ui::Element {
    std::string_view label, value;  // in the frame arena
    bool ember = false;
    std::span<const std::string_view> values;
};

constexpr int64_t property_cell_height = 36;
constexpr int64_t property_row_pitch = 42;
constexpr int64_t property_gap = 24;
constexpr int64_t property_table_height = 51;  // one row of cells

Property_Table* property_table_make(ui::Element* parent, const std::vector<Task_Property>& rows);

}  // namespace varnel
