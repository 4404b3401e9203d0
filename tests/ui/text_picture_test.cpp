// tests/ui/text_picture_test.cpp: the picture of the toolkit's text - a wrapped styled
// paragraph (bold, italic, code chips, a link, underline and strike, a search match and a
// mouse selection) and text fields with a placeholder, a selection, a pre-edit and a caret -
// in the dark and the light theme, one above the other in target/test-output/text.bmp.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>
#include <tuple>
#include <string>

#include "ui/context.h"
#include "ui/panel.h"
#include "ui/rich_label.h"
#include "ui/text_field.h"
#include "ui_fixture.h"

namespace {

using namespace ui;
using ui_test::Fixture;

constexpr int64_t picture_width = 720, picture_height = 440;

// A paragraph that wraps over four lines, with a style of each kind.
struct Paragraph {
    std::string text =
        "Varnel reads every task file and shows what blocks what. Run make test before you land, "
        "then read the contributing guide and the task reader's notes. Old flags like --legacy are gone; "
        "a matched word stands out, and a chip such as ui::text_lines_measure wraps with its padding intact.";
    std::vector<Rich_Span> spans;
    std::vector<std::string_view> links{"https://example.com/contributing"};
    Paragraph() {
        auto add = [&](std::string_view word, Rich_Style style) {
            const size_t at = text.find(word);
            spans.push_back({int64_t(at), int64_t(at + word.size()), style});
        };
        Rich_Style bold, code, link, italic, strike, match, under;
        bold.face = Rich_Face::Bold;
        code.face = Rich_Face::Code;
        code.chip = true;
        link.link = 1;
        link.ink = Rich_Ink::Link;
        link.decorations = {Rich_Decoration::Underline};
        italic.face = Rich_Face::Italic;
        strike.decorations = {Rich_Decoration::Strike};
        strike.ink = Rich_Ink::Low;
        match.fill = Rich_Fill::Match_Active;
        under.decorations = {Rich_Decoration::Underline};
        under.ink = Rich_Ink::Accent;
        add("every task file", bold);
        add("make test", code);
        add("contributing guide", link);
        add("task reader's notes", italic);
        add("Old flags like --legacy", strike);
        add("matched", match);
        add("stands out", under);
        add("ui::text_lines_measure wraps", code);
        std::sort(spans.begin(), spans.end(), [](const Rich_Span& a, const Rich_Span& b) { return a.start < b.start; });
    }
};

// The scene: the paragraph, then four fields in a column. Which one is focused and what it shows is scripted by
// `draw`.
struct Scene {
    Paragraph paragraph;
    Rich_Layout_Cache cache;
    std::string empty, selected = "Selected words in a field", composing = "Type ", caret = "The caret after this";
    void build(Context* ctx) {
        Panel* column = panel_make(ctx->root, "column", false, Spacing_Size::MD, Spacing_Size::LG);
        Element* holder = element_make(ctx, column, "");
        holder->control.get_width = [](Element*) -> int64_t { return 560; };
        holder->control.get_height = [](Element* e) { return element_height_for_width(e->children.head, 560); };
        const Rich_Text rich{.text = paragraph.text, .spans = paragraph.spans, .links = paragraph.links};
        rich_label_make(holder, "paragraph", rich, &cache);
        for (auto [key, value, placeholder] : {std::tuple{"empty", &empty, "Search tasks"},
                                               std::tuple{"selected", &selected, ""},
                                               std::tuple{"composing", &composing, ""},
                                               std::tuple{"caret", &caret, ""}}) {
            Text_Field* f = text_field_make(column, key, value, placeholder);
            f->control.get_width = [](Element*) -> int64_t { return 320; };
        }
    }
};

// Draws the scene in one theme. Each field is shown in the state the picture needs by
// focusing it in turn; the last frame shows the caret field focused, and the others keep
// what their own frames left (the pre-edit and the selection are drawn while focused, so
// those two are painted in a frame of their own and copied).
void draw(const Theme& theme, renderer::Surface* out, int64_t top) {
    Fixture f(picture_width, picture_height);
    f.ui->theme = theme;
    f.ui->motion_mode = Motion_Mode::Off;
    Scene scene;
    auto build = [&](Context* ctx) { scene.build(ctx); };
    auto id = [](const char* key) { return ui_test::id_path({"column", key}); };
    f.steps(2, build);
    // A mouse selection over the end of the first line and the start of the second.
    const std::string& text = scene.paragraph.text;
    f.ui->rich_selection = {ui_test::id_path({"column", "paragraph"}), int64_t(text.find("what blocks")),
                            int64_t(text.find("before you")), f.ui->frame};
    auto copy_rows = [&](uint64_t field_id) {
        const Rect b = f.element(field_id)->bounds;
        for (int64_t y = b.t - 4; y < b.b + 4; y++)
            std::memcpy(out->pixels + (top + y) * out->w, f.surface->pixels + y * f.surface->w,
                        size_t(f.surface->w) * 4);
    };
    // The selection: a word range, focused.
    f.ui->focused_id = id("selected");
    f.step(build);
    Text_Session* s = f.ui->text_sessions.find(id("selected"))->get();
    s->edit.selection[0] = 14;
    s->edit.selection[1] = 9;
    f.step(build, {.raster = true});
    std::memcpy(out->pixels + top * out->w, f.surface->pixels, size_t(f.surface->w * f.surface->h) * 4);
    // The pre-edit, with its highlighted range.
    f.ui->focused_id = id("composing");
    f.key(Key::End);
    f.step(build);
    f.composition("ni hao", 3, 3);  // a pinyin pre-edit, its last syllable highlighted
    f.step(build, {.raster = true});
    copy_rows(id("composing"));
    // The caret at the end of its field.
    f.ui->focused_id = id("caret");
    f.key(Key::End);
    f.steps(2, build, {.raster = true});
    copy_rows(id("caret"));
}

TEST(TextPicture, FieldsInBothThemes) {
    renderer::Surface* out = renderer::surface_create(picture_width, 2 * picture_height);
    ASSERT_NE(out, nullptr);
    draw(theme_default(), out, 0);
    draw(ui_test::light_theme(), out, picture_height);
    EXPECT_EQ(renderer::surface_save_bmp(out, Fixture::output_path("text.bmp")), 0);
    renderer::surface_destroy(out);
}

}  // namespace
