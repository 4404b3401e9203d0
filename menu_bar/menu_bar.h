// menu_bar/menu_bar.h: the menu bar the window draws itself - a 30-pixel strip with the menu
// titles on the left and the window buttons on the right; a title opens a popup of its rows,
// each with its title, its shortcut text and, on the one check row, a check mark. It works
// with the mouse and from the keyboard: tapping Alt alone highlights the first title,
// Alt+letter opens a menu by its underlined letter, the arrows move between titles and menus,
// Escape leaves. A bar the user hid still shows for one round of keyboard use.
//
// The application describes its menus as rows, menu by menu, and builds the bar first thing in
// every build; the command of a chosen row comes back from build:
//
//     int32_t chosen = menu_bar::build(ctx, &app.shell.menu_bar, rows);
//     if (chosen >= 0) app.shell.menu_pending.push_back(Menu_Command(chosen));
#pragma once
#include <cstdint>
#include <span>
#include <string_view>

#include "ui/element.h"
#include "ui/frame_array.h"
#include "ui/keys.h"

namespace ui {
struct Context;
struct Window_Buttons;
}  // namespace ui

namespace menu_bar {

struct State {
    bool hidden = false;     // the user hid the bar (a setting)
    bool drawn = false;      // this window draws the bar (set when the window opens)
    bool paused = false;     // while set, Alt and Alt+letter are ignored
    bool revealed = false;   // a hidden bar shows for the current keyboard use
    int64_t open = 0;        // 1-based number of the open menu; 0: none
    int64_t active = 0;      // 1-based number of the highlighted title; 0: none
    bool keyboard = false;   // keyboard mode: letters underlined, focus ring on the title
    bool take_focus = false; // the next build focuses the active title
    bool focus_first = false;  // the next popup focuses its first row
    uint64_t focus_return = 0; // where the focus goes back when the bar is left
    bool alt_armed = false;  // Alt went down alone and nothing else happened since
    bool alt_down = false;   // Alt is held, as the last modifier change said
};

// One row of the menus; rows of one menu follow each other, the menus in their order.
struct Row {
    std::string_view menu;      // the menu's name, shown as its title
    std::string_view title;     // the row's text
    int32_t command = 0;        // handed back when the row is chosen
    std::string_view shortcut;  // shown at the right; empty: none
    bool separator = false;     // a line stands before the row (not before a menu's first)
    bool check = false;         // the row that shows and hides the bar: a check mark while shown
};

constexpr int64_t bar_height = 30;
constexpr int64_t popup_min_width = 160;
constexpr int64_t check_room = 24;
// The frame event that only makes the frame build once more, so that a change made inside an
// element procedure shows at once: "menu_bar" read as a little-endian number.
constexpr uint64_t poke_id = 0x7261625F756E656DULL;
// The menu whose letter is chosen last, after every other menu had its pick.
constexpr std::string_view application_menu = "Varnel";

// A menu: its run of rows and its mnemonic letter.
struct Group {
    std::string_view name;
    int64_t first = 0, count = 0;
    int64_t letter = -1;  // byte offset of the letter in the name; -1: none
    ui::Key letter_key = ui::Key::Unknown;
};

struct Title;

struct Bar : ui::Element {
    State* bar_state = nullptr;
    ui::Frame_Array<Title*> titles;
    ui::Window_Buttons* buttons = nullptr;
};

struct Title : ui::Element {
    std::string_view label;
    int64_t number = 0;  // 1-based
    int64_t letter = -1;
    ui::Key letter_key = ui::Key::Unknown;
    int64_t left = 0, width = 0;  // logical pixels
};

// Builds the bar (while it is drawn and not hidden, or revealed) and the open menu's popup,
// follows Alt in this frame's input, binds Alt+letter and the bar's keys, and returns the
// command of the row chosen in this build, or -1.
int32_t build(ui::Context* ctx, State* state, std::span<const Row> rows);

// The menus of the rows with their letters: each menu but the application menu takes the
// first letter A-Z of its name that no earlier menu took, then the application menu does.
ui::Frame_Array<Group> groups_make(ui::Context* ctx, std::span<const Row> rows);

// Emits the poke event.
void poke(ui::Context* ctx);

// The bar's keyboard handler: Down, Enter and Space open the active menu; Left and Right move
// to the neighbouring title, wrapping; Escape leaves; a menu's letter opens it.
bool bar_key_down(Bar* bar, ui::Key key);

}  // namespace menu_bar
