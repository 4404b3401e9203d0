// varnel/skills/skills_dialog.h: the skills dialog's elements, built every frame among the
// window's dialogs while the dialog is open (or fading out), and its reactions: the destination
// select with the folder chooser behind "Other folder…", the replace checkbox, the manual
// download link and the Close and get buttons.
#pragma once

namespace ui {
struct Context;
}

namespace varnel {

struct App_State;

void build_skills_dialog(ui::Context* ctx, App_State& app);

}  // namespace varnel
