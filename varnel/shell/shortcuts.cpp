// varnel/shell/shortcuts.cpp: the shortcut table, the chord grammar's words and the display
// texts.
#include "varnel/shell/shortcuts.h"

#include "ui/panic.h"
#include "varnel/shell/shortcut_handlers.h"

namespace varnel {

namespace {

using I = Shortcut_Id;
using S = Shortcut_Scope;

// Holds every shortcut as one constant row and turns a row's chord text first into parsed chords
// and then into the text shown to the user. shortcut_text is the whole path: it looks the row up
// with shortcut_entry, splits the text with shortcut_chords and names each chord with
// shortcut_chord_text. The lookup indexes the array directly, so a row's position must equal its
// id; the two compile-time checks after the table hold that. A row that ends at its scope keeps
// the null handler and only documents a key.
constexpr Shortcut_Entry rows[] = {
    {I::None, "", "", S::Views},
    {I::View_Home, "cmd+1", "Home", S::Views, shortcut_view_home},
    {I::View_List, "cmd+2", "List", S::Views, shortcut_view_list},
    {I::View_Board, "cmd+3", "Kanban", S::Views, shortcut_view_board},
    {I::View_Plan, "cmd+4", "Plan", S::Views, shortcut_view_plan},
    {I::View_Timeline, "cmd+5", "Timeline", S::Views, shortcut_view_timeline},
    {I::Find, "cmd+f", "Search tasks", S::Views, shortcut_find},
    {I::Open_Project, "cmd+p", "Go to project", S::Views, shortcut_open_project},
    {I::Pick_Task, "cmd+r", "Pick for me", S::Views, shortcut_pick_task},
    {I::Filter_Row, "f", "Show or hide the filter", S::Title_Strip, shortcut_filter_row},
    {I::Shortcut_Sheet, "shift+/", "Show this sheet", S::Title_Strip, shortcut_sheet_toggle},
    {I::Step_Items, "up down", "Previous or next item", S::Move_Around},
    {I::Step_Panes, "left right", "Pane, column, or section", S::Move_Around},
    {I::First_Last, "home end", "First or last in a list or column", S::Move_Around},
    {I::Open_Item, "enter", "Open the focused task", S::Move_Around},
    {I::Item_Menu, "shift+f10", "Menu of the focused task", S::Move_Around},
    {I::Back_Out, "escape", "Back out one step", S::Move_Around, shortcut_back_out},
    {I::Show_Task, "cmd+[", "Task tab", S::List, shortcut_show_task},
    {I::Show_Reference, "cmd+]", "Reference tab", S::List, shortcut_show_reference},
    {I::Group_Readiness, "g", "Group by readiness", S::Kanban, shortcut_group_readiness},
    {I::Open_Card, "e", "Open the focused card", S::Kanban},
    {I::Step_Cards, "j k", "Next or previous card", S::Kanban},
    {I::Move_Card, "shift+left shift+right shift+up shift+down", "Move a card", S::Kanban},
    {I::Timeline_Toggle, "t", "Overview or Timeline", S::Timeline, shortcut_timeline_toggle},
    {I::Timeline_Earlier, "left", "A day earlier", S::Timeline, shortcut_timeline_earlier},
    {I::Timeline_Later, "right", "A day later", S::Timeline, shortcut_timeline_later},
    {I::Timeline_Zoom_Out, "-", "Zoom the range out", S::Timeline, shortcut_timeline_zoom_out},
    {I::Timeline_Zoom_In, "=", "Zoom the range in", S::Timeline, shortcut_timeline_zoom_in},
    {I::Plan_Chain, "enter", "Plan a card and its chain", S::Plan},
    {I::Plan_Toggle, "cmd+enter", "Add or remove a card", S::Plan},
    {I::Copy_Task, "cmd+c", "Copy task", S::Copy, shortcut_copy_task},
    {I::Copy_Start_Command, "cmd+shift+c", "Copy start command", S::Copy, shortcut_copy_start_command},
    {I::Copy_Prompt, "cmd+alt+c", "Copy prompt", S::Copy, shortcut_copy_prompt},
    {I::Copy_Full_Task, "cmd+alt+shift+c", "Copy full task", S::Copy, shortcut_copy_full_task},
    {I::Select_All, "cmd+a", "Select every open task", S::Copy, shortcut_select_all},
    {I::Settings, "cmd+,", "Settings", S::Window, shortcut_settings},
    {I::Zoom_In, "cmd+=", "Zoom in", S::Window},
    {I::Zoom_Out, "cmd+-", "Zoom out", S::Window},
    {I::Zoom_Reset, "cmd+0", "Actual size", S::Window},
};
// rows_in_order alone would accept a table whose last rows are missing, since it only walks the
// rows that exist. This check closes that gap, because shortcut_entry tests an id against
// shortcut_id_count and not against the array's length.
static_assert(std::size(rows) == size_t(shortcut_id_count));

// Evaluated by the compiler, so a row inserted at a different place than its enumerator stops the
// build. The empty None row takes index 0 and keeps View_Home at 1.
constexpr bool rows_in_order() {
    for (size_t i = 0; i < std::size(rows); i++)
        if (int32_t(rows[i].id) != int32_t(i)) return false;
    return true;
}
static_assert(rows_in_order(), "the shortcut rows must follow Shortcut_Id");

// shortcut_chords splits at spaces before it trims, so what this removes there is tabs and line
// breaks at the ends of a word.
bool blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

}  // namespace

std::span<const Shortcut_Entry> shortcut_table() { return rows; }

// The enum can hold any int32_t through a cast, so the id is tested at both ends before it becomes
// an array index.
const Shortcut_Entry& shortcut_entry(Shortcut_Id id) {
    const int32_t i = int32_t(id);
    if (i < 0 || i >= shortcut_id_count) ui::panic("shortcut id %d is outside the shortcut table", int(i));
    return rows[size_t(i)];
}

std::vector<ui::Key_Chord> shortcut_chords(std::string_view text) {
    std::vector<ui::Key_Chord> chords;
    size_t at = 0;
    // The test is <= so that text ending in a space, or empty text, gets one more pass with an
    // empty word, which is dropped. For "j k" the words start at 0 and 2, then `at` becomes 4,
    // past the size of 3, and the loop ends.
    while (at <= text.size()) {
        size_t end = text.find(' ', at);
        if (end == std::string_view::npos) end = text.size();
        std::string_view word = text.substr(at, end - at);
        while (!word.empty() && blank(word.front())) word.remove_prefix(1);
        while (!word.empty() && blank(word.back())) word.remove_suffix(1);
        ui::Key_Chord chord;
        // Two spaces in a row give an empty word, skipped before parsing. A word that parses but
        // names no key, such as modifiers alone, still has Key::Unknown and is left out.
        if (!word.empty() && ui::chord_parse(word, &chord) && chord.key != ui::Key::Unknown) chords.push_back(chord);
        at = end + 1;
    }
    return chords;
}

std::string shortcut_chord_text(const ui::Key_Chord& chord) {
    // The modifiers are compared as a whole set, so Ctrl+Shift+Slash doesn't become "?" but takes
    // the toolkit's label.
    if (chord.key == ui::Key::Slash && chord.modifiers == ui::Modifiers{ui::Modifier::Shift}) return "?";
    if (chord.key == ui::Key::Escape && chord.modifiers == ui::Modifiers{}) return "Esc";
    return ui::shortcut_label(chord.key, chord.modifiers);
}

std::string shortcut_text(Shortcut_Id id) {
    std::string out;
    for (const ui::Key_Chord& chord : shortcut_chords(shortcut_entry(id).chords)) {
        if (!out.empty()) out += ' ';
        out += shortcut_chord_text(chord);
    }
    return out;
}

}  // namespace varnel
