// varnel/reload.h: replacing the application's snapshot with a fresh discovery.
#pragma once

namespace varnel {

struct App_State;

// Discovers the projects of the configured roots and tasks folder again and replaces the
// snapshot whole; consumes the move flags. It does not take the watch signature: its callers
// store a fresh one.
void reload_projects(App_State& app);

}  // namespace varnel
