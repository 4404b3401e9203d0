// tests/varnel/overview/home_pictures.cpp: home_pictures OUT_DIR [SCALE] - draws Home over the demo
// projects (set on today) in the light and the dark look: the whole page at 1280 and at 859
// logical pixels (two columns and one), the running, recent and projects sections alone, and
// the statistics card alone for every scope of its select, as BMPs in OUT_DIR. For looking at; run by hand.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "base/format.h"
#include "renderer/renderer.h"
#include "renderer/surface.h"
#include "tests/varnel/overview/home_find.h"
#include "tests/varnel/shell/shell_fixture.h"
#include "ui/context.h"
#include "ui/paint.h"
#include "varnel/overview/stats.h"
#include "varnel/shell/app_build.h"
#include "varnel/shell/render_config.h"
#include "varnel/shell/window_build.h"
#include "varnel/store/dates.h"

namespace {

using namespace varnel;

// Holds one renderer and one UI context for several draws of the same look. `app` is a reference,
// so it must outlive the Picture, and changes made to it between draws show in the next one.
struct Picture {
    App_State& app;
    float scale;
    renderer::Context renderer;
    ui::Context ctx;

    // The UI context keeps to the renderer it is given, so the renderer is set up and scaled
    // first; the destructor takes them down in reverse.
    Picture(App_State& a, float s) : app(a), scale(s) {
        renderer::context_init(&renderer, render_config({}, 0));
        renderer::set_scale(&renderer, scale);
        ui::context_init(&ctx, &renderer);
    }
    ~Picture() {
        ui::context_destroy(&ctx);
        renderer::context_destroy(&renderer);
    }

    // Draws the window at the size; with `crop` only that element's bounds (logical pixels)
    // are written.
    bool draw(int64_t width, int64_t height, const std::string& path, std::initializer_list<std::string_view> crop = {}) {
        // Sizes are logical and the surface is in pixels, rounded up so that a fractional scale
        // loses no edge: 859 at 1.5 is 1288.5, giving 1289.
        renderer::Surface* surface = renderer::surface_create(int64_t(std::ceil(double(width) * scale)),
                                                              int64_t(std::ceil(double(height) * scale)));
        renderer::Frame frame;
        // Each pass builds the window again in the same context, so what one build leaves there
        // reaches the next; only the result after the third is saved.
        for (int pass = 0; pass < 3; pass++) {
            renderer::begin(&renderer, &frame, surface);
            app_build(&ctx, app, {0, width, 0, height}, {}, title_height_default);
            ui::context_paint(&ctx, &frame);
            // home_bench leaves this call out to time frames without raster; here the pixels are
            // needed, as they are copied and saved below.
            renderer::end(&renderer, &frame);
        }
        renderer::Surface* out = surface;
        if (crop.size() > 0) {
            const ui::Element* e = home_test::home_at(&ctx, crop);
            if (!e) return false;
            // From logical to surface pixels, cut to whole ones: a left edge of 33 at scale 1.5 is
            // 49.5 and becomes 49.
            const int64_t l = int64_t(double(e->bounds.l) * scale), t = int64_t(double(e->bounds.t) * scale);
            const int64_t w = int64_t(double(ui::rect_width(e->bounds)) * scale);
            // An element may reach below the window, so the height stops at the surface's last
            // row: with 6800 rows and t = 6000, a height of 1200 becomes 800.
            const int64_t h = std::min<int64_t>(int64_t(double(ui::rect_height(e->bounds)) * scale), surface->h - t);
            out = renderer::surface_create(w, h);
            for (int64_t y = 0; y < h; y++)
                for (int64_t x = 0; x < w; x++) out->pixels[y * w + x] = surface->pixels[(t + y) * surface->w + l + x];
        }
        const bool ok = renderer::surface_save_bmp(out, path) == 0;
        // Without a crop `out` is the surface itself, which is released below and must not be
        // destroyed twice.
        if (out != surface) renderer::surface_destroy(out);
        renderer::frame_destroy(&frame);
        renderer::surface_destroy(surface);
        std::printf("%s\n", path.c_str());
        return ok;
    }
};

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: home_pictures OUT_DIR [SCALE]\n");
        return 2;
    }
    const std::string dir = argv[1];
    const float scale = argc > 2 ? std::strtof(argv[2], nullptr) : 2.0f;
    shell_test::Shell s(false);
    if (!store_tree::demo_projects(s.tree, "projects", date_today())) return 1;
    s.discover();
    s.app.views.view_mode = View_Mode::Home;
    s.app.settings.appearance.follow_system = false;
    // `&=` does not short-circuit, so one failed picture does not keep the later ones from being
    // drawn, but it still makes the exit code 1.
    bool ok = true;
    for (bool dark : {false, true}) {
        s.app.settings.appearance.manual_appearance = dark ? ui::System_Appearance::Dark : ui::System_Appearance::Light;
        const char* look = dark ? "dark" : "light";
        Picture picture(s.app, scale);
        // The scope loop below leaves the last scope selected; without this reset the dark pages
        // would show another scope than the light ones.
        s.app.overview.home.stats_scope = 0;
        ok &= picture.draw(1280, 3400, base::format("%s/home-%s.bmp", dir.c_str(), look));
        ok &= picture.draw(859, 5600, base::format("%s/home-859-%s.bmp", dir.c_str(), look));
        ok &= picture.draw(1280, 3400, base::format("%s/running-%s.bmp", dir.c_str(), look), {"running"});
        ok &= picture.draw(1280, 3400, base::format("%s/recent-%s.bmp", dir.c_str(), look), {"recent"});
        ok &= picture.draw(1280, 3400, base::format("%s/projects-%s.bmp", dir.c_str(), look), {"side", "projects"});
        // One picture per entry of the select, numbered by its index; a single project gives two
        // entries, so stats-0 and stats-1.
        const int64_t scopes = int64_t(stats_scope_options(s.app).labels.size());
        for (int64_t i = 0; i < scopes; i++) {
            s.app.overview.home.stats_scope = i;
            ok &= picture.draw(1280, 3400, base::format("%s/stats-%lld-%s.bmp", dir.c_str(), (long long)i, look),
                               {"side", "stats"});
        }
    }
    return ok ? 0 : 1;
}
