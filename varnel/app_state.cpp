// varnel/app_state.cpp: the shell's small services over the application state and its
// tear-down.
#include "varnel/app_state.h"

namespace varnel {

void set_status(App_State& app, std::string_view text) { app.status_message.assign(text); }

void app_views_destroy(App_State& app) {
    reader_destroy(&app.reader);
    reference_close(app);
    reader_destroy(&app.reference.reader);
    board_close(app);
    reader_destroy(&app.board.reader);
    for (Task_Edit& edit : app.edits) task_edit_destroy(&edit);
    std::vector<Task_Edit>().swap(app.edits);
    task_archives_destroy(app);
    archive_prompt_close(app);
    cancel_prompt_close(app);
    std::string().swap(app.cancel_prompt.reason);
}

void app_state_destroy(App_State& app) {
    skills_fetch_abandon(app.skills);
    std::string().swap(app.last_seen_version);
    std::string().swap(app.status_message);
    app_views_destroy(app);
    std::vector<Home_Modified>().swap(app.home.modified);
    connections_destroy(&app.connections);
    destroy_snapshot(&app.snapshot);
    app.task_reuse = Task_Reuse();
    moves_destroy(&app.moves);
    std::vector<int64_t>().swap(app.selection);
    search_destroy(&app.search);
    std::vector<std::string>().swap(app.recent_projects);
    destroy_project_tasks(app);
    for (std::string* text : {&app.restored_task, &app.restored_project, &app.tasks_folder,
                              &app.tasks_folder_error, &app.tasks_folder_draft})
        std::string().swap(*text);
    std::vector<Discovery_Root>().swap(app.discovery_roots);
    std::string().swap(app.preferences_path);
}

}  // namespace varnel
