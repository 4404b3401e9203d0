// varnel/views/dialog_rivals.h: which dialogs, palettes and prompts give way when another one
// opens, written once as a table, so that every opener closes exactly its own list.
#pragma once

#include <cstdint>

namespace varnel {

struct App_State;

// What can cover the window's content, one bit each.
enum Overlay : uint32_t {
    Overlay_Settings = 1u << 0,
    Overlay_About = 1u << 1,
    Overlay_Whats_New = 1u << 2,
    Overlay_Shortcut_Sheet = 1u << 3,
    Overlay_Picker = 1u << 4,
    Overlay_Search = 1u << 5,
    Overlay_Skills = 1u << 6,
    Overlay_Board_Task = 1u << 7,
    Overlay_Cancel_Prompt = 1u << 8,
    Overlay_Archive_Prompt = 1u << 9,
};

// The procedures that open one of them.
enum class Overlay_Opener : uint8_t {
    Picker,
    Search,
    Settings,
    Shortcut_Sheet,
    Skills,
    Archive_Prompt,
    Cancel_Prompt,
};

// The overlays the opener closes before it opens its own.
uint32_t overlay_rivals(Overlay_Opener opener);
// Closes them (each with its own close procedure: the skills dialog abandons its download,
// the board's task dialog resets its reader, the prompts free their texts).
void overlay_rivals_close(App_State& app, Overlay_Opener opener);

}  // namespace varnel
