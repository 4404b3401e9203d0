// varnel/overview/timeline_chart.h: the chart element of one Timeline lane - day columns with
// month, weekday and day labels, the area bands with their labels and the task bars - its
// pointer input (drag and horizontal wheel pan the range, Control or Super with the wheel
// zooms, a click and a right click report the point) and the hover card of the bar under the
// pointer, painted by the column that holds every chart.
#pragma once
#include <cstdint>

#include "ui/element.h"
#include "varnel/overview/timeline.h"

namespace ui {
struct Painter;
}

namespace varnel {

struct App_State;

struct Timeline_Chart : ui::Element {
    const Timeline* timeline = nullptr;  // the frame's
    Timeline_Lane lane;
    App_State* app = nullptr;
};

// Widths of the label column on the left and of the margin on the right of the day area.
constexpr int64_t timeline_label_width = 110;
constexpr int64_t timeline_right_margin = 10;
constexpr int64_t timeline_header_height = 40;

// The chart "chart" of a lane under `parent`: it fills the width, its height follows the
// lane's rows, it emits Activated and Context_Menu_Requested at the pointer.
Timeline_Chart* timeline_chart_make(ui::Element* parent, const Timeline* timeline, const Timeline_Lane& lane,
                                    App_State* app);

// 48 plus the areas' heights, max(32, 19 x rows + 10) each.
int64_t timeline_lane_height(const Timeline_Lane& lane);

// The bar under the point in a chart laid out at `bounds`, with its rect: only the first
// area whose band holds y is searched, and there the first bar (in order) whose columns
// hold x and whose row band (2 pixels taller above and below) holds y.
bool timeline_bar_at(const Timeline& timeline, const Timeline_Lane& lane, ui::Rect bounds, int64_t x, int64_t y,
                     Timeline_Bar* bar, ui::Rect* rect);

// The pointer is in the window over the chart, and no drag of it is under way.
bool timeline_chart_hovered(const ui::Element* chart);

// One row of the hover card: "Created", "Started" and "Finished" (only for closed tasks, with
// "%s · %d %s" of the days from start to finish, both counted, when both read as dates in that
// order), each present when its date is not empty; short dates in the format. Returns the count.
struct Timeline_Card_Row {
    std::string_view label, value;
};
int64_t timeline_card_rows(const Task_Fields& fields, Date_Format format, Timeline_Card_Row rows[3]);

// Where the hover card of the bar at `bar` goes in a chart laid out at `chart`: as wide as the
// chart up to timeline_card_width, 48 pixels taller than its title lines and rows; from 40
// pixels left of the bar but inside the chart, below the bar unless it would pass
// `clip_bottom`, then above it.
constexpr int64_t timeline_card_width = 300;
ui::Rect timeline_card_place(ui::Rect chart, ui::Rect bar, int64_t content_height, int64_t clip_bottom);

// The paint_post of the column of charts: the card of the hovered bar's task (project, id,
// area, title, created, started and finished dates with the days it took), beside the bar.
void timeline_popup_paint(ui::Element* column, ui::Painter* painter);

}  // namespace varnel
