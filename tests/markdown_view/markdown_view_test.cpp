// tests/markdown_view/markdown_view_test.cpp: the Markdown view on the headless toolkit fixture.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>

#include "ui_fixture.h"
#include "view_fixture.h"

namespace {

using markdown_view::Md_Document;
using md_view_test::Shown;
using ui_test::Fixture;

// The block index of an element keyed "b<index>", else -1.
int64_t block_of(const ui::Element* e) {
    if (e->key.size() < 2 || e->key[0] != 'b') return -1;
    char* end = nullptr;
    const std::string digits(e->key.substr(1));
    const long long n = std::strtoll(digits.c_str(), &end, 10);
    return *end ? -1 : n;
}

void walk(ui::Element* e, const std::function<void(ui::Element*)>& visit) {
    visit(e);
    for (ui::Element* c = e->children.head; c; c = c->node.next) walk(c, visit);
}

TEST(Markdown_View, Measured_Heights_Equal_Laid_Out_Heights) {
    for (int64_t width : {300, 520, 900}) {
        SCOPED_TRACE("width " + std::to_string(width));
        Fixture f(width, 4000);
        Shown shown(md_view_test::fixture_text("markdown/view-all.md"));
        f.steps(3, [&](ui::Context* ctx) { shown.build(ctx, ui::Spacing_Size::LG); });
        int64_t checked = 0;
        walk(shown.body, [&](ui::Element* e) {
            const int64_t b = block_of(e);
            if (b < 0 || shown.doc.blocks[size_t(b)].kind == markdown::Block_Kind::Table_Cell) return;
            EXPECT_EQ(ui::rect_height(e->bounds), shown.cache.heights[size_t(b)])
                << "block " << b << " " << markdown::block_kind_name(shown.doc.blocks[size_t(b)].kind);
            checked++;
        });
        EXPECT_GT(checked, 40);
        EXPECT_EQ(ui::rect_height(shown.body->bounds), shown.body->total);
    }
}

}  // namespace
