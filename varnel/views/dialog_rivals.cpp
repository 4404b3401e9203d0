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

struct Opener_Rivals {
    Overlay_Opener opener;
    uint32_t closes;
};

constexpr uint32_t behind_picker = Overlay_Skills | Overlay_Board_Task | Overlay_Cancel_Prompt | Overlay_Archive_Prompt;

// The picker also closes the search palette (and the search the picker): two palettes would
// otherwise stand one over the other, each with its own text field. The search palette leaves
// the About dialog open under it.
constexpr Opener_Rivals opener_rivals[] = {
    {Overlay_Opener::Picker,
     Overlay_Settings | Overlay_About | Overlay_Shortcut_Sheet | Overlay_Search | behind_picker},
    {Overlay_Opener::Search, Overlay_Settings | Overlay_Picker | Overlay_Shortcut_Sheet | behind_picker},
    {Overlay_Opener::Settings, Overlay_Picker | Overlay_About | Overlay_Shortcut_Sheet | Overlay_Skills},
    {Overlay_Opener::Shortcut_Sheet,
     Overlay_Picker | Overlay_Settings | Overlay_About | Overlay_Search | Overlay_Skills},
    {Overlay_Opener::Skills, Overlay_Picker | Overlay_Settings | Overlay_Shortcut_Sheet | Overlay_About |
                                 Overlay_Whats_New | Overlay_Board_Task | Overlay_Cancel_Prompt |
                                 Overlay_Archive_Prompt},
    {Overlay_Opener::Archive_Prompt, Overlay_Archive_Prompt | Overlay_Settings | Overlay_Picker |
                                         Overlay_Shortcut_Sheet | Overlay_Search | Overlay_Skills |
                                         Overlay_Board_Task | Overlay_Cancel_Prompt},
    {Overlay_Opener::Cancel_Prompt, Overlay_Cancel_Prompt},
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

struct Overlay_Close {
    Overlay overlay;
    void (*close)(App_State&);
};

constexpr Overlay_Close overlay_closers[] = {
    {Overlay_Settings, settings_close},
    {Overlay_About, about_close},
    {Overlay_Whats_New, whats_new_close},
    {Overlay_Shortcut_Sheet, shortcut_sheet_close},
    {Overlay_Picker, picker_close},
    {Overlay_Search, search_close},
    {Overlay_Skills, skills_close},
    {Overlay_Board_Task, board_close},
    {Overlay_Cancel_Prompt, cancel_prompt_close},
    {Overlay_Archive_Prompt, archive_prompt_close},
};

}  // namespace

uint32_t overlay_rivals(Overlay_Opener opener) {
    for (const Opener_Rivals& row : opener_rivals)
        if (row.opener == opener) return row.closes;
    return 0;
}

void overlay_rivals_close(App_State& app, Overlay_Opener opener) {
    const uint32_t closes = overlay_rivals(opener);
    for (const Overlay_Close& closer : overlay_closers)
        if (closes & closer.overlay) closer.close(app);
}

}  // namespace varnel
