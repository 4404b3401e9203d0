// varnel/views/welcome.h: the welcome screen, shown while no project has tasks or a tasks
// folder: a centred column with a sample task file and the two steps to start (get the agent
// skills; add the folders that hold the projects), and the hint card of a project without
// tasks. The folder chooser itself runs after the frame (the frame driver), the skills
// dialog opens on its own.
#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "ui/box.h"
#include "ui/element.h"

namespace ui {
struct Context;
}

namespace varnel {

struct App_State;

struct Welcome : ui::Element {
    ui::Element* pane = nullptr;     // placed in the centred column: the welcome scroll view's pane
    ui::Element* content = nullptr;  // whose height decides the column's height
};

constexpr int64_t welcome_column_max = 600;

// Builds "welcome" as the shell's last child and reads its buttons' events: "Get the skills…"
// opens the skills dialog, "Add folder…" and "Replace…" ask the frame driver for a folder to
// add or to replace the discovery roots with.
Welcome* build_welcome(ui::Context* ctx, App_State& app, ui::Element* shell);

// The Welcome layout: the pane in a column at most 600 wide, centred with at least 16 pixels
// on each side, as high as the content (at most the room), two fifths of the room left over
// above it.
void welcome_layout(ui::Element* welcome);

// The sample task file's lines, the first being "---".
std::span<const std::string_view> sample_lines();
// The sample card "sample" with its size from its lines in the Code style.
ui::Box* sample_make(ui::Element* parent);
// The card's paint: a hover-coloured card, its lines in the Code style, the "---" fences muted.
void sample_card_paint(ui::Box* box, ui::Painter* painter);
// The paint of the hint card of a project without tasks.
void empty_hint_paint(ui::Element* card, ui::Painter* painter);

// The screen's texts for a tasks folder prefix such as "docs/tasks/".
std::string welcome_intro_text(std::string_view folder_prefix);
std::string welcome_skills_text(std::string_view host);
std::string welcome_folder_text(std::string_view folder_prefix);
// What the roots hold: "No tasks in %s" with the display path of the only root, "No tasks in
// %d folders" with two or more, empty without roots.
std::string welcome_found_text(const App_State& app);

}  // namespace varnel
