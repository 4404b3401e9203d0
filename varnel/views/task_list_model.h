// varnel/views/task_list_model.h: what the List view and the title's counts read of the selected
// project, gathered once for each snapshot, project, filter, goal and sort instead of in every
// frame: the view, the open rows in list order with their readiness and the open tasks each
// unblocks, the recently closed rows, the counts, the largest open id, the archive count; and
// the rows' heights at one width and font size. A project of thousands of tasks would otherwise
// walk all of them several times a frame while the list only scrolls.
#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "varnel/store/filter.h"
#include "varnel/store/id_index.h"
#include "varnel/views/board.h"

namespace ui {
struct Context;
}

namespace varnel {

struct App_State;
struct Row_Measures;

// Everything the model is gathered from besides the snapshot itself (its generation).
struct List_Model_Key {
    uint64_t generation = 0;
    int64_t project = -1;
    Task_Filter filter;
    int64_t goal = 0;  // as remembered, before the goal's task is looked for
    std::string sort;  // as remembered
    bool descending = false;
    bool operator==(const List_Model_Key&) const = default;
};

struct List_Model {
    bool valid = false;
    List_Model_Key key;
    Task_View view;
    std::vector<int64_t> open;      // list_open: the open rows in list order
    std::vector<bool> can_start;    // by row of `open`
    std::vector<int64_t> unblocks;  // by row of `open`: the open tasks each unblocks
    // By row of `open`: where the run of rows of its status ends, at the run's first row; 0
    // at the others.
    std::vector<int64_t> run_end;
    std::vector<int64_t> closed;    // recent_closed
    Open_Task_Counts counts;
    int64_t done = 0, canceled = 0;  // the tasks in view with these statuses
    int64_t largest_id = 0;          // of the open tasks, filters aside
    std::vector<int64_t> startable;  // pick_startable: what pick for me draws from

    // The archive count for the day it was counted on.
    std::string archive_today;
    int64_t archive_count = -1;

    // The rows' heights, `open` then `closed`, at `heights_width` with the title's font size
    // and the id column they were measured with; empty before the first measure.
    int64_t heights_width = -1, heights_id_width = -1;
    float heights_px = 0;
    std::vector<int64_t> heights;
    // By row of `heights`: a guess (list_model_heights), measured once the row shows or in a
    // later frame; `guessed` of them.
    std::vector<char> guessed_rows;
    size_t guessed = 0;
    // By row of `heights`: the one-line guess at `guesses_id_width` and `guesses_px`, -1 until
    // one is asked for. A guess takes no width, and the model lasts no longer than its
    // snapshot, so the builds at each width and each build that measures on take it from here
    // instead of looking the row's waits up again.
    int64_t guesses_id_width = -1;
    float guesses_px = 0;
    std::vector<int64_t> guesses;

    // By task index: its row of `heights`, -1 for a task the list does not show.
    std::vector<int32_t> row_of;
    // Where each row lies in its part of the list (list_model_tops): tops[r + 1] - tops[r] is row
    // r's height and the gap after it (`tops_gap` between open rows, none between closed ones),
    // so a build finds the rows in view by a search instead of walking the rows above them.
    // The first `tops_valid` entries follow `heights`; a row measured makes those below it stale.
    std::vector<int64_t> tops;
    int64_t tops_gap = -1;
    size_t tops_valid = 0;
    // The project's tasks by the move scene's key of their paths (moves_task_keys), sorted by
    // key, made once a move asks which rows it holds.
    std::vector<std::pair<uint64_t, int64_t>> task_of_key;
};


// The rows' heights by task index for one snapshot, project, width, id column and font size,
// shared by the models of all its filters, goals and sorts: a filter shown for the first time
// measures no row that another one measured. An entry holds for the row's form (row or card)
// and the readiness and unblocked count it was measured with.
struct List_Heights {
    struct Entry {
        int64_t height = -1;  // -1: not measured
        int64_t unblocks = 0;
        bool card = false, can_start = false;
        bool own = false;  // task_row_height_own: the next snapshot's same text takes it over
    };
    uint64_t generation = 0;
    int64_t project = -1, width = -1, id_width = -1;
    float px = 0;
    std::vector<Entry> by_task;
    // The project's path and its tasks' text numbers (Task::text_number) by task index: the
    // next snapshot's title measures (View_State::list_measures), and at the same width, id
    // column and font size the heights that are the rows' own, are taken over from these.
    std::string path;
    std::vector<uint64_t> text_numbers;
};

// A snapshot's title measures and heights (by task index) put in place at the indexes of the
// same reads in the next one (`from`, same_reads): entry t becomes the old entry from[t], or
// an empty one where from[t] is -1 or out of range; of the heights only the rows' own carry.
void list_measures_carry(Row_Measures& measures, const std::vector<int32_t>& from);
void list_heights_carry(std::vector<List_Heights::Entry>& entries, const std::vector<int32_t>& from);

// A project's task ids (task_ids_make) for one snapshot, for the rows' waits.
struct List_Ids {
    uint64_t generation = 0;
    int64_t project = -1;
    Task_Ids ids;
};

// The ids of the project of the snapshot as it stands, made again when either changed.
const Task_Ids* list_task_ids(App_State& app, int64_t project);

// The key of the selected project's model as the application stands.
List_Model_Key list_model_key(const App_State& app);

// The model when it belongs to the application as it stands, else none.
const List_Model* list_model_find(const App_State& app);

// The selected project's model, gathered again when its key changed to one that none of the
// models kept for the snapshot has (View_State::list_kept); none without a selected project.
List_Model* list_model_update(App_State& app);

// The rows' heights of the model at `width` with `id_width` (taken again when either or the
// font size changed, from View_State::list_heights where it has them, else measured). At most
// View_State::list_rows_measured_per_build rows not measured yet are measured, in row order;
// the others' heights are guesses (`guessed_rows`), and the next call measures on. A call at a
// new width, id column or font size measures at most View_State::list_rows_measured_new_width
// of them, and none that start below `shown_bottom` (the lowest point of the list the build
// may show, from the list's top) even by the rows' guessed heights.
const std::vector<int64_t>& list_model_heights(ui::Context* ctx, App_State& app, List_Model& model, int64_t width,
                                               int64_t id_width, int64_t shown_bottom);
// The height of row `row` of `heights` as measured, measured now when it was a guess; the
// model's heights and the shared ones take it.
int64_t list_model_height_measured(ui::Context* ctx, App_State& app, List_Model& model, size_t row);

// The rows' tops of the model's heights as they stand (list_model_heights first), with `gap`
// between the open rows; patched from the first row measured since the last call.
const std::vector<int64_t>& list_model_tops(List_Model& model, int64_t gap);

// The archive line's count, counted again when the day changed.
int64_t list_model_archive_count(App_State& app, List_Model& model);

// pick_available through the model while it belongs to the application as it stands.
bool list_model_pick_available(const App_State& app);

}  // namespace varnel
