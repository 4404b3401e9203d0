// tests/markdown_view/view_fixture.h: what the Markdown view's tests, its picture tool and its
// benchmark share - the reader's layout values, a shown document (source, parsed document,
// cache) and the build of a reader-like pane: a vertical scroll view over a padded panel
// holding the document element.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "markdown/markdown.h"
#include "markdown_view/markdown_view.h"
#include "ui/context.h"
#include "ui/scroll.h"

namespace md_view_test {

struct Shown {
    std::string source;
    markdown::Document doc;
    markdown_view::Cache cache;
    markdown_view::Theme theme;
    bool have_theme = false;  // false: markdown_view::theme_default at every build
    markdown_view::Filter filter = nullptr;
    uint64_t filter_stamp = 0;
    markdown_view::Code_Link code_link = nullptr;
    markdown_view::Marks marks = nullptr;
    void* user = nullptr;

    // Filled by every build.
    markdown_view::View view;
    ui::Scroll_View* scroll = nullptr;
    markdown_view::Md_Document* body = nullptr;

    explicit Shown(std::string text);
    ~Shown();
    Shown(const Shown&) = delete;
    Shown& operator=(const Shown&) = delete;

    // The pane: the scroll view "pane" filling the root, the panel "panel" with `padding`
    // on every side, the document inside.
    void build(ui::Context* ctx, ui::Spacing_Size padding = ui::Spacing_Size::None);
};

// The text of a file under tests/fixtures.
std::string fixture_text(std::string_view relative);

}  // namespace md_view_test
