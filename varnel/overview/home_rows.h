// varnel/overview/home_rows.h: the Home dashboard's focusable items: the card of a running task,
// the row of a recent event (also the statistics' oldest rows) and the row of the projects
// table (the "more" line is home_more_make, views/archive_line.h). Each emits Activated on a click, Space or Enter
// and Context_Menu_Requested on a right press; the dashboard reads them in its next build.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "ui/box.h"
#include "ui/element.h"
#include "varnel/overview/dashboard.h"
#include "varnel/prefs/palette.h"

namespace varnel {

struct Home_Card : ui::Element {
    std::string_view label, project, number, title, running, branch, quiet;
    bool stale = false;
    std::string_view lines[2];  // the title's lines at the laid-out width
    int64_t line_count = 0;
    // The height last asked for and its width: a layout asks a card's height many times over.
    int64_t asked_width = -1, asked_height = 0;
};

struct Home_Event_Row : ui::Element {
    std::string_view label, verb, project, number, title;
    Status_Tone tone = Status_Tone::Other;
    int64_t project_width = 0;
    bool last = false;
    bool canceled = false;
};

struct Home_Project_Row : ui::Element {
    std::string_view name;
    Home_Project counts;
    bool header = false;
    bool last = false;
    bool unreadable = false;  // some of its folders could not be read (Project::error)
};

Home_Card* home_card_make(ui::Element* parent, std::string_view key);
// The heights these items take, known before they are made: a card showing `title` at `width`,
// an event row, a projects table row (or its header).
int64_t home_card_height(ui::Context* ctx, std::string_view title, int64_t width);
int64_t home_event_row_height();
int64_t home_project_row_height(bool header);
// The key an event row is made under (before it is made unique): "finished-PATH" and the like.
std::string home_event_row_key(Home_Event_Kind kind, std::string_view path);
Home_Event_Row* home_event_row_make(ui::Element* parent, const App_State& app, int64_t project, int64_t task,
                                    Home_Event_Kind kind, int64_t project_width, bool last);
Home_Project_Row* home_project_row_make(ui::Element* parent, std::string_view key, std::string_view name,
                                        const Home_Project& counts, bool header, bool last, bool unreadable = false);

// The width of a recent list's project column: the widest project name with its id, at most 160.
int64_t home_project_column_width(ui::Context* ctx, std::string_view project, int64_t id, int64_t widest);

}  // namespace varnel
