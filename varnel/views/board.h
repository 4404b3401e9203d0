// varnel/views/board.h: the Kanban board's state and its columns: one column per status, or four
// readiness columns followed by the closed ones. The column list is worked out again from
// the snapshot every time it is asked for and never stored. Also the narrowing of the
// selected project's list to one goal, which the board and the list share.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "ui/geometry.h"
#include "ui/keys.h"
#include "varnel/store/filter.h"
#include "varnel/views/reader.h"
#include "varnel/shell/settings_values.h"

namespace varnel {

struct App_State;
struct Project;
struct Task;

// A pan of the board with the middle button, or the left button while Space is held; the
// frame's build step routes the input through it.
struct Board_Pan {
    bool active = false;
    ui::Mouse_Button button = ui::Mouse_Button::Left;
    ui::Point start;            // logical pixels
    double board_origin = 0;    // the board's horizontal offset when the pan began
    uint64_t column = 0;        // scroll view id of the column under the pointer; 0: none
    double column_origin = 0;   // that column's vertical offset when the pan began
    bool space_held = false;    // Space is down and reserved for panning
    bool space_panned = false;  // a pan happened while Space was down
};

// One column's frame and scroll view, listed by the board's build for the pan.
struct Board_Pan_Column {
    uint64_t frame = 0;
    uint64_t scroll = 0;
};

struct Board {
    std::string open_path;  // the task shown in the board's task dialog; empty: none
    Board_Group group = Board_Group::Status;
    Reader reader;          // the dialog's parsed task

    // the column width (a setting) and the pan
    Board_Width width = Board_Width::Normal;
    Board_Pan pan;
    uint64_t scroll = 0;  // id of the board's horizontal scroll view
    std::vector<Board_Pan_Column> pan_columns;
};

enum class Readiness : int64_t { Running = 0, Can_Start = 1, Decide = 2, Blocked = 3 };

struct Readiness_Column_Name {
    Readiness readiness;
    std::string_view key;
    std::string_view title;
};
constexpr Readiness_Column_Name readiness_columns[] = {
    {Readiness::Running, "readiness-running", "Running"},
    {Readiness::Can_Start, "readiness-can-start", "Can start"},
    {Readiness::Decide, "readiness-decide", "Needs a decision"},
    {Readiness::Blocked, "readiness-blocked", "Blocked"},
};

struct Board_Column {
    std::string_view key = {};       // a status word, or a readiness key
    std::vector<int64_t> tasks = {}; // indices into the project's tasks, in display order
    bool collapsed = false;
    bool is_readiness = false;
    Readiness readiness = Readiness::Running;
};

// The status columns: the project's statuses (the defaults when it has none), then a column
// for every other status a task carries; visible tasks only, closed columns newest first.
// The keys refer to the project's texts: keep the project alive.
std::vector<Board_Column> board_columns(const Project& project, const std::vector<std::string>& collapsed,
                                        const Task_View& view);

// The board's columns for the grouping in `app.views.board.group`; `project` is the selected one.
std::vector<Board_Column> board_readiness_columns(const App_State& app, int64_t project);

// The order of the "done" and "canceled" columns: `finished` descending, then id descending.
bool board_closed_less(const Task& a, const Task& b);

// Shows the task in the board's task dialog.
void board_open(App_State& app, const Task& task);
// Closes the board's task dialog when it shows a task.
void board_close(App_State& app);
// Puts the board's keyboard focus back on the selected task's card; the board's focus joins
// with its builder, until then this asks for a rebuild.
void board_focus_reset(App_State& app);

// The selected project's open tasks in its goal scope (their goal is the remembered one, 0
// outside every goal) and how many of them are in view; 0 and 0 without a selected project.
struct Open_Task_Counts {
    int64_t in_scope = 0;
    int64_t visible = 0;
};
Open_Task_Counts open_task_counts(const App_State& app);
// The selected project's tasks in view whose status is exactly `status`; 0 without a
// selected project.
int64_t status_task_count(const App_State& app, std::string_view status);

// Narrows the selected project's list to a goal (0: none), clearing the multi-selection and
// closing the reference and the board's task dialog.
void goal_set(App_State& app, int64_t goal);

}  // namespace varnel
