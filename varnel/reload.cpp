// varnel/reload.cpp: the reload of the projects. The selection, the connections and the move
// animation that follow a reload join here as the views arrive.
#include "varnel/reload.h"

#include "varnel/app_state.h"
#include "varnel/discovery.h"

namespace varnel {

void reload_projects(App_State& app) {
    destroy_snapshot(&app.snapshot);
    app.snapshot = discover_roots(app.discovery_roots, app.tasks_folder);
    app.moves.own_edit = false;
    app.moves.skip_next = false;
}

}  // namespace varnel
