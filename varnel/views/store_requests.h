// varnel/views/store_requests.h: the store's requests as the views and the shell make them: each
// runs the store's step and acts on what it gives back (the status line, another build in this
// frame), which the store itself never reaches. What ends in a reload is shell/store_steps.h.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "varnel/store/handoff.h"
#include "varnel/store/task_write.h"

namespace ui {
struct Context;
}

namespace varnel {

struct App_State;

// The toolkit context's clipboard hook.
Clipboard_Hook clipboard_hook(const ui::Context& ctx);

// Copies the text for the tasks (store/handoff.h) and sets the status line.
void handoff_copy(App_State& app, const Clipboard_Hook& clipboard, const std::vector<int64_t>& tasks,
                  Handoff_Kind kind);

// Appends a copy of the edit to the queue and asks for another build in this frame.
void task_edit_queue(App_State& app, const Task_Edit& edit);

// Archives one task from the menus: refuses with "Can't archive %s: %s" or queues its path.
void task_archive_request(App_State& app, int64_t project, int64_t task);

// Appends copies of the paths to the queue and asks for another build in this frame.
void task_archive_queue(App_State& app, const std::vector<std::string>& paths);

}  // namespace varnel
