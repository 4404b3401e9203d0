// varnel/views/task_row.h: the one element that shows a task wherever tasks are listed - the List
// view's rows, the board's cards, Home's rows and cards, the Plan's cards and the moving ghosts.
// `task_caption` makes it for one task each frame and fills its caption line from the header and
// the links; the texts it shows (running and elapsed times, "waits on", wrapped title lines) are
// made here too. Painting is task_row_paint.cpp's.
#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "renderer/renderer.h"
#include "ui/element.h"
#include "ui/theme.h"
#include "varnel/prefs/palette.h"
#include "varnel/prefs/settings_values.h"
#include "varnel/store/goals.h"
#include "varnel/views/row_measures.h"
#include "varnel/store/id_index.h"

namespace ui {
struct Context;
struct Painter;
}  // namespace ui

namespace varnel {

struct Project;
struct Task;

// The second line of a row or card. Texts live in the frame element arena.
struct Task_Caption {
    std::string_view error;    // which read error the task has (task_error_caption), else empty
    std::string_view running;  // "running 3h 5m", empty when not running
    std::string_view branch;
    std::string_view hardness;
    std::string_view area;
    std::span<const std::string_view> waits;  // the blockers still waited on, as decimal ids
    bool can_start = false;
    int64_t unblocks = 0;       // open tasks this one unblocks
    std::string_view finished;  // the finished date, Short form in the caller's date format
    bool canceled = false;
    bool goal = false;
    Goal_Progress progress;  // of a goal: its tasks, canceled ones left out
};

constexpr int64_t title_lines_max = 4;
constexpr int64_t title_line_height = 20;

struct Task_Row : ui::Element {
    std::string_view label;   // the accessible name
    std::string_view number;  // the id as decimal text, empty below 1
    std::string_view title;
    int64_t id_width = 0;       // the number column of list rows
    bool keyboard_ring = false; // the focus mark only when the focus came from the keyboard
    Task_Caption caption;
    std::string_view caption_text;  // the caption as one plain text (the accessible value)
    Status_Tone tone = Status_Tone::Other;
    bool selected = false;
    bool running = false;
    bool card = false;
    bool closed = false;  // a card of a done or canceled task
    bool dimmed = false;
    bool no_glow = false;
    std::string_view lines[title_lines_max];  // the title broken for the laid-out width
    int64_t line_count = 0;
};

// Makes the row under `parent` as its last child. `now_ns` is the wall clock (running times);
// the caller decides `can_start` and `unblocks` and may set keyboard_ring, dimmed and no_glow
// afterwards.
// With `ids` (task_ids_make of the project, store/id_index.h), its waits are looked up instead of walked for.
Task_Row* task_caption(ui::Element* parent, std::string_view key, const Project& project, const Task& task,
                       bool selected, int64_t now_ns, bool card, int64_t id_width, bool can_start, int64_t unblocks,
                       Date_Format date_format, const Task_Ids* ids = nullptr);

// Whether the row has a caption line under its title.
bool task_row_has_caption(const Task_Row* row);

// The height of the row that task_caption makes for the task with these arguments, at
// `width`, without making it: what a partial build of a list stands in for a row it leaves out.
// With `measures`, the title's width is remembered under `index` (the task's index).
int64_t task_row_height_of(ui::Context* ctx, const Project& project, const Task& task, bool card, int64_t id_width,
                           bool can_start, int64_t unblocks, int64_t width, Row_Measures* measures = nullptr,
                           int64_t index = -1, const Task_Ids* ids = nullptr);

// A row by its task's index and form, for task_row_titles_measure.
struct Title_Ask_Row {
    int64_t task = 0;
    bool card = false;
};

// The title widths that task_row_height_of would remember in `measures` for these rows and
// does not hold yet, measured together (renderer::text_widths shapes them on a few threads),
// so that the heights of a long list measure no title one at a time.
void task_row_titles_measure(ui::Context* ctx, const Project& project, std::span<const Title_Ask_Row> rows,
                             Row_Measures* measures);

// The same with the title taken to fill one line, without measuring it: what a list stands
// in for a row it has not measured yet.
int64_t task_row_height_guess(const Project& project, const Task& task, bool card, int64_t id_width, bool can_start,
                              int64_t unblocks, const Task_Ids* ids = nullptr);

// Whether the height task_row_height_of gives follows from the task's own text and these
// arguments alone: not where its caption line hangs on its goal mark or its waits, which other
// files decide. Such a height holds for the same text (Task::text_number) in the next snapshot.
bool task_row_height_own(const Task& task, bool card, bool can_start, int64_t unblocks);

// The ids of the task's blockers it still waits on, in `blocked_by` order, by the rule that
// decides whether a task can start: each unless the first other task of the project with that
// id is done or canceled, or no live task has it and an archived one does (an id found nowhere,
// the task's own included, is waited on).
// With `ids` (task_ids_make of the project, store/id_index.h) each blocker is looked up instead of walked for.
std::vector<std::string> task_waits(const Project& project, const Task& task, const Task_Ids* ids = nullptr);


// "waits on 12, 15" with as many ids as fit, "+N" for the hidden ones; the one-id text cut
// with "…" when nothing fits; empty without ids. Face Sans at size XS.
std::string_view waits_text(ui::Context* ctx, std::span<const std::string_view> ids, int64_t width);

// The title broken at spaces into at most `max_lines` lines of `width`; the last allowed line
// takes the rest, cut at a space (or a character) with "…". Every cut keeps whole UTF-8
// characters. Lines live in the frame element arena; returns how many were written.
int64_t title_lines(ui::Context* ctx, renderer::Face face, ui::Spacing_Size size, std::string_view title,
                    int64_t width, int64_t max_lines, std::string_view* out);
// How many lines title_lines gives the title at size MD, measuring the whole title once where
// that decides it: a title that fits is one line, and with two lines allowed one that does not
// fit takes two unless it is one word (which the first line takes whole). `measured` is the
// whole trimmed title's width, or -1 to measure it here.
int64_t title_line_count(ui::Context* ctx, renderer::Face face, std::string_view title, int64_t width, int64_t max_lines,
                         int64_t measured = -1);

// The time from an RFC 3339 stamp to now: "" when the stamp is not one, "<1m", "%dm",
// "%dh %dm", "%dd %dh".
std::string elapsed_text(std::string_view stamp, int64_t now_ns);
// The wall time at which elapsed_text(stamp, ...) next changes after now_ns; INT64_MAX for a
// stamp that is not a time.
int64_t elapsed_text_changes(std::string_view stamp, int64_t now_ns);
// elapsed_text, keeping the time its text next changes as the build's redraw time.
std::string elapsed_text_shown(ui::Context* ctx, std::string_view stamp, int64_t now_ns);
// The elapsed time of `running`, with " on BRANCH" (or "on BRANCH" alone) when a branch is set.
std::string running_text(std::string_view running, std::string_view branch, int64_t now_ns);

// The system's wall clock in nanoseconds since 1970 (a build reads the context's,
// ui::context_wall_ns, which tests set).
int64_t wall_clock_ns();

// The row's receivers (the board's and Home's builders reuse the type through task_caption).
int64_t task_row_height(ui::Element* e);
int64_t task_row_height_for_width(ui::Element* e, int64_t width);
void task_row_layout(ui::Element* e);
void task_row_paint(ui::Element* e, ui::Painter* painter);

// The caption line on the line centred on y, from x to at most `right` (task_row_paint.cpp).
void task_caption_paint(ui::Painter* painter, ui::Context* ctx, const Task_Caption& caption, int64_t x,
                        int64_t right, int64_t y, ui::Color color, ui::Color muted, bool card, bool closed,
                        ui::Color pill);

// The running marker: an 8 x 8 dot from x centred on y in the accent colour with a soft halo;
// callers leave 15 pixels for it before their text.
void ember_paint(ui::Painter* painter, int64_t x, int64_t y);

}  // namespace varnel
