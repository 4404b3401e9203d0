// tests/ui/rich_label_test.cpp: rich labels over several frames on the headless fixture -
// the one selection (click, drag across lines, Shift+click, double click, select all,
// Escape, copy), links hit on their pieces only and activated, labels without a key, the
// selection kept on whole characters as the text shrinks, and painting rules (the 4-pixel
// reach past a line's end, alignment, long fragments, link focus).
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "ui/context.h"
#include "ui/panel.h"
#include "ui/rich_label.h"
#include "ui_fixture.h"

namespace {

using namespace ui;
using renderer::Command_Kind;
using ui_test::Fixture;

constexpr Modifiers ctrl{Modifier::Control};
constexpr Modifiers shift{Modifier::Shift};

// Labels in a column at (16, 16), `width` wide, in the monospaced Code block.
struct Page {
    Fixture f;
    Rich_Layout_Cache cache;
    std::string text, second_text = "another label";
    std::vector<Rich_Span> spans;
    // These are views, so the strings behind them must outlive the steps that use them; the tests
    // pass literals.
    std::vector<std::string_view> links;
    int64_t width = 200;
    bool keyed = true;
    Rich_Align align = Rich_Align::Left;
    bool second = false;
    bool nowrap = false;
    // Set again by each build, so it refers to the element of the latest frame. A label without a
    // key has id 0 and can be reached only through this pointer, not through live().
    Rich_Label* label = nullptr;
    // The box between the page and the label has an empty key and adds nothing to the path.
    uint64_t id = ui_test::id_path({"page", "label"});
    uint64_t second_id = ui_test::id_path({"page", "second"});

    explicit Page(std::string t) : text(std::move(t)) { cache.limit = 64; }
    // The layouts the labels point to belong to this cache, so no label may be used once it is
    // destroyed.
    ~Page() { rich_layout_cache_destroy(&cache); }

