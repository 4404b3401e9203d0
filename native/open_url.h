// native/open_url.h: opening a web address in the desktop's handler ("xdg-open") on a
// short-lived thread of its own, so that the window never waits for the browser.
#pragma once
#include <string>
#include <string_view>

namespace native {

// Copies the address and starts a detached thread running open_url_worker on it; returns at
// once and reports nothing. When no thread can be started nothing happens.
void open_url(std::string_view url);

// The thread's body: runs "xdg-open" (found through PATH) with the address, standard input
// from "/dev/null", its outputs read and thrown away until both close, then reaps it (killing
// it first if it is still running). Failures are silent.
void open_url_worker(std::string url);

}  // namespace native
