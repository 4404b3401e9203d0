// varnel/views/board.h: the Kanban board's state over its columns (store/board_columns.h): the
// build, the focus and its moves, the drag and the moves of cards, the task dialog. Also the
// narrowing of the selected project's list to one goal, which the board and the list share.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "ui/geometry.h"
#include "ui/keys.h"
#include "varnel/prefs/settings_values.h"
#include "varnel/store/board_columns.h"
#include "varnel/store/filter.h"
#include "varnel/views/reader.h"

namespace ui {
struct Context;
struct Element;
}  // namespace ui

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

// A card being dragged. It holds the task's path and the status it had when the drag began,
// not its index: a reload between press and drop (an agent writing meanwhile) must never
// move another task, and a task that changed meanwhile is not moved.
struct Board_Drag {
    bool active = false;
    std::string path = {};
    std::string status = {};
    ui::Point point = {};         // the pointer, logical window pixels
    ui::Point grab = {};          // the pointer minus the card's top-left corner at the start
    int64_t height = 0;           // the card's height; the drop marker takes it
    int64_t target_column = -1;   // in this frame's column list; -1: none
    int64_t target_index = 0;     // insertion index among the column's other cards
    bool drop_due = false;        // released: the drop is applied at the end of this build
};

// A keyboard move asked for by a card this build, applied after the columns are built.
struct Board_Key_Move {
    bool due = false;
    std::string path = {};
    std::string status = {};
    int64_t column = 0;
    int64_t index = 0;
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
    // Each column's card list's scroll place, by the list's scroll view id (one a project and
    // column, board_cards_key): the toolkit drops a view's session once a build leaves it out,
    // so the place a board's column had is given back from here when it is shown again.
    std::unordered_map<uint64_t, double> column_scrolls;

    // the keyboard focus as a request the next build serves: a column index and a row (-1:
    // the header or the folded strip; the column's card count: the archive line)
    int64_t focus_column = 0;
    int64_t focus_row = 0;
    bool focus_pending = false;
    // The card the request names, by its path, or the card that took the focus; empty: a
    // place alone. A card is another element in another column, so when a reload puts it
    // there (the write of a move, an agent's status change) the request follows it.
    std::string focus_path;
    uint64_t focus_held = 0;        // the element of the board that holds the focus; 0: none
    std::string focus_held_column;  // the key of its column
    // The element that took the focus by a request: scrolled into view again in the builds
    // after, from its last layout (the content grown by a card moved in is laid out by then
    // and the scroll can reach it), until the views stand still on it.
    uint64_t focus_reveal = 0;
    // The snapshot its last layout was of. A reload since (an agent's write landing between
    // the move and its reveal) may have put the card elsewhere: its place is known only once
    // the new snapshot is laid out, so the reveal waits one build more.
    uint64_t focus_reveal_generation = 0;
    Board_Drag drag;
    Board_Key_Move key_move;
};

// The Kanban board in the view area: columns (or folded strips) with headers and cards, the
// drop marker during a drag, and the moves, activations and focus moves the cards report.
void build_board(ui::Element* content, App_State& app);

// The key of a column's scrolled list of cards on the board of the project at `project_path`:
// one for each project, so that every board keeps its columns' scroll places of its own and a
// board never seen opens with its columns at the top.
std::string board_cards_key(std::string_view project_path);

// The width of an expanded column for a width setting: `columns` columns of which `folded`
// (the sum of their fold values, 0..columns) are folded, `room` the board's width inside its
// padding and `gap` the space between columns. Fit shares the room, never below 176.
int64_t board_column_width(Board_Width width, int64_t columns, float folded, int64_t room, int64_t gap);

// A step of the keyboard focus among the board's places.
enum class Board_Step : uint8_t { Up, Down, Left, Right, Home, End };

struct Board_Place {
    int64_t column = 0;
    int64_t row = 0;
};
// Where a focus move from (column, row) lands: up and down within the column, left and right
// to the nearest expanded column that has cards, Home and End to its ends.
Board_Place board_focus_step(const std::vector<Board_Column>& columns, int64_t column, int64_t row, Board_Step step);

// Moves the task at `path` (whose status was `status_seen` when the move began) into column
// `column` of `columns` at insertion index `index`: queues the status and order edits, opens
// the cancel prompt for "canceled", or refuses with a status message. Nothing is written
// when the task is gone or its status changed meanwhile.
void board_move(App_State& app, int64_t project, const std::vector<Board_Column>& columns, std::string_view path,
                std::string_view status_seen, int64_t column, int64_t index);

// The board's columns of a project for the grouping in `app.views.board.group`, with the
// project's remembered folded columns and view.
std::vector<Board_Column> board_readiness_columns(const App_State& app, int64_t project);

// Folds or unfolds the selected project's column `key` and puts the focus on it.
void board_column_fold(App_State& app, std::string_view key, bool collapsed);

// The selected project's task shown in the task dialog, or none.
const Task* board_open_task(const App_State& app);

// The board's task dialog, and the prompt that asks for the reason before a task is canceled.
void build_board_dialog(ui::Context* ctx, App_State& app);
void build_cancel_prompt(ui::Context* ctx, App_State& app);
// Opens the cancel prompt for the task (its reason emptied).
void cancel_prompt_open(App_State& app, const Task& task);
// The reason a confirmed prompt writes: the text without surrounding white space; empty
// refuses the confirmation.
std::string cancel_reason_trim(std::string_view text);

// Shows the task in the board's task dialog.
void board_open(App_State& app, const Task& task);
// Closes the board's task dialog when it shows a task.
void board_close(App_State& app);
// Puts the board's keyboard focus back on the selected task's card; the board's focus joins
// with its builder, until then this asks for a rebuild.
void board_focus_reset(App_State& app);
// Asks the next build to focus (column, row); `path` names the card meant there, whose place
// a reload may change (empty: the place alone).
void board_focus_request(Board& board, int64_t column, int64_t row, std::string_view path = {});
// Aims the request at the place in `columns` of the card it names. A card that held the focus
// (`focused_id`, the context's focus) and now stands in another column is asked for there, at
// its folded strip when that column is folded; one that left the board leaves the request on
// its old place, kept inside the columns. `tasks` are the project's, which the columns index.
void board_focus_follow(Board& board, uint64_t focused_id, const std::vector<Task>& tasks,
                        const std::vector<Board_Column>& columns);
// Asks for the place where the focus stood, kept inside `columns`: the card now there, or the
// column's header (its strip when folded) when it has no card.
void board_focus_keep_place(Board& board, const std::vector<Board_Column>& columns);
// A prompt that stood over the board closed: in the Board view the focus goes back to the
// card that held it, wherever the prompt's answer moved it, or to its place when the card
// left the board (archived, filtered out).
void board_focus_restore(App_State& app);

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

// Ends the selected project's narrowing to a goal and selects that goal's own task; false,
// changing nothing, when there is no narrowing or its goal task is gone.
bool goal_show(App_State& app);

}  // namespace varnel
