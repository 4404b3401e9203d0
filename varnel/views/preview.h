// varnel/views/preview.h: the preview side of the List view's split - a pane with a scroll view
// that shows the selected task: its title row, its properties and its Markdown body (or "No
// task selected").
#pragma once

#include "ui/element.h"

namespace varnel {

struct App_State;

// Makes "preview-pane" (hot while the selected task runs) with the scroll view "preview" and its
// content panel "preview-content" as the split's last child; records the pane's id in
// app.views.preview_pane and returns the scroll view (its offset is remembered per project by the frame).
ui::Element* build_preview_pane(ui::Element* split, App_State& app);

}  // namespace varnel
