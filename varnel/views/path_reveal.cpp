// varnel/views/path_reveal.cpp: revealing a path through the application's reveal hook.
#include "varnel/views/path_reveal.h"

#include <string>

#include "base/fs.h"
#include "base/path.h"
#include "varnel/app_state.h"

namespace varnel {

bool path_reveal(App_State& app, std::string_view given) {
    // An absolute path is shown as given; only a relative one is joined and cleaned.
    const std::string path = base::path_is_abs(given) ? std::string(given) : base::path_absolute(given);
    if (app.shell.reveal_path && app.shell.reveal_path(app.shell.reveal_user, path)) {
        set_status(app, "");
        return true;
    }
    set_status(app, path_reveal_failure_text(path));
    return false;
}

std::string path_reveal_failure_text(std::string_view path) { return "Could not show " + std::string(path); }

}  // namespace varnel
