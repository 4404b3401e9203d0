// varnel/views/welcome.cpp: the welcome screen, its layout and its cards.
#include "varnel/views/welcome.h"

#include <algorithm>

#include "base/format.h"
#include "ui/button.h"
#include "ui/context.h"
#include "ui/label.h"
#include "ui/panel.h"
#include "ui/scroll.h"
#include "ui/wrapped_label.h"
#include "update/site.h"
#include "varnel/app_state.h"
#include "varnel/prefs/app_paint.h"
#include "varnel/prefs/appearance.h"
#include "varnel/skills/skills.h"
#include "varnel/store/roots.h"
#include "varnel/views/events.h"
#include "varnel/views/folder_display.h"
#include "varnel/views/pane.h"

namespace varnel {

namespace {

using ui::Element_Flag;
using ui::Spacing_Size;
using ui::Text_Style;

// Builds the welcome screen and handles its buttons in the same pass. build_welcome creates the
// column from top to bottom, takes the activation events and records folder requests in the app's
// shell state. welcome_layout later places the pane, using the two pointers build_welcome stored
// in the Welcome element. The sample card is sized by sample_make and drawn by sample_card_paint
// from the same static lines, so the two must agree on padding and line height.
constexpr std::string_view sample_file = "0001-add-a-dark-theme.md";
// One item per painted row; the empty string keeps a blank row. The card's size follows from these
// lines, so editing them needs no other change, but a fence must be exactly "---" to be painted
// muted.
constexpr std::string_view sample_text[] = {
    "---",
    "{",
    "  \"id\": 1,",
    "  \"title\": \"Add a dark theme\",",
    "  \"status\": \"ready\",",
    "  \"hardness\": \"easy\"",
    "}",
    "---",
    "## Outcome",
    "",
    "The app follows the system's dark mode.",
};
// The card's user data; never written.
std::span<const std::string_view> sample_span{sample_text};

// Only the layout is custom; what shows on the screen comes from the child elements.
const ui::Element_Type welcome_type{"Welcome", true, ui::Control_Receiver{.layout = welcome_layout}, {}};

// The line height of the Code style, measured on "Ag".
int64_t code_line_height(ui::Context* ctx) {
    const ui::Theme& t = ctx->theme;
    return renderer::text_size(ctx->renderer, ui::style_face(t, Text_Style::Code, false), "Ag",
                               ui::style_size(t, Text_Style::Code))
        .line_h;
}

}  // namespace

std::span<const std::string_view> sample_lines() { return sample_span; }

std::string welcome_intro_text(std::string_view prefix) {
    // A string_view need not end in a null character, so its length goes along as the int that
    // "%.*s" expects.
    return base::format(
        "Varnel shows the task files your coding agents write. Each task is one Markdown file in a project's %.*s "
        "folder: a small JSON header, then the body.",
        int(prefix.size()), prefix.data());
}

std::string welcome_skills_text(std::string_view host) {
    return base::format(
        "Agents write these files through the varnel-* agent skills. Varnel can fetch them from %.*s into your "
        "agent's skills folder; restart or reload the agent afterwards, then run /varnel-init once in each project.",
        int(host.size()), host.data());
}

std::string welcome_folder_text(std::string_view prefix) {
    return base::format(
        "Add the folder that holds your projects, such as ~/Developer, or one project. Add more at any time, or drop "
        "folders on the window. Each project with a %.*s folder shows up.",
        int(prefix.size()), prefix.data());
}

std::string welcome_found_text(const App_State& app) {
    const auto& roots = app.store.discovery_roots;
    // The string from folder_display is a temporary that lives until the end of this statement,
    // long enough for format to read its c_str.
    if (roots.size() == 1) return base::format("No tasks in %s", folder_display(roots[0].path).c_str());
    if (roots.size() >= 2) return base::format("No tasks in %zu folders", roots.size());
    return {};
}

// Worked example: bounds of 1000 by 800 leave a room of 968 by 776. The column is 600 wide and
// starts 16 + 368 / 2 = 200 from the left. Content 500 high leaves 276 over, so the pane starts 6
// + 552 / 5 = 116 from the top. At a width of 400 the column takes the whole room of 368 and
// starts at 16.
void welcome_layout(ui::Element* e) {
    auto* welcome = static_cast<Welcome*>(e);
    const ui::Rect b = e->bounds;
    const int64_t room_w = std::max<int64_t>(ui::rect_width(b) - 32, 0);
    const int64_t room_h = std::max<int64_t>(ui::rect_height(b) - 24, 0);
    const int64_t cw = std::min(room_w, welcome_column_max);
    int64_t ch = room_h;
    // The content is measured 16 narrower than the column, matching the two 8s build_welcome
    // passes to pane_make; a different width would wrap the texts differently and give the wrong
    // height. Content taller than the room is cut to it and scrolls.
    if (welcome->content)
        ch = std::min(room_h, ui::element_height_for_width(welcome->content, std::max<int64_t>(cw - 16, 0)));
    if (!welcome->pane) return;
    // A pane that fills the room keeps 6 pixels above it and 18 below, the 24 taken off in room_h.
    const int64_t x0 = b.l + 16 + (room_w - cw) / 2, y0 = b.t + 6 + (2 * (room_h - ch)) / 5;
    ui::element_layout(welcome->pane, {x0, x0 + cw, y0, y0 + ch});
}

ui::Box* sample_make(ui::Element* parent) {
    ui::Context* ctx = parent->ctx;
    int64_t widest = 0;
    // The widest line sets the card's own width, so no line is cut when the card gets the size it
    // asks for.
    for (std::string_view line : sample_lines())
        widest = std::max(widest, ui::text_size_styled(ctx, Text_Style::Code, line).width);
    const int64_t pad = ui::theme_padding(ctx->theme, Spacing_Size::LG);
    // Uses the line height and padding that sample_card_paint steps by; change them in both places
    // or the last lines fall outside the card.
    const int64_t height = int64_t(sample_lines().size()) * code_line_height(ctx) + 2 * pad;
    // The box keeps a pointer to sample_span, which has static storage and so is still there when
    // the card is painted.
    ui::Box* box = ui::box_make(parent, "sample", widest + 2 * pad, height, {Element_Flag::H_Fill}, sample_card_paint,
                                &sample_span);
    box->inspect_props.role = "text";
    box->inspect_props.name = "Sample task";
    return box;
}

void sample_card_paint(ui::Box* box, ui::Painter* painter) {
    ui::Context* ctx = box->ctx;
    const ui::Rect b = box->bounds;
    const int64_t w = ui::rect_width(b), h = ui::rect_height(b);
    // The radius is 12 but at most half the shorter side, so a card 10 high gets 5.
    if (w > 0 && h > 0 && ui::color_alpha(aurora.hover) != 0)
        ui::paint_rect(painter, b, aurora.hover, std::min<int64_t>(12, std::min(w, h) / 2));
    const auto* lines = static_cast<const std::span<const std::string_view>*>(box->user);
    // Returns before the clip is touched, so there is nothing to restore here.
    if (!lines) return;
    const ui::Theme& t = ctx->theme;
    const renderer::Face face = ui::style_face(t, Text_Style::Code, false);
    const float size = ui::style_size(t, Text_Style::Code);
    const int64_t line_h = code_line_height(ctx);
    const int64_t pad = ui::theme_padding(t, Spacing_Size::LG);
    // The text starts a full pad inside the card but is clipped at half a pad, which leaves it
    // some slack before it is cut. A card too small for the inset gets a zero-sized clip at its
    // top left corner, so no text spills out.
    ui::Rect text = ui::rect_inset(b, pad / 2);
    if (ui::rect_empty(text)) text = {b.l, b.l, b.t, b.t};
    const ui::Rect incoming = painter->clip;
    painter->clip = ui::rect_intersect(incoming, text);
    // Rectangles that don't meet can intersect to one with its edges reversed; this turns it into
    // a plain empty one.
    if (ui::rect_empty(painter->clip)) painter->clip = {};
    int64_t y = b.t + pad;
    for (std::string_view line : *lines) {
        const ui::Color color = line == "---" ? aurora.muted : aurora.ink;
        if (!line.empty() && ui::color_alpha(color) != 0) ui::paint_text(painter, face, line, b.l + pad, y, size, color);
        // Advances for blank lines too, keeping the rows in step with the height sample_make
        // computed.
        y += line_h;
    }
    painter->clip = incoming;
}

void empty_hint_paint(ui::Element* card, ui::Painter* painter) {
    paint_glow_rect(painter, card->bounds, 18, aurora.surface, 12);
}

Welcome* build_welcome(ui::Context* ctx, App_State& app, ui::Element* shell) {
    auto* welcome = ui::element_make_in_scope<Welcome>(ctx, shell, "welcome", {Element_Flag::H_Fill, Element_Flag::V_Fill},
                                                       welcome_type);
    welcome->inspect_name = "Welcome";
    Pane* pane = pane_make(welcome, "welcome-pane", {8, 8, 0, 0});
    ui::Scroll_View* scroll = ui::scroll_view_make(pane, "welcome-scroll", {ui::Scroll_Axis::Vertical},
                                                   ui::Scroll_Bar_Policy::Overlay);
    scroll->flags.add(Element_Flag::H_Fill).add(Element_Flag::V_Fill);
    scroll->hide_focus_ring = true;
    scroll->copy_scroll = true;
    scroll->copy_inset = 28;
    scroll->control.paint_post = scroll_overlay_pane_paint;
    // The small gap lets the whole screen, both steps and the error line included, fit the
    // default window under its menu bar; the spacers keep the steps apart.
    ui::Panel* content = ui::panel_make(scroll, "content", false, Spacing_Size::SM, Spacing_Size::XL);
    content->flags.add(Element_Flag::H_Fill);
    // welcome_layout reads both: without the pane it places nothing, and without the content the
    // column takes the full height of the room.
    welcome->pane = pane;
    welcome->content = content;

    // The tasks folder as the texts show it, used by the intro, the sample's file name and the
    // folder step, so that all three name the same place.
    const std::string prefix = tasks_folder_prefix(app.store);
    ui::label_make(content, "title", "Welcome to Varnel", Text_Style::Title, true);
    // The text functions return temporary strings that end with the statement; frame_copy gives
    // the label text that lasts for the frame. The other built texts below do the same.
    ui::wrapped_label_make(content, "intro", ui::frame_copy(ctx, welcome_intro_text(prefix)))
        ->flags.add(Element_Flag::H_Fill);
    // Prefix and file name are joined with nothing between them, so the prefix has to bring its
    // own slash: "docs/tasks/" gives "docs/tasks/0001-add-a-dark-theme.md".
    ui::label_make(content, "sample-name", ui::frame_format(ctx, "%s%.*s", prefix.c_str(), int(sample_file.size()),
                                                            sample_file.data()),
                   Text_Style::Caption, false, true);
    sample_make(content);

    ui::box_make(content, "space", 0, 4);
    ui::label_make(content, "skills-title", "1. Get the skills", Text_Style::Body, true);
    std::string host = update::web_host();
    // Drops a port from the shown name: "host:8080" becomes "host". Without a colon, find returns
    // npos and substr keeps the whole string.
    host = host.substr(0, host.find(':'));
    ui::wrapped_label_make(content, "skills", ui::frame_copy(ctx, welcome_skills_text(host)), Text_Style::Body, false,
                           true)
        ->flags.add(Element_Flag::H_Fill);
    ui::Panel* skills_row = ui::panel_make(content, "skills-row", true);
    skills_row->flags.add(Element_Flag::H_Fill);
    ui::Button* get = ui::button_make(skills_row, "get-skills", "Get the skills\u2026", ui::Button_Variant::Primary);
    if (event_take(get, ui::Frame_Event_Kind::Activated)) skills_open(app);

    ui::box_make(content, "space-2", 0, 4);
    ui::label_make(content, "folder-title", "2. Add your folders", Text_Style::Body, true);
    ui::wrapped_label_make(content, "folder", ui::frame_copy(ctx, welcome_folder_text(prefix)), Text_Style::Body, false,
                           true)
        ->flags.add(Element_Flag::H_Fill);
    ui::Panel* choose = ui::panel_make(content, "choose", true, Spacing_Size::MD);
    choose->flags.add(Element_Flag::H_Fill);
    // Only notes the request, with replace telling whether the chosen folder joins the present
    // roots or takes their place. An old status message is cleared first, so it doesn't stay
    // beside the new choice.
    const auto ask_folder = [&app](bool replace) {
        app.shell.status_message.clear();
        app.shell.folder_choice_pending = true;
        app.shell.folder_choice_replace = replace;
    };
    ui::Button* add = ui::button_make(choose, "add-folder", "Add folder\u2026", ui::Button_Variant::Primary);
    if (event_take(add, ui::Frame_Event_Kind::Activated)) ask_folder(false);
    // With no roots there is nothing to replace and nothing to report on, so this decides both the
    // Replace button and the "found" text.
    const bool rooted = !app.store.discovery_roots.empty();
    if (rooted) {
        ui::Button* replace = ui::button_make(choose, "replace-folder", "Replace\u2026");
        if (event_take(replace, ui::Frame_Event_Kind::Activated)) ask_folder(true);
    }

    const std::string& error = app.store.snapshot.error;
    // An error takes the place of the "No tasks in" text, which could mislead when the snapshot
    // reports a failure. With neither an error nor roots, no line is added.
    if (!error.empty()) {
        ui::wrapped_label_make(content, "error", ui::frame_copy(ctx, error), Text_Style::Caption, false, true)
            ->flags.add(Element_Flag::H_Fill);
    } else if (rooted) {
        folder_path_make(choose, "found", ui::frame_copy(ctx, welcome_found_text(app)));
    }
    return welcome;
}

}  // namespace varnel
