// varnel/shell/shortcut_sheet.cpp: the shortcut sheet's dialog, columns and rows.
#include "varnel/shell/shortcut_sheet.h"

#include <iterator>

#include "ui/box.h"
#include "ui/button.h"
#include "ui/context.h"
#include "ui/dialog.h"
#include "ui/label.h"
#include "ui/panel.h"
#include "ui/scroll.h"
#include "varnel/app_state.h"
#include "varnel/shell/shortcuts.h"
#include "varnel/views/events.h"
#include "varnel/views/pane.h"

namespace varnel {

namespace {

using S = Shortcut_Scope;

// One group of the sheet: `key` identifies its panel among the elements, `heading` is the text
// shown above its rows.
struct Scope_Heading {
    S scope;
    std::string_view key, heading;
};
// The order here is the order on screen, and the column split counts on it: moving an entry across
// the fourth place moves its group to the other column. Shortcuts whose scope has no entry here do
// not appear in the sheet.
constexpr Scope_Heading headings[] = {
    {S::Views, "scope-Views", "Views"},          {S::Copy, "scope-Copy", "Copy"},
    {S::Window, "scope-Window", "Window"},       {S::Title_Strip, "scope-Title_Strip", "Title strip"},
    {S::Move_Around, "scope-Move_Around", "Move around"}, {S::List, "scope-List", "List"},
    {S::Kanban, "scope-Kanban", "Kanban"},       {S::Timeline, "scope-Timeline", "Timeline"},
    {S::Plan, "scope-Plan", "Plan"},
};
// Checks the count alone; a scope listed twice in place of another would pass.
static_assert(std::size(headings) == 9);
// The first four scopes stand in the left column, the others in the right one.
constexpr size_t left_column_scopes = 4;

// The element keys of the rows: the shortcut ids' names.
constexpr std::string_view id_names[] = {
    "None", "View_Home", "View_List", "View_Board", "View_Plan", "View_Timeline", "Find", "Open_Project", "Pick_Task",
    "Filter_Row", "Shortcut_Sheet", "Step_Items", "Step_Panes", "First_Last", "Open_Item", "Item_Menu", "Back_Out", "Show_Task",
    "Show_Reference", "Group_Readiness", "Open_Card", "Step_Cards", "Move_Card", "Timeline_Toggle",
    "Timeline_Earlier", "Timeline_Later", "Timeline_Zoom_Out", "Timeline_Zoom_In", "Plan_Chain", "Plan_Toggle",
    "Copy_Task", "Copy_Start_Command", "Copy_Prompt", "Copy_Full_Task", "Select_All", "Settings", "Zoom_In",
    "Zoom_Out", "Zoom_Reset",
};
// The names are indexed by the id's value, so id 1 gets "View_Home". This catches a missing name
// but not two in the wrong order, so a new id needs its name at the same position.
static_assert(std::size(id_names) == size_t(shortcut_id_count));

// Goes through the whole shortcut table for each heading, so the rows keep the table's order
// within their group. The heading is made first and stays even if no row matches.
void scope_make(ui::Element* column, const Scope_Heading& h) {
    ui::Context* ctx = column->ctx;
    ui::Panel* panel = ui::panel_make(column, h.key, false, ui::Spacing_Size::XS);
    panel->flags.add(ui::Element_Flag::H_Fill);
    ui::label_make(panel, "name", h.heading, ui::Text_Style::Caption, true, true);
    for (const Shortcut_Entry& row : shortcut_table()) {
        // Rows without a handler are listed too, although shortcuts_bind skips them: the sheet
        // also shows keys that are handled elsewhere.
        if (row.id == Shortcut_Id::None || row.scope != h.scope) continue;
        ui::Panel* line = ui::panel_make(panel, id_names[size_t(row.id)], true, ui::Spacing_Size::MD);
        line->flags.add(ui::Element_Flag::H_Fill);
        // The label takes the spare width, which pushes the keys to the line's right edge.
        ui::label_make(line, "label", row.label, ui::Text_Style::Body)->flags.add(ui::Element_Flag::H_Fill);
        // The text is copied into the frame's storage, so the label does not depend on how long
        // the result of shortcut_text lives.
        ui::label_make(line, "keys", ui::frame_copy(ctx, shortcut_text(row.id)), ui::Text_Style::Body, false, true);
    }
}

}  // namespace

void build_shortcut_sheet(ui::Context* ctx, App_State& app) {
    // A reference to the flag that shortcut_sheet_toggle also flips, so the key and the dialog
    // close the same sheet.
    bool& open = app.shell.shortcut_sheet_open;
    const ui::Dialog_Result dialog =
        ui::dialog_make(ctx, "shortcut-sheet", open, ui::Dialog_Style::Centered, {640, 0}, {false, true, true});
    // Handled before the null test below, so a dismissal counts even in a build that returns no
    // dialog. Testing `open` spares a rebuild when the flag is already down.
    if (dialog.dismissed && open) {
        open = false;
        app.shell.rebuild = true;
    }
    if (!dialog.dialog) return;
    ui::Panel* panel = ui::panel_make(dialog.dialog, "panel", false, ui::Spacing_Size::MD, ui::Spacing_Size::LG);
    panel->flags.add(ui::Element_Flag::H_Fill);
    ui::label_make(panel, "title", "Keyboard shortcuts", ui::Text_Style::Heading);
    ui::Scroll_View* scroll = ui::scroll_view_make(panel, "scroll", {ui::Scroll_Axis::Vertical}, ui::Scroll_Bar_Policy::Overlay,
                                                   ui::rect_height(ctx->viewport));
    scroll->flags.add(ui::Element_Flag::H_Fill).add(ui::Element_Flag::V_Fill);
    scroll->hide_focus_ring = true;
    scroll->copy_scroll = false;
    scroll->copy_inset = 28;
    scroll->control.paint_post = scroll_overlay_dialog_paint;
    ui::Panel* columns = ui::panel_make(scroll, "columns", true, ui::Spacing_Size::XL);
    columns->flags.add(ui::Element_Flag::H_Fill);
    // With the split at 4, the left column takes headings 0 to 3 (Views to Title strip) and the
    // right one 4 to 8 (Move around to Plan).
    for (int c = 0; c < 2; c++) {
        ui::Panel* column = ui::panel_make(columns, c == 0 ? "column-0" : "column-1", false, ui::Spacing_Size::LG);
        column->flags.add(ui::Element_Flag::H_Fill);
        const size_t from = c == 0 ? 0 : left_column_scopes, to = c == 0 ? left_column_scopes : std::size(headings);
        for (size_t i = from; i < to; i++) scope_make(column, headings[i]);
    }
    ui::Panel* footer = ui::panel_make(panel, "footer", true, ui::Spacing_Size::MD);
    footer->flags.add(ui::Element_Flag::H_Fill);
    // An empty box that fills the width, so that the Close button stands at the right.
    ui::box_make(footer, "space", 0, 0, {ui::Element_Flag::H_Fill});
    ui::Button* close = ui::button_make(footer, "close", "Close", ui::Button_Variant::Primary);
    // The sheet is already built at this point and stays in this build; the rebuild asked for here
    // is what takes it off the screen.
    if (event_take(close, ui::Frame_Event_Kind::Activated)) {
        open = false;
        app.shell.rebuild = true;
    }
}

}  // namespace varnel
