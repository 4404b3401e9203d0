// varnel/views/archive_line.h: the "more" line of Home and the lists (a small text button that
// brightens on hover), the archive line made with it under the closed tasks, and the archive
// prompt's dialog over the store's archive.
#pragma once
#include <cstdint>
#include <string_view>

#include "ui/box.h"

namespace ui {
struct Context;
}

namespace varnel {

struct App_State;

// A tab stop as wide as its text in Sans at XS plus 24 and 24 high, the last child of
// `parent`; it reports Activated on a click, Space or Enter. The text must live for the frame.
ui::Box* home_more_make(ui::Element* parent, std::string_view key, std::string_view text);
constexpr int64_t home_more_height = 24;  // the line's height
void home_more_paint(ui::Box* box, ui::Painter* painter);

// "Archive %d closed over 30 days…" keyed "archive-line", opening the archive prompt when
// activated; none when the count is below 1.
ui::Box* archive_line_make(ui::Element* parent, App_State& app, int64_t count);

// The prompt "Archive closed tasks in %s" while it is open for a project that exists.
void build_archive_dialog(ui::Context* ctx, App_State& app);

// The prompt: opened for the selected project after closing the other dialogs ("No project
// selected" without one), and closed.
void archive_prompt_open(App_State& app);
void archive_prompt_close(App_State& app);

}  // namespace varnel
