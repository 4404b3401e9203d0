// varnel/shell/dialogs.cpp: opening the dialogs and palettes.
#include "varnel/shell/dialogs.h"

#include "varnel/app_state.h"
#include "varnel/shell/project_picker.h"
#include "varnel/shell/settings_dialog.h"
#include "varnel/skills/skills.h"
#include "varnel/store/archive.h"
#include "varnel/store/roots.h"
#include "varnel/views/board.h"

namespace varnel {

namespace {

// What the palettes cover.
void palette_rivals_close(App_State& app) {
    app.shell.settings_open = false;
    app.shell.about_after_settings = false;
    app.shell.about.open = false;
    app.shell.whats_new.open = false;
    app.shell.shortcut_sheet_open = false;
    skills_close(app);
    board_close(app);
    cancel_prompt_close(app);
    archive_prompt_close(app);
}

}  // namespace

void picker_open(App_State& app) {
    palette_rivals_close(app);
    app.shell.search_palette.open = false;
    quick_open::open(&app.shell.picker.palette, picker_first_row(app));
    app.shell.picker.refocus = false;
    app.shell.rebuild = true;
}

void search_open(App_State& app) {
    // The About dialog may stay open under the palette.
    const bool about = app.shell.about.open;
    palette_rivals_close(app);
    app.shell.about.open = about;
    app.shell.picker.palette.open = false;
    quick_open::State& palette = app.shell.search_palette;
    quick_open::open(&palette, 0);
    quick_open::set_query(&palette, app.store.search.last_query);
    palette.caret[0] = int64_t(palette.query.size());
    palette.caret[1] = 0;
    palette.caret_pending = true;
    palette.selection = 0;
    palette.reveal = true;
    app.store.search.refocus = false;
    app.shell.rebuild = true;
}

void settings_show(App_State& app) {
    skills_close(app);
    settings_open(app);
    if (!app.store.snapshot.error.empty()) app.shell.settings_tab = Settings_Tab::Folders;
    tasks_folder_draft_reset(app);
}

void shortcut_sheet_show(App_State& app) {
    app.shell.settings_open = false;
    app.shell.about_after_settings = false;
    skills_close(app);
    app.shell.shortcut_sheet_open = true;
    app.shell.rebuild = true;
}

}  // namespace varnel
