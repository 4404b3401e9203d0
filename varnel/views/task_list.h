// varnel/views/task_list.h: the List view - the split with the task list pane (status groups of
// open rows, the "Recently closed" group with its archive line, empty notes and the hint card
// with its copy chip) and the preview side, the reactions to clicks, context-menu requests and
// the closed group's fold, and the list's keyboard navigation.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "ui/element.h"

namespace ui {
struct Context;
struct Painter;
}  // namespace ui

namespace varnel {

struct App_State;
struct Project;

// The width of the task-number column of list rows: the widest id of the open tasks (filters
// do not change it) in Mono at XS plus the theme's LG gap, at most 48.
int64_t id_column_width(ui::Context* ctx, const Project& project);
// The same for the largest open id of a project.
int64_t id_column_width_for(ui::Context* ctx, int64_t largest);
constexpr int64_t id_column_max = 48;

// The List view inside the content panel: the split "tasks-split", the list pane and the
// preview pane. Returns the preview pane's scroll view, or none (a narrow window).
ui::Element* build_task_list(ui::Element* content, App_State& app);

// The key_down receiver of lists that step through rows: Left, Right, Up, Down, Home and End
// become a Value_Changed event of the element with -2, 2, -1, 1, -1000000 and 1000000.
bool navigation_key_emit(ui::Element* e, ui::Key key);
constexpr int64_t navigation_home = -1000000, navigation_end = 1000000;

// A copy chip: "/" and the command in the Code style beside "Copy", a tab stop with the
// button receivers; the builder copies the command when it is activated.
ui::Element* copy_chip_make(ui::Element* parent, std::string_view key, std::string_view command);

// The hint's texts of a project without tasks: a missing tasks folder asks for /varnel-init,
// else /varnel-add.
struct Empty_Hint {
    std::string_view title;
    std::string text;
    std::string_view command;
};
Empty_Hint project_empty_hint(const App_State& app, const Project& project);

}  // namespace varnel
