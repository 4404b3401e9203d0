// varnel/views/store_requests.cpp: the store's requests with what the application does after them.
#include "varnel/views/store_requests.h"

#include "ui/context.h"
#include "varnel/app_state.h"
#include "varnel/store/archive.h"

namespace varnel {

Clipboard_Hook clipboard_hook(const ui::Context& ctx) { return {ctx.clipboard_set, ctx.clipboard_user_data}; }

void handoff_copy(App_State& app, const Clipboard_Hook& clipboard, const std::vector<int64_t>& tasks,
                  Handoff_Kind kind) {
    // An empty result leaves the current status line as it is.
    if (const std::optional<std::string> status = handoff_copy(app.store, clipboard, tasks, kind))
        set_status(app, *status);
}

void task_edit_queue(App_State& app, const Task_Edit& edit) {
    task_edit_queue(app.queued, edit);
    app.shell.rebuild = true;
}

void task_archive_request(App_State& app, int64_t project, int64_t task) {
    const Archive_Request request = task_archive_request(app.store, app.queued, project, task);
    // The refusal and the queued flag are checked separately, so a refused request alone causes no
    // rebuild.
    if (!request.refusal.empty()) set_status(app, request.refusal);
    if (request.queued) app.shell.rebuild = true;
}

void task_archive_queue(App_State& app, const std::vector<std::string>& paths) {
    task_archive_queue(app.queued, paths);
    app.shell.rebuild = true;
}

}  // namespace varnel
