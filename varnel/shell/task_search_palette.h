// varnel/shell/task_search_palette.h: the "Search tasks" palette over the task search: the
// query, the scope switch with the count, and a row for each of the first results.
#pragma once

namespace ui {
struct Context;
struct Element;
}  // namespace ui

namespace varnel {

struct App_State;

// Builds the palette while it is open, keeps its results current and applies a chosen row;
// hands the focus back once it has closed.
void build_task_search(ui::Context* ctx, App_State& app);

// The row under the query: the two scope buttons and the count of results.
void search_scope_button_make(ui::Element* card, void* app);

}  // namespace varnel
