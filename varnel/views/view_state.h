// varnel/views/view_state.h: the task views' part of the application state: which view is shown
// and its slide, the panes and their focus, the readers of the preview and the reference, the
// board, the move animation, the filter row, the cancel prompt and the List view's rows of its last
// build.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "ui/geometry.h"
#include "varnel/store/archive.h"
#include "varnel/store/filter.h"
#include "varnel/views/board.h"
#include "varnel/views/connection_rows.h"
#include "varnel/views/filter_row.h"
#include "varnel/views/moves.h"
#include "varnel/views/reader.h"
#include "varnel/views/reference.h"
#include "varnel/views/row_measures.h"
#include "varnel/views/task_list_model.h"
#include "varnel/views/view.h"

namespace varnel {

struct Session_Settings;

// Which pane has the keyboard.
enum class Focus_Pane : int64_t { None = 0, Tasks = 1, Preview = 2 };

constexpr int64_t task_pane_width_default = 420;
constexpr size_t title_holes_max = 14;

// The task rows the List view made in its last build, by element id: the partial build keeps
// making a row that holds the keyboard focus, the press or an unread event when it scrolls
// out of view.
struct List_Built_Row {
    uint64_t id = 0;
    int64_t task = -1;
};

// The archive prompt's dialog, which fills the store's queue of archives.
struct Archive_Prompt {
    bool open = false;
    std::string project;  // the name of the project it was opened for
};

struct View_State {
    View_Mode view_mode = View_Mode::Home;
    bool scene_pending = false;  // a view switch slide is to start
    View_Mode scene_from = View_Mode::List;
    int64_t scene_slide = 0;     // 8, -8 or 0 logical pixels
    bool pick_rolled = false;    // pick for me chose a task; the dice button rolls
    bool welcome_shown = false;  // the last build showed the welcome screen
    uint64_t preview_shown = 0;  // hash of the task the preview last showed
    Moves moves;
    Board board;
    Cancel_Prompt cancel_prompt;
    Archive_Prompt archive_prompt;

    // the panes
    int64_t task_pane_width = task_pane_width_default;  // a setting
    int64_t task_pane_grab = 0;  // pointer offset while the divider is dragged
    double preview_restore_y = 0;
    bool preview_restore_pending = false;
    bool preview_focus_pending = true;
    Focus_Pane focus_pane = Focus_Pane::None;
    bool reveal_selection = false;  // scroll the selected task into view on the next build
    int8_t reveal_jumps = 0;        // > 0: that reveal jumps instead of scrolling (a restored selection)
    uint64_t preview_pane = 0;      // element id of the preview pane in the last build
    Reader reader;                  // the selected task's parsed body
    Reference reference;
    Connection_Cache connection_rows;  // the readers' relation rows
    Preview_Tab preview_tab = Preview_Tab::Task;
    int64_t preview_tab_choice = 0;  // the tab group's integer, mirrors preview_tab
    ui::Rect title_holes[title_holes_max] = {};  // title bar controls, not window-drag area
    Filter_Row filter_row;
    int64_t list_built_project = -1;
    List_Heights list_heights;  // the List's rows' heights for the snapshot, by task index
    List_Ids list_ids;          // the shown project's task ids, for the rows' waits
    // The most rows not measured yet whose titles one build of the List measures: a project of
    // 10,000 tasks measured whole took 60-130 ms of its first frame. The rest are guessed at
    // one line and measured when they show or in the frames after it.
    size_t list_rows_measured_per_build = 1500;
    // Of those, the most a build at a new width measures (less when the above is less): the
    // window's first frame builds at the window's width and then at the list's, and its
    // picture waited on 1500 titles shaped and laid out where it shows a screenful; the builds
    // after it measure on. Only the rows that may start in the list's window count, so that
    // the first frame shapes the titles of what it shows, not of the 96 rows below.
    size_t list_rows_measured_new_width = 96;
    std::vector<List_Built_Row> list_built;
    Row_Measures list_measures;  // the List view's title widths, by task index
    List_Model list_model;       // what the List and the title read of the selected project
    // The models of the same snapshot that list_model held before (other filters, sorts, goals
    // or projects), the latest first, so that going back gathers nothing.
    std::vector<List_Model> list_kept;
};

// The views' keys of the settings file (the view, the task pane's width, the board's width and
// grouping, the filter row), read from a decoded file and written into one.
void view_settings_read(View_State& views, const Session_Settings& settings);
void view_settings_write(const View_State& views, Session_Settings* settings);

}  // namespace varnel
