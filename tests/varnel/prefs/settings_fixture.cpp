// tests/varnel/prefs/settings_fixture.cpp: the settings tests' full record.
#include "tests/varnel/prefs/settings_fixture.h"

namespace settings_fixture {

// Builds one populated settings record by plain assignment and returns it by value, so a test can
// change its own record without affecting another call's result. Two task entries are filled first
// and then placed in the record's project list. No file is read or written here.
varnel::Session_Settings full() {
    varnel::Session_Settings s;
    s.dark_mode = true;
    s.menu_bar_hidden = true;
    s.appearance_mode = "dark";
    s.light_palette = "solarized-light";
    s.dark_palette = "dracula";
    // The selected project and task repeat the alpha entry below, so change both places together.
    s.selected_project = "alpha";
    s.selected_task = "0007 — Seven";
    varnel::Stored_Project_Task alpha;
    alpha.project = "alpha";
    alpha.task = "0007 — Seven";
    alpha.scroll_y = 120.5;
    alpha.closed_folded = true;
    alpha.collapsed = {"done", "canceled"};
    alpha.filter = {"ui", "bug", "easy", "running"};
    alpha.sort = "hardness";
    alpha.sort_descending = true;
    // Beta sets just its project and task, so the list holds a sparse entry beside the filled one.
    varnel::Stored_Project_Task beta;
    beta.project = "beta";
    beta.task = "0001 — One";
    s.project_tasks = {alpha, beta};
    s.recent_projects = {"alpha", "beta"};
    s.task_pane_width = 512;
    s.window_x = 15;
    s.window_y = 25;
    s.window_width = 1400;
    s.window_height = 900;
    s.window_maximized = true;
    s.view_mode = "board";
    s.zoom_percent = 125;
    s.board_width = "wide";
    s.board_group = "readiness";
    s.timeline_zoom = "quarter";
    s.tasks_folder = "notes/tasks";
    s.stale_hours = 12;
    s.date_format = "iso";
    s.value_colors = "pills";
    s.value_colors_match = true;
    s.filter_open = true;
    s.motion_mode = "fast";
    // The two roots cover both values of the flag.
    s.discovery_roots = {{"/work/projects", false}, {"/work/one", true}};
    s.update_check_disabled = true;
    s.last_seen_version = "1.0.0";
    s.skills_dest = 6;
    s.skills_custom_dir = "/work/skills";
    s.skills_commit = "abc123";
    return s;
}

}  // namespace settings_fixture
