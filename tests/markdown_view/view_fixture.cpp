// tests/markdown_view/view_fixture.cpp: the shared pieces of the Markdown view's tests.
#include "view_fixture.h"

#include <cstdio>
#include <cstdlib>

#include "base/fs.h"
#include "ui/panel.h"

namespace md_view_test {

// The parse reads the member, which keeps the text for the object's whole life; the parameter has
// been moved from by then.
Shown::Shown(std::string text) : source(std::move(text)) {
    doc = markdown::parse(source);
    markdown_view::cache_init(&cache);
}

// Teardown runs in reverse of the constructor: the cache goes while the document is still alive.
Shown::~Shown() {
    markdown_view::cache_destroy(&cache);
    markdown::destroy(&doc);
}

void Shown::build(ui::Context* ctx, ui::Spacing_Size padding) {
    // Starting from a blank view keeps fields of the last build from leaking into this one. The
    // document and the cache are only pointed at, so they persist from frame to frame.
    view = markdown_view::View{};
    view.ctx = ctx;
    view.doc = &doc;
    view.cache = &cache;
    view.layouts = &cache.layouts;
    view.theme = have_theme ? theme : markdown_view::theme_default(ctx);
    view.filter = filter;
    view.filter_stamp = filter_stamp;
    view.code_link = code_link;
    view.marks = marks;
    view.user = user;
    scroll = ui::scroll_view_make(ctx->root, "pane", {ui::Scroll_Axis::Vertical}, ui::Scroll_Bar_Policy::Overlay);
    ui::Panel* panel = ui::panel_make(scroll, "panel", false, ui::Spacing_Size::None, padding);
    panel->flags.add(ui::Element_Flag::H_Fill);
    body = markdown_view::build_document(&view, panel, scroll);
}

std::string fixture_text(std::string_view relative) {
    std::string text;
    const std::string path = std::string(VARNEL_FIXTURES) + "/" + std::string(relative);
    // A missing fixture ends the whole test process, so no test goes on with an empty text.
    if (base::read_entire_file(path, &text) != 0) {
        std::fprintf(stderr, "cannot read %s\n", path.c_str());
        std::abort();
    }
    return text;
}

}  // namespace md_view_test
