// varnel/views/view.h: what the main window's views ask of the selected project before they build:
// the task list's rows (open tasks in view, then the recently closed ones), switching the
// view, status words as shown, and the cancel prompt's state. The window build itself joins
// this file with the views.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "varnel/prefs/settings_values.h"
#include "varnel/store/filter.h"

namespace varnel {

struct App_State;
struct Project;

// The narrowest window in which the task list and the preview stand side by side: below it the
// list shows alone, and a task the user picks, finds or opens from Home opens in the board's
// task dialog. Every narrow-window test compares the viewport's width with it.
constexpr int64_t pick_narrow_width = 688;

// The open tasks in view, in the project's order, each run of one status sorted with the
// view's sort unless it is Board_Order.
std::vector<int64_t> list_open(const Project& project, const Task_View& view);

// The closed tasks in view, the newest `finished` first.
std::vector<int64_t> recent_closed(const Project& project, const Task_View& view);

// The task list's rows: list_open, then recent_closed unless the closed group is folded.
std::vector<int64_t> list_order(const Project& project, bool closed_folded, const Task_View& view);

// The selected project's rows with its remembered fold state; empty without a project.
std::vector<int64_t> selected_list_order(const App_State& app);

// Switches the view (its slide, the board's task dialog closed, the settings saved); false
// when that view is shown already.
bool view_mode_set(App_State& app, View_Mode mode);

// A status word as shown: "-" as a blank and the first letter upper-cased ("In progress").
std::string status_name(std::string_view status);

// The cancel prompt, which asks for a reason before a task is canceled.
struct Cancel_Prompt {
    bool open = false;
    std::string path = {};
    std::string label = {};
    std::string reason = {};
    bool reset_pending = false;  // the reason field's caret goes back to the start at the next build
};
void cancel_prompt_close(App_State& app);

}  // namespace varnel
