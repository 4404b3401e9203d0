// native/open_url.h: opening a web address or a folder in the desktop's handler ("xdg-open") on
// a short-lived thread of its own, so that the window never waits for the browser or the file
// manager; a folder that could not be shown is reported back to the window.
#pragma once
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace native {

// Copies the address and starts a detached thread running open_url_worker on it; returns at
// once and reports nothing. When no thread can be started nothing happens.
void open_url(std::string_view url);

// The thread's body: runs "xdg-open" (found through PATH) with the address, standard input
// from "/dev/null", its outputs read and thrown away until both close, then reaps it (killing
// it first if it is still running). Failures are silent.
void open_url_worker(std::string url);

// The folders a window asked to show that could not be shown, for its next frame to say. The
// openers' threads hold it with the window and may outlive it, so the window takes its wake
// away (open_failures_wake with null) before it goes.
struct Open_Failures {
    std::mutex mutex;
    std::vector<std::string> shown;  // the paths as the window named them, in the order they failed
    void (*wake)(void* user) = nullptr;
    void* wake_user = nullptr;
};
void open_failures_wake(Open_Failures& failures, void (*wake)(void* user), void* user);
std::vector<std::string> open_failures_take(Open_Failures& failures);

// Starts a detached thread that runs open_folder_worker; false when none can be started.
bool open_folder(std::string_view folder, std::string_view shown, std::shared_ptr<Open_Failures> failures);

// The thread's body: runs "xdg-open" with the folder as open_url_worker runs it, but waits for
// its end however long it takes (a file manager may run on in its place, and is never killed).
// When it cannot be started, or ends with a status other than 0 (xdg-open's answer when the
// desktop has no file manager), `shown` joins the failures and the wake runs.
void open_folder_worker(std::string folder, std::string shown, std::shared_ptr<Open_Failures> failures);

}  // namespace native
