// varnel/skills/update_glue.h: what the shell and the window call of the update check: its
// start with the program's own name, version and addresses, and opening the download page.
#pragma once
#include <string_view>

#include "update/update.h"

namespace varnel {

struct App_State;

// The program's version, which both download jobs send in their user agent.
constexpr std::string_view varnel_version = "1.0.1";

// Starts the update check with the window's wake-up, unless the settings switched it off.
void update_check_start(App_State& app, update::Wake_Proc wake, void* wake_user);

// The update button's action: opens update.download_url in the desktop's browser, only when
// it is an https address on the web site's host.
void update_download_open(const App_State& app);

// Opens an address of the web site (the dialogs' links); anything else is not opened.
void site_url_open(std::string_view url);

}  // namespace varnel
