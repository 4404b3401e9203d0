// tests/markdown_view/markdown_view_test.cpp: the Markdown view on the headless toolkit
// fixture - measured against laid-out heights, the virtual build and its window, filters,
// a 1 MiB body within the frame arena, styled text and links, list markers, tables, the
// cache's validity, the first search match, the element types' edge cases and the md_view
// picture tool.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "base/fs.h"
#include "markdown_view/view_internal.h"
#include "ui/frame_array.h"
#include "ui/paint.h"
#include "ui/panel.h"
#include "ui/rich_label.h"
#include "ui_fixture.h"
#include "view_fixture.h"

namespace {

using markdown::Block_Kind;
using markdown_view::Md_Document;
using markdown_view::Md_Item;
using markdown_view::Md_Table;
using md_view_test::Shown;
using ui_test::Fixture;

// The block index of an element keyed "b<index>", else -1.
// The block an element was made for, from its key "b<index>" (or, with prefix 'c', the
// table cell of the markdown::cell_id).
int64_t block_of(const ui::Element* e, char prefix = 'b') {
    if (e->key.size() < 2 || e->key[0] != prefix) return -1;
    char* end = nullptr;
    const std::string digits(e->key.substr(1));
    const long long n = std::strtoll(digits.c_str(), &end, 10);
    return *end ? -1 : n;
}

void walk(ui::Element* e, const std::function<void(ui::Element*)>& visit) {
    visit(e);
    for (ui::Element* c = e->children.head; c; c = c->node.next) walk(c, visit);
}

template <typename T>
std::vector<T*> all_of(ui::Element* root, std::string_view struct_name) {
    std::vector<T*> out;
    walk(root, [&](ui::Element* e) {
        if (e->struct_name == struct_name) out.push_back(static_cast<T*>(e));
    });
    return out;
}

ui::Rich_Label* label_with(ui::Element* root, std::string_view text) {
    for (ui::Rich_Label* l : all_of<ui::Rich_Label>(root, "Rich_Label"))
        if (l->rich.text == text) return l;
    return nullptr;
}

// The top-level blocks built under the document element.
std::vector<int64_t> top_level_built(const Md_Document* d) {
    std::vector<int64_t> out;
    for (ui::Element* c = d->children.head; c; c = c->node.next) out.push_back(block_of(c));
    return out;
}

// The index of the n-th block of a kind.
int64_t nth_block(const markdown::Document& doc, Block_Kind kind, int n = 0) {
    for (size_t i = 0; i < doc.blocks.size(); i++)
        if (doc.blocks[i].kind == kind && n-- == 0) return int64_t(i);
    return -1;
}

std::string paragraphs(int n) {
    std::string s;
    for (int i = 0; i < n; i++) s += "Paragraph " + std::to_string(i) + " is here.\n\n";
    return s;
}

ui::Scroll_Session* pane_session(Fixture& f) { return ui::context_scroll_session(f.ui, ui_test::id_path({"pane"})); }

void scroll_to(Fixture& f, double y) {
    ui::Scroll_Session* s = pane_session(f);
    s->scroll_y = s->target_y = y;
}

TEST(Markdown_View, Measured_Heights_Equal_Laid_Out_Heights) {
    for (int64_t width : {300, 520, 900}) {
        SCOPED_TRACE("width " + std::to_string(width));
        Fixture f(width, 4000);
        Shown shown(md_view_test::fixture_text("markdown_view/view-all.md"));
        f.steps(3, [&](ui::Context* ctx) { shown.build(ctx, ui::Spacing_Size::LG); });
        std::set<Block_Kind> kinds;
        walk(shown.body, [&](ui::Element* e) {
            const int64_t b = block_of(e);
            if (b < 0 || shown.doc.blocks[size_t(b)].kind == Block_Kind::Table_Cell) return;
            kinds.insert(shown.doc.blocks[size_t(b)].kind);
            EXPECT_EQ(ui::rect_height(e->bounds), shown.cache.heights[size_t(b)])
                << "block " << b << " " << markdown::block_kind_name(shown.doc.blocks[size_t(b)].kind);
        });
        EXPECT_EQ(kinds.size(), 8u) << "headings, paragraphs, lists, items, quotes, code, tables and rules";
        EXPECT_EQ(ui::rect_height(shown.body->bounds), shown.body->total);
        // Inside a table the rows fill it to its last pixel: no band under the last row.
        for (Md_Table* t : all_of<Md_Table>(shown.body, "Md_Table")) {
            int64_t rows = 1;
            for (int64_t h : t->heights) rows += h;
            EXPECT_EQ(rows, ui::rect_height(t->bounds));
        }
    }
}

TEST(Markdown_View, From_The_First_Frame_Only_What_Meets_The_Window_Is_Built) {
    Fixture f(720, 600);
    Shown shown(paragraphs(200));
    std::vector<int64_t> totals;
    for (int frame = 0; frame < 3; frame++) {
        f.step([&](ui::Context* ctx) { shown.build(ctx); });
        totals.push_back(shown.body->total);
        const std::vector<int64_t> built = top_level_built(shown.body);
        ASSERT_FALSE(built.empty());
        EXPECT_LT(built.size(), 25u) << "frame " << frame;
        EXPECT_EQ(built.front(), 1);
        const size_t last = built.size() - 1;
        EXPECT_GE(shown.body->offsets[last] + shown.cache.heights[size_t(built[last])], 600);
    }
    EXPECT_EQ(totals[0], totals[1]);
    EXPECT_EQ(totals[1], totals[2]);
    EXPECT_EQ(totals[0], markdown_view::children_height(&shown.view, 0, 720, false));

    // In the middle the built blocks cover the viewport and little more.
    scroll_to(f, 3000);
    f.step([&](ui::Context* ctx) { shown.build(ctx); });
    const std::vector<int64_t> built = top_level_built(shown.body);
    ASSERT_FALSE(built.empty());
    EXPECT_LE(shown.body->offsets[0], 3000);
    EXPECT_GT(shown.body->offsets[0], 3000 - 100);
    const size_t last = built.size() - 1;
    EXPECT_GE(shown.body->offsets[last] + shown.cache.heights[size_t(built[last])], 3600);
    EXPECT_LT(shown.body->offsets[last], 3600 + 100);
    // Laid out where the whole document would put them.
    ui::Element* first = shown.body->children.head;
    EXPECT_EQ(first->bounds.t - shown.body->bounds.t, shown.body->offsets[0]);
}

TEST(Markdown_View, Blocks_Exactly_At_The_Window_Edges_Are_Not_Built) {
    Fixture f(720, 600);
    Shown shown(paragraphs(100));
    auto build = [&](ui::Context* ctx) { shown.build(ctx); };
    f.steps(2, build);
    const int64_t margin = 2 * shown.view.theme.body_line_height;
    // Paragraph k (block k) spans [start(k), start(k) + height) with a block gap between.
    const int64_t h = shown.cache.heights[1], gap = shown.view.theme.block_gap;
    auto start = [&](int64_t k) { return (k - 1) * (h + gap); };

    // The window's top at the end of block 20.
    scroll_to(f, double(start(20) + h + margin));
    f.step(build);
    std::vector<int64_t> built = top_level_built(shown.body);
    EXPECT_EQ(built.front(), 21);

    // The window's bottom at the start of block 60.
    scroll_to(f, double(start(60) - 600 - margin));
    f.step(build);
    built = top_level_built(shown.body);
    EXPECT_EQ(built.back(), 59);
}

// The filter hook of the tests: rejects the blocks listed in its user data.
bool reject_listed(const markdown::Document*, int64_t block, void* user) {
    const auto* rejected = static_cast<const std::set<int64_t>*>(user);
    return !rejected->count(block);
}

TEST(Markdown_View, Filtered_Blocks_Take_No_Space) {
    // The document without the rejected paragraph is the oracle: the next shown block gets the
    // gap rule against the heading before it.
    Fixture f(720, 600);
    Shown filtered("# Title\n\nfirst\n\nsecond\n\n## Next\n\nthird\n");
    std::set<int64_t> rejected{nth_block(filtered.doc, Block_Kind::Paragraph, 0)};
    filtered.filter = reject_listed;
    filtered.user = &rejected;
    Shown oracle("# Title\n\nsecond\n\n## Next\n\nthird\n");
    f.steps(2, [&](ui::Context* ctx) { filtered.build(ctx); });
    const Md_Document filtered_body = *filtered.body;
    const std::vector<int64_t> offsets(filtered_body.offsets.begin(), filtered_body.offsets.end());
    const std::vector<int64_t> built = top_level_built(filtered.body);
    f.steps(2, [&](ui::Context* ctx) { oracle.build(ctx); });
    EXPECT_EQ(filtered_body.total, oracle.body->total);
    EXPECT_EQ(offsets, std::vector<int64_t>(oracle.body->offsets.begin(), oracle.body->offsets.end()));
    EXPECT_EQ(built.size(), 4u);
    EXPECT_FALSE(std::count(built.begin(), built.end(), *rejected.begin()));
    EXPECT_EQ(offsets[1], filtered.cache.heights[1] + filtered.view.theme.heading_after);

    // Front matter is hidden unless asked for, and then a code box.
    Shown front("---\na: b\n---\ntext\n");
    f.steps(2, [&](ui::Context* ctx) { front.build(ctx); });
    EXPECT_EQ(top_level_built(front.body), std::vector<int64_t>{2});
    front.theme = markdown_view::theme_default(f.ui);
    front.theme.show_front_matter = true;
    front.have_theme = true;
    f.steps(2, [&](ui::Context* ctx) { front.build(ctx); });
    EXPECT_EQ(top_level_built(front.body), (std::vector<int64_t>{1, 2}));
    EXPECT_EQ(all_of<ui::Element>(front.body, "Md_Code_Box").size(), 1u);
}

// A filter that counts how often it is asked.
struct Counted_Filter {
    std::set<int64_t> rejected;
    int64_t asked = 0;
};
bool reject_counted(const markdown::Document*, int64_t block, void* user) {
    auto* f = static_cast<Counted_Filter*>(user);
    f->asked++;
    return !f->rejected.count(block);
}

TEST(Markdown_View, A_Stamped_Filter_Is_Asked_Again_Only_When_Its_Stamp_Changes) {
    // The unfiltered document is the oracle of where the blocks sit; a stamped filter places
    // them once and a scroll frame asks it nothing.
    Fixture f(720, 600), g(720, 600);
    Shown shown(paragraphs(300)), oracle(paragraphs(300));
    Counted_Filter counted;
    shown.filter = reject_counted;
    shown.user = &counted;
    shown.filter_stamp = 1;
    const auto both = [&](double y) {
        scroll_to(f, y);
        scroll_to(g, y);
        f.steps(2, [&](ui::Context* ctx) { shown.build(ctx); });
        g.steps(2, [&](ui::Context* ctx) { oracle.build(ctx); });
    };
    both(0);
    for (double y : {4000.0, 9000.0, 4000.0, 1e9}) {
        SCOPED_TRACE("scrolled to " + std::to_string(y));
        counted.asked = 0;
        both(y);
        EXPECT_EQ(counted.asked, 0);
        EXPECT_EQ(top_level_built(shown.body), top_level_built(oracle.body));
        EXPECT_EQ(std::vector<int64_t>(shown.body->offsets.begin(), shown.body->offsets.end()),
                  std::vector<int64_t>(oracle.body->offsets.begin(), oracle.body->offsets.end()));
    }

    // A new stamp asks again: a rejected paragraph and its gap leave the document.
    const int64_t h = shown.cache.heights[1], gap = shown.view.theme.block_gap, total = shown.body->total;
    counted.rejected = {2};
    shown.filter_stamp = 2;
    both(0);
    EXPECT_GT(counted.asked, 0);
    EXPECT_EQ(shown.body->total, total - h - gap);
    const std::vector<int64_t> built = top_level_built(shown.body);
    EXPECT_FALSE(std::count(built.begin(), built.end(), 2));

    // Without a stamp it is asked every frame.
    shown.filter_stamp = 0;
    both(0);
    counted.asked = 0;
    both(0);
    EXPECT_GT(counted.asked, 0);
}

TEST(Markdown_View, A_One_MiB_Body_Opens_And_Scrolls_Within_The_Frame_Arena) {
    std::string text;
    for (int i = 0; text.size() < 1024 * 1024; i++) text += "- [ ] item " + std::to_string(i) + " of it\n";
    Fixture f(720, 600);
    Shown shown(std::move(text));
    auto build = [&](ui::Context* ctx) { shown.build(ctx); };
    const int64_t list = nth_block(shown.doc, Block_Kind::List);
    const int64_t first_item = markdown::first_child(shown.doc, list);
    const int64_t last_item = markdown::last_child(shown.doc, list);
    auto built = [&](int64_t item) { return f.element(ui_test::id_path({"pane", "panel", "markdown", "b" + std::to_string(list), "b" + std::to_string(item)})) != nullptr; };

    f.steps(2, build);
    EXPECT_TRUE(built(first_item));
    EXPECT_FALSE(built(last_item));
    // To the end: the first frame asks beyond it, the layout clamps, the next builds the end.
    scroll_to(f, 1e9);
    f.steps(2, build);
    ui::Scroll_Session* s = pane_session(f);
    EXPECT_EQ(s->scroll_y, double(s->content_height - ui::rect_height(s->viewport)));
    EXPECT_TRUE(built(last_item));
    EXPECT_FALSE(built(first_item));
    scroll_to(f, 0);
    f.steps(2, build);
    EXPECT_TRUE(built(first_item));
    f.step(build);
    EXPECT_LT(f.ui->element_arena_peak, int64_t(ui::element_arena_commit)) << "a frame stays within one commit step";
    EXPECT_GT(shown.body->total, 50000 * shown.view.theme.body_line_height);
}

// Paragraphs of one source line that wrap to about two lines at the reader's measure, so
// that a height guessed from the source is half the measured one.
// A heading after every seventh, so that the blocks are not all apart by one gap.
std::string wrapping_paragraphs(int n) {
    std::string s;
    for (int i = 0; i < n; i++) {
        s += "Paragraph " + std::to_string(i) +
             " has enough words in one source line to wrap once at the reader's measure, and then some more.\n\n";
        if (i % 7 == 6) s += "## Heading " + std::to_string(i) + "\n\n";
    }
    return s;
}

// Paragraphs with a short table after every third: a table's rows are no blocks, yet the
// measuring steps count them, and they are measured with their table.
std::string paragraphs_and_tables(int n) {
    std::string s;
    for (int i = 0; i < n; i++) {
        s += "Paragraph " + std::to_string(i) +
             " has enough words in one source line to wrap once at the reader's measure, and then some more.\n\n";
        if (i % 3 == 2)
            s += "| Key | Value |\n|---|---|\n| k" + std::to_string(i) +
                 " | a value long enough to wrap in its column at the reader's measure, and then some more words |\n| b | c |\n\n";
    }
    return s;
}

// A body far longer than one frame's step measures, opened at `scroll_y` (beyond what the
// first step measures, as a restored place or a jump puts it): measured over frames, what
// is in view stays where it is, and once whole the heights are those of measuring it at once.
void measured_over_frames(const std::string& text, double scroll_y) {
    Fixture f(720, 600);
    Shown shown(text);
    auto build = [&](ui::Context* ctx) { shown.build(ctx); };
    auto measured = [&] { return std::count(shown.cache.measured.begin(), shown.cache.measured.end(), 1); };
    int64_t top_level = 0;
    for (int64_t c = markdown::first_child(shown.doc, 0); c >= 0; c = shown.doc.blocks[size_t(c)].next) top_level++;
    scroll_to(f, scroll_y);
    f.step(build);
    EXPECT_FALSE(markdown_view::heights_complete(&shown.cache));
    EXPECT_TRUE(f.ui->frame_requested) << "the rest is measured in the next frames";
    EXPECT_LT(measured(), top_level);
    const std::vector<int64_t> first_built = top_level_built(shown.body);
    ASSERT_FALSE(first_built.empty());
    EXPECT_LT(first_built.size(), 40u) << "a window's worth";
    EXPECT_GT(first_built.front(), int64_t(shown.doc.blocks.size()) * 3 / 4) << "where the view was put";
    for (int64_t b : first_built) EXPECT_EQ(shown.cache.measured[size_t(b)], 1) << "block " << b << " is shown measured";

    // Where the block at the view's top is drawn, frame after frame while the blocks above it
    // are measured.
    const ui::Rect viewport = pane_session(f)->viewport;
    auto shown_top = [&](int64_t block) -> std::optional<int64_t> {
        const ui::Element* e = f.element(ui_test::id_path({"pane", "panel", "markdown", "b" + std::to_string(block)}));
        return e ? std::optional<int64_t>(e->bounds.t) : std::nullopt;
    };
    int64_t anchor = -1;
    for (int64_t b : first_built)
        if (const auto t = shown_top(b); t && *t <= viewport.t + 20 && *t + shown.cache.heights[size_t(b)] > viewport.t) anchor = b;
    ASSERT_GE(anchor, 0);
    const int64_t anchor_top = *shown_top(anchor);
    int frames = 1;
    while (!markdown_view::heights_complete(&shown.cache) && frames < 100000) {
        f.step(build);
        frames++;
        const auto t = shown_top(anchor);
        ASSERT_TRUE(t) << "frame " << frames;
        EXPECT_EQ(*t, anchor_top) << "frame " << frames;
    }
    EXPECT_TRUE(markdown_view::heights_complete(&shown.cache));

    // Whole, the heights and the total are those of measuring every block at once.
    const int64_t width = std::min<int64_t>(shown.view.theme.measure, shown.cache.height_width);
    int64_t differing = 0;
    for (int64_t c = markdown::first_child(shown.doc, 0); c >= 0; c = shown.doc.blocks[size_t(c)].next)
        differing += shown.cache.heights[size_t(c)] != markdown_view::block_height(&shown.view, c, width);
    EXPECT_EQ(differing, 0);
    EXPECT_EQ(shown.body->total, markdown_view::children_height(&shown.view, 0, width, false));
    EXPECT_GT(shown.body->total, top_level * 2 * shown.view.theme.body_line_height) << "the paragraphs wrap";
    f.step(build);
    EXPECT_FALSE(f.ui->frame_requested);
}

TEST(Markdown_View, A_Long_Body_Is_Measured_Over_Frames_And_What_Is_In_View_Stays_Put) {
    measured_over_frames(wrapping_paragraphs(9000), 8700.0 * 37);
    SCOPED_TRACE("paragraphs and tables");
    measured_over_frames(paragraphs_and_tables(6000), 5700.0 * 37 + 1900.0 * 110);
}

// Where the items of a list sit by the measured heights, checked for every built item of
// the list element and of the lists built inside it; the built items of each list, by index.
void check_list_places(const Shown& shown, const ui::Element* stack, int64_t list, std::vector<int64_t>* built) {
    const markdown::Document& doc = shown.doc;
    const int64_t gap = doc.blocks[size_t(list)].tight ? shown.view.theme.tight_gap : shown.view.theme.block_gap;
    std::map<int64_t, int64_t> top_of;
    int64_t y = 0;
    for (int64_t i = markdown::first_child(doc, list); i >= 0; i = doc.blocks[size_t(i)].next) {
        top_of[i] = y;
        y += shown.cache.heights[size_t(i)] + gap;
    }
    EXPECT_EQ(ui::rect_height(stack->bounds), shown.cache.heights[size_t(list)]);
    for (ui::Element* c = stack->children.head; c; c = c->node.next) {
        if (c->struct_name != "Md_Item") continue;
        const int64_t item = block_of(c);
        built->push_back(item);
        EXPECT_EQ(c->bounds.t - stack->bounds.t, top_of.at(item)) << "item " << item;
        EXPECT_EQ(ui::rect_height(c->bounds), shown.cache.heights[size_t(item)]) << "item " << item;
        walk(c, [&](ui::Element* e) {
            const int64_t b = block_of(e);
            if (e == c || b < 0 || doc.blocks[size_t(b)].kind != Block_Kind::List) return;
            std::vector<int64_t> inner;
            check_list_places(shown, e, b, &inner);
        });
    }
}

TEST(Markdown_View, A_Long_List_Builds_Only_The_Items_Near_The_Window_Where_The_Whole_Puts_Them) {
    // Items of one and of several lines, and long lists nested in some of them.
    std::string text;
    for (int i = 0; i < 400; i++) {
        text += "- item " + std::to_string(i);
        if (i % 7 == 0) text += " with words enough to wrap over two lines and more in a pane this narrow, on and on";
        text += "\n";
        if (i % 100 == 5)
            for (int j = 0; j < 40; j++) text += "  - nested " + std::to_string(i) + "." + std::to_string(j) + "\n";
    }
    Fixture f(420, 600);
    Shown shown(text);
    const auto build = [&](ui::Context* ctx) { shown.build(ctx); };
    f.steps(2, build);
    const int64_t list = nth_block(shown.doc, Block_Kind::List);
    for (double y : {0.0, 2600.0, 7777.0, 1e9}) {
        SCOPED_TRACE("scrolled to " + std::to_string(y));
        scroll_to(f, y);
        f.steps(2, build);
        const ui::Element* stack = shown.body->children.head;
        ASSERT_NE(stack, nullptr);
        ASSERT_EQ(block_of(stack), list);
        std::vector<int64_t> built;
        check_list_places(shown, stack, list, &built);
        ASSERT_FALSE(built.empty());
        EXPECT_LT(built.size(), 40u);
        // The built items cover the pane.
        const ui::Element* first = nullptr;
        const ui::Element* last = nullptr;
        for (ui::Element* c = stack->children.head; c; c = c->node.next)
            if (c->struct_name == "Md_Item") {
                if (!first) first = c;
                last = c;
            }
        EXPECT_TRUE(first->bounds.t <= 0 || built.front() == markdown::first_child(shown.doc, list));
        EXPECT_TRUE(last->bounds.b >= 600 || built.back() == markdown::last_child(shown.doc, list));
    }
}

TEST(Markdown_View, A_Long_Table_Builds_Only_The_Rows_Near_The_Window_Where_The_Whole_Puts_Them) {
    std::string text = "| Row | Note |\n|---|---|\n";
    for (int i = 0; i < 300; i++)
        text += "| " + std::to_string(i) + " | " +
                (i % 5 == 0 ? "a note long enough to wrap over two lines and more in a pane this narrow" : "short") + " |\n";
    Fixture f(420, 600);
    Shown shown(text);
    const auto build = [&](ui::Context* ctx) { shown.build(ctx); };
    f.steps(2, build);
    const markdown::Document& doc = shown.doc;
    const int64_t table = nth_block(doc, Block_Kind::Table);
    std::map<int64_t, int64_t> top_of, row_of;  // by row, and each cell's row
    int64_t y = 0;
    const markdown::Table_Rows table_rows = markdown::table_rows(doc, table);
    const int64_t rows = int64_t(table_rows.size());
    const auto row_height = [&](int64_t r) { return markdown_view::table_row_height(&shown.cache, doc, table, r); };
    for (int64_t r = 0; r < rows; r++) {
        top_of[r] = y;
        y += row_height(r);
        for (const markdown::Row_Cell& c : table_rows[size_t(r)]) row_of[markdown::cell_id(doc, c)] = r;
    }
    EXPECT_EQ(y + 1, shown.cache.heights[size_t(table)]);
    for (double at : {0.0, 2500.0, 6000.0, 1e9}) {
        SCOPED_TRACE("scrolled to " + std::to_string(at));
        scroll_to(f, at);
        f.steps(2, build);
        const std::vector<Md_Table*> tables = all_of<Md_Table>(shown.body, "Md_Table");
        ASSERT_EQ(tables.size(), 1u);
        const Md_Table* t = tables[0];
        EXPECT_EQ(ui::rect_height(t->bounds), shown.cache.heights[size_t(table)]);
        EXPECT_EQ(t->row_total, rows);
        EXPECT_GT(t->rows, 0);
        EXPECT_LT(t->rows, 40);
        int64_t top = INT64_MAX, bottom = INT64_MIN;
        for (ui::Element* c = t->children.head; c; c = c->node.next) {
            const int64_t row = row_of.at(block_of(c, 'c'));
            EXPECT_EQ(c->bounds.t - t->bounds.t, top_of.at(row) + t->padding) << "cell " << block_of(c, 'c');
            top = std::min(top, t->bounds.t + top_of.at(row));
            bottom = std::max(bottom, t->bounds.t + top_of.at(row) + row_height(row));
        }
        // The built rows cover the pane, or reach the table's end.
        EXPECT_TRUE(top <= 0 || top == t->bounds.t);
        EXPECT_TRUE(bottom >= 600 || bottom == t->bounds.b - 1);
    }
}

// The code_link hook of the tests: names that end in ".md" resolve under "/root/".
struct Code_Links {
    int asked = 0;
    std::vector<std::string> kept;
};
bool resolve_md(std::string_view text, void* user, std::string_view* destination) {
    auto* links = static_cast<Code_Links*>(user);
    links->asked++;
    if (text.size() < 3 || text.substr(text.size() - 3) != ".md") return false;
    links->kept.reserve(16);
    links->kept.push_back("/root/" + std::string(text));
    *destination = links->kept.back();
    return true;
}

TEST(Markdown_View, Styled_Text_And_Link_Entries) {
    struct Case {
        const char* name;
        const char* markdown;
        std::function<void(const markdown_view::View&, const markdown::Document&, const Code_Links&)> check;
    };
    using ui::Rich_Face;
    const auto leaf = [](markdown_view::View v, const markdown::Document& doc, Block_Kind kind) {
        const int64_t b = nth_block(doc, kind);
        const markdown_view::Leaf_Style s = markdown_view::leaf_style(&v, doc.blocks[size_t(b)]);
        return markdown_view::rich_for(&v, b, s.style, s.bold, s.low);
    };
    const Case cases[] = {
        {"plain text has no runs", "Just plain words here.",
         [&](const auto& v, const auto& doc, const auto&) {
             const ui::Rich_Text r = leaf(v, doc, Block_Kind::Paragraph);
             EXPECT_TRUE(r.spans.empty());
             EXPECT_EQ(r.line_height, v.theme.body_line_height);
         }},
        {"two spans of one link share its entry, a second link to the same place gets its own",
         "[a *b* c](x) and [d](x)",
         [&](const auto& v, const auto& doc, const auto&) {
             const ui::Rich_Text r = leaf(v, doc, Block_Kind::Paragraph);
             ASSERT_EQ(r.links.size(), 2u);
             EXPECT_EQ(r.links[0], "x");
             EXPECT_EQ(r.links[1], "x");
             int first = 0, second = 0;
             for (const ui::Rich_Span& s : r.spans) {
                 first += s.style.link == 1;
                 second += s.style.link == 2;
                 EXPECT_EQ(s.style.ink, ui::Rich_Ink::Link);
                 EXPECT_TRUE(s.style.decorations.has(ui::Rich_Decoration::Underline));
             }
             EXPECT_EQ(first, 3);
             EXPECT_EQ(second, 1);
         }},
        {"a resolved code span is an underlined code link; inside a link the hook is not asked",
         "`notes.md`, `plain` and [`other.md`](y)",
         [&](const auto& v, const auto& doc, const auto& links) {
             const ui::Rich_Text r = leaf(v, doc, Block_Kind::Paragraph);
             EXPECT_EQ(links.asked, 2);
             ASSERT_EQ(r.links.size(), 2u);
             EXPECT_EQ(r.links[0], "/root/notes.md");
             EXPECT_EQ(r.links[1], "y");
             const ui::Rich_Style& code = r.spans[0].style;
             EXPECT_EQ(code.face, Rich_Face::Code);
             EXPECT_TRUE(code.chip);
             EXPECT_EQ(code.link, 1);
             EXPECT_EQ(code.ink, ui::Rich_Ink::Link);
             EXPECT_TRUE(code.decorations.has(ui::Rich_Decoration::Underline));
             EXPECT_EQ(r.spans[1].style.link, 0) << "`plain` stays plain code";
         }},
        {"an image is its alternative text in italics, linked to its source", "see ![the board](board.png)",
         [&](const auto& v, const auto& doc, const auto&) {
             const ui::Rich_Text r = leaf(v, doc, Block_Kind::Paragraph);
             ASSERT_EQ(r.spans.size(), 1u);
             EXPECT_EQ(r.spans[0].style.face, Rich_Face::Italic);
             ASSERT_EQ(r.links.size(), 1u);
             EXPECT_EQ(r.links[0], "board.png");
         }},
        {"strong emphasis in a bold heading is bold italic; code there is bold code", "### A ***b*** `c` ~~d~~",
         [&](const auto& v, const auto& doc, const auto&) {
             const ui::Rich_Text r = leaf(v, doc, Block_Kind::Heading);
             ASSERT_EQ(r.spans.size(), 6u) << "the gaps of a bold text are bold runs";
             EXPECT_EQ(r.spans[0].style.face, Rich_Face::Bold);
             EXPECT_EQ(r.spans[1].style.face, Rich_Face::Bold_Italic);
             EXPECT_EQ(r.spans[3].style.face, Rich_Face::Code_Bold);
             EXPECT_TRUE(r.spans[5].style.decorations.has(ui::Rich_Decoration::Strike));
             EXPECT_EQ(r.spans[0].style.ink, ui::Rich_Ink::Text);
         }},
        {"a heading of level 5 is one bold run in the low ink", "##### Five",
         [&](const auto& v, const auto& doc, const auto&) {
             const ui::Rich_Text r = leaf(v, doc, Block_Kind::Heading);
             ASSERT_EQ(r.spans.size(), 1u);
             EXPECT_EQ(r.spans[0].start, 0);
             EXPECT_EQ(r.spans[0].end, 4);
             EXPECT_EQ(r.spans[0].style.face, Rich_Face::Bold);
             EXPECT_EQ(r.spans[0].style.ink, ui::Rich_Ink::Low);
             EXPECT_EQ(r.block, ui::Text_Style::Body);
         }},
        {"a level-1 heading takes its style and its own line height", "# One",
         [&](const auto& v, const auto& doc, const auto&) {
             const ui::Rich_Text r = leaf(v, doc, Block_Kind::Heading);
             EXPECT_EQ(r.block, ui::Text_Style::Heading);
             EXPECT_EQ(r.line_height, 0);
             EXPECT_TRUE(r.spans.empty());
         }},
        {"a header cell is one bold run", "| Head |\n|---|\n| cell |",
         [&](const auto& v, const auto& doc, const auto&) {
             ASSERT_EQ(doc.blocks[1].kind, Block_Kind::Table);
             const int64_t cell = markdown::cell_id(doc, markdown::table_rows(doc, 1)[0][0]);
             markdown_view::View copy = v;
             const ui::Rich_Text r = markdown_view::rich_for(&copy, cell, ui::Text_Style::Body, true, false);
             ASSERT_EQ(r.spans.size(), 1u);
             EXPECT_EQ(r.spans[0].end, 4);
             EXPECT_EQ(r.spans[0].style.face, Rich_Face::Bold);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f(400, 200);
        Shown shown(c.markdown);
        Code_Links links;
        shown.code_link = resolve_md;
        shown.user = &links;
        f.step([&](ui::Context* ctx) {
            shown.build(ctx);
            links.asked = 0;
            c.check(shown.view, shown.doc, links);
        });
    }
}

TEST(Markdown_View, Links_Are_Reported_Not_Opened) {
    Fixture f(720, 300);
    Shown shown("Read [the notes](docs/notes.md \"Layout notes\") or [the site](https://example.com).\n");
    auto build = [&](ui::Context* ctx) { shown.build(ctx); };
    f.steps(2, build);
    ui::Rich_Label* label = all_of<ui::Rich_Label>(shown.body, "Rich_Label").at(0);
    ASSERT_EQ(label->links.size(), 2u);
    const ui::Rect a = label->links[0]->bounds, b = label->links[1]->bounds;
    f.click((a.l + a.r) / 2, (a.t + a.b) / 2);
    f.step(build);
    f.step(build);
    EXPECT_TRUE(shown.view.link_activated);
    EXPECT_EQ(shown.view.link_destination, "docs/notes.md");
    EXPECT_EQ(shown.view.link_title, "Layout notes");
    EXPECT_EQ(shown.view.link_block, 1);
    f.step(build);
    EXPECT_FALSE(shown.view.link_activated) << "an activation is reported once";

    // Two activations in one frame: the first is recorded, both are consumed.
    f.click((b.l + b.r) / 2, (b.t + b.b) / 2);
    f.click((a.l + a.r) / 2, (a.t + a.b) / 2);
    f.step(build);
    f.step([&](ui::Context* ctx) {
        shown.build(ctx);
        int activations = 0;
        for (const ui::Frame_Event& ev : ctx->events)
            if (ev.kind == ui::Frame_Event_Kind::Activated) {
                activations++;
                EXPECT_TRUE(ev.consumed);
            }
        EXPECT_EQ(activations, 2);
    });
    EXPECT_TRUE(shown.view.link_activated);
    EXPECT_EQ(shown.view.link_destination, "docs/notes.md") << "the first link of the build";
    EXPECT_EQ(f.clipboard.sets, 0) << "the view copies nothing";
}

TEST(Markdown_View, List_Markers) {
    Fixture f(720, 800);
    Shown shown(
        "7. seven\n8. eight\n\n"
        "1. [x] done\n2. [ ] open\n\n"
        "- a\n  - b\n    - c\n      - d\n\n"
        "98. a\n99. b\n100. c\n\n"
        "- ***\n");
    f.steps(3, [&](ui::Context* ctx) { shown.build(ctx); });
    std::vector<Md_Item*> items = all_of<Md_Item>(shown.body, "Md_Item");
    ASSERT_EQ(items.size(), 12u);
    EXPECT_EQ(items[0]->marker, "7.");
    EXPECT_EQ(items[1]->marker, "8.");
    // Task items in an ordered list show their box and no number.
    EXPECT_EQ(items[2]->task, markdown::Task_State::Done);
    EXPECT_EQ(items[2]->marker, "");
    EXPECT_EQ(items[3]->task, markdown::Task_State::Open);
    EXPECT_GE(items[2]->marker_width, markdown_view::task_marker_least);
    // Depths past the third keep the third's bullet.
    EXPECT_EQ(items[4]->depth, 1);
    EXPECT_EQ(items[5]->depth, 2);
    EXPECT_EQ(items[6]->depth, 3);
    EXPECT_EQ(items[7]->depth, 3);
    // A list into the hundreds gets a marker column as wide as its widest number.
    int64_t widest = shown.view.theme.marker_width;
    for (const char* m : {"98.", "99.", "100."})
        widest = std::max(widest, ui::text_size_styled(f.ui, ui::Text_Style::Body, m).width);
    EXPECT_GT(widest, shown.view.theme.marker_width);
    for (int i = 8; i < 11; i++) EXPECT_EQ(items[size_t(i)]->marker_width, widest);
    // An item shorter than one body line still takes one.
    EXPECT_EQ(ui::rect_height(items[11]->bounds), shown.view.theme.body_line_height);

    // The done box is filled with a check mark and has no outline; the open one is an outline.
    const ui::Theme& t = f.ui->theme;
    int filled = 0, outlined = 0, checks = 0;
    for (const renderer::Command& c : f.commands()) {
        if (c.kind == renderer::Command_Kind::Rounded_Rect && c.primary_color == t.accent_solid && c.width == 14) filled++;
        if (c.kind == renderer::Command_Kind::Rounded_Outline && c.primary_color == t.border_hover) outlined++;
        if (c.kind == renderer::Command_Kind::Path_Stroke && c.primary_color == t.accent_text) checks++;
    }
    EXPECT_EQ(filled, 1);
    EXPECT_EQ(checks, 1);
    EXPECT_EQ(outlined, 1);
}

TEST(Markdown_View, Table_Widths) {
    using markdown_view::Column_Width;
    struct Case {
        const char* name;
        int64_t width;
        std::vector<int64_t> expected;
    };
    const std::vector<Column_Width> columns{{100, 40}, {60, 60}, {200, 50}};  // N 360, M 150
    const Case cases[] = {
        {"wide enough: natural widths", 400, {100, 60, 200}},
        {"exactly natural", 360, {100, 60, 200}},
        {"narrower than the minimum: minimum widths", 120, {40, 60, 50}},
        {"exactly minimum", 150, {40, 60, 50}},
        {"in between: interpolated and truncated", 255, {70, 60, 125}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<int64_t> out(3);
        markdown_view::table_fit(columns, c.width, out);
        EXPECT_EQ(out, c.expected);
    }
    std::vector<int64_t> same(1);
    markdown_view::table_fit(std::vector<Column_Width>{{30, 30}}, 10, same);
    EXPECT_EQ(same[0], 30) << "natural equal to minimum";

    // In the view: a narrow table keeps its natural widths and its outline ends at its last
    // column; a table wider than the view keeps its minimum widths and scrolls sideways.
    Fixture f(420, 800);
    Shown shown(
        "| a | b |\n|---|---|\n| 1 | 2 |\n\n"
        "| first column | second column | third column |\n|---|---|---|\n"
        "| extraordinarily | incomprehensibilities | characteristically |\n");
    f.steps(3, [&](ui::Context* ctx) { shown.build(ctx); });
    std::vector<Md_Table*> tables = all_of<Md_Table>(shown.body, "Md_Table");
    ASSERT_EQ(tables.size(), 2u);
    for (int c = 0; c < 2; c++) EXPECT_EQ(tables[0]->widths[size_t(c)], markdown_view::column_widths(tables[0], c).natural);
    int64_t narrow = 0;
    for (int64_t w : tables[0]->widths) narrow += w;
    EXPECT_LT(narrow, 420);
    bool outline_at_last_column = false;
    for (const renderer::Command& c : f.commands())
        if (c.kind == renderer::Command_Kind::Rounded_Outline && c.x == tables[0]->bounds.l + 1 && c.width == narrow - 2)
            outline_at_last_column = true;
    EXPECT_TRUE(outline_at_last_column);

    int64_t wide = 0;
    for (int c = 0; c < 3; c++) {
        EXPECT_EQ(tables[1]->widths[size_t(c)], markdown_view::column_widths(tables[1], c).minimum);
        wide += tables[1]->widths[size_t(c)];
    }
    const ui::Scroll_Session* s = ui::context_scroll_session(f.ui, tables[1]->parent->id);
    EXPECT_GT(wide, ui::rect_width(s->viewport));
    EXPECT_EQ(s->content_width, wide) << "the view scrolls exactly over the table";
    EXPECT_TRUE(s->overflow_x);
}

TEST(Markdown_View, Cached_Heights_Follow_Width_Theme_And_Fonts) {
    Fixture f(500, 600);
    Shown shown(paragraphs(3));
    markdown_view::View& v = shown.view;
    f.step([&](ui::Context* ctx) { shown.build(ctx); });
    const int64_t measured = shown.cache.heights[1];
    struct Case {
        const char* name;
        std::function<void()> change;
        bool measured_again;
    };
    const Case cases[] = {
        {"nothing changed", [] {}, false},
        {"a width above the measure", [&] { shown.cache.height_width = 1000; }, false},
        {"another width within the measure", [&] { shown.cache.height_width = 500; }, true},
        {"only the body leading", [&] { v.theme.body_leading += 0.1f; }, true},
        {"the toolkit's font sizes", [&] { f.ui->theme.font_size[3] += 1; }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        markdown_view::heights_ensure(&v, &shown.cache, 700);
        c.change();
        shown.cache.heights[1] = -1;  // poisoned: stays unless measured again
        markdown_view::heights_ensure(&v, &shown.cache, 700);
        EXPECT_EQ(shown.cache.heights[1] != -1, c.measured_again);
    }
    EXPECT_GT(measured, 0);

    // A resized pane asks for another frame, which measures at the new width.
    const int64_t before = shown.cache.height_width;
    f.step([&](ui::Context* ctx) { shown.build(ctx, ui::Spacing_Size::XL); });
    EXPECT_TRUE(f.ui->frame_requested);
    f.step([&](ui::Context* ctx) { shown.build(ctx, ui::Spacing_Size::XL); });
    EXPECT_NE(shown.cache.height_width, before);
    EXPECT_EQ(shown.cache.height_width, ui::rect_width(shown.body->bounds));
}

TEST(Markdown_View, Quotes_Code_And_Elements) {
    Fixture f(720, 4000);
    Shown shown(md_view_test::fixture_text("markdown_view/view-all.md"));
    f.steps(3, [&](ui::Context* ctx) { shown.build(ctx); });
    // A quote inside a list item is low ink; the paragraph after it is not.
    ASSERT_TRUE(label_with(shown.body, "low ink inside the quote"));
    EXPECT_TRUE(label_with(shown.body, "low ink inside the quote")->low);
    EXPECT_FALSE(label_with(shown.body, "and normal ink after it")->low);
    // Code boxes are named after their info string, or "Code".
    std::vector<std::string_view> names;
    for (ui::Element* box : all_of<ui::Element>(shown.body, "Md_Code_Box")) names.push_back(box->children.head->inspect_name);
    EXPECT_EQ(names, (std::vector<std::string_view>{"cpp", "Code"}));

    f.step([&](ui::Context* ctx) {
        // A code box narrower than its padding lays its child out as an empty rectangle.
        auto* box = markdown_view::md_code_box_make(ctx->root, "box", 10);
        ui::Element* child = ui::element_make(ctx, box, "child");
        ui::element_layout(box, {100, 115, 50, 90});
        EXPECT_EQ(child->bounds, (ui::Rect{100, 100, 50, 50}));
        // A document element stacks its children until the virtual build, then reports its total.
        auto* doc = markdown_view::md_document_make(ctx->root, "doc", 0);
        markdown_view::md_space_make(doc, "a", 10);
        markdown_view::md_space_make(doc, "b", 20);
        EXPECT_EQ(ui::element_height_for_width(doc, 300), 30);
        static int64_t offsets[2] = {0, 60};
        doc->offsets = offsets;
        doc->has_offsets = true;
        doc->total = 99;
        EXPECT_EQ(ui::element_height_for_width(doc, 300), 99);
    });
}

// The marks hook of the tests: every "needle" in a text.
std::span<const ui::Rich_Range> needles(const void*, int64_t, std::string_view text, void*, ui::Context* ctx) {
    ui::Frame_Array<ui::Rich_Range> out;
    for (size_t at = text.find("needle"); at != std::string_view::npos; at = text.find("needle", at + 1)) {
        ui::frame_array_push(ctx, &out, ui::Rich_Range{int64_t(at), int64_t(at + 6)});
    }
    return out.span();
}

TEST(Markdown_View, The_First_Match_Is_Found_Beyond_The_Built_Blocks) {
    Fixture f(720, 600);
    Shown shown(paragraphs(150) + "- an item\n- with the needle in it\n\n" + paragraphs(20));
    shown.marks = needles;
    auto build = [&](ui::Context* ctx) { shown.build(ctx); };
    f.steps(2, build);
    const int64_t top = markdown_view::first_mark_top(&shown.view, shown.body);
    EXPECT_EQ(top, 150 * (shown.cache.heights[1] + shown.view.theme.block_gap)) << "the list after 150 paragraphs";
    auto marked_label = [&] {
        for (ui::Rich_Label* l : all_of<ui::Rich_Label>(shown.body, "Rich_Label"))
            for (const ui::Rich_Span& s : l->rich.spans)
                if (s.style.fill == ui::Rich_Fill::Match) return l;
        return static_cast<ui::Rich_Label*>(nullptr);
    };
    EXPECT_EQ(marked_label(), nullptr) << "far below the window: not built";
    scroll_to(f, double(top));
    f.step(build);
    ui::Rich_Label* found = marked_label();
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->rich.text, "with the needle in it");

    shown.marks = nullptr;
    f.step(build);
    EXPECT_EQ(markdown_view::first_mark_top(&shown.view, shown.body), -1) << "no hook";
    Shown none(paragraphs(5));
    none.marks = needles;
    f.steps(2, [&](ui::Context* ctx) { none.build(ctx); });
    EXPECT_EQ(markdown_view::first_mark_top(&none.view, none.body), -1) << "no match";
    // A match in a table's cell (cells and rows are no blocks) is found by its table.
    Shown table(paragraphs(150) + "| a | b |\n|---|---|\n| c | d |\n| e | with the needle |\n\n" + paragraphs(20));
    table.marks = needles;
    f.steps(2, [&](ui::Context* ctx) { table.build(ctx); });
    EXPECT_EQ(markdown_view::first_mark_top(&table.view, table.body), 150 * (table.cache.heights[1] + table.view.theme.block_gap))
        << "the table after 150 paragraphs";
}

// The md_view tool: exit code and stderr of one run.
struct Tool_Run {
    int status = -1;
    std::string err;
};
Tool_Run md_view(const std::string& arguments) {
    const std::string err_path = std::string(VARNEL_TEST_OUTPUT) + "/md_view.err";
    const std::string command = std::string(VARNEL_BUILD_DIR) + "/tests/md_view " + arguments + " 2>'" + err_path + "'";
    Tool_Run run;
    const int raw = std::system(command.c_str());
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    base::read_entire_file(err_path, &run.err);
    return run;
}

// A BMP's size and the colour of its top-left pixel (the pane's background).
struct Picture {
    int64_t width = 0, height = 0;
    uint32_t corner = 0;
};
Picture read_picture(const std::string& path) {
    std::string bytes;
    Picture p;
    if (base::read_entire_file(path, &bytes) != 0 || bytes.size() < 58) return p;
    auto u32 = [&](size_t at) {
        uint32_t v = 0;
        std::memcpy(&v, bytes.data() + at, 4);
        return v;
    };
    p.width = int32_t(u32(18));
    p.height = -int32_t(u32(22));  // rows top to bottom
    p.corner = u32(u32(10)) & 0xffffff;
    return p;
}

TEST(Markdown_View, The_Picture_Tool_Shows_Every_Block_Kind_Light_And_Dark) {
    const std::string fixture = std::string(VARNEL_FIXTURES) + "/markdown_view/view-all.md";
    const std::string out = std::string(VARNEL_TEST_OUTPUT) + "/markdown-view";
    ASSERT_EQ(md_view("'" + fixture + "' '" + out + ".bmp'").status, 0);
    ASSERT_EQ(md_view("'" + fixture + "' '" + out + "-dark.bmp' 720 --dark").status, 0);
    const Picture light = read_picture(out + ".bmp"), dark = read_picture(out + "-dark.bmp");
    EXPECT_EQ(light.width, 720);
    EXPECT_EQ(dark.width, 720);
    // The whole document at both looks; narrower, it wraps into a taller picture.
    EXPECT_GT(light.height, 1000);
    EXPECT_EQ(dark.height, light.height);
    ASSERT_EQ(md_view("'" + fixture + "' '" + out + "-narrow.bmp' 360").status, 0);
    const Picture narrow = read_picture(out + "-narrow.bmp");
    EXPECT_EQ(narrow.width, 360);
    EXPECT_GT(narrow.height, light.height);
    auto brightness = [](uint32_t c) { return (c & 0xff) + ((c >> 8) & 0xff) + ((c >> 16) & 0xff); };
    EXPECT_GT(brightness(light.corner), 600u);
    EXPECT_LT(brightness(dark.corner), 150u);

    // Wrong use says why and writes nothing.
    const Tool_Run missing = md_view("'" + out + "-none.md' '" + out + "-none.bmp'");
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.err.find("cannot read"), std::string::npos) << missing.err;
    EXPECT_EQ(md_view("'" + fixture + "' '" + out + "-none.bmp' 50").status, 2);
    EXPECT_EQ(md_view("'" + fixture + "'").status, 2);
    EXPECT_EQ(read_picture(out + "-none.bmp").width, 0);
}

}  // namespace
