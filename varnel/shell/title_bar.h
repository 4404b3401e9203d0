// varnel/shell/title_bar.h: the window's own title bar and the row under it in Home and
// Timeline. The bar holds, left to right: the home mark with the project and goal crumbs, the
// title well in the middle (the command center with the project's counts and "Go to
// project", and the view switch), and the toolbar buttons (search, filter, group, pick for
// me, help, update, settings). Everything is built every frame inside the window build, which
// also reads the controls' events here.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "ui/box.h"
#include "ui/element.h"

namespace ui {
struct Context;
}

namespace varnel {

struct App_State;
struct Task;

// From this viewport width on, the view switch shows the List, Kanban and Plan labels and
// the home mark its house.
constexpr int64_t view_labels_min_width = 910;
// The room the house takes before the product name.
constexpr int64_t home_icon_room = 22;
constexpr std::string_view product_name = "Varnel";
// The height of the bar's controls.
constexpr int64_t title_control_height = 28;

struct Window_Title : ui::Element {
    int64_t height = 0;
    ui::Element* buttons = nullptr;  // client-drawn window buttons, when the chrome asks for them
    ui::Element* left = nullptr;     // the home mark and the crumbs
    int64_t inset = 0;               // the room before `left`
};

// Makes "window-title" in the shell with its children in their order: the title well, the
// crumbs, the toolbar (without content only the update and settings buttons), the window
// buttons. Reads their events of the last dispatch.
Window_Title* build_title_bar(ui::Context* ctx, App_State& app, ui::Element* shell, int64_t height, bool any_content);

// The Window_Title's layout: the window buttons at the right, the other controls right to
// left at their own widths, the crumbs at the inset, and the title well centred on the bar
// as long as it fits between them (cut to the free room, and pushed aside, otherwise).
void window_title_layout(ui::Element* title);

// The home mark and, in the List, Kanban and Plan views of a selected project, the project
// crumb and the goal crumb with their chevrons; `plain` (nothing to show yet) makes only the
// product mark, which takes no input.
ui::Element* build_title_left(Window_Title* title, App_State& app, bool plain);
// A crumb button: the label in bold, its accessible name saying what it does.
ui::Box* title_crumb_make(ui::Element* parent, std::string_view key, std::string_view name, std::string_view label);
// A goal as its crumb shows it: the goal task's title, else its file name without ".md",
// leading digits and then leading "-", "_" and blanks (the name when nothing would remain).
std::string goal_label(const Task& goal);

// The selected project's remembered filter constrains something.
bool selected_project_filtered(const App_State& app);

// The command center's width on a viewport: W - 610 between 80 and 248.
int64_t command_center_width(int64_t viewport_width);

struct Title_Text {
    std::string text;
    bool is_project_name = false;
};
// What the command center says: the status message while there is one; else "No project";
// in Home and Timeline the project's name; in the other views its counts ("12 open · 3 done
// · 1 canceled", "4 of 9 open …" under a filter, "By readiness · …" on a board grouped by
// readiness).
Title_Text title_text(const App_State& app);
// title_text cut to what a command center `width` wide leaves for it after the "Go to
// project" shortcut: a name at the end with "…"; counts first by their last " · " part,
// unless a status message is shown. In the frame's memory.
std::string_view title_fit(ui::Context* ctx, const App_State& app, int64_t width);

// The row under the title bar in Home and Timeline: the Home and Timeline switch and, in
// Home, the totals chip. Returns the row, to which the Timeline adds its controls.
ui::Element* build_timeline_toolbar(ui::Context* ctx, App_State& app, ui::Element* shell);

}  // namespace varnel
