// varnel/views/split.h: the List view's two panes - the task list on the left, the preview on the
// right - with the draggable divider between them ("Task list width"). The list's width is
// the caller's (a setting): it is clamped wherever it is used and only a drag or a key changes
// it. In a narrow window the split shows the list alone.
#pragma once
#include <cstdint>

#include "ui/element.h"

namespace varnel {

struct Split_Handle;

struct Pane_Split : ui::Element {
    bool single = false;     // the list alone (narrow window)
    int64_t* width = nullptr;  // the wanted list width
    int64_t* grab = nullptr;   // where inside the handle the pointer went down
    int64_t minimum = 0;
    int64_t maximum = 0;
    Split_Handle* handle = nullptr;
};

struct Split_Handle : ui::Element {
    Pane_Split* split = nullptr;
};

constexpr int64_t split_list_min = 260;
constexpr int64_t split_preview_room = 428;  // the viewport width the preview side keeps
constexpr int64_t split_gutter = 16;

// The largest list width for a viewport width W: W - 428 from pick_narrow_width on (260 at
// the breakpoint itself), else 260.
int64_t split_maximum(int64_t viewport_width);
// The stored width clamped to the split's range.
int64_t split_clamp(const Pane_Split* split, int64_t width);

// Makes "tasks-split" under `parent` and its handle "handle" as the first child; single when
// the viewport is narrower than pick_narrow_width (views/view.h). The handle reports
// Value_Changed (the new width) after a drag and after each handled key.
Pane_Split* pane_split_make(ui::Element* parent, int64_t* width, int64_t* grab);

}  // namespace varnel
