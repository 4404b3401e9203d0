// tests/markdown_view/md_view.cpp: md_view FILE OUT.bmp [WIDTH] [--dark] - parses a Markdown
// file, shows it through the Markdown view in a reader-like pane WIDTH logical pixels wide
// (720 by default) in the application's light or dark look, and writes the whole document as
// one picture. Pictures taller than 20,000 pixels are cut there, with a note on stderr.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "base/fs.h"
#include "renderer/surface.h"
#include "ui_fixture.h"
#include "varnel/prefs/appearance.h"
#include "varnel/prefs/palette.h"
#include "view_fixture.h"

namespace {

constexpr int64_t height_cap = 20000;
constexpr ui::Spacing_Size padding = ui::Spacing_Size::LG;

ui::Theme app_theme(bool dark) {
    const ui::System_Appearance a = dark ? ui::System_Appearance::Dark : ui::System_Appearance::Light;
    ui::Theme t = varnel::theme_from_aurora(varnel::palette_derive(varnel::palette_seed(dark ? "dark" : "light", a)));
    t.bg_app = t.bg_ui;  // reader panes sit on the UI surface, not on the window's backdrop
    return t;
}

// Two frames lay the pane out; a long document's heights are measured over the frames after
// them, which it asks for until every block is measured.
void settle(ui_test::Fixture& f, md_view_test::Shown& shown, ui::Spacing_Size pad) {
    const auto build = [&](ui::Context* ctx) { shown.build(ctx, pad); };
    f.steps(2, build);
    for (int n = 0; f.ui->frame_requested && n < 10000; n++) f.step(build);
}

int usage() {
    std::fprintf(stderr, "usage: md_view FILE OUT.bmp [WIDTH] [--dark]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    std::string_view file, out;
    int64_t width = 720;
    bool dark = false;
    for (int i = 1; i < argc; i++) {
        const std::string_view a = argv[i];
        if (a == "--dark") dark = true;
        else if (file.empty()) file = a;
        else if (out.empty()) out = a;
        else if (char* end = nullptr; (width = std::strtoll(argv[i], &end, 10)) < 100 || *end) {
            std::fprintf(stderr, "md_view: WIDTH must be a number of at least 100\n");
            return 2;
        }
    }
    if (file.empty() || out.empty()) return usage();
    std::string text;
    if (base::Error e = base::read_entire_file(file, &text)) {
        std::fprintf(stderr, "md_view: cannot read %.*s: %s\n", int(file.size()), file.data(), base::error_name(e).data());
        return 1;
    }
    if (text.size() > markdown::max_source_bytes) {
        std::fprintf(stderr, "md_view: %.*s is %zu bytes, over the parser's limit of %zu\n", int(file.size()),
                     file.data(), text.size(), markdown::max_source_bytes);
        return 1;
    }

    // The document's height at the width, then a picture as tall as the pane needs.
    int64_t height = 0;
    {
        ui_test::Fixture probe(width, 400);
        probe.ui->theme = app_theme(dark);
        md_view_test::Shown shown(text);
        settle(probe, shown, padding);
        height = shown.body->total + 2 * ui::theme_padding(probe.ui->theme, padding);
    }
    if (height > height_cap) {
        std::fprintf(stderr, "md_view: the document is %lld pixels tall; the picture shows the first %lld\n",
                     (long long)height, (long long)height_cap);
        height = height_cap;
    }
    ui_test::Fixture f(width, std::max<int64_t>(height, 1));
    f.ui->theme = app_theme(dark);
    md_view_test::Shown shown(text);
    settle(f, shown, padding);
    f.step([&](ui::Context* ctx) { shown.build(ctx, padding); }, {.raster = true});
    if (base::Error e = renderer::surface_save_bmp(f.surface, out)) {
        std::fprintf(stderr, "md_view: cannot write %.*s: %s\n", int(out.size()), out.data(), base::error_name(e).data());
        return 1;
    }
    return 0;
}
