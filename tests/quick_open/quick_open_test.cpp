// tests/quick_open/quick_open_test.cpp: the palette's ranking and text cuts, its stepping,
// choosing, closing and scrolling on the headless fixture, and its picture.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/utf8.h"
#include "quick_open/quick_open.h"
#include "ui/context.h"
#include "ui/paint.h"
#include "ui/scroll.h"
#include "ui_fixture.h"

namespace {

using ui::Key;
using ui_test::Fixture;
using ui_test::id_path;

// The four results pinned here are 0 for a prefix or a blank query, 1 for a match inside the name,
// 2 for letters found in order with gaps, and -1 for no match. Callers such as the build function
// below drop a name on any negative rank, so the sign matters as much as the order.
TEST(QuickOpenRank, Table) {
    struct Case {
        const char* what;
        const char* name;
        const char* query;
        int rank;
    };
    // With "atlas web" and "at web" the query, space included, is neither a prefix nor a
    // substring, so it falls through to the letter-by-letter test, where the space is skipped and
    // a, t, w, e, b are found in order: rank 2.
    const Case cases[] = {
        {"an empty query matches everything", "atlas", "", 0},
        {"a query of spaces ranks every name 0", "atlas", "   ", 0},
        {"the start of the name", "atlas-web", "atl", 0},
        {"inside the name", "web-atlas", "atl", 1},
        {"only scattered letters in order", "a-t-l-s", "atl", 2},
        {"letters out of order", "tal", "atl", -1},
        {"ASCII case is folded", "Atlas", "aTL", 0},
        {"the query is trimmed for the prefix test", "atlas", "  atl ", 0},
        {"inner spaces are skipped in the subsequence test only", "atlas web", "at web", 2},
        {"a non-ASCII letter must match in its own case", "École", "é", -1},
        {"the same non-ASCII letter passes", "École", "É", 0},
        {"prefix and substring compare lower-cased texts", "xÀBC", "Àb", 1},
        {"a longer query than the name", "at", "atlas", -1},
    };
    for (const Case& c : cases) EXPECT_EQ(quick_open::rank(c.name, c.query), c.rank) << c.what;
}

// Measures in the Body style, the same one the truncation calls below use, so these widths can be
// compared with the limits given to them.
int64_t body_width(Fixture& f, std::string_view text) { return ui::text_size_styled(f.ui, ui::Text_Style::Body, text).width; }

// The text begins with a two-byte letter, so a cut made by bytes instead of characters could leave
// invalid UTF-8. Each width is checked both ways: the result fits, and one more character would
// not.
TEST(QuickOpenTruncate, CutsToTheLongestFittingPartOnWholeCharacters) {
    Fixture f;
    const std::string text = "Überlange Projektnamen passen nicht in eine Zeile hinein";
    EXPECT_EQ(quick_open::truncate_end(f.ui, ui::Text_Style::Body, text, 10000), text);
    EXPECT_EQ(quick_open::truncate_end(f.ui, ui::Text_Style::Body, "", 100), "");
    EXPECT_EQ(quick_open::truncate_end(f.ui, ui::Text_Style::Body, text, 0), "");
    EXPECT_EQ(quick_open::truncate_end(f.ui, ui::Text_Style::Body, text, 2), "");  // not even "…" fits
    EXPECT_EQ(quick_open::truncate_start(f.ui, ui::Text_Style::Body, text, 2), "");

    const std::string ellipsis = "\u2026";
    for (int64_t width : {20, 57, 120, 200}) {
        const std::string end(quick_open::truncate_end(f.ui, ui::Text_Style::Body, text, width));
        // An assertion that stops the test, because the ellipsis length is subtracted from the
        // size below and would wrap around on a shorter result.
        ASSERT_TRUE(end.ends_with(ellipsis)) << width;
        EXPECT_TRUE(base::utf8_valid(end));
        EXPECT_LE(body_width(f, end), width);
        // One character more would not fit in the room beside the ellipsis.
        const int64_t room = width - body_width(f, ellipsis);
        const std::string kept = end.substr(0, end.size() - ellipsis.size());
        // The size of the kept part serves as the byte offset of the first dropped character in
        // the text. Adding that character's byte width ends the longer candidate on a whole
        // character.
        const size_t next = kept.size() + size_t(base::utf8_decode(text, kept.size()).width);
        EXPECT_GT(body_width(f, text.substr(0, next)), room);

        // The mirrored case keeps the tail. Its start is the text size less the tail size, and
        // stepping back by the width of the character that ends there gives the next longer
        // candidate.
        const std::string start(quick_open::truncate_start(f.ui, ui::Text_Style::Body, text, width));
        ASSERT_TRUE(start.starts_with(ellipsis)) << width;
        EXPECT_TRUE(text.ends_with(start.substr(ellipsis.size())));
        EXPECT_LE(body_width(f, start), width);
        const std::string tail = start.substr(ellipsis.size());
        const size_t from = text.size() - tail.size();
        const size_t before = from - size_t(base::utf8_decode_last(text, from).width);
        EXPECT_GT(body_width(f, text.substr(before)), room);
    }
}

// A palette over a list of names that the test owns, built every frame as an owner would.
struct Palette {
    quick_open::State state;
    std::vector<std::string> names;
    // May be shorter than the names; a name without an entry counts as enabled.
    std::vector<bool> disabled;
    int64_t max_rows = 5;
    // Holds rows as the palette returned them, which index the filtered list and not the names.
    // With "atl" typed over atlas, borealis, cascade and atlantic, choosing atlantic records 1,
    // not 3.
    std::vector<int64_t> chosen;
    int cycles_forward = 0, cycles_back = 0;
    bool with_cycle = false;
    bool keep_open = false;

