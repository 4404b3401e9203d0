// varnel/shell/appearance.h: light, dark or follow-the-system, the palette chosen for each, and
// applying the appearance in effect to the window's theme at the start of every build.
// The palettes' own colours and the derived application colours join here.
#pragma once
#include "ui/theme.h"

namespace ui {
struct Context;
}

namespace varnel {

struct App_State;

// The start values: follow the system, manual Light, the palettes "light" and "dark".
ui::Appearance_Preferences appearance_start();

// The appearance in effect: the system's when following it (light when it reports none),
// else the manual one.
bool appearance_is_dark(const App_State& app);

// Fills the context's theme for the appearance in effect.
void appearance_apply(ui::Context* ctx, const App_State& app);

}  // namespace varnel
