// varnel/shell/native_runner.cpp: the platform services that take the window's runner as their
// user data.
#include "varnel/shell/native_runner.h"

#include <sys/stat.h>
#include <time.h>

#include "base/clock.h"
#include "native/open_url.h"
#include "platform/chooser.h"
#include "platform/keys.h"
#include "varnel/app_state.h"

namespace varnel {

void Renderer_Release::operator()(renderer::Context* context) const {
    renderer::context_destroy(context);
    delete context;
}

void Frame_Release::operator()(renderer::Frame* frame) const {
    renderer::frame_destroy(frame);
    delete frame;
}

Native_Runner::~Native_Runner() {
    if (window) native_window_destroy(window);
    window = nullptr;
    frame.reset();
    if (ui_open) ui::context_destroy(&ui);
}

uint64_t runner_now_ns(const Native_Runner& runner) {
    if (runner.platform.clock) return runner.platform.clock(runner.platform.clock_user);
    return uint64_t(base::monotonic_ns());
}

ui::Key native_key_to_ui_key(Native_Key key) {
    int32_t number = native_key_ui_number(key);
    return number > 0 && number < ui::key_count ? ui::Key(number) : ui::Key::Unknown;
}

std::string native_clipboard_get(void* user) {
    auto* runner = static_cast<Native_Runner*>(user);
    if (!runner || !runner->window) return {};
    char* text = native_window_clipboard_get(runner->window);
    if (!text) return {};
    std::string copy(text);
    native_string_free(text);
    return copy;
}

void native_clipboard_set(void* user, std::string_view text) {
    auto* runner = static_cast<Native_Runner*>(user);
    if (!runner || !runner->window) return;
    native_window_clipboard_set(runner->window, std::string(text).c_str());
}

// The platform layer checks the path itself (a path that cannot be read reveals nothing).
bool native_reveal_path(void* user, std::string_view path) {
    auto* runner = static_cast<Native_Runner*>(user);
    if (!runner || !runner->state) return false;
    const std::string copy(path);
    struct stat st;
    if (stat(copy.c_str(), &st) != 0) return false;
    // The opener runs on a thread of its own, which reports a folder the desktop cannot show
    // (no file manager) to the frames through the state's failures.
    return native::open_folder(native_reveal_folder(copy, S_ISDIR(st.st_mode)), copy, runner->state->shell.open_failures);
}

void native_wake(void* user) {
    auto* runner = static_cast<Native_Runner*>(user);
    if (!runner) return;
    runner->woken.store(true);
    if (runner->window) native_window_wake(runner->window);
}

}  // namespace varnel
