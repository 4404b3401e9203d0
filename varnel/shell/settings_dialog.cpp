// varnel/shell/settings_dialog.cpp: the settings dialog's three pages, its tab row with the
// sliding pill, and the footer.
#include "varnel/shell/settings_dialog.h"

#include <algorithm>
#include <iterator>
#include <limits>

#include "base/fs.h"
#include "base/path.h"
#include "ui/appearance_settings.h"
#include "ui/box.h"
#include "ui/button.h"
#include "ui/checkbox.h"
#include "ui/context.h"
#include "ui/dialog.h"
#include "ui/label.h"
#include "ui/link.h"
#include "ui/panel.h"
#include "ui/panic.h"
#include "ui/radio.h"
#include "ui/scroll.h"
#include "ui/select.h"
#include "ui/tab.h"
#include "ui/text_field.h"
#include "ui/wrapped_label.h"
#include "update/site.h"
#include "varnel/app_state.h"
#include "varnel/prefs/app_paint.h"
#include "varnel/prefs/appearance.h"
#include "varnel/prefs/palette.h"
#include "varnel/prefs/preferences.h"
#include "varnel/skills/update_glue.h"
#include "varnel/store/archive.h"
#include "varnel/store/dates.h"
#include "varnel/store/discovery.h"
#include "varnel/store/roots.h"
#include "varnel/views/date_text.h"
#include "varnel/views/dialog_rivals.h"
#include "varnel/views/folder_display.h"
#include "varnel/views/path_reveal.h"
#include "varnel/views/status_toggle.h"

