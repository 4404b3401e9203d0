// varnel/views/dialog_rivals.cpp: the table of which overlays each opener closes, and the
// close procedure of each overlay.
#include "varnel/views/dialog_rivals.h"

#include "varnel/app_state.h"
#include "varnel/skills/skills.h"
#include "varnel/store/archive.h"
#include "varnel/views/archive_line.h"
#include "varnel/views/board.h"
#include "varnel/views/view.h"

namespace varnel {

namespace {

using K = Overlay_Kind;

struct Opener_Rivals {
    Overlay_Opener opener;
    Overlays closes;
};

// The palettes close the skills dialog, the board's task dialog and the prompts behind them.
// The picker also closes the search palette (and the search the picker): two palettes would
// otherwise stand one over the other, each with its own text field. The search palette leaves
// the About dialog open under it.
constexpr Opener_Rivals opener_rivals[] = {
    {Overlay_Opener::About, {K::Picker, K::Settings, K::Shortcut_Sheet, K::Skills}},
    {Overlay_Opener::Picker,
     {K::Settings, K::About, K::Shortcut_Sheet, K::Search, K::Skills, K::Board_Task, K::Cancel_Prompt,
      K::Archive_Prompt}},
    {Overlay_Opener::Search,
     {K::Settings, K::Picker, K::Shortcut_Sheet, K::Skills, K::Board_Task, K::Cancel_Prompt, K::Archive_Prompt}},
    {Overlay_Opener::Settings, {K::Picker, K::About, K::Whats_New, K::Shortcut_Sheet, K::Skills}},
    {Overlay_Opener::Shortcut_Sheet, {K::Picker, K::Settings, K::About, K::Search, K::Skills}},
    {Overlay_Opener::Skills,
     {K::Picker, K::Settings, K::Shortcut_Sheet, K::About, K::Whats_New, K::Board_Task, K::Cancel_Prompt,
      K::Archive_Prompt}},
    {Overlay_Opener::Archive_Prompt,
     {K::Archive_Prompt, K::Settings, K::Picker, K::Shortcut_Sheet, K::Search, K::Skills, K::Board_Task,
      K::Cancel_Prompt}},
    {Overlay_Opener::Cancel_Prompt, {K::Cancel_Prompt}},
};

void settings_close(App_State& app) {
    app.shell.settings_open = false;
    app.shell.about_after_settings = false;
}
void about_close(App_State& app) { app.shell.about.open = false; }
void whats_new_close(App_State& app) { app.shell.whats_new.open = false; }
void shortcut_sheet_close(App_State& app) { app.shell.shortcut_sheet_open = false; }
void picker_close(App_State& app) { app.shell.picker.palette.open = false; }
void search_close(App_State& app) { app.shell.search_palette.open = false; }

bool settings_shown(const App_State& app) { return app.shell.settings_open; }
bool about_shown(const App_State& app) { return app.shell.about.open; }
bool whats_new_shown(const App_State& app) { return app.shell.whats_new.open; }
bool shortcut_sheet_shown(const App_State& app) { return app.shell.shortcut_sheet_open; }
bool picker_shown(const App_State& app) { return app.shell.picker.palette.open; }
bool search_shown(const App_State& app) { return app.shell.search_palette.open; }
bool skills_shown(const App_State& app) { return app.skills.open; }
bool board_task_shown(const App_State& app) { return !app.views.board.open_path.empty(); }
bool cancel_prompt_shown(const App_State& app) { return app.views.cancel_prompt.open; }
bool archive_prompt_shown(const App_State& app) { return app.views.archive_prompt.open; }

// Each overlay with how it is closed and where its open state is read.
struct Overlay_Close {
    Overlay_Kind overlay;
    void (*close)(App_State&);
    bool (*shown)(const App_State&);
};

constexpr Overlay_Close overlay_closers[] = {
    {K::Settings, settings_close, settings_shown},
    {K::About, about_close, about_shown},
    {K::Whats_New, whats_new_close, whats_new_shown},
    {K::Shortcut_Sheet, shortcut_sheet_close, shortcut_sheet_shown},
    {K::Picker, picker_close, picker_shown},
    {K::Search, search_close, search_shown},
    {K::Skills, skills_close, skills_shown},
    {K::Board_Task, board_close, board_task_shown},
    {K::Cancel_Prompt, cancel_prompt_close, cancel_prompt_shown},
    {K::Archive_Prompt, archive_prompt_close, archive_prompt_shown},
};

}  // namespace

Overlays overlay_rivals(Overlay_Opener opener) {
    for (const Opener_Rivals& row : opener_rivals)
        if (row.opener == opener) return row.closes;
    return {};
}

void overlay_rivals_close(App_State& app, Overlay_Opener opener) {
    const Overlays closes = overlay_rivals(opener);
    for (const Overlay_Close& closer : overlay_closers)
        if (closes.has(closer.overlay)) closer.close(app);
}

Overlays overlays_open(const App_State& app) {
    Overlays open;
    for (const Overlay_Close& closer : overlay_closers)
        if (closer.shown(app)) open.add(closer.overlay);
    return open;
}

}  // namespace varnel
