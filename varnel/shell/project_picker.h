// varnel/shell/project_picker.h: the "Go to project" palette over the discovered projects:
// the recently used ones first, then those with open tasks, then the rest, narrowed and ranked
// by the query; choosing one selects it and brings the task list into view.
#pragma once
#include <cstdint>
#include <string_view>
#include <vector>

namespace ui {
struct Context;
}

namespace varnel {

struct App_State;

// The projects to list for a query, as indices into the snapshot, in display order.
std::vector<int64_t> picker_rows(const App_State& app, std::string_view query);

// The row "Go to project" first highlights: the second when the first is the selected project.
int64_t picker_first_row(const App_State& app);

// Builds the palette while it is open, acts on the choice and hands the focus back after it.
// Also built on the welcome screen.
void build_project_picker(ui::Context* ctx, App_State& app);

}  // namespace varnel
