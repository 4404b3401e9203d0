// varnel/shell/dialogs.cpp: opening the dialogs and palettes.
#include "varnel/shell/dialogs.h"

#include "varnel/app_state.h"
#include "varnel/shell/project_picker.h"
#include "varnel/shell/settings_dialog.h"
#include "varnel/store/roots.h"
#include "varnel/views/dialog_rivals.h"

namespace varnel {

// Each opener lets overlay_rivals_close clear its rivals before touching its own state, so closing
// cannot undo the opening. The palettes are opened first and adjusted afterwards.
void picker_open(App_State& app) {
    overlay_rivals_close(app, Overlay_Opener::Picker);
    quick_open::open(&app.shell.picker.palette, picker_first_row(app));
    app.shell.picker.refocus = false;
    app.shell.rebuild = true;
}

void search_open(App_State& app) {
    overlay_rivals_close(app, Overlay_Opener::Search);
    quick_open::State& palette = app.shell.search_palette;
    quick_open::open(&palette, 0);
    quick_open::set_query(&palette, app.store.search.last_query);
    // The caret pair spans the whole query: "abc" gives 3 and 0, so typing replaces it; an empty
    // query gives 0 and 0, selecting nothing.
    palette.caret[0] = int64_t(palette.query.size());
    palette.caret[1] = 0;
    palette.caret_pending = true;
    palette.selection = 0;
    palette.reveal = true;
    app.store.search.refocus = false;
    app.shell.rebuild = true;
}

void settings_show(App_State& app) {
    overlay_rivals_close(app, Overlay_Opener::Settings);
    settings_open(app);
    // Chosen after settings_open, so that the Folders page wins over whatever page that call
    // leaves selected.
    if (!app.store.snapshot.error.empty()) app.shell.settings_tab = Settings_Tab::Folders;
    tasks_folder_draft_reset(app.store, app.shell);
}

void shortcut_sheet_show(App_State& app) {
    overlay_rivals_close(app, Overlay_Opener::Shortcut_Sheet);
    app.shell.shortcut_sheet_open = true;
    app.shell.rebuild = true;
}

}  // namespace varnel
