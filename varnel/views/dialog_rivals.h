// varnel/views/dialog_rivals.h: which dialogs, palettes and prompts give way when another one
// opens, written once as a table, so that every opener closes exactly its own list.
#pragma once
#include <cstdint>

#include "base/flags.h"

namespace varnel {

struct App_State;

// What can cover the window's content (not the toolkit's overlay layers, ui::Overlay: these are
// the application's dialogs, palettes and prompts), and sets of them.
enum class Overlay_Kind : uint8_t {
    Settings,
    About,
    Whats_New,
    Shortcut_Sheet,
    Picker,
    Search,
    Skills,
    Board_Task,
    Cancel_Prompt,
    Archive_Prompt,
};
using Overlays = base::Set<Overlay_Kind>;

// Whether two sets share an overlay.
constexpr bool overlays_meet(Overlays a, Overlays b) { return (a.bits & b.bits) != 0; }

// The procedures that open one of them.
enum class Overlay_Opener : uint8_t {
    About,
    Picker,
    Search,
    Settings,
    Shortcut_Sheet,
    Skills,
    Archive_Prompt,
    Cancel_Prompt,
};

// The overlays the opener closes before it opens its own.
Overlays overlay_rivals(Overlay_Opener opener);
// Closes them (each with its own close procedure: the skills dialog abandons its download,
// the board's task dialog resets its reader, the prompts free their texts).
void overlay_rivals_close(App_State& app, Overlay_Opener opener);

// The overlays open now, read from each one's own state.
Overlays overlays_open(const App_State& app);

// What the task search palette gives way to when it finds one of them open in a build.
constexpr Overlays search_gives_way = {Overlay_Kind::Picker, Overlay_Kind::Settings, Overlay_Kind::Cancel_Prompt,
                                       Overlay_Kind::Archive_Prompt};

}  // namespace varnel
