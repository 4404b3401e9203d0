// varnel/views/view.h: what the main window's views share before they build: the narrow-window
// width, switching the view, status words as shown, and the cancel prompt's state (the task
// list's rows are store/filter.h's). The window build itself joins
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
