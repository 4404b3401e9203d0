// tests/varnel/shell/look_bench.cpp: timings of the application's look - appearance_apply when
// nothing changed (every build) and when the palette changes, the derivation alone and a
// value colour. Run by hand: target/bench/look_bench [ITERATIONS]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/ui/ui_fixture.h"
#include "varnel/app_state.h"
#include "varnel/shell/appearance.h"
#include "varnel/shell/palette.h"
#include "varnel/shell/value_colors.h"

namespace {

template <typename F>
void measure(const char* name, int iterations, F step) {
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < iterations; i++) step(i);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("%-36s %10.0f ns/op\n", name, seconds / iterations * 1e9);
}

}  // namespace

int main(int argc, char** argv) {
    const int iterations = argc > 1 ? std::atoi(argv[1]) : 20000;
    ui_test::Fixture fixture;
    varnel::App_State app;
    app.settings.value_colors_match = true;
    app.settings.appearance.light_palette = "solarized-light";
    measure("appearance_apply, nothing changed", iterations, [&](int) { varnel::appearance_apply(fixture.ui, app); });
    measure("appearance_apply, palette changed", iterations, [&](int i) {
        app.settings.appearance.light_palette = i % 2 ? "solarized-light" : "gruvbox-light";
        varnel::appearance_apply(fixture.ui, app);
    });
    const varnel::Aurora_Seed seed = varnel::palette_seed("dracula", ui::System_Appearance::Dark);
    volatile uint32_t sink = 0;
    measure("palette_derive", iterations, [&](int) { sink = sink + varnel::palette_derive(seed).ink; });
    std::string text = "tag-0000";
    measure("value_color", iterations, [&](int i) {
        text[4 + (i & 3)] = char('0' + i % 10);
        sink = sink + varnel::value_color(text, 0xFFFFFDFA);
    });
    return 0;
}