    void build(Context* ctx) {
        Panel* p = panel_make(ctx->root, "page", false, Spacing_Size::MD, Spacing_Size::LG);
        Element* box = element_make(ctx, p, "");
        // The callbacks below are lambdas without captures, so the width reaches them through a
        // static. It is shared by all pages and therefore set again at the start of each build.
        static int64_t box_width;
        box_width = width;
        box->control.get_width = [](Element*) { return box_width; };
        box->control.get_height = [](Element* e) { return element_height_for_width(e->children.head, box_width); };
        box->control.layout = [](Element* e) {
            for (Element* c = e->children.head; c; c = c->node.next)
                element_layout(c, {e->bounds.l, e->bounds.r, e->bounds.t, e->bounds.t + element_height_for_width(c, rect_width(e->bounds))});
        };
        const Rich_Text rich{.text = text, .spans = spans, .links = links, .block = Text_Style::Code};
        label = rich_label_make(box, keyed ? "label" : "", rich, &cache);
        label->align = align;
        label->nowrap = nowrap;
        if (second) rich_label_make(p, "second", Rich_Text{.text = second_text, .block = Text_Style::Code}, &cache);
    }
    void step(int n = 1) { f.steps(n, [this](Context* ctx) { build(ctx); }); }
    Rich_Label* live() { return static_cast<Rich_Label*>(f.element(id)); }
    const Rich_Selection& selection() { return f.ui->rich_selection; }
    // The window point of byte `at` on line k, half a line down.
    Point at(int64_t offset, size_t k = 0) {
        Rich_Label* l = live();
        const Rich_Layout* layout = l->layout;
        const Rich_Line& line = layout->lines[k];
        return {l->bounds.l + int64_t(std::lround(layout->x_at[size_t(offset)] - line.origin)),
                l->bounds.t + int64_t(k) * layout->line_height + layout->line_height / 2};
    }
    void click(Point p, Modifiers m = {}) {
        // The move puts the pointer at the point, with the same modifiers, before the button goes
        // down.
        f.move(p.x, p.y, m);
        f.press(p.x, p.y, Mouse_Button::Left, m);
        f.release(p.x, p.y, Mouse_Button::Left, m);
    }
};

TEST(RichLabel, DragSelectsAcrossLinesAndCopyTakesTheBytes) {
    Page page("first line of text\nsecond line here");
    page.step();
    ASSERT_EQ(page.live()->layout->lines.size(), 2u);
    const Point from = page.at(6), to = page.at(6, 1);
    page.f.press(from.x, from.y);
    page.f.move(to.x, to.y);
    page.f.release(to.x, to.y);
    page.step();
    EXPECT_EQ(page.selection().id, page.id);
    EXPECT_EQ(page.selection().anchor, 6);
    EXPECT_EQ(page.selection().focus, 25);
    EXPECT_EQ(page.f.ui->focused_id, page.id);
    page.f.key(Key::C, ctrl);
    page.step();
    EXPECT_EQ(page.f.clipboard.text, "line of text\nsecond");
    // Escape collapses; copying an empty selection leaves the clipboard alone.
    page.f.key(Key::Escape);
    page.f.key(Key::C, ctrl);
    page.step();
    EXPECT_EQ(page.selection().focus, page.selection().anchor);
    // Still the one copy from before: Escape was handled ahead of the second Ctrl+C in the same
    // step.
    EXPECT_EQ(page.f.clipboard.sets, 1);
    // Ctrl+A takes the whole text.
    page.f.key(Key::A, ctrl);
    page.step();
    EXPECT_EQ(page.selection().anchor, 0);
    EXPECT_EQ(page.selection().focus, int64_t(page.text.size()));
}

TEST(RichLabel, ShiftClickExtendsOnlyTheOwnersSelection) {
    Page page("alpha beta gamma");
    page.second = true;
    page.step();
    page.click(page.at(2));
    page.step();
    // A second on the clock keeps the next click from joining the last one as a double click,
    // which would select a word.
    page.f.advance(1);
    page.click(page.at(8), shift);
    page.step();
    EXPECT_EQ(page.selection().anchor, 2);
    EXPECT_EQ(page.selection().focus, 8);
    // In another label Shift+click starts a new selection there.
    Element* other = page.f.element(page.second_id);
    page.f.advance(1);
    page.click({other->bounds.l + 1, other->bounds.t + 4}, shift);
    page.step();
    EXPECT_EQ(page.selection().id, page.second_id);
    // The anchor must not be carried over from the first label, because its offsets belong to
    // another text.
    EXPECT_EQ(page.selection().anchor, page.selection().focus);
    // The selection goes with its label when that is not built.
    page.second = false;
    page.step(2);
    EXPECT_EQ(page.selection().id, 0u);
}

TEST(RichLabel, DoubleClickTakesTheWordAroundThePoint) {
    Page page("say hello_world2\u00b2 now, x");
    page.step();
    const Point p = page.at(8);
    page.click(p);
    // No time passes after the click above, so this press and release complete a double click
    // within one step.
    page.f.press(p.x, p.y);
    page.f.release(p.x, p.y);
    page.step();
    EXPECT_EQ(page.selection().anchor, 4);
    // "say " takes 4 bytes and "hello_world2" 12, which makes 16. The superscript two is 2 bytes
    // in UTF-8, so the word ends at 18.
    EXPECT_EQ(page.selection().focus, 18) << "letters, digits, the underscore and the superscript two";
}

TEST(RichLabel, ALinkIsHitOnlyOnItsPiecesAndActivates) {
    // "see the docs" wraps: "see the" on line 1 is the link's first piece, "docs" its second.
    Page page("to see the docs now");
    Rich_Style link;
    // Link numbers in a style count from 1, so 1 stands for links[0].
    link.link = 1;
    link.ink = Rich_Ink::Link;
    page.spans = {{3, 15, link}};
    page.links = {"https://example.com/docs"};
    page.step();
    const Rich_Layout* layout = page.live()->layout;
    // The 11 bytes "to see the " are measured at full width first. Making the label just that
    // wide, rounded up to whole pixels, moves "docs now" to the second line.
    const int64_t chars = int64_t(std::ceil(layout->x_at[11] - layout->x_at[0]));
    page.width = chars;
    page.step();
    // Changing the width gives a new layout, so the pointer has to be read again before its lines
    // are used.
    layout = page.live()->layout;
    ASSERT_EQ(layout->lines.size(), 2u);
    Rich_Link* l = page.live()->links[0];
    EXPECT_EQ(l->name, "see the docs");
    EXPECT_EQ(l->destination, "https://example.com/docs");
    // Inside the union box but on neither piece ("to" above, "now" below): the label.
    for (Point gap : {page.at(1, 0), page.at(17, 1)}) {
        EXPECT_TRUE(rect_contains(l->bounds, gap.x, gap.y)) << gap.x;
        EXPECT_EQ(element_find_by_point(page.f.ui->root, gap.x, gap.y), page.live()) << gap.x;
    }
    const Point piece = page.at(4, 0), piece2 = page.at(12, 1);
    EXPECT_EQ(element_find_by_point(page.f.ui->root, piece.x, piece.y), l);
    EXPECT_EQ(element_find_by_point(page.f.ui->root, piece2.x, piece2.y), l);
    page.click(piece2);
    page.step();
    // The event is looked up by the link's own id, so a click on the second piece reports the same
    // link as one on the first.
    Frame_Event* ev = context_event_take(page.f.ui, l->id, Frame_Event_Kind::Activated);
    EXPECT_NE(ev, nullptr);
    // Keyboard focus outlines each piece: two outlines.
    page.f.ui->focused_id = page.live()->links[0]->id;
    page.step();
    EXPECT_EQ(page.f.commands_of(Command_Kind::Rounded_Outline).size(), 2u);
}

TEST(RichLabel, ALabelWithoutAKeyTakesNoInputButItsLinksWork) {
    Page page("a link here");
    page.keyed = false;
    Rich_Style link;
    link.link = 1;
    page.spans = {{2, 6, link}};
    page.links = {"x"};
    page.step();
    Rich_Label* label = page.label;
    EXPECT_EQ(label->id, 0u);
    EXPECT_FALSE(label->selectable);
    EXPECT_EQ(label->input.mouse_down, nullptr);
    EXPECT_EQ(label->control.get_cursor(label), Cursor::Arrow);
    // Id and bounds are copied out here because the step after the click builds the elements anew.
    const uint64_t link_id = label->links[0]->id;
    EXPECT_NE(link_id, 0u);
    const Rect b = label->links[0]->bounds;
    page.f.click(b.l + 2, b.t + 2);
    page.step();
    EXPECT_NE(context_event_take(page.f.ui, link_id, Frame_Event_Kind::Activated), nullptr);
    // The click on the link must not start a selection, as a label without an id could not own
    // one.
    EXPECT_EQ(page.selection().id, 0u);
}

TEST(RichLabel, AShorterTextKeepsTheSelectionOnWholeCharacters) {
    Page page("abcdefg");
    page.step();
    page.f.ui->rich_selection = {page.id, 0, 4, page.f.ui->frame};
    page.f.ui->focused_id = page.id;
    page.text = "ab\u20ac\u20ac";  // offset 4 now lies inside the first euro sign
    page.step();
    // "ab" is 2 bytes and a euro sign is 3, so the first one covers bytes 2 to 4. Offset 4 moves
    // back to its start at 2, and the copy below then holds no broken character.
    EXPECT_EQ(page.selection().focus, 2);
    page.f.key(Key::C, ctrl);
    page.step();
    EXPECT_EQ(page.f.clipboard.text, "ab");
    // Past the end it stays at the end.
    page.f.ui->rich_selection = {page.id, 0, 99, page.f.ui->frame};
    page.step();
    // The text is 2 + 3 + 3 = 8 bytes long.
    EXPECT_EQ(page.selection().focus, 8);
}

TEST(RichLabel, TheSelectionReachesPastALineEndOnlyWhenItGoesOn) {
    Page page("one two\nthree");
    page.step();
    auto selection_rects = [&] {
        std::vector<renderer::Command> out;
        // Other solid rectangles are painted too, such as the window background, so the selection
        // is picked out by its colour.
        const Color bg = theme_selection_colors(page.f.ui->theme).background;
        for (const renderer::Command& c : page.f.commands_of(Command_Kind::Solid_Rect))
            if (c.primary_color == bg) out.push_back(c);
        return out;
    };
    // Bytes 4 to 7 are "two" and stop before the newline, so this width is the bare width of the
    // word.
    page.f.ui->rich_selection = {page.id, 4, 7, page.f.ui->frame};
    page.step();
    auto rects = selection_rects();
    ASSERT_EQ(rects.size(), 1u);
    const int64_t two = rects[0].width;
    page.f.ui->rich_selection = {page.id, 4, 10, page.f.ui->frame};
    page.step();
    rects = selection_rects();
    ASSERT_EQ(rects.size(), 2u);
    EXPECT_EQ(rects[0].width, two + 4);
}

TEST(RichLabel, CentredLinesShiftOnlyWhenNarrower) {
    Page page("wide enough line\nab");
    page.align = Rich_Align::Center;
    page.step();
    // The label is made as wide as its longest line, rounded up, so that line has less than a
    // pixel to spare and must stay at the left edge.
    page.width = int64_t(std::ceil(page.live()->layout->lines[0].width));
    page.step();
    const int64_t left = page.live()->bounds.l;
    // With -1 as the start value, a line that was never drawn fails the checks below.
    int64_t wide_x = -1, short_x = -1;
    for (const renderer::Command& c : page.f.commands_of(Command_Kind::Glyph_Run)) {
        if (c.text == "wide enough line") wide_x = c.x;
        if (c.text == "ab") short_x = c.x;
    }
    EXPECT_EQ(wide_x, left) << "as wide as the bounds: not shifted";
    // Centred, "ab" starts half its own width left of the middle; the 20 pixels leave room for
    // that half.
    EXPECT_GT(short_x, left + page.width / 2 - 20);
}

TEST(RichLabel, AFragmentLongerThanAGlyphRunIsStillDrawn) {
    // The repeated unit is 6 bytes, so the loop stops at 834 x 6 = 5004. As 4096 = 682 x 6 + 4
    // falls on the second byte of an accented letter, a plain cut at the limit would split a
    // character.
    std::string text;
    while (text.size() < 5000) text += "\u00e9t\u00e9 ";
    Page page(text);
    page.nowrap = true;
    page.step();
    bool drawn = false;
    for (const std::string& t : page.f.texts()) {
        // Shorter runs are passed over, and the flag makes sure that at least one long run was
        // checked.
        if (t.size() < 4000) continue;
        drawn = true;
        EXPECT_LE(t.size(), 4096u);
        EXPECT_TRUE(text.compare(0, t.size(), t) == 0);
        // In UTF-8 a byte of the form 10xxxxxx continues a character. The first byte left out must
        // not be one, and it exists because the text is longer than the 4096 bytes allowed above.
        EXPECT_NE(static_cast<unsigned char>(text[t.size()]) & 0xC0, 0x80u) << "cut before a character";
    }
    EXPECT_TRUE(drawn);
}

}  // namespace
