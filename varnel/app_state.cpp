// varnel/app_state.cpp: the shell's small services over the application state.
#include "varnel/app_state.h"

namespace varnel {

void set_status(App_State& app, std::string_view text) { app.status_message.assign(text); }

void preferences_save(App_State& app) {
    // The settings file is written once the shell loads and saves its settings; until then
    // there is nothing of the state to keep.
    (void)app;
}

}  // namespace varnel
