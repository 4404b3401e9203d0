// varnel/views/preview.h: the preview side of the List view's split - a pane that shows the
// selected task through the reader (or "Select a task to read its Markdown."), and, while a
// reference document is open, a Task and a reference tab with a button that closes it.
#pragma once

#include "ui/element.h"

namespace varnel {

struct App_State;

// Makes "preview-pane" (hot while the selected task runs) as the split's last child, with the
// column "preview-column": the tabs "preview-tabs" and their rule while a reference is open,
// the task's scroll view "preview" and the reference's "reference-%x" (the one the tab does
// not choose hidden). A new task fades in from 55 %; Left in the pane hands the keyboard back
// to the list. Records the pane's id in app.views.preview_pane and returns the task's scroll
// view (its offset is remembered per project by the frame).
ui::Element* build_preview_pane(ui::Element* split, App_State& app);

// What the pane's first build of task `task` of project `project` reads of it, made before any
// build: its body parsed into the reader as the pane lends it, and its relation rows. Needs
// no toolkit context, so the start makes it beside the window.
void preview_prepare(App_State& app, int64_t project, int64_t task);

}  // namespace varnel
