// tests/ui/ui_bench.cpp: build + layout + paint per frame, without the raster, of a tree of
// about 5,000 elements (a long scrolled list of rows with labels), alone and with a
// settings-like dialog of about 200 widgets on top (checkboxes, selects, tab groups and
// buttons). Run by hand: target/bench/ui_bench [frames]
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "base/clock.h"
#include "demo_tree.h"
#include "ui/button.h"
#include "ui/checkbox.h"
#include "ui/dialog.h"
#include "ui/label.h"
#include "ui/panel.h"
#include "ui/select.h"
#include "ui/tab.h"
#include "ui_fixture.h"

namespace {

constexpr int widget_rows = 45;  // 4 widgets a row, and 5 tab groups of 3: 200 widgets
constexpr int tab_groups = 5;

// The widgets are given pointers into these arrays, so one instance has to outlive every frame
// that builds the dialog.
struct Dialog_Values {
    std::array<bool, widget_rows> checks{};
    std::array<int64_t, widget_rows> choices{};
    std::array<int64_t, tab_groups> tabs{};
};

constexpr std::array<std::string_view, 4> choice_texts{"Off", "Text", "Pills", "Everything"};

// Walks the whole subtree and matches type names. Panels and other containers add 0 themselves,
// but their children are still visited.
int64_t widgets_in(ui::Element* e) {
    const std::string_view n = e->struct_name;
    int64_t own = n == "Checkbox" || n == "Select" || n == "Tab" || n == "Button" ? 1 : 0;
    for (ui::Element* c = e->children.head; c; c = c->node.next) own += widgets_in(c);
    return own;
}

// Runs inside every frame's build, after the list. Keys such as "check" may repeat because each
// row is a different parent; the rows and groups get numbered keys to stay distinct among their
// siblings.
void build_widget_dialog(ui::Context* ctx, Dialog_Values* v) {
    using namespace ui;
    Dialog_Result d = dialog_make(ctx, "settings", true, Dialog_Style::Centered, {760, 700}, {false, true, true});
    // Without a dialog element there is no parent for the widgets, so nothing is built.
    if (!d.dialog) return;
    Panel* body = panel_make(d.dialog, "body", false, Spacing_Size::XS, Spacing_Size::LG);
    Panel* tabs = panel_make(body, "tabs", true, Spacing_Size::SM);
    for (int g = 0; g < tab_groups; g++) {
        Tab_Group* group = tab_group_make(panel_make(tabs, frame_format(ctx, "group-%d", g), true), &v->tabs[size_t(g)]);
        tab_group_option_make(group, "folders", "Folders");
        tab_group_option_make(group, "appearance", "Appearance");
        tab_group_option_make(group, "general", "General");
    }
    for (int i = 0; i < widget_rows; i++) {
        Panel* row = panel_make(body, frame_format(ctx, "row-%d", i), true, Spacing_Size::MD);
        checkbox_make(row, "check", "Check for updates", &v->checks[size_t(i)]);
        select_make(row, "choice", choice_texts, &v->choices[size_t(i)]);
        button_make(row, "apply", "Apply", Button_Variant::Primary);
        button_make(row, "reset", "Reset", Button_Variant::Ghost);
    }
}

struct Figures {
    double median = 0, p90 = 0, min = 0;
};

// Each call makes its own fixture, so the two scenes share no UI state or arena peak. The window
// is 1280 x 760 at scale 2, a surface of 2560 x 1520 device pixels.
Figures run(int frames, bool dialog, int64_t* elements, int64_t* widgets, size_t* commands, int64_t* arena_kib) {
    ui_test::Fixture f(1280, 760, 2.0f);
    ui_test::Demo_Options options;
    options.rows = 1000;  // 5 elements a row
    // Turns off the demo tree's own dialog; the one measured here is added by the build lambda.
    options.dialog = false;
    Dialog_Values values;
    auto build = [&](ui::Context* ctx) {
        ui_test::build_demo(ctx, options);
        if (dialog) build_widget_dialog(ctx, &values);
    };
    std::vector<double> times;
    // Reserved up front so the vector does not reallocate between frames.
    times.reserve(size_t(frames));
    for (int i = 0; i < frames; i++) {
        // Scroll a little every frame, as a user reading down the list would.
        f.wheel(400, 400, 0, 40);
        // The clock starts after the wheel event is queued, so the time covers handling the event
        // but not creating it. The default step options leave out the raster and the extra
        // rebuilds.
        const int64_t start = base::monotonic_raw_ns();
        f.step(build);
        times.push_back(double(base::monotonic_raw_ns() - start) / 1e6);
    }
    // A lambda cannot name itself, so it receives itself as `self`. The return type is spelled out
    // because the recursive call comes before the first return. The counts describe the tree of
    // the last frame.
    auto count = [](auto&& self, const ui::Element* e) -> int64_t {
        int64_t n = 1;
        for (const ui::Element* c = e->children.head; c; c = c->node.next) n += self(self, c);
        return n;
    };
    *elements = count(count, f.ui->root);
    *widgets = widgets_in(f.ui->root);
    *commands = f.commands().size();
    *arena_kib = f.ui->element_arena_peak / 1024;
    std::sort(times.begin(), times.end());
    // Positions in the sorted times: 300 frames give times[150], times[270] and times[0]. At least
    // one frame is needed.
    return {times[times.size() / 2], times[times.size() * 9 / 10], times.front()};
}

}  // namespace

int main(int argc, char** argv) {
    const int frames = argc > 1 ? std::atoi(argv[1]) : 300;
    for (bool dialog : {false, true}) {
        int64_t elements = 0, widgets = 0, arena = 0;
        size_t commands = 0;
        const Figures t = run(frames, dialog, &elements, &widgets, &commands, &arena);
        // The casts to long long match %lld, since int64_t is plain long on some platforms.
        std::printf("ui_bench %s: %d frames, %lld elements, %lld widgets, %zu commands, arena peak %lld KiB\n",
                    dialog ? "list + dialog of widgets" : "list", frames, (long long)elements, (long long)widgets,
                    commands, (long long)arena);
        std::printf("  build + layout + paint per frame: median %.3f ms, p90 %.3f ms, min %.3f ms\n", t.median,
                    t.p90, t.min);
    }
    return 0;
}
