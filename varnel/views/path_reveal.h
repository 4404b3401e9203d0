// varnel/views/path_reveal.h: showing a file or folder in the desktop's file manager, with the
// status line saying so when that is not possible.
#pragma once
#include <string>
#include <string_view>

namespace varnel {

struct App_State;

// Shows the path (made absolute; as given when that fails) through App_State::reveal_path.
// Success clears the status line; a missing hook or a failure sets it to
// "Could not show %s" with the absolute path. Returns whether it was shown.
bool path_reveal(App_State& app, std::string_view path);
// The status line's text when `path` could not be shown, at once or once its opener failed.
std::string path_reveal_failure_text(std::string_view path);

}  // namespace varnel
