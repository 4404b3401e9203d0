// tests/varnel/shell/look_bench.cpp: timings of the application's look - appearance_apply when
// nothing changed (every build) and when the palette changes, the derivation alone and a
// value colour, and the frames (build, layout and paint, no raster) of the settings dialog on
// each page and of the About dialog's pages. Run by hand: target/bench/look_bench [ITERATIONS]
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "base/clock.h"
#include "tests/ui/ui_fixture.h"
#include "varnel/app_state.h"
#include "varnel/prefs/appearance.h"
#include "varnel/prefs/palette.h"
#include "varnel/prefs/value_colors.h"
#include "varnel/shell/product_dialogs.h"
#include "varnel/shell/settings_dialog.h"
#include "varnel/store/discovery.h"

namespace {

// Calls step with the index 0 to iterations - 1 and prints the mean, loop and call overhead
// included. 20000 calls in 0.01 s print as 500 ns/op.
template <typename F>
void measure(const char* name, int iterations, F step) {
    const int64_t start = base::monotonic_raw_ns();
    for (int i = 0; i < iterations; i++) step(i);
    const double seconds = double(base::monotonic_raw_ns() - start) / 1e9;
    std::printf("%-36s %10.0f ns/op\n", name, seconds / iterations * 1e9);
}

// The median frame of a build over `frames` frames after the opening fade.
template <typename Build>
void frame_median(const char* name, int frames, Build build) {
    // A fixture of its own for each measured page, so no interface state carries over from the
    // page measured before.
    ui_test::Fixture fixture(1280, 760);
    std::vector<double> times;
    for (int i = 0; i < frames + 20; i++) {
        const int64_t start = base::monotonic_raw_ns();
        fixture.step([&](ui::Context* ctx) { build(ctx); });
        // The first 20 steps run like the others but are not recorded, so 200 frames asked for
        // means 220 steps and 200 samples.
        if (i >= 20) times.push_back(double(base::monotonic_raw_ns() - start) / 1e6);
    }
    // Sorted, the front is the minimum and the middle index the median; with an even count it is
    // the upper of the two middle samples, index 100 of 200.
    std::sort(times.begin(), times.end());
    std::printf("%-36s %10.3f ms median frame (min %.3f)\n", name, times[times.size() / 2], times.front());
}

}  // namespace

int main(int argc, char** argv) {
    // The count applies to the measure calls only; the dialog pages below have fixed frame counts.
    const int iterations = argc > 1 ? std::atoi(argv[1]) : 20000;
    ui_test::Fixture fixture;
    varnel::App_State app;
    app.settings.value_colors_match = true;
    app.settings.appearance.light_palette = "solarized-light";
    // The settings stay as they are between calls, so any work of the first call is spread over
    // all iterations.
    measure("appearance_apply, nothing changed", iterations, [&](int) { varnel::appearance_apply(fixture.ui, app); });
    // Even steps set gruvbox-light and odd ones solarized-light. The palette set above is
    // solarized-light, so step 0 is already a change.
    measure("appearance_apply, palette changed", iterations, [&](int i) {
        app.settings.appearance.light_palette = i % 2 ? "solarized-light" : "gruvbox-light";
        varnel::appearance_apply(fixture.ui, app);
    });
    const varnel::Aurora_Seed seed = varnel::palette_seed("dracula", ui::System_Appearance::Dark);
    // Volatile, so that the compiler must keep each result's use and cannot drop the measured
    // calls.
    volatile uint32_t sink = 0;
    measure("palette_derive", iterations, [&](int) { sink = sink + varnel::palette_derive(seed).ink; });
    std::string text = "tag-0000";
    measure("value_color", iterations, [&](int i) {
        // Rewrites one of the four digits in place, indices 4 to 7, without allocating: step 13
        // writes '3' at index 5.
        text[4 + (i & 3)] = char('0' + i % 10);
        sink = sink + varnel::value_color(text, 0xFFFFFDFA);
    });
    const char* page_names[] = {"settings frame, Folders", "settings frame, Appearance", "settings frame, General"};
    // The tab number is both the index into page_names and the Settings_Tab value, so the names
    // must keep the enum's order.
    for (int tab = 0; tab < 3; tab++) {
        varnel::App_State dialog_app;
        dialog_app.store.discovery_roots = {{"/srv/projects", false}, {"/home/ada/src/varnel", true}};
        dialog_app.shell.settings_open = true;
        dialog_app.shell.settings_tab = varnel::Settings_Tab(tab);
        frame_median(page_names[tab], 200, [&](ui::Context* ctx) {
            varnel::appearance_apply(ctx, dialog_app);
            varnel::build_settings(ctx, dialog_app);
        });
    }
    for (bool licenses : {false, true}) {
        varnel::App_State about_app;
        about::open(&about_app.shell.about);
        // Set after about::open, so that the page chosen here stands whatever open puts in the
        // state.
        about_app.shell.about.licenses = licenses;
        frame_median(licenses ? "about frame, Licenses" : "about frame, main page", 50, [&](ui::Context* ctx) {
            varnel::appearance_apply(ctx, about_app);
            varnel::build_about(ctx, about_app);
        });
    }
    return 0;
}
