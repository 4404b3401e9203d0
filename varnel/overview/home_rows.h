// varnel/overview/home_rows.h: the Home dashboard's focusable items: the card of a running task,
// the row of a recent event (also the statistics' oldest rows), a ready task's row, the row of
// the projects table and the "more" button. Each emits Activated on a click, Space or Enter
// and Context_Menu_Requested on a right press; the dashboard reads them in its next build.
#pragma once
#include <cstdint>
#include <string_view>

#include "ui/box.h"
#include "ui/element.h"
#include "varnel/overview/dashboard.h"
#include "varnel/shell/palette.h"

namespace varnel {

struct Home_Card : ui::Element {
    std::string_view label, project, number, title, running, branch, quiet;
    bool stale = false;
    std::string_view lines[2];  // the title's lines at the laid-out width
    int64_t line_count = 0;
};

struct Home_Event_Row : ui::Element {
    std::string_view label, verb, project, number, title;
    Status_Tone tone = Status_Tone::Other;
    int64_t project_width = 0;
    bool last = false;
    bool canceled = false;
    bool ready = false;  // a ready task's row: the id in place of the verb and the project
};

struct Home_Project_Row : ui::Element {
    std::string_view name;
    Home_Project counts;
    bool header = false;
    bool last = false;
};

Home_Card* home_card_make(ui::Element* parent, std::string_view key);
Home_Event_Row* home_event_row_make(ui::Element* parent, const App_State& app, int64_t project, int64_t task,
                                    Home_Event_Kind kind, int64_t project_width, bool last);
// A ready task: its status dot, id and title.
Home_Event_Row* home_ready_row_make(ui::Element* parent, const App_State& app, int64_t project, int64_t task,
                                    int64_t id_width, bool last);
Home_Project_Row* home_project_row_make(ui::Element* parent, std::string_view key, std::string_view name,
                                        const Home_Project& counts, bool header, bool last);
// The "more" line under a list: a pill button whose inspect name is the text.
ui::Box* home_more_make(ui::Element* parent, std::string_view key, std::string_view text);

// The width of a recent list's project column: the widest project name with its id, at most 160.
int64_t home_project_column_width(ui::Context* ctx, std::string_view project, int64_t id, int64_t widest);

// The title cut into at most `max_lines` lines that fit `width` in the face and size, the
// last cut with "…"; returns the number of lines (at least 1 for a non-empty title).
int64_t title_lines(ui::Context* ctx, renderer::Face face, ui::Spacing_Size size, std::string_view title,
                    int64_t width, int64_t max_lines, std::string_view* lines);

}  // namespace varnel
