// tests/ui/rich_text_test.cpp: styled text layout - runs, faces, fragments over wrapped
// lines and chips, space breaks, unwrapped widths, the cache's hits, misses, eviction and
// font changes, and the marking of search matches.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "ui/context.h"
#include "ui/paint.h"
#include "ui/rich_text.h"
#include "ui_fixture.h"

namespace {

using namespace ui;
using renderer::Face;
using ui_test::Fixture;

// The Code block is monospaced: widths in characters.
struct Mono {
    Fixture f;
    // The width of one character in the face and size that the Code block resolves to, measured at
    // run time so that the expected widths follow the font in use.
    float advance = 0;
    Mono() {
        const Rich_Font font = rich_font(f.ui->theme, Text_Style::Code, Rich_Face::Regular);
        std::vector<renderer::Text_Stop> stops;
        // The return value is used as the width of the whole string, so dividing it by the ten
        // characters gives one advance. That only works because every character in this face is
        // equally wide.
        advance = renderer::text_stops(f.renderer, font.face, "abcdefghij", &stops, font.size) / 10;
    }
    // Rounds up so that n characters fit into a whole-pixel wrap width. The 0.001 taken off first
    // absorbs rounding noise: with an advance of 8, a product of 48.0000001 gives 48 and not 49,
    // which could let more text onto the line.
    int64_t chars(int n) const { return int64_t(std::ceil(double(advance) * n - 0.001)); }
};

Rich_Style chip_style() {
    Rich_Style s;
    s.face = Rich_Face::Code;
    s.chip = true;
    return s;
}

TEST(RichText, RunsOfARange) {
    // The second span is empty and yields no run, yet the third keeps index 2 in the expected
    // runs: a run names its span by position in this array.
    const Rich_Span spans[] = {{2, 4, {}}, {4, 4, {}}, {6, 9, {}}};
    const Rich_Text rich{.text = "0123456789", .spans = spans};
    struct Case {
        const char* name;
        int64_t a, b;
        std::vector<std::array<int64_t, 3>> want;
    };
    // Each expected triple is start, end and span index, with -1 for text that no span covers.
    // Runs are clipped to the range: for 3 to 7 the first span gives only 3 to 4 and the third
    // only 6 to 7.
    const Case cases[] = {
        {"gaps between spans are unstyled; the empty span is skipped", 0, 10,
         {{0, 2, -1}, {2, 4, 0}, {4, 6, -1}, {6, 9, 2}, {9, 10, -1}}},
        {"a range inside a span", 7, 8, {{7, 8, 2}}},
        {"a range cutting two spans", 3, 7, {{3, 4, 0}, {4, 6, -1}, {6, 7, 2}}},
        {"an empty range gives one empty run", 5, 5, {{5, 5, -1}}},
    };
    std::vector<Rich_Run> runs;
    for (const Case& c : cases) {
        // The one vector serves all the cases, so the call has to replace what the previous case
        // left. Appending would give the second case six runs where it expects one.
        rich_collect_runs(rich, c.a, c.b, &runs);
        std::vector<std::array<int64_t, 3>> got;
        for (const Rich_Run& r : runs) got.push_back({r.start, r.end, r.span});
        EXPECT_EQ(got, c.want) << c.name;
    }
}

TEST(RichText, FacesOfABlock) {
    const Theme t = theme_default();
    struct Case {
        Text_Style block;
        Rich_Face face;
        Face want;
    };
    // The block and the span's face combine. A heading is already bold, so Italic becomes bold
    // italic and Code becomes bold mono. A Code block has no italic, so Italic falls back to plain
    // Mono, while Bold_Italic keeps only its weight.
    const Case cases[] = {
        {Text_Style::Body, Rich_Face::Regular, Face::Sans},       {Text_Style::Body, Rich_Face::Bold, Face::Sans_Bold},
        {Text_Style::Body, Rich_Face::Italic, Face::Sans_Italic}, {Text_Style::Body, Rich_Face::Bold_Italic, Face::Sans_Bold_Italic},
        {Text_Style::Body, Rich_Face::Code, Face::Mono},          {Text_Style::Body, Rich_Face::Code_Bold, Face::Mono_Bold},
        {Text_Style::Heading, Rich_Face::Code, Face::Mono_Bold},  {Text_Style::Heading, Rich_Face::Italic, Face::Sans_Bold_Italic},
        {Text_Style::Code, Rich_Face::Italic, Face::Mono},        {Text_Style::Code, Rich_Face::Bold_Italic, Face::Mono_Bold},
    };
    for (const Case& c : cases) EXPECT_EQ(rich_font(t, c.block, c.face).face, c.want) << int(c.block) << " " << int(c.face);
    // Code inside a heading takes the size of the Code style, while the other faces tested there
    // keep the heading's own size, as the next check shows for Bold.
    EXPECT_EQ(rich_font(t, Text_Style::Heading, Rich_Face::Code).size, style_size(t, Text_Style::Code));
    EXPECT_EQ(rich_font(t, Text_Style::Heading, Rich_Face::Bold).size, style_size(t, Text_Style::Heading));
}

TEST(RichText, AnEmptyTextIsOneEmptyLine) {
    Fixture f;
    Rich_Layout layout;
    // Empty text must still take up the height of a line, so that a caller can place something in
    // it.
    const int64_t h = rich_text_layout(f.ui, Rich_Text{}, 300, &layout);
    ASSERT_EQ(layout.lines.size(), 1u);
    EXPECT_EQ(layout.lines[0].end, 0);
    EXPECT_TRUE(layout.fragments.empty());
    EXPECT_GT(h, 0);
    EXPECT_EQ(h, layout.line_height);
}

TEST(RichText, AChipSplitOverTwoLinesHasOneEndOnEach) {
    Mono m;
    // The span covers "bb cc", offsets 3 to 8, so the only break that the width allows falls on
    // the space inside the chip.
    const Rich_Span spans[] = {{3, 8, chip_style()}};
    const Rich_Text rich{.text = "aa bb cc dd", .spans = spans, .block = Text_Style::Code};
    Rich_Layout layout;
    // "aa " + 3 px of padding + "bb " fits; "cc" does not.
    rich_text_layout(m.f.ui, rich, m.chars(6) + 3, &layout);
    ASSERT_EQ(layout.lines.size(), 2u);
    const Rich_Line& first = layout.lines[0];
    EXPECT_EQ(first.start, 0);
    EXPECT_EQ(first.end, 5) << "a line broken at a space ends before it";
    EXPECT_EQ(first.next, 6) << "and the next starts at the first non-blank";
    // Two fragments: the unstyled "aa " and the chip's "bb". The space at offset 5 belongs to no
    // fragment, because the line ends before it.
    ASSERT_EQ(first.fragment_count, 2);
    const Rich_Fragment& left = layout.fragments[1];
    EXPECT_EQ(left.span, 0);
    EXPECT_TRUE(left.chip_left);
    EXPECT_FALSE(left.chip_right);
    // The left padding moves the text 3 px in from the fragment's edge. The width exceeds the text
    // by the same 3 px only, so no padding is added on the side where the chip is cut.
    EXPECT_FLOAT_EQ(left.text_x - left.x, 3);
    EXPECT_FLOAT_EQ(left.width - left.text_width, 3);
    const Rich_Line& second = layout.lines[1];
    ASSERT_EQ(second.fragment_count, 2);
    const Rich_Fragment& right = layout.fragments[size_t(second.first_fragment)];
    EXPECT_EQ(right.start, 6);
    EXPECT_EQ(right.end, 8);
    EXPECT_FALSE(right.chip_left);
    EXPECT_TRUE(right.chip_right);
    // The continued part starts flush with the line, without padding, since the chip's left end is
    // on the line above. Its 3 px go to the right end instead.
    EXPECT_FLOAT_EQ(right.x, 0);
    EXPECT_FLOAT_EQ(right.width - right.text_width, 3);
    // The chip's paddings count in the text's x positions.
    EXPECT_NEAR(layout.x_at[11] - layout.x_at[9], 2 * m.advance, 0.01);
    // From 6 to 9 the text crosses "cc", the chip's right padding and the space after it. Leaving
    // the padding out of x_at would put a caret or a selection 3 px too far left from there on.
    EXPECT_NEAR(layout.x_at[9] - layout.x_at[6], 2 * m.advance + 3 + m.advance, 0.01);
}

TEST(RichText, ASpanOverAWrappedLineGivesAFragmentOnEachLine) {
    Mono m;
    Rich_Style bold;
    bold.face = Rich_Face::Bold;
    // The span starts after "x " and ends inside "three", after its second letter. At six
    // characters the lines are "x one", "two" and "three", which gives the bold pieces 2 to 5, 6
    // to 9 and 10 to 12.
    const Rich_Span spans[] = {{2, 12, bold}};
    const Rich_Text rich{.text = "x one two three", .spans = spans, .block = Text_Style::Code};
    Rich_Layout layout;
    rich_text_layout(m.f.ui, rich, m.chars(6), &layout);
    ASSERT_EQ(layout.lines.size(), 3u);
    int spanned = 0;
    for (const Rich_Line& line : layout.lines) {
        // Follows the end of the last fragment seen. Each fragment has to start exactly there, so
        // both a gap and an overlap fail, and the check after the loop catches a line whose tail
        // is left out.
        int64_t covered = line.start;
        for (int64_t i = 0; i < line.fragment_count; i++) {
            // Fragments of all the lines share one array, and a line names its part by first index
            // and count.
            const Rich_Fragment& f = layout.fragments[size_t(line.first_fragment + i)];
            EXPECT_EQ(f.start, covered) << "fragments tile the line";
            covered = f.end;
            if (f.span == 0) spanned++;
        }
        EXPECT_EQ(covered, line.end);
    }
    EXPECT_EQ(spanned, 3);
}

TEST(RichText, WidthZeroKeepsHardLinesWholeAndMeasuresTheWidest) {
    Mono m;
    // CR LF counts as one break and a lone CR as another. "short" ends at 5 and its two break
    // bytes put the second line at 7; that line has 18 characters and ends at 25, and one CR later
    // the third starts at 26.
    const Rich_Text rich{.text = "short\r\na much longer line\rmid", .block = Text_Style::Code};
    Rich_Layout layout;
    rich_text_layout(m.f.ui, rich, 0, &layout);
    ASSERT_EQ(layout.lines.size(), 3u);
    EXPECT_EQ(layout.lines[1].start, 7);
    EXPECT_EQ(layout.lines[1].end, 25);
    EXPECT_EQ(layout.lines[2].start, 26);
    EXPECT_NEAR(layout.content_width, 18 * m.advance, 0.01);
    // The offset between CR and LF still has an entry in x_at, although no line's text covers it.
    EXPECT_FLOAT_EQ(layout.x_at[6], 0) << "inside CR LF";
    EXPECT_EQ(layout.height, 3 * layout.line_height);
    // A line height of the caller's, with the baseline centred in it.
    Rich_Text tall = rich;
    tall.line_height = layout.line_height + 10;
    Rich_Layout tall_layout;
    rich_text_layout(m.f.ui, tall, 0, &tall_layout);
    // The 10 extra pixels are split evenly above and below the text, so the baseline moves down by
    // 5.
    EXPECT_EQ(tall_layout.baseline, layout.baseline + 5);
}

TEST(RichText, PlainTextStopsMatchTheRenderer) {
    Fixture f;
    // Offsets are in bytes. The accent takes bytes 2 and 3 and joins the "a" before it, and the
    // emoji takes four bytes, so not every offset is a place for a caret.
    const std::string text = "Ta\u0301ble \U0001F600 ok";
    Rich_Layout layout;
    rich_text_layout(f.ui, Rich_Text{.text = text}, 0, &layout);
    std::vector<renderer::Text_Stop> stops;
    const Rich_Font font = rich_font(f.ui->theme, Text_Style::Body, Rich_Face::Regular);
    renderer::text_stops(f.renderer, font.face, text, &stops, font.size);
    // The renderer lists only the offsets where it has a stop, while the layout's arrays are
    // indexed by byte offset, so each stop is looked up by its offset.
    for (const renderer::Text_Stop& s : stops) {
        EXPECT_TRUE(layout.boundary[size_t(s.offset)]) << s.offset;
        EXPECT_FLOAT_EQ(layout.x_at[size_t(s.offset)], s.x) << s.offset;
    }
    EXPECT_FALSE(layout.boundary[3]) << "inside a cluster";
}

TEST(RichText, TheCacheHitsMissesEvictsAndForgetsOldFonts) {
    Fixture f;
    Rich_Layout_Cache cache;
    cache.limit = 2;
    const Rich_Text a{.text = "alpha"}, b{.text = "beta"}, c{.text = "gamma"};
    // Runs the body inside one step. Eviction goes by the frame in which an entry was last used,
    // so each call here ages the entries by one.
    auto frame = [&](auto&& body) { f.step([&](Context*) { body(); }); };
    Rich_Layout* la = nullptr;
    frame([&] {
        // This pointer is compared only within the same frame; two frames later its entry is gone
        // from the cache.
        la = rich_text_layout_for(f.ui, a, 100, &cache);
        EXPECT_EQ(rich_text_layout_for(f.ui, a, 100, &cache), la) << "a hit";
        EXPECT_NE(rich_text_layout_for(f.ui, a, 120, &cache), la) << "another width";
        Rich_Text taller = a;
        taller.line_height = 40;
        EXPECT_NE(rich_text_layout_for(f.ui, taller, 100, &cache), la) << "another line height";
    });
    EXPECT_EQ(cache.entries.size(), 3u) << "all used this frame: the cache grows past its limit";
    frame([&] { rich_text_layout_for(f.ui, b, 100, &cache); });
    EXPECT_EQ(cache.entries.size(), 4u) << "used in the last frame: kept";
    // By now the three layouts of "alpha" were last used two frames ago and are dropped. "beta"
    // from the last frame and "gamma" from this one remain, which is exactly the limit.
    frame([&] { rich_text_layout_for(f.ui, c, 100, &cache); });
    EXPECT_EQ(cache.entries.size(), 2u) << "the first frame's three went";
    EXPECT_TRUE(cache.entries.size() == 2u);
    // Spans are part of the key.
    Rich_Style bold;
    bold.face = Rich_Face::Bold;
    const Rich_Span spans[] = {{0, 2, bold}};
    Rich_Text styled = c;
    styled.spans = spans;
    frame([&] {
        Rich_Layout* plain = rich_text_layout_for(f.ui, c, 100, &cache);
        EXPECT_NE(rich_text_layout_for(f.ui, styled, 100, &cache), plain);
        // A change of the theme's fonts misses every old entry.
        f.ui->theme.font_size[int(Spacing_Size::MD)] += 2;
        // The text, width and spans are those of the plain entry, so only the changed font size
        // can cause the miss. The plain layout is read again below, so adding entries must not
        // move the layouts already handed out.
        Rich_Layout* bigger = rich_text_layout_for(f.ui, c, 100, &cache);
        EXPECT_NE(bigger, plain);
        EXPECT_GT(bigger->content_width, plain->content_width);
    });
    // Clearing drops the layouts but keeps the caller's limit, so the cache can be used again as
    // it was set up.
    rich_layout_cache_clear(&cache);
    EXPECT_TRUE(cache.entries.empty());
    EXPECT_EQ(cache.limit, 2);
    // Without a cache the layout lives for the frame.
    frame([&] { EXPECT_EQ(rich_text_layout_for(f.ui, a, 100, nullptr)->lines.size(), 1u); });
    rich_layout_cache_destroy(&cache);
}

// A match procedure that ignores the text and returns a ready list. The data pointer must lead to
// a span object, not to the ranges themselves, and both have to live until the marking is done.
std::span<const Rich_Range> fixed_matches(const void* data, int64_t, std::string_view, void*, Context*) {
    return *static_cast<const std::span<const Rich_Range>*>(data);
}

TEST(RichText, MarkingSplitsSpansAtMatchEdges) {
    Fixture f;
    Rich_Style link;
    link.link = 1;
    link.ink = Rich_Ink::Link;
    Rich_Style code = chip_style();
    const Rich_Span spans[] = {{2, 6, link}, {10, 14, code}};
    const std::string text = "0123456789abcdefgh";
    // One match over the end of the first span, the gap and the start of the second; one
    // in the tail.
    const Rich_Range ranges[] = {{4, 12}, {15, 17}};
    const std::span<const Rich_Range> matches = ranges;
    std::span<const Rich_Span> out;
    f.step([&](Context* ctx) { out = rich_spans_mark(ctx, fixed_matches, &matches, nullptr, 0, text, spans); });
    struct Piece {
        int64_t start, end;
        bool matched;
        int64_t link;
        bool chip;
    };
    // The match from 4 to 12 is cut at 6 and 10, so each piece keeps the link or chip of the span
    // under it. The gap from 6 to 10 becomes a new span carrying only the match fill. Unmatched
    // text outside the spans, such as 14 to 15, gets no piece.
    const std::vector<Piece> want = {{2, 4, false, 1, false}, {4, 6, true, 1, false},  {6, 10, true, 0, false},
                                     {10, 12, true, 0, true},  {12, 14, false, 0, true}, {15, 17, true, 0, false}};
    // Stops the test on a wrong count, as the loop would otherwise index past the end of the
    // result.
    ASSERT_EQ(out.size(), want.size());
    for (size_t i = 0; i < want.size(); i++) {
        EXPECT_EQ(out[i].start, want[i].start) << i;
        EXPECT_EQ(out[i].end, want[i].end) << i;
        EXPECT_EQ(out[i].style.fill == Rich_Fill::Match, want[i].matched) << i;
        EXPECT_EQ(out[i].style.link, want[i].link) << i;
        EXPECT_EQ(out[i].style.chip, want[i].chip) << i;
    }
    // No procedure or no matches: the spans as they were.
    const std::span<const Rich_Range> none;
    // Comparing the data pointers shows that the caller's own array comes back, not an equal copy.
    f.step([&](Context* ctx) {
        EXPECT_EQ(rich_spans_mark(ctx, nullptr, nullptr, nullptr, 0, text, spans).data(), spans);
        EXPECT_EQ(rich_spans_mark(ctx, fixed_matches, &none, nullptr, 0, text, spans).data(), spans);
    });
}

}  // namespace
