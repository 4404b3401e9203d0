// varnel/skills/update_glue.cpp: the update check's start and the download page.
#include "varnel/skills/update_glue.h"

#include "native/open_url.h"
#include "update/site.h"
#include "varnel/app_state.h"

namespace varnel {

// Fills the update check's configuration with this program's name, version and site addresses and
// starts it, or does nothing when the settings disable it. Pages open only through the site check.
void update_check_start(App_State& app, update::Wake_Proc wake, void* wake_user) {
    if (app.settings.update_check_disabled) return;
    std::string versions = update::site_url("/versions.json");
    std::string download = update::site_url("/varnel/");
    update::Config config{"Varnel", varnel_version, "varnel", versions, download, wake, wake_user};
    update::start(&app.update, config);
}

void site_url_open(std::string_view url) {
    if (update::is_site_url(url)) native::open_url(url);
}

// The address comes from the update state, so it passes the same check.
void update_download_open(const App_State& app) { site_url_open(app.update.download_url); }

}  // namespace varnel
