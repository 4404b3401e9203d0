// varnel/shell/product_dialogs.cpp: the program's side of the About and What's new dialogs.
#include "varnel/shell/product_dialogs.h"

#include "about/about.h"
#include "update/site.h"
#include "varnel/app_state.h"
#include "varnel/skills/update_glue.h"
#include "whats_new/whats_new.h"

namespace varnel {

void build_about(ui::Context* ctx, App_State& app) {
    // The download page is the maker's fixed address, never one taken from a network reply.
    const about::Info info = about::about_info(varnel_version, update::latest_text(app.update),
                                               update::site_url("/varnel/"));
    const about::Build_Result result = about::build(ctx, &app.shell.about, info);
    if (!result.open_url.empty()) site_url_open(result.open_url);
    if (result.changed) app.shell.rebuild = true;
}

void build_whats_new(ui::Context* ctx, App_State& app) {
    const whats_new::Release release{"Varnel", varnel_version, whats_new::release_highlights()};
    const whats_new::Build_Result result = whats_new::build(ctx, &app.shell.whats_new, release);
    if (!result.open_url.empty()) site_url_open(result.open_url);
    if (result.changed) app.shell.rebuild = true;
}

}  // namespace varnel