namespace varnel {

namespace {

using ui::Element_Flag;
using ui::Frame_Event_Kind;
using ui::Spacing_Size;
using ui::System_Appearance;
using ui::Text_Style;

// Builds the settings dialog: the tab row with its note, the three pages and the footer. All three
// pages are built whichever tab is chosen, so that the container can measure the hidden ones too,
// and the Folders list is sized last from the others. Controls edit choice values in the shell
// state, which are mostly set from the settings before the control is made; a pick is then written
// back to the setting, saved, and usually followed by a rebuild. Work on the folders and the task
// folder is not done here: flags and an index in the shell state ask for it.
constexpr int64_t tab_height = 24;

// The key names the tab and the page's panel, the label is the tab's text, and the description is
// the note under the tabs.
struct Page {
    std::string_view key, label, description;
};
// The order is a contract: the index is cast to Settings_Tab, picks the description, and has to
// match the page_panels index each builder is given in build_settings.
constexpr Page pages[] = {
    {"folders", "Folders", "Where Varnel looks for projects: a folder of projects, or one project kept elsewhere."},
    {"appearance", "Appearance", "How Varnel looks and moves, in light and dark."},
    {"general", "General", "How Varnel reads and shows your tasks."},
};
// Checks the count alone. Swapping two entries still compiles, but the tabs would then show each
// other's pages.
static_assert(std::size(pages) == 3, "one page a Settings_Tab");

// The Kanban widths in the order the select lists them.
constexpr Board_Width board_widths[] = {Board_Width::Narrow, Board_Width::Normal, Board_Width::Wide, Board_Width::Fit};
// Paired by index with board_widths: picking "Wide" gives 2, and board_widths[2] is
// Board_Width::Wide. The assertion below catches a missing name, not a wrong order.
constexpr std::string_view board_width_names[] = {"Narrow", "Normal", "Wide", "Fit"};
static_assert(std::size(board_widths) == std::size(board_width_names));

// A pick is cast straight to Date_Format, so the names must follow the enum's values: "ISO" is
// stored as Date_Format(2). A new name also needs the count of 3 in build_general raised, or its
// pick is clamped to the one before.
constexpr std::string_view date_format_names[] = {"European", "US", "ISO"};
// Cast to Value_Colors by index in the same way, with its count of 3 written out in
// build_appearance.
constexpr std::string_view value_colors_names[] = {"Off", "Text", "Pills"};

// A missing element or one with id 0 counts as no event, so callers need no check of their own.
bool taken(ui::Context* ctx, const ui::Element* e, Frame_Event_Kind kind) {
    return e && e->id && ui::context_event_take(ctx, e->id, kind) != nullptr;
}

// A Value_Changed pick of a select or group, clamped to 0 .. count - 1; -1 without one.
int64_t picked(ui::Context* ctx, const ui::Element* e, int64_t count) {
    // The count must be at least 1, as the clamp needs an upper bound not below 0. With a count of
    // 3, an event number of 7 gives 2 and one of -2 gives 0, so callers may index their tables
    // with any result that is not -1.
    if (!e || !e->id) return -1;
    ui::Frame_Event* event = ui::context_event_take(ctx, e->id, Frame_Event_Kind::Value_Changed);
    if (!event) return -1;
    return std::clamp<int64_t>(int64_t(event->number), 0, count - 1);
}

ui::Panel* fill_panel(ui::Element* parent, std::string_view key, bool horizontal, Spacing_Size gap,
                      Spacing_Size padding = Spacing_Size::None) {
    ui::Panel* p = ui::panel_make(parent, key, horizontal, gap, padding);
    p->flags.add(Element_Flag::H_Fill);
    return p;
}

// An empty box of no size of its own that takes the spare width: one on either side centres the
// tabs, and one in the footer pushes Done to the far end.
void spacer(ui::Element* parent, std::string_view key) { ui::box_make(parent, key, 0, 0, {Element_Flag::H_Fill}); }

// Whatever the system reports other than Dark counts as Light, so the result is one of the two
// appearances a palette can be chosen for.
System_Appearance system_or_light(const App_State& app) {
    return app.shell.system_appearance == System_Appearance::Dark ? System_Appearance::Dark : System_Appearance::Light;
}

// ---- the tab row ----

ui::Tab_Group* group_of(ui::Element* option) { return static_cast<ui::Tab*>(option)->tab_group; }

// Measured for each tab in the style the selected label is painted in, so a tab keeps its width
// when the selection moves and its neighbours do not shift.
int64_t settings_tab_width(ui::Element* e) {
    return ui::text_size_styled(e->ctx, Text_Style::Caption, static_cast<ui::Tab*>(e)->label, true).width +
           2 * ui::theme_padding(e->ctx->theme, Spacing_Size::LG);
}

int64_t settings_tab_height(ui::Element*) { return tab_height; }

// Paints the label, the press tint and the keyboard focus outline; the pill behind the selected
// tab is the group's work, in settings_tabs_paint. The corner radius is half the height, which
// makes the ends round: 12 for a tab 24 high.
void settings_tab_paint(ui::Element* e, ui::Painter* painter) {
    auto* tab = static_cast<ui::Tab*>(e);
    ui::Tab_Group* group = group_of(e);
    const ui::Rect b = tab->bounds;
    const int64_t half = ui::rect_height(b) / 2;
    const bool selected = ui::choice_option_selected(tab);
    // An element may have no state, which counts as not pressed. The clamp keeps the alpha below
    // within a byte: 0.5 gives 127 and 1 gives 255.
    const float press = tab->state ? std::clamp(tab->state->press_t, 0.0f, 1.0f) : 0;
    if (!selected && press > 0)
        ui::paint_rect(painter, b, ui::color_with_alpha(aurora.hover, uint32_t(press * 255.0f)), half);
    ui::Context* ctx = tab->ctx;
    // Focus belongs to the group, not to a tab, so the outline is drawn on the selected tab when
    // the group has the focus and got it from the keyboard. It is inset by 1, hence the radius one
    // smaller.
    if (selected && ctx->focused_id == group->id && ctx->focus_from_keyboard)
        ui::paint_rect_outline(painter, ui::rect_inset(b, 1), 1, aurora.surface, half - 1);
    const ui::Color color = pill_label_color(tab, pill_cover(group, b, selected));
    // Measured with the same selected flag it is painted with; otherwise the label would sit off
    // centre.
    const ui::Text_Extent size = ui::text_size_styled(ctx, Text_Style::Caption, tab->label, selected);
    ui::paint_text_styled(painter, ctx, Text_Style::Caption, tab->label, b.l + (ui::rect_width(b) - size.width) / 2,
                          b.t + half, color, selected);
}

// Paints the track and then the pill at the selected option's bounds. It stops at the first
// selected option, so one pill at most is drawn, and none when nothing is selected.
void settings_tabs_paint(ui::Element* e, ui::Painter* painter) {
    auto* group = static_cast<ui::Tab_Group*>(e);
    paint_glow_rect(painter, group->bounds, ui::rect_height(group->bounds) / 2, aurora.surface, 6);
    for (int64_t i = 0; i < group->options.count; i++) {
        ui::Choice_Option* option = group->options.items[i];
        if (ui::choice_option_selected(option)) {
            pill_slide_paint(group, painter, option->bounds);
            return;
        }
    }
}

// The description of the page shown, centred under the tabs.
void note_paint(ui::Box* box, ui::Painter* painter) {
    // The text comes from the inspection value build_header stores on the box, so what is painted
    // and what inspection reports are one string. Clearing that value would blank the note.
    const std::string_view text = box->inspect_props.value;
    const ui::Text_Extent size = ui::text_size_styled(box->ctx, Text_Style::Caption, text);
    const ui::Rect b = box->bounds;
    ui::paint_text_styled(painter, box->ctx, Text_Style::Caption, text, b.l + (ui::rect_width(b) - size.width) / 2,
                          b.t + ui::rect_height(b) / 2, painter->theme->text_low);
}

// Must run before the pages are built: a tab picked here changes settings_tab, and build_settings
// reads it afterwards to decide which page is hidden. The note below reads it after the pick as
// well, so both follow within the same build.
void build_header(ui::Context* ctx, ui::Panel* panel, App_State& app) {
    ui::Panel* header = fill_panel(panel, "header", false, Spacing_Size::MD);
    ui::Panel* row = fill_panel(header, "tab-row", true, Spacing_Size::None);
    spacer(row, "before");
    // The group works on an int64_t, so the enum is copied out before the group is made and a pick
    // is cast back below.
    app.shell.settings_tab_choice = int64_t(app.shell.settings_tab);
    ui::Tab_Group* tabs = ui::tab_group_make(row, &app.shell.settings_tab_choice);
    tabs->gap = Spacing_Size::None;
    tabs->padding = Spacing_Size::XS;
    tabs->control.paint = settings_tabs_paint;
    for (int64_t i = 0; i < int64_t(std::size(pages)); i++) {
        ui::Tab* tab = ui::tab_group_option_make(tabs, pages[i].key, pages[i].label, i);
        tab->control.get_width = settings_tab_width;
        tab->control.get_height = settings_tab_height;
        tab->control.paint = settings_tab_paint;
    }
    spacer(row, "after");
    if (const int64_t pick = picked(ctx, tabs, int64_t(std::size(pages))); pick >= 0) {
        app.shell.settings_tab = Settings_Tab(pick);
        app.shell.settings_tab_choice = pick;
        app.shell.rebuild = true;
    }

    // The note asks for the width of the longest description, not of the one shown, so changing
    // the tab does not change the dialog's width.
    int64_t widest = 0;
    for (const Page& page : pages) widest = std::max(widest, ui::text_size_styled(ctx, Text_Style::Caption, page.description).width);
    const std::string_view description = pages[int(app.shell.settings_tab)].description;
    ui::Box* note = ui::box_make(header, "note", widest, ui::text_size_styled(ctx, Text_Style::Caption, "").line_height,
                                 {Element_Flag::H_Fill}, note_paint);
    note->inspect_props.role = "text";
    note->inspect_props.name = "text";
    note->inspect_props.value = description;
    note->inspect_props.has_value = true;
}

// ---- the pages container: as wide as the widest page and as tall as the tallest, so the
// dialog keeps its size when the tab changes ----

int64_t pages_width(ui::Element* e) {
    // Hidden pages are counted on purpose; skipping them would let the dialog change its width
    // with the tab.
    int64_t w = 0;
    for (ui::Element* c = e->children.head; c; c = c->node.next) w = std::max(w, ui::element_width(c));
    return w;
}

// A width of 0 or less means none was given: the heights are then measured at the widest page's
// width. The width matters because wrapped text grows taller as it gets narrower.
int64_t pages_height_for_width(ui::Element* e, int64_t width) {
    const int64_t w = width > 0 ? width : pages_width(e);
    int64_t h = 0;
    for (ui::Element* c = e->children.head; c; c = c->node.next) h = std::max(h, ui::element_height_for_width(c, w));
    return h;
}

// Passes 0, which makes the function above fall back to the widest page.
int64_t pages_height(ui::Element* e) { return pages_height_for_width(e, 0); }

// Pages lie on top of each other rather than in a row: the visible one gets the container's full
// bounds, and hidden ones are measured but not laid out.
void pages_layout(ui::Element* e) {
    for (ui::Element* c = e->children.head; c; c = c->node.next)
        if (!c->flags.has(Element_Flag::Hidden)) ui::element_layout(c, e->bounds);
}

const ui::Element_Type pages_type{
    "Settings_Pages", false,
    ui::Control_Receiver{.get_width = pages_width,
                         .get_height = pages_height,
                         .get_height_for_width = pages_height_for_width,
                         .layout = pages_layout},
    {}};

// ---- Folders ----

struct Folders_Page {
    // Stays null when there are no discovery roots, and folders_list_height then returns at once.
    ui::Scroll_View* list = nullptr;
    // Set together with the list. Its height serves as the measure of one row, for the label
    // beside the list and for the list's least height.
    ui::Element* first_row = nullptr;
};

// Builds the list of roots, the Add button and the task folder field, and returns the list so that
// its height can be set once the other pages exist. Nothing here changes the roots: adding and
// removing are only noted in the shell state.
Folders_Page build_folders(ui::Context* ctx, ui::Panel* page, App_State& app) {
    Folders_Page out;
    const std::vector<Discovery_Root>& roots = app.store.discovery_roots;
    if (!roots.empty()) {
        ui::Panel* controls = ui::settings_row_make(page, "folders", "Folders");
        out.list = ui::scroll_view_make(controls, "list", {ui::Scroll_Axis::Vertical}, ui::Scroll_Bar_Policy::Overlay);
        // The scroll area is taken out of the Tab order, leaving the controls in its rows as the
        // stops.
        out.list->flags.remove(Element_Flag::Tab_Stop).add(Element_Flag::H_Fill);
        ui::Panel* folders = fill_panel(out.list, "folders", false, Spacing_Size::MD);
        for (size_t i = 0; i < roots.size(); i++) {
            ui::Panel* row = fill_panel(folders, ui::frame_format(ctx, "folder-%zu", i), true, Spacing_Size::MD);
            if (!out.first_row) out.first_row = row;
            const std::string_view shown = ui::frame_copy(ctx, folder_display(roots[i].path));
            folder_path_make(row, "path", shown);
            ui::label_make(row, "kind", roots[i].project ? "project" : "folder of projects", Text_Style::Caption,
                           false, true)
                ->flags.add(Element_Flag::V_Fill);
            // Remove is offered from two roots on, so the last one cannot be removed from this
            // page.
            if (roots.size() >= 2) {
                ui::Button* remove = ui::button_make(row, "remove", "Remove");
                // The buttons all read "Remove"; the inspection name adds the folder so they can
                // be told apart.
                remove->inspect_name = ui::frame_format(ctx, "Remove %.*s", int(shown.size()), shown.data());
                // Only the index is noted, because the loop is still walking the roots by
                // reference. It refers to the list as it stands now, so the roots must not be
                // reordered before the request is handled.
                if (taken(ctx, remove, Frame_Event_Kind::Activated)) app.shell.root_remove = int64_t(i);
            }
        }
        // "Folders" stands beside the first folder instead of the middle of the list.
        ui::Element* label = controls->parent->children.head;
        // The cast relies on settings_row_make placing the label first in the row, and on that
        // label being a Box. If the row's structure changes, this has to change with it.
        auto* label_box = static_cast<ui::Box*>(label);
        label_box->flags.remove(Element_Flag::V_Fill);
        // Without V_Fill the label keeps this height, which lines it up with the first folder. It
        // is held to at least 1.
        label_box->preferred.h = std::max<int64_t>(ui::element_height(out.first_row), 1);
    }
    // With no list above, this row carries the "Folders" label itself; otherwise it is left blank
    // so the label does not appear twice.
    ui::Panel* add = ui::settings_row_make(page, "folder-add", roots.empty() ? "Folders" : "");
    ui::Button* add_folder = ui::button_make(add, "add-folder", "Add\u2026");
    if (taken(ctx, add_folder, Frame_Event_Kind::Activated)) {
        app.shell.folder_choice_pending = true;
        // Cleared along with the request, so a value left from an earlier one cannot turn adding a
        // folder into replacing one.
        app.shell.folder_choice_replace = false;
    }
    if (!app.store.snapshot.error.empty())
        ui::label_make(ui::settings_row_make(page, "folder-error", ""), "error",
                       ui::frame_copy(ctx, app.store.snapshot.error), Text_Style::Caption, false, true);

    // The draft is filled from the store only while the flag is unset. Doing it in each build
    // would overwrite what the user is typing.
    if (!app.shell.tasks_folder_draft_set) {
        tasks_folder_draft_reset(app.store, app.shell);
        app.shell.tasks_folder_draft_set = true;
    }
    ui::Panel* folder_row = ui::settings_row_make(page, "tasks-folder", "Task folder");
    ui::Text_Field* field = ui::text_field_make(folder_row, "field", &app.shell.tasks_folder_draft, "docs/tasks");
    field->flags.add(Element_Flag::H_Fill);
    // Submitting marks the draft as pending and no more. Closing the dialog sets the same flag in
    // build_settings, so text typed without pressing Enter is taken up as well.
    if (taken(ctx, field, Frame_Event_Kind::Text_Submitted)) app.shell.tasks_folder_pending = true;
    if (!app.shell.tasks_folder_error.empty())
        ui::label_make(ui::settings_row_make(page, "tasks-folder-error", ""), "error",
                       ui::frame_copy(ctx, app.shell.tasks_folder_error), Text_Style::Caption, false, true);
    return out;
}

// ---- Appearance ----

void build_appearance(ui::Context* ctx, ui::Panel* page, App_State& app) {
    ui::Appearance_Preferences& a = app.settings.appearance;
    ui::Panel* inner = fill_panel(page, "appearance", false, Spacing_Size::MD);
    // While the system is followed, the manual value tracks it, so it holds the appearance in use
    // and not an old choice.
    if (a.follow_system) a.manual_appearance = system_or_light(app);

    bool changed = false;
    ui::Panel* mode = ui::settings_row_make(inner, "mode", "Appearance");
    // The numbers are those of the options below and of Appearance_Choice: 0 follows the system, 1
    // is light, 2 is dark. Picking 2 thus clears follow_system, sets the manual value to Dark and
    // stores Appearance_Choice(2).
    app.shell.appearance_choice = a.follow_system ? 0 : a.manual_appearance == System_Appearance::Dark ? 2 : 1;
    ui::Radio_Group* choice = ui::radio_group_make(mode, &app.shell.appearance_choice);
    choice->gap = Spacing_Size::LG;
    choice->inspect_name = "Appearance";
    ui::radio_group_option_make(choice, "system", "System", 0);
    ui::radio_group_option_make(choice, "light", "Light", 1);
    ui::radio_group_option_make(choice, "dark", "Dark", 2);
    if (const int64_t pick = picked(ctx, choice, 3); pick >= 0) {
        a.follow_system = pick == 0;
        a.manual_appearance = pick == 0   ? system_or_light(app)
                              : pick == 2 ? System_Appearance::Dark
                                          : System_Appearance::Light;
        a.choice = ui::Appearance_Choice(pick);
        app.shell.appearance_choice = pick;
        changed = true;
    }

    ui::Panel* palettes = ui::settings_row_make(inner, "palettes", "Palettes");
    // The call stands to the right of |=, so the select is built even when something has already
    // changed. A short-circuiting || would skip it, and it would be missing from that build.
    changed |= ui::appearance_palette_select(palettes, "light-palette", "Light", System_Appearance::Light, app_palettes(),
                                             settings_hidden_palettes, &a.light_palette, &a.light_choice);
    changed |= ui::appearance_palette_select(palettes, "dark-palette", "Dark", System_Appearance::Dark, app_palettes(),
                                             settings_hidden_palettes, &a.dark_palette, &a.dark_choice);
    ui::element_name_child(palettes, "light-palette", "Light palette");
    ui::element_name_child(palettes, "dark-palette", "Dark palette");
    // The mode and both palettes share this step, so the appearance is applied and saved once
    // however many of them changed.
    if (changed) {
        appearance_apply(ctx, app);
        preferences_save(app);
        app.shell.rebuild = true;
    }

    ui::Panel* values = ui::settings_row_make(inner, "value-colors", "Value colors");
    app.shell.value_colors_choice = int64_t(app.settings.value_colors);
    ui::Select* colors = ui::select_make(values, "value-colors", value_colors_names, &app.shell.value_colors_choice);
    colors->inspect_name = "Value colors";
    if (const int64_t pick = picked(ctx, colors, 3); pick >= 0) {
        // Stored before the toggle below is built, so picking Off dims the toggle in this same
        // build.
        app.settings.value_colors = Value_Colors(pick);
        app.shell.value_colors_choice = pick;
        app.shell.rebuild = true;
        preferences_save(app);
    }
    // The toggle is handed the setting itself, which is why the Toggled branch assigns nothing and
    // only rebuilds and saves.
    Status_Toggle* match = status_toggle_make(values, "value-colors-match", "Match palette", &app.settings.value_colors_match);
    // With the colors off there is nothing to match, so the toggle is disabled; its value is left
    // as it was for when they come back.
    if (app.settings.value_colors == Value_Colors::Off) {
        match->flags.add(Element_Flag::Disabled);
        match->opacity = 0.4f;
    }
    if (taken(ctx, match, Frame_Event_Kind::Toggled)) {
        app.shell.rebuild = true;
        preferences_save(app);
    }

    // Motion changes only how fast things move: it is saved, and nothing needs building again.
    ui::Panel* motion_row = ui::settings_row_make(inner, "motion", "Motion");
    // Read from the context, which holds the mode in use. A pick therefore writes both: the
    // context for the effect now, the settings for what is saved.
    app.shell.motion_choice = int64_t(ctx->motion_mode);
    ui::Radio_Group* motion = ui::radio_group_make(motion_row, &app.shell.motion_choice);
    motion->gap = Spacing_Size::LG;
    motion->inspect_name = "Motion";
    ui::radio_group_option_make(motion, "off", "Off", 0);
    ui::radio_group_option_make(motion, "slow", "Slow", 1);
    ui::radio_group_option_make(motion, "normal", "Normal", 2);
    ui::radio_group_option_make(motion, "fast", "Fast", 3);
    if (const int64_t pick = picked(ctx, motion, 4); pick >= 0) {
        ctx->motion_mode = ui::Motion_Mode(pick);
        app.settings.motion_mode = ui::Motion_Mode(pick);
        app.shell.motion_choice = pick;
        preferences_save(app);
    }
}

// ---- General ----

void build_general(ui::Context* ctx, ui::Panel* page, App_State& app) {
    ui::Panel* view = ui::settings_row_make(page, "view", "View");
    ui::Panel* board_width = ui::panel_make(view, "board-width", true, Spacing_Size::SM);
    ui::label_make(board_width, "label", "Kanban width", Text_Style::Body, false, true)->flags.add(Element_Flag::V_Fill);
    // The select counts in the order of board_widths, so the index is looked up rather than cast
    // from the enum: Fit gives 3. A width not in the list would leave the previous index.
    for (int64_t i = 0; i < int64_t(std::size(board_widths)); i++)
        if (board_widths[i] == app.views.board.width) app.shell.board_width_choice = i;
    ui::Select* width = ui::select_make(board_width, "choice", board_width_names, &app.shell.board_width_choice);
    width->inspect_name = "Kanban width";
    if (const int64_t pick = picked(ctx, width, int64_t(std::size(board_widths))); pick >= 0) {
        app.views.board.width = board_widths[pick];
        app.shell.board_width_choice = pick;
        app.shell.rebuild = true;
        preferences_save(app);
    }

    ui::Panel* stale = ui::settings_row_make(page, "stale", "Stale after");
    // Hours below 1 are replaced by the default before they are used. The select's index is set by
    // hand beside it, so the 3 has to stay the default's place in stale_hours_choices.
    if (app.settings.stale_hours < 1) {
        app.settings.stale_hours = stale_hours_default;
        app.shell.stale_choice = 3;
    }
    constexpr int64_t stale_count = int64_t(std::size(stale_hours_choices));
    // The names are made at run time, so the array is allocated through the context instead of on
    // the stack, where it would end with this function. A choice of 1 reads "1 hour", while 2
    // would read "2 hours".
    auto* stale_names = static_cast<std::string_view*>(
        ui::element_alloc(ctx, sizeof(std::string_view) * stale_count, alignof(std::string_view), "stale-hours"));
    for (int64_t i = 0; i < stale_count; i++)
        stale_names[i] = ui::frame_format(ctx, "%lld %s", (long long)stale_hours_choices[i],
                                          stale_hours_choices[i] == 1 ? "hour" : "hours");
    ui::Select* hours = ui::select_make(stale, "stale-hours", {stale_names, size_t(stale_count)}, &app.shell.stale_choice);
    hours->inspect_name = "Stale after";
    if (const int64_t pick = picked(ctx, hours, stale_count); pick >= 0) {
        app.settings.stale_hours = stale_hours_choices[pick];
        app.shell.stale_choice = pick;
        app.shell.rebuild = true;
        preferences_save(app);
    }
    ui::label_make(stale, "note", "without a file change", Text_Style::Caption, false, true)
        ->flags.add(Element_Flag::V_Fill);

    ui::Panel* dates = ui::settings_row_make(page, "dates", "Dates");
    app.shell.date_choice = int64_t(app.settings.date_format);
    ui::Select* format = ui::select_make(dates, "date-format", date_format_names, &app.shell.date_choice);
    format->inspect_name = "Dates";
    if (const int64_t pick = picked(ctx, format, 3); pick >= 0) {
        // Stored before the sample date below is made, so the sample already shows the format just
        // picked.
        app.settings.date_format = Date_Format(pick);
        app.shell.date_choice = pick;
        app.shell.rebuild = true;
        preferences_save(app);
    }
    const std::string today = date_today_cached();
    // The string is a local that ends with this function, so the label is given text made from a
    // copy in frame memory.
    ui::label_make(dates, "note", date_text(ui::frame_copy(ctx, today), app.settings.date_format, Date_Form::Full),
                   Text_Style::Caption, false, true)
        ->flags.add(Element_Flag::V_Fill);

    ui::Panel* updates = ui::settings_row_make(page, "updates", "Updates");
    ui::Panel* column = fill_panel(updates, "column", false, Spacing_Size::SM);
    // The setting keeps the opposite of what the checkbox shows; a toggle has already
    // written the box's bool when the checkbox reports it.
    if (ui::checkbox_make(column, "check", "Check for updates", &app.shell.update_check_choice)) {
        app.settings.update_check_disabled = !app.shell.update_check_choice;
        preferences_save(app);
    }
    // This has to come after the checkbox. Placed before it, the line would put the old value back
    // over a fresh toggle, and the change would be lost before it was read.
    app.shell.update_check_choice = !app.settings.update_check_disabled;
    const std::string host = update::web_host();
    ui::Wrapped_Label* note = ui::wrapped_label_make(
        column, "note",
        ui::frame_format(ctx, "At startup, Varnel asks %s for the latest version number. Your files never leave your machine.",
                         host.c_str()),
        Text_Style::Caption, false, true);
    note->flags.add(Element_Flag::H_Fill);
    // The note wraps to the width the other rows give the dialog instead of widening it.
    note->control.get_width = nullptr;
    // An empty text means there is no version to announce, and the row with the download link is
    // left out.
    const std::string_view latest = update::latest_text(app.update);
    if (!latest.empty()) {
        ui::Panel* available = ui::panel_make(column, "available", true, Spacing_Size::SM);
        ui::label_make(available, "text",
                       ui::frame_format(ctx, "Varnel %.*s is available.", int(latest.size()), latest.data()));
        if (ui::link_make(available, "download", "Get it")) site_url_open(update::site_url("/varnel/"));
    }
}

// The list's height: the Folders page as tall as the tallest other page, and at least three
// and a half folder rows.
void folders_list_height(const Folders_Page& folders, ui::Element* pages_box, ui::Element* folders_page) {
    if (!folders.list) return;
    // The measurements below are taken with the preferred height at its largest, so that an
    // earlier, smaller one does not limit them. The real height replaces it on the last line.
    folders.list->preferred_height = std::numeric_limits<int32_t>::max();
    const int64_t width = pages_width(pages_box);
    int64_t others = 0;
    for (ui::Element* c = pages_box->children.head; c; c = c->node.next)
        if (c != folders_page) others = std::max(others, ui::element_height_for_width(c, width));
    // The page's height less the list's is what its other rows need, and the list gets what the
    // tallest other page leaves beyond that. With the list at 300, the page at 380 and the tallest
    // other page at 420, the list becomes 300 + (420 - 380) = 340, and the page reaches 420. When
    // the Folders page is the taller one, the difference is negative and the list shrinks and
    // scrolls.
    const int64_t own = ui::element_height_for_width(folders.list, width);
    const int64_t folders_height = ui::element_height_for_width(folders_page, width);
    const int64_t gap = ui::theme_gap(folders.list->ctx->theme, Spacing_Size::MD);
    // The lower limit, for when the other pages are short: with rows 24 high and a gap of 8 it is
    // 3.5 * 24 + 8 = 92.
    const int64_t rows = int64_t(3.5 * double(ui::element_height(folders.first_row)) + double(gap));
    folders.list->preferred_height = std::max(own + (others - folders_height), rows);
}

}  // namespace

void settings_open(App_State& app) {
    app.shell.settings_open = true;
    app.shell.rebuild = true;
}

// Discards whatever was typed, together with the error that belonged to it. It leaves
// tasks_folder_draft_set alone, so a caller that needs the flag sets it itself, as build_folders
// does.
void tasks_folder_draft_reset(const Store_State& store, Shell_State& shell) {
    shell.tasks_folder_draft = tasks_folder_or_default(store.tasks_folder);
    shell.tasks_folder_error.clear();
}

// Runs whether or not the dialog is open, as dialog_make is told the open state and reports a
// dismissal. The order matters below: the header may change the tab, the pages are then built and
// hidden accordingly, and the list height is worked out when the three pages are complete.
void build_settings(ui::Context* ctx, App_State& app) {
    Shell_State& shell = app.shell;
    // "About Varnel" closed this dialog in the last build: the About dialog takes over.
    if (shell.about_after_settings && !shell.settings_open) {
        overlay_rivals_close(app, Overlay_Opener::About);
        about::open(&shell.about);
        shell.rebuild = true;
    }

    const int tab = int(shell.settings_tab);
    // The tab indexes pages and page_panels, so a value outside 0 to 2 stops the program here
    // instead of reading past them. The header's pick needs no second check, because picked clamps
    // it to the same range.
    if (tab < 0 || tab > 2) ui::panic("settings tab %d is outside the pages", tab);
    const ui::Dialog_Result d = ui::dialog_make(ctx, "settings-dialog", shell.settings_open, ui::Dialog_Style::Centered,
                                                {400, 300}, {false, true, true});
    // Testing the open flag too means a dismissal is acted on once, not again after the dialog has
    // been marked closed.
    if (d.dismissed && shell.settings_open) {
        shell.settings_open = false;
        // Dismissing, Done and About each leave the task folder draft to be taken up, so none of
        // them works as a cancel.
        app.shell.tasks_folder_pending = true;
        shell.rebuild = true;
    }
    if (!d.dialog) return;

    ui::Panel* panel = ui::panel_make(d.dialog, "panel", false, Spacing_Size::XL, Spacing_Size::LG);
    panel->flags.add(Element_Flag::H_Fill).add(Element_Flag::V_Fill);
    build_header(ctx, panel, app);

    auto* pages_box = ui::element_make_in_scope<ui::Element>(ctx, panel, "pages", {Element_Flag::H_Fill}, pages_type);
    ui::Panel* page_panels[3];
    for (int i = 0; i < 3; i++) {
        page_panels[i] = fill_panel(pages_box, pages[i].key, false, Spacing_Size::MD);
        // Reads the tab afresh, not the copy checked above, since the header may have changed it.
        // Hidden pages are still built in full because the container's size depends on them.
        if (i != int(shell.settings_tab)) page_panels[i]->flags.add(Element_Flag::Hidden);
    }
    const Folders_Page folders = build_folders(ctx, page_panels[0], app);
    build_appearance(ctx, page_panels[1], app);
    build_general(ctx, page_panels[2], app);
    // Only possible now: it compares the Folders page with the other two, which must already have
    // their contents.
    folders_list_height(folders, pages_box, page_panels[0]);

    ui::Panel* footer = fill_panel(panel, "footer", true, Spacing_Size::MD);
    ui::Button* about_button = ui::button_make(footer, "about", "About Varnel", ui::Button_Variant::Ghost);
    if (taken(ctx, about_button, Frame_Event_Kind::Activated)) {
        // This dialog is still being built, so About is not opened here. The flag leaves that to
        // the next build, which finds this dialog closed.
        shell.settings_open = false;
        app.shell.tasks_folder_pending = true;
        shell.about_after_settings = true;
        shell.rebuild = true;
    }
    // Without a preferences path there is no folder to show, and the button is left out. With one
    // whose folder does not exist, the button stays but is disabled; that is checked again
    // whenever the dialog is built.
    if (!app.settings.preferences_path.empty()) {
        const std::string folder = base::path_dir(app.settings.preferences_path);
        ui::Button* reveal = ui::button_make(footer, "settings-folder", "Settings folder", ui::Button_Variant::Ghost);
        if (!base::is_folder(folder)) reveal->flags.add(Element_Flag::Disabled);
        if (taken(ctx, reveal, Frame_Event_Kind::Activated)) path_reveal(app, folder);
    }
    spacer(footer, "space");
    ui::Button* done = ui::button_make(footer, "done", "Done", ui::Button_Variant::Primary);
    if (taken(ctx, done, Frame_Event_Kind::Activated)) {
        shell.settings_open = false;
        app.shell.tasks_folder_pending = true;
        shell.rebuild = true;
    }
}

}  // namespace varnel