    // A static function, since the hook is a plain callback; the palette comes back through the
    // user pointer set in the options.
    static void cycle(bool backwards, void* user) {
        auto* p = static_cast<Palette*>(user);
        (backwards ? p->cycles_back : p->cycles_forward)++;
    }

    // The returned function captures this, so the palette must outlive every step run with it.
    // Each call filters afresh by the query held in the state, which is how typed text narrows the
    // rows. The rows keep the order of the names, as the rank is used only to drop them.
    ui_test::Build build() {
        return [this](ui::Context* ctx) {
            quick_open::Options options{.key = "palette", .label = "Test palette", .placeholder = "Find",
                                        .empty_text = "Nothing here.", .width = 400, .max_rows = max_rows,
                                        .user = this};
            if (with_cycle) options.cycle = cycle;
            std::vector<quick_open::Item> items;
            for (size_t i = 0; i < names.size(); i++) {
                if (quick_open::rank(names[i], state.query) < 0) continue;
                quick_open::Item item{.title = names[i]};
                // The bounds test comes first so that a short list of flags is never indexed past
                // its end.
                item.disabled = i < disabled.size() && disabled[i];
                item.keep_open = keep_open;
                items.push_back(item);
            }
            // The last argument counts the names before filtering. A negative result means that
            // nothing was chosen in this pass, so only real choices are recorded.
            const int64_t row = quick_open::build(ctx, &state, options, items, int64_t(names.size()));
            if (row >= 0) chosen.push_back(row);
        };
    }
};

constexpr ui_test::Step_Options app_like{.max_rebuilds = 8};

// Queues the key and then runs a step, so the state can be read as soon as this returns.
void press(Fixture& f, Palette& p, Key key, ui::Modifiers mods = {}) {
    f.key(key, mods);
    f.step(p.build(), app_like);
}

std::vector<std::string> names(int n) {
    std::vector<std::string> out;
    for (int i = 0; i < n; i++) out.push_back("project " + std::to_string(i));
    return out;
}

// The query stays empty, so all eight rows remain and the valid selections are 0 to 7. A page is
// max_rows, here 5.
TEST(QuickOpenPalette, StepsWrapByOneAndStopByPage) {
    Fixture f;
    Palette p;
    p.names = names(8);
    quick_open::open(&p.state, 0);
    f.steps(30, p.build(), app_like);  // the palette has dropped in
    const uint64_t query = id_path({"palette", "shell", "card", "query"});
    ASSERT_EQ(f.ui->focused_id, query);

    struct Case {
        const char* what;
        int64_t from;
        Key key;
        ui::Modifiers mods;
        int64_t to;
    };
    // Single steps wrap, so 0 - 1 gives 7, while pages are clamped: 1 + 5 gives 6, 6 + 5 stops at
    // 7 and 3 - 5 stops at 0.
    const Case cases[] = {
        {"Up on the first row wraps to the last", 0, Key::Up, {}, 7},
        {"Down on the last row wraps to the first", 7, Key::Down, {}, 0},
        {"Down moves one row", 2, Key::Down, {}, 3},
        {"Page Down on the last but one stops at the last", 6, Key::Page_Down, {}, 7},
        {"Page Down moves a page", 1, Key::Page_Down, {}, 6},
        {"Page Up stops at the first", 3, Key::Page_Up, {}, 0},
        {"Tab without a cycle moves down", 2, Key::Tab, {}, 3},
        {"Shift+Tab without a cycle moves up", 0, Key::Tab, {ui::Modifier::Shift}, 7},
        {"Shift+Up moves up as well", 4, Key::Up, {ui::Modifier::Shift}, 3},
    };
    for (const Case& c : cases) {
        // Setting the selection directly keeps the cases independent of one another.
        p.state.selection = c.from;
        press(f, p, c.key, c.mods);
        EXPECT_EQ(p.state.selection, c.to) << c.what;
        EXPECT_TRUE(p.state.open) << c.what;
    }
    // Ctrl with an arrow is the field's own key.
    p.state.selection = 2;
    press(f, p, Key::Down, {ui::Modifier::Control});
    EXPECT_EQ(p.state.selection, 2);
    EXPECT_TRUE(p.chosen.empty());
}

TEST(QuickOpenPalette, TypingNarrowsAndResetsTheHighlight) {
    Fixture f;
    Palette p;
    p.names = {"atlas", "borealis", "cascade", "atlantic"};
    // Opening on row 2 makes the reset visible; from row 0 the later check would pass without one.
    // Row 2 would also lie past the two rows that "atl" leaves.
    quick_open::open(&p.state, 2);
    f.steps(30, p.build(), app_like);  // the palette has dropped in
    EXPECT_EQ(p.state.selection, 2);
    f.text("atl");
    f.step(p.build(), app_like);
    EXPECT_EQ(p.state.query, "atl");
    EXPECT_EQ(p.state.selection, 0);
    press(f, p, Key::Down);
    press(f, p, Key::Enter);
    ASSERT_EQ(p.chosen, std::vector<int64_t>{1});  // "atlantic", the second row left
    EXPECT_FALSE(p.state.open);
    EXPECT_EQ(p.state.query, "atl");  // the query survives closing
}

TEST(QuickOpenPalette, EnterWithoutRowsOrOnADisabledRowChoosesNothing) {
    Fixture f;
    Palette p;
    p.names = {"atlas", "borealis"};
    p.disabled = {true, false};
    quick_open::open(&p.state, 0);
    f.steps(30, p.build(), app_like);  // the palette has dropped in
    press(f, p, Key::Enter);
    EXPECT_TRUE(p.chosen.empty());
    EXPECT_TRUE(p.state.open);
    // Matches neither name, so the palette gets an empty list with a total of 2 and shows its
    // empty element.
    f.text("zzz");
    f.step(p.build(), app_like);
    EXPECT_NE(f.element(id_path({"palette", "shell", "card", "results-frame", "results", "list", "empty"})), nullptr);
    press(f, p, Key::Enter);
    EXPECT_TRUE(p.chosen.empty());
    EXPECT_TRUE(p.state.open);

    // A click on the disabled row does nothing either.
    quick_open::open(&p.state, 0);
    f.steps(30, p.build(), app_like);
    const ui::Element* row = f.element(id_path({"palette", "shell", "card", "results-frame", "results", "list", "row-atlas"}));
    // This row can be there only if opening again cleared "zzz", since the build function filters
    // by the query in the state.
    ASSERT_NE(row, nullptr);
    f.click(row->bounds.l + 10, row->bounds.t + 5);
    f.step(p.build(), app_like);
    EXPECT_TRUE(p.chosen.empty());
    EXPECT_TRUE(p.state.open);
}

TEST(QuickOpenPalette, ClickChoosesAndEscapeOrAPressOutsideClose) {
    Fixture f;
    Palette p;
    p.names = {"atlas", "borealis", "cascade"};
    quick_open::open(&p.state, 0);
    f.steps(30, p.build(), app_like);  // the palette has dropped in
    const ui::Element* row = f.element(id_path({"palette", "shell", "card", "results-frame", "results", "list", "row-cascade"}));
    ASSERT_NE(row, nullptr);
    f.click(row->bounds.l + 10, row->bounds.t + 5);
    f.step(p.build(), app_like);
    EXPECT_EQ(p.chosen, std::vector<int64_t>{2});
    EXPECT_FALSE(p.state.open);

    quick_open::open(&p.state, 0);
    f.steps(30, p.build(), app_like);  // the palette has dropped in
    press(f, p, Key::Escape);
    EXPECT_FALSE(p.state.open);

    quick_open::open(&p.state, 0);
    f.steps(30, p.build(), app_like);  // the palette has dropped in
    f.click(f.width - 5, f.height - 5);
    f.step(p.build(), app_like);
    EXPECT_FALSE(p.state.open);
    // Still the one choice made by the click: neither Escape nor the press outside recorded a row.
    EXPECT_EQ(p.chosen.size(), 1u);
}

TEST(QuickOpenPalette, KeepOpenRowsAndTheCycleHook) {
    Fixture f;
    Palette p;
    p.names = {"atlas", "borealis"};
    p.keep_open = true;
    p.with_cycle = true;
    quick_open::open(&p.state, 0);
    f.steps(30, p.build(), app_like);  // the palette has dropped in
    press(f, p, Key::Enter);
    EXPECT_EQ(p.chosen, std::vector<int64_t>{0});
    EXPECT_TRUE(p.state.open);
    press(f, p, Key::Tab);
    press(f, p, Key::Tab, {ui::Modifier::Shift});
    EXPECT_EQ(p.cycles_forward, 1);
    EXPECT_EQ(p.cycles_back, 1);
    EXPECT_EQ(p.state.selection, 0);  // the cycle replaces the step
}

TEST(QuickOpenPalette, TheHighlightedRowIsScrolledIntoView) {
    Fixture f;
    Palette p;
    p.names = names(30);
    quick_open::open(&p.state, 0);
    f.steps(30, p.build(), app_like);  // the palette has dropped in
    const uint64_t results = id_path({"palette", "shell", "card", "results-frame", "results"});
    // Fetched once and read again after later key presses, so the checks rely on the session
    // staying at the same address between steps.
    ui::Scroll_Session* s = ui::context_scroll_session(f.ui, results);
    const int64_t view = ui::rect_height(s->viewport);
    ASSERT_GT(view, 0);
    EXPECT_EQ(view % p.max_rows, 0);  // the frame is max_rows rows high
    const int64_t row_h = view / p.max_rows;
    press(f, p, Key::Page_Down);
    press(f, p, Key::Page_Down);
    EXPECT_EQ(p.state.selection, 10);
    // Row 10 ends at 11 rows, and less the view of 5 that gives 6: the list moves just far enough
    // to show rows 6 to 10.
    EXPECT_EQ(s->target_y, double(11 * row_h - view));
    press(f, p, Key::Up);
    press(f, p, Key::Page_Up);
    EXPECT_EQ(p.state.selection, 4);
    // Up to row 9 stays within rows 6 to 10. Page Up then lands on row 4, above the view, so that
    // row is aligned with the top edge.
    EXPECT_EQ(s->target_y, double(4 * row_h));
    press(f, p, Key::Up);
    press(f, p, Key::Up);
    press(f, p, Key::Up);
    press(f, p, Key::Up);
    press(f, p, Key::Up);  // wraps to the last row
    EXPECT_EQ(p.state.selection, 29);
    // Four presses go from row 4 to row 0 and the fifth wraps to 29, which puts the view at 30 - 5
    // = 25 rows.
    EXPECT_EQ(s->target_y, double(30 * row_h - view));
}

TEST(QuickOpenPalette, Picture) {
    Fixture f(760, 420);
    quick_open::State state;
    quick_open::open(&state, 1);
    // Between them the rows show a current mark, a title and a detail too long for the width, a
    // missing detail, a muted row and a disabled one. Row 1 is the highlighted one, as passed to
    // open.
    const quick_open::Item items[] = {
        {.title = "atlas", .detail = "2 running · 5 open", .key = "project-atlas", .current = true},
        {.title = "borealis", .detail = "12 open", .key = "project-borealis"},
        {.title = "a project name far too long to be shown whole in the row of a palette like this one",
         .detail = "/home/someone/work/a/deep/folder/that/does/not/fit/either", .key = "long"},
        {.title = "cascade", .key = "project-cascade", .muted = true},
        {.title = "disabled row", .detail = "1 open", .key = "off", .disabled = true},
    };
    const quick_open::Options options{.key = "picker", .label = "Project picker", .placeholder = "Go to project",
                                      .empty_text = "No matching project.", .width = 520, .max_rows = 10};
    // The result is ignored because no input is sent. Rasterising is turned on here for the
    // picture saved next.
    f.steps(30, [&](ui::Context* ctx) { quick_open::build(ctx, &state, options, items, 5); }, {.raster = true});
    ASSERT_TRUE(f.save_bmp("quick-open.bmp"));
    const std::vector<std::string> texts = f.texts();
    // Both ends must match within one text. A cut title keeps its start and ends in the ellipsis,
    // while a cut path keeps its end and starts with it. An empty suffix matches any text, which
    // leaves a test of the prefix alone.
    auto has = [&](std::string_view prefix, std::string_view suffix) {
        for (const std::string& t : texts)
            if (t.starts_with(prefix) && t.ends_with(suffix)) return true;
        return false;
    };
    EXPECT_TRUE(has("a project name", "\u2026"));
    EXPECT_TRUE(has("\u2026", "either"));
    EXPECT_TRUE(has("Go to project", ""));
}

}  // namespace
