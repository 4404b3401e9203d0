// varnel/views/preview.cpp: the preview pane beside the task list.
#include "varnel/views/preview.h"

#include "ui/context.h"
#include "ui/label.h"
#include "ui/panel.h"
#include "ui/scroll.h"
#include "varnel/app_state.h"
#include "varnel/store/task.h"
#include "varnel/views/pane.h"
#include "varnel/views/reader_pane.h"
#include "varnel/views/title_row.h"

namespace varnel {

ui::Element* build_preview_pane(ui::Element* split, App_State& app) {
    ui::Context* ctx = split->ctx;
    const Task* task = nullptr;
    const int64_t p = app.store.selected_project, t = app.store.selected_task;
    if (p >= 0 && p < int64_t(app.store.snapshot.projects.size())) {
        const Project& project = app.store.snapshot.projects[size_t(p)];
        if (t >= 0 && t < int64_t(project.tasks.size())) task = &project.tasks[size_t(t)];
    }
    Pane* pane = pane_make(split, "preview-pane", {8, 8, 0, 0});
    pane->hot = task && !task->fields.running.empty();
    pane->focus_ring = true;
    app.views.preview_pane = pane->id;
    ui::Scroll_View* scroll =
        ui::scroll_view_make(pane, "preview", {ui::Scroll_Axis::Vertical}, ui::Scroll_Bar_Policy::Overlay);
    scroll->flags.add(ui::Element_Flag::H_Fill).add(ui::Element_Flag::V_Fill).add(ui::Element_Flag::Tab_Stop);
    scroll->hide_focus_ring = true;
    scroll->copy_inset = 28;
    scroll->control.paint_post = pane->hot ? scroll_overlay_hot_pane_paint : scroll_overlay_pane_paint;
    ui::Panel* content = ui::panel_make(scroll, "preview-content", false, ui::Spacing_Size::MD, ui::Spacing_Size::XL);
    content->flags.add(ui::Element_Flag::H_Fill);
    if (task) {
        const std::string_view number =
            task->fields.id >= 1 ? ui::frame_format(ctx, "%lld", static_cast<long long>(task->fields.id))
                                 : std::string_view();
        title_row_make(content, "title", number, ui::frame_copy(ctx, task_display_title(task->fields, task->name)));
        build_reader(content, scroll, app, &app.views.reader, p, *task);
    } else {
        ui::label_make(content, "no-task", "No task selected", ui::Text_Style::Body, false, true);
    }
    // The title alone has nothing to read with keys: the focus stays in the list until the
    // pane shows the task's body.
    app.views.preview_focus_pending = false;
    return scroll;
}

}  // namespace varnel
