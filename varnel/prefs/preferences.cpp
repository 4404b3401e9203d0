// varnel/prefs/preferences.cpp: the settings file read into and written from the application
// state: the settings' own keys and the store's key by key here, the other parts' through their
// own (parts_settings_read and _write); and the delayed save of the window placement.
#include "varnel/prefs/preferences.h"

#include <cstdio>

#include "base/error.h"
#include "base/format.h"
#include "ui/theme.h"
#include "varnel/app_state.h"
#include "varnel/prefs/appearance.h"
#include "varnel/prefs/palette.h"
#include "varnel/prefs/project_memory.h"
#include "varnel/prefs/settings_location.h"
#include "varnel/prefs/settings_saver.h"
#include "varnel/prefs/text_fit.h"
#include "varnel/store/roots.h"

namespace varnel {

namespace {

void print_line(const std::string& line) { std::fprintf(stderr, "%s\n", line.c_str()); }

// A stored palette key becomes the key in use when the lookup knows it; otherwise the
// current choice stays. The key found is one of the lookup's own tables, which live for the
// run.
void palette_apply(std::string_view* current, std::string_view stored, ui::System_Appearance appearance) {
    if (stored.empty()) return;
    ui::Palette_Match match = ui::palette_find(palette_name_migrate(stored), appearance, app_palettes());
    if (match.found) *current = match.entry.key;
}

void appearance_reset(ui::Appearance_Preferences* a) { *a = appearance_start(); }

bool project_named(const App_State& app, std::string_view name) {
    for (const auto& entry : app.settings.project_tasks)
        if (entry.project == name) return true;
    return false;
}

// A folded column key, kept once.
void column_collapse(Project_Task_Selection* entry, const std::string& key) {
    for (const auto& k : entry->collapsed)
        if (k == key) return;
    entry->collapsed.push_back(key);
}

// A settings file that could not be used, said where the person sees it: standard error, and
// the status line of the first frame. The status line is cut to the title bar's width (its
// tooltip has the rest), so its text leads with what happened.
void settings_problem_report(App_State& app, const std::string& why, const std::string& outcome) {
    print_line(base::format("Varnel could not read the settings file %s (%s): %s.",
                            app.settings.preferences_path.c_str(), why.c_str(), outcome.c_str()));
    set_status(app, base::format("Could not read the settings (%s): %s", why.c_str(), outcome.c_str()));
}

ui::Motion_Mode ui_motion(Motion_Mode mode) { return ui::Motion_Mode(int(mode)); }
Motion_Mode stored_motion(ui::Motion_Mode mode) { return Motion_Mode(int(mode)); }

}  // namespace

void preferences_prepare_location(App_State& app, const Settings_Location& location) {
    Settings_Prepared prepared = settings_prepare(location);
    for (const auto& line : prepared.messages) print_line(line);
    app.settings.preferences_path = prepared.path;
    if (!app.settings.preferences_path.empty()) preferences_load(app);
}

void preferences_prepare(App_State& app, std::string_view folder, std::string_view older) {
    Settings_Location location;
    location.folder = std::string(folder);
    location.file_name = "settings.json";
    location.older = std::string(older);
    preferences_prepare_location(app, location);
}

void preferences_prepare_at(App_State& app, std::string_view root) {
    preferences_prepare_location(app, settings_location_checkout(root, false));
}

void preferences_load(App_State& app) {
    // Nothing is saved without a settings file; missing palettes get their defaults.
    if (app.settings.preferences_path.empty()) return;
    if (app.settings.appearance.light_palette.empty() || app.settings.appearance.dark_palette.empty())
        appearance_reset(&app.settings.appearance);
    // A missing file leaves every value as it is. One that cannot be used is said, on standard
    // error and on the status line, with what became of it: kept beside the new file when it
    // does not decode, left alone and never written over when it cannot even be read.
    const std::string& path = app.settings.preferences_path;
    Session_Settings settings;
    std::string problem;
    switch (settings_read_file(path, &settings, &problem)) {
        case Settings_Read::Loaded: preferences_apply(app, settings); return;
        case Settings_Read::Missing: return;
        case Settings_Read::Unreadable:
            app.settings.preferences_blocked = true;
            settings_problem_report(app, problem,
                                    "it is left as it is, and this run uses the default settings and saves none");
            return;
        case Settings_Read::Invalid: break;
    }
    std::string kept;
    base::Error e = 0;
    if (settings_keep_unreadable(path, &kept, &e)) {
        settings_problem_report(app, problem, "it was kept as " + kept + ", and this run starts from the default settings");
        return;
    }
    app.settings.preferences_blocked = true;
    settings_problem_report(app, problem,
                            base::format("it could not be moved aside (%s), so it is left as it is, and this run uses the "
                                         "default settings and saves none",
                                         std::string(base::error_name(e)).c_str()));
}

void preferences_apply(App_State& app, const Session_Settings& s) {
    // The discovery roots, with the older single root as their fallback.
    std::vector<Stored_Root> roots = discovery_roots_parse(s);
    if (!roots.empty()) {
        discovery_roots_clear(app.store);
        for (const auto& root : roots) app.store.discovery_roots.push_back({root.path, root.project});
    }
    std::string cleaned;
    if (tasks_folder_clean(s.tasks_folder, &cleaned)) app.store.tasks_folder = cleaned;
    for (const auto& name : s.recent_projects) remember_recent_project(app, name, true);

    Appearance_Choice choice = appearance_parse(
        s.appearance_mode, s.dark_mode,
        {app.settings.appearance.follow_system, app.settings.appearance.manual_appearance == ui::System_Appearance::Dark});
    app.settings.appearance.follow_system = choice.follow_system;
    app.settings.appearance.manual_appearance = choice.manual_dark ? ui::System_Appearance::Dark : ui::System_Appearance::Light;
    palette_apply(&app.settings.appearance.light_palette, s.light_palette, ui::System_Appearance::Light);
    palette_apply(&app.settings.appearance.dark_palette, s.dark_palette, ui::System_Appearance::Dark);

    app.settings.stale_hours = stale_hours_parse(s.stale_hours).hours;
    app.settings.date_format = date_format_parse(s.date_format);
    app.settings.value_colors = value_colors_parse(s.value_colors);
    app.settings.value_colors_match = s.value_colors_match;
    app.settings.motion_mode = ui_motion(motion_mode_parse(s.motion_mode));

    if (!s.selected_project.empty()) app.settings.restored_project = s.selected_project;
    if (!s.selected_task.empty()) app.settings.restored_task = s.selected_task;
    for (const auto& stored : s.project_tasks) {
        if (stored.project.empty()) continue;
        remember_project_task(app, stored.project, stored.task);
        Project_Task_Selection* entry = project_selection(app, stored.project);
        // Not a number or negative: the top.
        entry->scroll_y = stored.scroll_y > 0 ? stored.scroll_y : 0;
        entry->closed_folded = stored.closed_folded;
        for (const auto& key : stored.collapsed) column_collapse(entry, key);
        entry->filter.area = stored.filter.area;
        entry->filter.tag = stored.filter.tag;
        entry->filter.hardness = stored.filter.hardness;
        entry->filter.state = stored.filter.state;
        entry->sort = stored.sort;
        entry->sort_descending = stored.sort_descending;
    }
    // A file that holds only the selected project and task still restores that task.
    if (!s.selected_project.empty() && !s.selected_task.empty() && !project_named(app, s.selected_project))
        remember_project_task(app, s.selected_project, s.selected_task);

    app.settings.has_placement = window_placement_parse(s, &app.settings.window_placement);
    app.settings.zoom = zoom_percent_parse(s.zoom_percent, app.settings.zoom);
    app.settings.update_check_disabled = s.update_check_disabled;
    app.settings.last_seen_version = s.last_seen_version;
    parts_settings_read(app, s);
}

Session_Settings preferences_collect(const App_State& app) {
    Session_Settings s;
    bool follow = app.settings.appearance.follow_system;
    bool manual_dark = app.settings.appearance.manual_appearance == ui::System_Appearance::Dark;
    s.dark_mode = follow ? app.shell.system_appearance == ui::System_Appearance::Dark : manual_dark;
    s.appearance_mode = std::string(appearance_word({follow, manual_dark}));
    s.light_palette = std::string(app.settings.appearance.light_palette);
    s.dark_palette = std::string(app.settings.appearance.dark_palette);
    if (const Project* project = selected_project_of(app.store)) {
        s.selected_project = project->name;
        // As the project memory keeps it: the shown head of a label past the bound.
        if (const Task* task = selected_task_of(app.store)) s.selected_task = shown_text_string(task->label);
    }
    for (const auto& entry : app.settings.project_tasks) {
        Stored_Project_Task stored;
        stored.project = entry.project;
        stored.task = entry.task;
        stored.scroll_y = entry.scroll_y;
        stored.closed_folded = entry.closed_folded;
        stored.collapsed = entry.collapsed;
        stored.filter = {entry.filter.area, entry.filter.tag, entry.filter.hardness, entry.filter.state};
        stored.sort = entry.sort;
        stored.sort_descending = entry.sort_descending;
        stored.goal = entry.goal;
        s.project_tasks.push_back(std::move(stored));
    }
    s.recent_projects = app.settings.recent_projects;
    window_placement_store(&s, app.settings.has_placement ? &app.settings.window_placement : nullptr);
    s.zoom_percent = zoom_percent_store(app.settings.zoom);
    s.tasks_folder = app.store.tasks_folder;
    s.stale_hours = stale_hours_store(app.settings.stale_hours);
    s.date_format = std::string(date_format_word(app.settings.date_format));
    s.value_colors = std::string(value_colors_word(app.settings.value_colors));
    s.value_colors_match = app.settings.value_colors_match;
    s.motion_mode = std::string(motion_mode_word(stored_motion(app.settings.motion_mode)));
    for (const auto& root : app.store.discovery_roots) s.discovery_roots.push_back({root.path, root.project});
    s.update_check_disabled = app.settings.update_check_disabled;
    s.last_seen_version = app.settings.last_seen_version;
    parts_settings_write(app, &s);
    return s;
}

bool preferences_encode(const App_State& app, Preferences_Text* out) {
    out->path.clear();
    out->text.clear();
    // A file that could not be read at the start is never written over.
    if (app.settings.preferences_path.empty() || app.settings.preferences_blocked) return true;
    if (!settings_encode(preferences_collect(app), &out->text)) {
        std::fprintf(stderr, "Varnel could not encode settings.\n");
        out->text.clear();
        return false;
    }
    out->path = app.settings.preferences_path;
    return true;
}

base::Error preferences_write(const Preferences_Text& prepared) {
    if (prepared.path.empty()) return 0;
    return settings_save_text(prepared.path, prepared.text);
}

void preferences_save_tell(App_State& app, base::Error error) {
    Settings_State& s = app.settings;
    if (error == 0) {
        if (!s.save_failure.empty() && app.shell.status_message == s.save_failure) set_status(app, {});
        s.save_failure.clear();
        return;
    }
    const std::string_view name = base::error_name(error);
    s.save_failure = base::format("Varnel could not save settings: %.*s", int(name.size()), name.data());
    set_status(app, s.save_failure);
    app.shell.rebuild = true;
}

void preferences_save_follow(App_State& app) {
    const Settings_Save_Result result = app.settings.saver.result();
    if (result.written == app.settings.saves_seen) return;
    app.settings.saves_seen = result.written;
    preferences_save_tell(app, result.error);
}

void preferences_save(App_State& app) {
    Preferences_Text prepared;
    if (!preferences_encode(app, &prepared) || prepared.path.empty()) return;
    if (app.settings.save_in_frame)
        preferences_save_tell(app, preferences_write(prepared));
    else
        app.settings.saver.submit(std::move(prepared.path), std::move(prepared.text));
}

static bool same_placement(const Window_Placement& a, const Window_Placement& b) {
    return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height && a.maximized == b.maximized;
}

int64_t window_placement_note(App_State& app, const Window_Placement& placement, bool changed,
                              bool forced, uint64_t now_ns) {
    // A new usable placement starts the wait.
    if (changed && (!app.settings.has_placement || !same_placement(placement, app.settings.window_placement))) {
        app.settings.window_placement = placement;
        app.settings.has_placement = true;
        app.settings.placement_pending = true;
        app.settings.placement_changed = int64_t(now_ns);
    }
    // Only a changed placement is saved,
    if (!app.settings.placement_pending) return -1;
    // Not yet settled.
    constexpr uint64_t delay_ns = uint64_t(placement_save_delay_ms) * 1'000'000;
    uint64_t since = uint64_t(app.settings.placement_changed);
    uint64_t waited = now_ns >= since ? now_ns - since : 0;
    if (!forced && waited < delay_ns) return int64_t((delay_ns - waited) / 1'000'000) + 1;
    // and once it has settled.
    app.settings.placement_pending = false;
    preferences_save(app);
    return -1;
}

}  // namespace varnel
