// varnel/shell/shortcuts.h: the application's keyboard shortcuts as one constant table indexed
// by Shortcut_Id - each row's chords in the chord grammar ("cmd+shift+c"; "cmd" is Ctrl
// here), its label and its group on the shortcut sheet - with the parsing of the chords and
// their display texts for tooltips, menus and the sheet. Rows without a handler only
// document keys that the views or the toolkit handle themselves.
#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "ui/shortcut.h"

namespace ui {
struct Context;
struct Element;
}

namespace varnel {

struct App_State;

enum class Shortcut_Id : int32_t {
    None, View_Home, View_List, View_Board, View_Plan, View_Timeline, Find, Open_Project, Pick_Task,
    Filter_Row, Shortcut_Sheet, Step_Items, Step_Panes, First_Last, Open_Item, Item_Menu, Back_Out, Show_Task,
    Show_Reference, Group_Readiness, Open_Card, Step_Cards, Move_Card, Timeline_Toggle,
    Timeline_Earlier, Timeline_Later, Timeline_Zoom_Out, Timeline_Zoom_In, Plan_Chain, Plan_Toggle,
    Copy_Task, Copy_Start_Command, Copy_Prompt, Copy_Full_Task, Select_All, Settings, Zoom_In,
    Zoom_Out, Zoom_Reset,
};
constexpr int32_t shortcut_id_count = 39;
static_assert(int32_t(Shortcut_Id::Zoom_Reset) == shortcut_id_count - 1);

// The groups of the shortcut sheet, in its order.
enum class Shortcut_Scope : int32_t {
    Views = 0, Copy = 1, Window = 2, Title_Strip = 3, Move_Around = 4, List = 5, Kanban = 6,
    Timeline = 7, Plan = 8,
};

// Runs a bound row's action; true when it handled the key.
using Shortcut_Handler = bool (*)(ui::Context* ctx, App_State& app);

struct Shortcut_Entry {
    Shortcut_Id id;
    std::string_view chords;  // several chords separated by single spaces
    std::string_view label;   // shown on the sheet
    Shortcut_Scope scope;
    Shortcut_Handler handler = nullptr;  // none: documented only
};

// What a bound shortcut carries: the state it acts on and its row. App_State keeps one per id
// at a fixed address for the life of the UI context.
struct Shortcut_Target {
    App_State* state = nullptr;
    Shortcut_Id id = Shortcut_Id::None;
};

// All 39 rows, in Shortcut_Id order.
std::span<const Shortcut_Entry> shortcut_table();
const Shortcut_Entry& shortcut_entry(Shortcut_Id id);

// The chords of a chord text, in the order of its words; a word that is not a chord
// (an unknown part, something after the key, no key) is dropped without a word.
std::vector<ui::Key_Chord> shortcut_chords(std::string_view text);

// A chord as shown: "?" for Shift+Slash, "Esc" for a bare Escape, else the toolkit's label
// ("Ctrl+Shift+C").
std::string shortcut_chord_text(const ui::Key_Chord& chord);

// The display text of a row's chords joined by single spaces ("Ctrl+P", "← →").
std::string shortcut_text(Shortcut_Id id);

// Binds every row with a handler as a context shortcut, once, when the context has none yet.
void shortcuts_bind(ui::Context* ctx, App_State& app);

// The focus lies in the preview pane; a task row (of the list or the Plan) or a board card has
// the focus (not in Home or Timeline, not while an overlay is open).
bool preview_has_focus(ui::Context* ctx, const App_State& app);
bool task_row_focused(ui::Context* ctx, const App_State& app);

// Moves the focus back to the list: the board's focused card in the Board view, else the
// task list with the selected task scrolled into view.
void list_refocus(App_State& app);

}  // namespace varnel
