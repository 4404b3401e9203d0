// tests/markdown/markdown_test.cpp: the Markdown parser: the document record, the block
// grammar, tables, the line recognisers, inlines, emphasis and links, each as a table of
// (input, expected) cases. Every parse goes through the invariant checker.
#include <gtest/gtest.h>
#include <sys/mman.h>

#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "markdown/markdown.h"
#include "markdown/markdown_internal.h"
#include "tests/markdown/md_cells.h"
#include "tests/markdown/md_check.h"
#include "tests/markdown/md_render.h"

namespace {

using markdown::Block_Kind;

markdown::Document parse_checked(std::string_view source) {
    markdown::Document doc = markdown::parse(source);
    EXPECT_EQ(md_test::check_document(doc, source), "");
    return doc;
}

std::string tree_of(std::string_view source) { return md_test::tree(parse_checked(source)); }

// The markup of the first block that holds inline text.
std::string inline_of(std::string_view source) {
    const markdown::Document parsed = parse_checked(source);
    const markdown::Document doc = md_test::cell_blocks(parsed);
    for (int64_t i = 1; i < int64_t(doc.blocks.size()); i++) {
        Block_Kind k = doc.blocks[size_t(i)].kind;
        if (k == Block_Kind::Paragraph || k == Block_Kind::Heading || k == Block_Kind::Table_Cell)
            return md_test::markup(doc, i);
    }
    return "<no inline block>";
}

struct Case { const char* name; std::string_view input; std::string_view expected; };

void run_tree_cases(const Case* cases, size_t count) {
    for (size_t i = 0; i < count; i++) {
        SCOPED_TRACE(cases[i].name);
        EXPECT_EQ(tree_of(cases[i].input), cases[i].expected) << "input: " << cases[i].input;
    }
}

void run_inline_cases(const Case* cases, size_t count) {
    for (size_t i = 0; i < count; i++) {
        SCOPED_TRACE(cases[i].name);
        EXPECT_EQ(inline_of(cases[i].input), cases[i].expected) << "input: " << cases[i].input;
    }
}

// ---- document model ----

TEST(MarkdownDocument, EmptyAndLineCounts) {
    struct Row { std::string_view input; int64_t lines; };
    constexpr Row rows[] = {{"", 0}, {"a", 1}, {"a\n", 1}, {"a\n\n", 2}, {"\n\n  \n", 3}, {"\n", 1}};
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string(r.input));
        markdown::Document doc = parse_checked(r.input);
        EXPECT_EQ(doc.blocks[0].line_first, 1);
        EXPECT_EQ(doc.blocks[0].line_last, r.lines);
    }
    markdown::Document empty = parse_checked("");
    EXPECT_EQ(empty.blocks.size(), 1u);
    EXPECT_TRUE(empty.text.empty() && empty.spans.empty() && empty.links.empty());
    EXPECT_EQ(parse_checked("\n\n  \n").blocks.size(), 1u);
}

// A block whose visible text is the source's own refers to it; one whose text differs from
// its source (a soft break shown as a space, markup taken out, a tab expanded, a line end's
// carriage return dropped) is copied. Either way block_text gives the visible text.
TEST(MarkdownDocument, TextsAsTheyStandReferToTheSource) {
    struct Text_Case {
        const char* name;
        std::string_view input;
        Block_Kind kind;  // the first block of this kind is looked at
        bool in_source;
        std::string_view text;
    };
    constexpr Text_Case cases[] = {
        {"a plain line", "abc", Block_Kind::Paragraph, true, "abc"},
        {"two lines", "a\nb", Block_Kind::Paragraph, false, "a b"},
        {"emphasis", "*a* b", Block_Kind::Paragraph, false, "a b"},
        {"a star that pairs with nothing", "a * b", Block_Kind::Paragraph, true, "a * b"},
        {"an escape", "a\\*b", Block_Kind::Paragraph, false, "a*b"},
        {"a bare address", "see www.a.com", Block_Kind::Paragraph, true, "see www.a.com"},
        {"a tab", "a\tb", Block_Kind::Paragraph, false, "a   b"},
        {"a heading", "# Title #", Block_Kind::Heading, true, "Title"},
        {"a table cell", "|a|b|\n|-|-|\n|c|d|", Block_Kind::Table_Cell, true, "a"},
        {"fenced code", "```\nx\n\ny\n```", Block_Kind::Code, true, "x\n\ny"},
        {"fenced code with carriage returns", "```\r\nx\r\ny\r\n```", Block_Kind::Code, false, "x\ny"},
        {"indented code", "    x\n    y", Block_Kind::Code, false, "x\ny"},
    };
    for (const Text_Case& c : cases) {
        SCOPED_TRACE(c.name);
        markdown::Document parsed = parse_checked(c.input);
        const markdown::Document doc = md_test::cell_blocks(parsed);
        std::optional<markdown::Block> found;
        for (const markdown::Block b : doc.blocks)
            if (!found && b.kind == c.kind) found = b;
        ASSERT_TRUE(found.has_value());
        EXPECT_EQ(found->in_source, c.in_source);
        EXPECT_EQ(markdown::block_text(doc, *found), c.text);
        markdown::destroy(&parsed);
    }
    // A span over a text in the source is relative to that text too.
    markdown::Document doc = parse_checked("see www.a.com");
    ASSERT_EQ(doc.spans.size(), 1u);
    EXPECT_EQ(markdown::block_text(doc, doc.blocks[1]).substr(size_t(doc.spans[0].start),
                                                              size_t(doc.spans[0].end - doc.spans[0].start)),
              "www.a.com");
    EXPECT_TRUE(doc.text.empty());
    markdown::destroy(&doc);
}

// Lists nested on one line are kept as runs (Block_Store) and read as the blocks they stand
// for: each block's kind, level, bullet, task box, parent, next sibling and lines, with how
// many runs the document keeps. An item with a sibling, an ordered item, a task box, a loose
// list or a change of bullet stays a block where the run would read otherwise; a run's first
// block still gets its next sibling, and a run inside the last item of another moves with it.
// A document moved from keeps no block.
TEST(MarkdownDocument, ListsNestedOnOneLineReadAsTheirBlocks) {
    struct Run_Case {
        const char* name;
        std::string_view input;
        size_t runs;
        std::string_view blocks;  // "kind level bullet task parent next first-last" from block 1 on
    };
    constexpr Run_Case cases[] = {
        {"two levels", "- - a", 1,
         "List 1 - N 0 -1 1-1|Item 1 - N 1 -1 1-1|List 2 - N 2 -1 1-1|Item 2 - N 3 -1 1-1|Paragraph 0 0 N 4 -1 1-1"},
        {"a run's first block gets its next sibling", "- - a\n- - b\n- c", 2,
         "List 1 - N 0 -1 1-3|Item 1 - N 1 6 1-1|List 2 - N 2 -1 1-1|Item 2 - N 3 -1 1-1|Paragraph 0 0 N 4 -1 1-1|"
         "Item 1 - N 1 10 2-2|List 2 - N 6 -1 2-2|Item 2 - N 7 -1 2-2|Paragraph 0 0 N 8 -1 2-2|Item 1 - N 1 -1 3-3|"
         "Paragraph 0 0 N 10 -1 3-3"},
        {"bullets change by level", "* + - a", 2,
         "List 1 * N 0 -1 1-1|Item 1 * N 1 -1 1-1|List 2 + N 2 -1 1-1|Item 2 + N 3 -1 1-1|List 3 - N 4 -1 1-1|"
         "Item 3 - N 5 -1 1-1|Paragraph 0 0 N 6 -1 1-1"},
        {"a second item below keeps the items, the blocks above them fold", "- - a\n  - b", 1,
         "List 1 - N 0 -1 1-2|Item 1 - N 1 -1 1-2|List 2 - N 2 -1 1-2|Item 2 - N 3 6 1-1|Paragraph 0 0 N 4 -1 1-1|"
         "Item 2 - N 3 -1 2-2|Paragraph 0 0 N 6 -1 2-2"},
        {"a lazy line", "- - a\nb", 1,
         "List 1 - N 0 -1 1-2|Item 1 - N 1 -1 1-2|List 2 - N 2 -1 1-2|Item 2 - N 3 -1 1-2|Paragraph 0 0 N 4 -1 1-2"},
        {"an ordered item keeps its block, the list in it folds", "1. - a", 1,
         "List 1 . N 0 -1 1-1|Item 1 . N 1 -1 1-1|List 2 - N 2 -1 1-1|Item 2 - N 3 -1 1-1|Paragraph 0 0 N 4 -1 1-1"},
        {"under a quote", "- > - - a", 1,
         "List 1 - N 0 -1 1-1|Item 1 - N 1 -1 1-1|Quote 0 0 N 2 -1 1-1|List 2 - N 3 -1 1-1|Item 2 - N 4 -1 1-1|"
         "List 3 - N 5 -1 1-1|Item 3 - N 6 -1 1-1|Paragraph 0 0 N 7 -1 1-1"},
        {"a run inside the last item of a run", "- - a\n    - - b", 2,
         "List 1 - N 0 -1 1-2|Item 1 - N 1 -1 1-2|List 2 - N 2 -1 1-2|Item 2 - N 3 -1 1-2|Paragraph 0 0 N 4 6 1-1|"
         "List 3 - N 4 -1 2-2|Item 3 - N 6 -1 2-2|List 4 - N 7 -1 2-2|Item 4 - N 8 -1 2-2|Paragraph 0 0 N 9 -1 2-2"},
        {"a loose list stays a block, the run in its item folds", "- - a\n\n    - - b", 1,
         "List 1 - N 0 -1 1-3|Item 1 - N 1 -1 1-3|List 2 - N 2 -1 1-3|Item 2 - N 3 -1 1-3|Paragraph 0 0 N 4 6 1-1|"
         "List 3 - N 4 -1 3-3|Item 3 - N 6 -1 3-3|List 4 - N 7 -1 3-3|Item 4 - N 8 -1 3-3|Paragraph 0 0 N 9 -1 3-3"},
        {"a task box keeps its item", "- [ ] - - a", 1,
         "List 1 - N 0 -1 1-1|Item 1 - O 1 -1 1-1|List 2 - N 2 -1 1-1|Item 2 - N 3 -1 1-1|List 3 - N 4 -1 1-1|"
         "Item 3 - N 5 -1 1-1|Paragraph 0 0 N 6 -1 1-1"},
    };
    for (const Run_Case& c : cases) {
        SCOPED_TRACE(c.name);
        markdown::Document doc = parse_checked(c.input);
        std::string got;
        for (size_t i = 1; i < doc.blocks.size(); i++) {
            const markdown::Block b = doc.blocks[i];
            if (!got.empty()) got += '|';
            got += std::string(markdown::block_kind_name(b.kind)) + ' ' + std::to_string(b.level) + ' ' +
                   (b.bullet ? std::string(1, char(b.bullet)) : std::string("0")) + ' ' +
                   markdown::task_state_name(b.task)[0] + ' ' + std::to_string(b.parent) + ' ' +
                   std::to_string(b.next) + ' ' + std::to_string(b.line_first) + '-' + std::to_string(b.line_last);
        }
        EXPECT_EQ(got, c.blocks);
        EXPECT_EQ(doc.blocks.runs().size(), c.runs);
        // The blocks move with the document and leave none behind.
        const size_t count = doc.blocks.size();
        markdown::Document moved = std::move(doc);
        EXPECT_TRUE(doc.blocks.empty());
        EXPECT_EQ(moved.blocks.size(), count);
        markdown::destroy(&moved);
    }
}

TEST(MarkdownDocument, SpansAreRelativeToTheirBlock) {
    markdown::Document doc = parse_checked("*a* [b](c)\n\n**d** e");
    ASSERT_EQ(doc.blocks.size(), 3u);
    const markdown::Block& second = doc.blocks[2];
    ASSERT_EQ(markdown::span_end(doc, 2) - second.span_start, 1);
    EXPECT_EQ(doc.spans[size_t(second.span_start)].start, 0);
    EXPECT_EQ(doc.spans[size_t(second.span_start)].end, 1);
    EXPECT_GT(second.text_start, 0);
    EXPECT_EQ(markdown::span_link(doc, 1), 1);
    EXPECT_EQ(markdown::link_destination(doc, 0), "c");
    EXPECT_EQ(markdown::span_link(doc, 0), 0);
}

// Most spans are kept as an offset from their group's base and a short length; a long span,
// one far from its group's base, and one of a short block after a long one in its group are
// kept whole beside them. Each must read back as the span the parser wrote, its link too.
TEST(MarkdownDocument, SpansFarIntoLongBlocksAndLongSpansReadBack) {
    using markdown::Inline_Flag;
    constexpr uint8_t em = markdown::flag_bit(Inline_Flag::Emphasis), code = markdown::flag_bit(Inline_Flag::Code);
    constexpr uint8_t strong = markdown::flag_bit(Inline_Flag::Strong), link = markdown::flag_bit(Inline_Flag::Link);
    struct Shown { std::string text; uint8_t flags; };
    struct Span_Case { const char* name; std::string input; std::vector<Shown> spans; };
    const std::string far(40000, 'a'), long_text(3000, 'c'), half(600, 'h');
    std::vector<Span_Case> cases = {
        {"a code span longer than a record holds", "`" + long_text + "`", {{long_text, code}}},
        {"spans far from the group's first", "*b* " + far + " **c** " + far + " [d](u)",
         {{"b", em}, {"c", strong}, {"d", link}}},
        {"a span grown past a record's length as pieces join it", "*" + half + "&amp;" + half + "*",
         {{half + "&" + half, em}}},
        {"pieces joining a span already too long for a record", "*" + long_text + "&amp;b*",
         {{long_text + "&b", em}}},
        {"more long spans than the record keeps by itself", "`" + long_text + "` `" + long_text + "` *" + long_text + "&amp;b*",
         {{long_text, code}, {long_text, code}, {long_text + "&b", em}}},
        {"short blocks after a long one in the same group", far + " *e*\n\n*f*\n\n`g` [h](v)",
         {{"e", em}, {"f", em}, {"g", code}, {"h", link}}},
    };
    // A paragraph of thousands of spans that runs past every offset a record holds.
    Span_Case many{"many spans over a long block", "", {}};
    for (int k = 0; k < 30000; k++) {
        const std::string word = std::to_string(k);
        many.input += k % 2 ? "`" + word + "` " : "*" + word + "* ";
        many.spans.push_back({word, uint8_t(k % 2 ? code : em)});
    }
    cases.push_back(many);
    for (const Span_Case& c : cases) {
        SCOPED_TRACE(c.name);
        markdown::Document doc = parse_checked(c.input);
        std::vector<Shown> got;
        size_t links = 0;
        for (size_t b = 1; b < doc.blocks.size(); b++) {
            const std::string_view text = markdown::block_text(doc, doc.blocks[b]);
            for (int64_t k = doc.blocks[b].span_start; k < markdown::span_end(doc, int64_t(b)); k++) {
                const markdown::Span span = doc.spans[size_t(k)];
                ASSERT_LE(span.end, text.size());
                got.push_back({std::string(text.substr(span.start, span.end - span.start)), uint8_t(span.flags)});
                if (span.flags & link) {
                    EXPECT_EQ(markdown::span_link(doc, size_t(k)), int64_t(++links));
                }
            }
        }
        ASSERT_EQ(got.size(), c.spans.size());
        for (size_t k = 0; k < got.size(); k++) {
            EXPECT_EQ(got[k].text, c.spans[k].text) << k;
            EXPECT_EQ(got[k].flags, c.spans[k].flags) << k;
        }
        markdown::destroy(&doc);
    }
}

// A span's link is kept beside the spans, found from a count every few dozen spans: links
// read from anywhere, from a block's first span on, or one at a time, must be each span's own.
TEST(MarkdownDocument, SpanLinksAreTheirSpansOwnAcrossBlocks) {
    std::string source;
    int links = 0;
    for (int block = 0; block < 3; block++) {
        // Links among spans without one, some links of two spans, so that links and spans
        // fall unevenly across the counts.
        for (int k = 0; k < 150; k++) {
            if (k % 3 == 0) source += "*a* ";
            if (k % 5 == 0) source += "[*b* c](u" + std::to_string(links++) + ") ";
            else source += "[d](u" + std::to_string(links++) + ") ";
        }
        source += "\n\n";
    }
    markdown::Document doc = parse_checked(source);
    ASSERT_EQ(doc.links.size(), size_t(links));
    int64_t expected = 0;  // links count up in span order here, each over its spans
    for (size_t b = 1; b < doc.blocks.size(); b++) {
        const int64_t first = doc.blocks[b].span_start, end = markdown::span_end(doc, int64_t(b));
        size_t next = markdown::span_links_before(doc, size_t(first));
        for (int64_t k = first; k < end; k++) {
            const markdown::Span& span = doc.spans[size_t(k)];
            if (!(span.flags & markdown::flag_bit(markdown::Inline_Flag::Link))) {
                EXPECT_EQ(markdown::span_link(doc, size_t(k)), 0);
                continue;
            }
            const int64_t link = markdown::span_link(doc, size_t(k));
            EXPECT_EQ(int64_t(doc.span_links[next++]), link) << k;
            EXPECT_TRUE(link == expected || link == expected + 1) << k;
            expected = link;
            EXPECT_EQ(markdown::link_destination(doc, size_t(link - 1)), "u" + std::to_string(link - 1));
        }
    }
    EXPECT_EQ(expected, links);
}

// A block keeps neither its first child nor where its spans end: both are read from the
// blocks' order. Each block here as its kind's letter and its spans' count, a table's rows
// after it with their cells' counts, against children found by their parents and spans laid out around tables,
// in items and at the document's end.
TEST(MarkdownDocument, ChildrenAndSpanEndsFollowFromBlockOrder) {
    const Case cases[] = {
        {"tables between paragraphs", "*a* b\n\n| *c* | d |\n|---|---|\n| `e` | f |\n\n**g** [h](i)\n",
         "P1 T0 R0(1 0) R0(1 0) P2"},
        {"a table in an item", "- | *a* |\n  |---|\n  | b |\n\n  *c*\n- *d*\n", "L0 I0 T0 R0(1) R0(0) P1 I0 P1"},
        {"a table last", "x *y*\n\n| a |\n|---|\n| *b* `c` |\n", "P1 T0 R0(0) R0(2)"},
        {"leaves without spans", "> # *h*\n>\n> ```\n> *code*\n> ```\n\n---\n*z*", "Q0 H1 C0 U0 P1"},
        {"empty leaves", "#\n\n| |\n|-|\n\n*a*", "H0 T0 R0(0) P1"},
    };
    constexpr std::string_view letters = "DHPLIQCTRXUF";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const markdown::Document doc = parse_checked(c.input);
        const int64_t n = int64_t(doc.blocks.size());
        std::string got;
        for (int64_t i = 0; i < n; i++) {
            int64_t child = -1;
            for (int64_t j = i + 1; j < n && child == -1; j++)
                if (doc.blocks[size_t(j)].parent == i) child = j;
            EXPECT_EQ(markdown::first_child(doc, i), child) << "block " << i;
            if (i == 0) continue;
            const markdown::Block& b = doc.blocks[size_t(i)];
            got += std::string(got.empty() ? "" : " ") + letters[size_t(b.kind)] +
                   std::to_string(markdown::span_end(doc, i) - b.span_start);
            const markdown::Table_Rows rows = markdown::table_rows(doc, i);
            for (size_t r = 0; r < rows.size(); r++) {
                const markdown::Row_Cells cells = rows[r];
                got += " R0";
                for (size_t k = 0; k < cells.size(); k++)
                    got += (k ? " " : "(") + std::to_string(cells[k].span_end - cells[k].span_start) +
                           (k + 1 == cells.size() ? ")" : "");
            }
        }
        EXPECT_EQ(got, c.expected) << "input: " << c.input;
    }
}

// A paragraph whose lines lie apart in the source (under a quote's or an item's prefix, or
// a lazy line after spaces) reads as the same paragraph written as one stretch: its lines are
// joined where its visible text goes and replaced there by it. The last case is long enough
// that the visible text, made after the joined lines, moves the document's text.
TEST(MarkdownDocument, JoinedLinesReadAsTheSameParagraph) {
    std::string long_one;
    for (int i = 0; i < 3000; i++) long_one += "*a* b &amp; `c`\n";
    const std::string_view bodies[] = {
        "a\nb",
        "a  \nb\\\nc",
        "*a\nb* `c\nd` e",
        "x &nGt; &amp; y\nz &#0;",
        "[a\nb](c \"t\")\nd ![e](f)",
        "see www.a.com\nand x@y.org",
        "a\nb   ",
        "a *b\n**c** d",
        long_one,
    };
    auto paragraph = [](std::string_view source) {
        markdown::Document doc = parse_checked(source);
        int64_t found = -1;
        for (int64_t i = 1; i < int64_t(doc.blocks.size()) && found < 0; i++)
            if (doc.blocks[size_t(i)].kind == Block_Kind::Paragraph) found = i;
        std::string out = found < 0 ? "<no paragraph>" : md_test::markup(doc, found) + "|" + md_test::links(doc);
        markdown::destroy(&doc);
        return out;
    };
    for (std::string_view body : bodies) {
        SCOPED_TRACE(std::string(body.substr(0, 40)));
        std::string quoted, item, lazy;
        size_t at = 0;
        while (at < body.size()) {
            size_t end = std::min(body.find('\n', at), body.size());
            const std::string_view line = body.substr(at, end - at);
            quoted += "> " + std::string(line) + "\n";
            item += (at == 0 ? "- " : "  ") + std::string(line) + "\n";
            lazy += (at == 0 ? "> " : "   ") + std::string(line) + "\n";
            at = end + 1;
        }
        const std::string expected = paragraph(body);
        EXPECT_EQ(paragraph(quoted), expected);
        EXPECT_EQ(paragraph(item), expected);
        EXPECT_EQ(paragraph(lazy), expected);
    }
}

TEST(MarkdownDocument, TightOnEveryBlockButListsAndRoot) {
    markdown::Document doc = parse_checked("# h\n\np\n\n> q\n\n- a\n\n- b\n\n```\nc\n```\n---\n");
    EXPECT_FALSE(doc.blocks[0].tight);
    for (size_t i = 1; i < doc.blocks.size(); i++)
        EXPECT_EQ(doc.blocks[i].tight, doc.blocks[i].kind != Block_Kind::List) << i;
}

TEST(MarkdownDocument, DestroyEmptiesTheRecordAndLeavesTheSource) {
    std::string source = "# a\n\n[b](c \"d\")\n```x\ny\n```\n";
    std::string copy = source;
    markdown::Document doc = parse_checked(source);
    markdown::destroy(&doc);
    EXPECT_TRUE(doc.source.empty());
    EXPECT_TRUE(doc.text.empty() && doc.blocks.empty() && doc.spans.empty() && doc.links.empty());
    EXPECT_EQ(doc.text.capacity(), 0u);
    EXPECT_EQ(doc.blocks.capacity_bytes(), 0u);
    EXPECT_EQ(source, copy);
}

TEST(MarkdownDocument, FenceInfoIsOwnedByTheDocument) {
    std::string source = "```\tinfo\n";  // the fence line holds a tab, so it was rewritten
    markdown::Document doc = markdown::parse(source);
    source.assign(source.size(), 'z');
    ASSERT_EQ(doc.blocks.size(), 2u);
    EXPECT_EQ(markdown::code_info(doc, 1), "info");
}

TEST(MarkdownDocument, ASourceOverTheLimitIsRefused) {
    // Address space only: the parser must refuse the text before it reads a byte of it.
    const size_t size = markdown::max_source_bytes + 1;
    void* pages = mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    ASSERT_NE(pages, MAP_FAILED);
    markdown::Document doc;
    markdown::parse("# kept\n\ntext", &doc);
    EXPECT_FALSE(markdown::parse(std::string_view(static_cast<const char*>(pages), size), &doc));
    EXPECT_EQ(md_test::check_document(doc, {}), "");
    EXPECT_EQ(doc.blocks.size(), 1u);
    EXPECT_TRUE(doc.source.empty() && doc.text.empty() && doc.spans.empty() && doc.links.empty());
    munmap(pages, size);
    // The document takes the next text as usual.
    EXPECT_TRUE(markdown::parse("*a*", &doc));
    EXPECT_EQ(md_test::check_document(doc, "*a*"), "");
    EXPECT_EQ(doc.spans.size(), 1u);
    markdown::destroy(&doc);
}

// Two arrays that grow in turns stand in each other's way, so past their first reservations
// they are widened in place or moved; no element may be lost on the way.
TEST(MarkdownWorkArray, GrowingKeepsEveryElement) {
    markdown::Work_Array<uint64_t> a, b;
    const size_t count = size_t(3) << 20;  // 24 MiB each
    for (size_t i = 0; i < count; i++) {
        a.push_back(i);
        b.push_back(~i);
    }
    size_t wrong = 0;
    for (size_t i = 0; i < count; i++) wrong += a[i] != i || b[i] != ~i;
    EXPECT_EQ(wrong, 0u);
    markdown::Work_Array<uint64_t> moved = std::move(a);
    EXPECT_TRUE(a.empty() && a.capacity() == 0 && moved.size() == count && moved[count - 1] == count - 1);

    // Pieces larger than the stretch of pages made ready ahead, and writes after a move.
    markdown::Work_Array<char> text;
    const std::string piece(size_t(3) << 20, 'x');
    text.append(piece);
    text.append("y");
    char* grown = text.grow_by(piece.size());
    std::memset(grown, 'z', piece.size());
    moved.resize(count + piece.size());
    moved.push_back(7);
    EXPECT_EQ(text.size(), 2 * piece.size() + 1);
    EXPECT_TRUE(text[0] == 'x' && text[piece.size()] == 'y' && text.back() == 'z');
    EXPECT_TRUE(moved[count - 1] == count - 1 && moved[count] == 0 && moved.back() == 7);
}

// ---- block parser ----

constexpr Case block_cases[] = {
    {"last line without line feed", "a", "P\"a\""},
    {"crlf line ends", "a\r\nb\r\n\r\nc", "P\"a b\" P\"c\""},
    {"carriage return counts as blank", "a\n\r\nb", "P\"a\" P\"b\""},
    {"tab after two columns", "ab\tc", "P\"ab  c\""},
    {"tab after a three-byte character", "\xE2\x82\xAC\tx", "P\"\xE2\x82\xAC   x\""},
    {"tab at line start is indented code", "\tcode", "Code\"code\""},
    {"front matter", "---\nk: v\n...\nbody", "Front\"k: v\" P\"body\""},
    {"front matter alone", "---\nk: v\n---", "Front\"k: v\""},
    {"front matter keeps tabs", "---\nk:\tv\nx: 1\n---\n", "Front\"k:\tv\\nx: 1\""},
    {"indented opening is no front matter", " ---\nk: v\n---\n", "Rule H2\"k: v\""},
    {"blank line before the close", "---\nk: v\n\n---\n", "Rule P\"k: v\" Rule"},
    {"space before the key's colon", "---\nkey : v\n---\n", "Rule H2\"key : v\""},
    {"seven hashes", "#######", "P\"#######\""},
    {"hash glued to text", "#a", "P\"#a\""},
    {"lone hash", "#", "H1\"\""},
    {"closing run after a space", "# a #", "H1\"a\""},
    {"closing run glued to text", "# a#", "H1\"a#\""},
    {"heading trimmed of Unicode white space", "# \xE3\x80\x80h\xC2\xA0 #\xE2\x80\x83", "H1\"h\""},
    {"heading ending in a wide letter", "# \xC3\xA9 \t", "H1\"\xC3\xA9\""},
    {"two runs", "## #", "H2\"\""},
    {"backtick in a backtick fence's info", "```a`b\n", "P\"```a`b\""},
    {"backtick in a tilde fence's info", "~~~ a`b\nx\n~~~", "Code(a`b)\"x\""},
    {"longer closing fence", "```\nx\n````", "Code\"x\""},
    {"shorter closing fence", "````\nx\n```\n", "Code\"x\\n```\""},
    {"closing fence of the other character", "```\nx\n~~~", "Code\"x\\n~~~\""},
    {"fence indentation removed from content", "  ```\n   x\n  y\n    z\n  ```", "Code\" x\\ny\\n  z\""},
    {"indented code trailing blanks", "    a\n    \n      \n    b\n\n\n", "Code\"a\\n\\n  \\nb\""},
    {"indented line continues a paragraph", "a\n    b", "P\"a b\""},
    {"indented heading after a paragraph", "a\n    # b", "P\"a\" H1\"b\""},
    {"dash underline", "a\n---", "H2\"a\""},
    {"star line under a paragraph", "a\n***", "P\"a\" Rule"},
    {"equals underline", "a\n=", "H1\"a\""},
    {"spaced equals", "a\n= =", "P\"a = =\""},
    {"setext over two lines", "a\nb\n===", "H1\"a b\""},
    {"numbers 1 1 1", "1. a\n1. b\n1. c", "List(1.){Item(1){P\"a\"} Item(2){P\"b\"} Item(3){P\"c\"}}"},
    {"list from 3)", "3) a", "List(3)){Item(3){P\"a\"}}"},
    {"numbers kept in block order, from 0", "0. 7) b\n1. c",
     "List(0.){Item(0){List(7)){Item(7){P\"b\"}}} Item(1){P\"c\"}}"},
    {"other bullet starts a list", "- a\n+ b", "List(-){Item{P\"a\"}} List(+){Item{P\"b\"}}"},
    {"bullet then number", "- a\n1. b", "List(-){Item{P\"a\"}} List(1.){Item(1){P\"b\"}}"},
    {"ten digits", "1234567890. a", "P\"1234567890. a\""},
    {"2. does not interrupt", "a\n2. b", "P\"a 2. b\""},
    {"empty item does not interrupt", "a\n*\nb", "P\"a * b\""},
    {"next item numbered from the start", "1. a\n5. b", "List(1.){Item(1){P\"a\"} Item(2){P\"b\"}}"},
    {"empty item with content below", "-\n  a", "List(-){Item{P\"a\"}}"},
    {"blank after an empty item", "-\n\n  a", "List(-){Item} P\"a\""},
    {"five spaces after the marker", "-     code", "List(-){Item{Code\"code\"}}"},
    {"four spaces after the marker", "-    para", "List(-){Item{P\"para\"}}"},
    {"task boxes", "- [ ] a\n- [x] b\n- [X] c", "List(-){Item[ ]{P\"a\"} Item[x]{P\"b\"} Item[x]{P\"c\"}}"},
    {"box alone", "- [x]", "List(-){Item[x]}"},
    {"box glued to text", "- [x]a", "List(-){Item{P\"[x]a\"}}"},
    {"other mark in the box", "- [y] a", "List(-){Item{P\"[y] a\"}}"},
    {"blank between items", "- a\n\n- b", "List(- loose){Item{P\"a\"} Item{P\"b\"}}"},
    {"blank lines of spaces, a tab and a carriage return in an item", "- a\n \n  b\n \t\n  c\n \r\n\r\n  d",
     "List(- loose){Item{P\"a\" P\"b\" P\"c\" P\"d\"}}"},
    {"blank line of a space after an empty item", "-\n \n  a", "List(-){Item} P\"a\""},
    {"blank before a nested list", "- a\n\n  - b", "List(- loose){Item{P\"a\" List(-){Item{P\"b\"}}}}"},
    {"blank inside fenced code in an item", "- a\n  ```\n\n  x\n  ```", "List(-){Item{P\"a\" Code\"\\nx\"}}"},
    {"blank after the last item", "- a\n- b\n\nc", "List(-){Item{P\"a\"} Item{P\"b\"}} P\"c\""},
    {"lazy quote line", "> a\nb", "Quote{P\"a b\"}"},
    {"rule after a quote", "> a\n---", "Quote{P\"a\"} Rule"},
    {"empty quote line", "> a\n>\n> b", "Quote{P\"a\" P\"b\"}"},
    {"blank line ends a quote", "> a\n\n> b", "Quote{P\"a\"} Quote{P\"b\"}"},
    {"quote without space", ">a", "Quote{P\"a\"}"},
    {"html is paragraph text", "<div>a</div>", "P\"a\""},
    {"nested containers", "> - a\n>   > b\n> c", "Quote{List(-){Item{P\"a\" Quote{P\"b c\"}}}}"},
    {"lazy line inside a list is ended by a marker", "- a\n> b\nc", "List(-){Item{P\"a\"}} Quote{P\"b c\"}"},
    {"code block in a quote ends with it", "> ```\n> x\ny", "Quote{Code\"x\"} P\"y\""},
};

TEST(MarkdownBlocks, Cases) { run_tree_cases(block_cases, std::size(block_cases)); }

TEST(MarkdownBlocks, NulIsText) {
    std::string source("a\0b", 3);
    EXPECT_EQ(tree_of(source), std::string("P\"a\0b\"", 6));
}

TEST(MarkdownBlocks, LineRanges) {
    constexpr Case cases[] = {
        {"trailing blanks count for nothing", "a\nb\n\n\n", "Document:1-4 P:1-2"},
        {"item ends with its last block", "- a\n\n  b\n", "Document:1-3 List:1-3 Item:1-3 P:1-1 P:3-3"},
        {"quote", "> a\n> b\n", "Document:1-2 Quote:1-2 P:1-2"},
        {"table", "a|b\n-|-\n1|2\n",
         "Document:1-3 Table:1-3 Row:2-2 Cell:2-2 Cell:2-2 Row:3-3 Cell:3-3 Cell:3-3"},
        {"setext", "a\nb\n--", "Document:1-3 H:1-3"},
        {"fence", "```\nx\n```\n\n", "Document:1-4 Code:1-3"},
        {"front matter", "---\nk: v\n---\nx", "Document:1-4 Front:1-3 P:4-4"},
        {"setext in a quote", "> a\n> ==\n", "Document:1-2 Quote:1-2 H:1-2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(md_test::lines(parse_checked(c.input)), c.expected);
    }
}

// ---- tables ----

constexpr Case table_cases[] = {
    {"header wider than the delimiter row", "a|b|c\n-|-\nx", "P\"a|b|c -|- x\""},
    {"header narrower than the delimiter row", "a|b\n-|-|-\nx", "P\"a|b -|-|- x\""},
    {"body rows cut and filled", "| a | b |\n| - | - |\n| 1 | 2 | 3 |\n| 4 |\nplain",
     "Table{Row(h){Cell\"a\" Cell\"b\"} Row{Cell\"1\" Cell\"2\"} Row{Cell\"4\" Cell\"\"} Row{Cell\"plain\" Cell\"\"}}"},
    {"outer pipes optional", "a | b\n--|--\n1 | 2", "Table{Row(h){Cell\"a\" Cell\"b\"} Row{Cell\"1\" Cell\"2\"}}"},
    {"outer pipes", "|a|b|\n|--|--|\n|1|2|", "Table{Row(h){Cell\"a\" Cell\"b\"} Row{Cell\"1\" Cell\"2\"}}"},
    {"one column needs a pipe", "a\n-", "H2\"a\""},
    {"one column", "a\n|-", "Table{Row(h){Cell\"a\"}}"},
    {"cell of colons", "a|b\n:-:|::", "P\"a|b :-:|::\""},
    {"space between dashes", "a|b\n-|- -", "P\"a|b -|- -\""},
    {"one dash is enough", "a|b\n-|-\n", "Table{Row(h){Cell\"a\" Cell\"b\"}}"},
    {"dash and space is a list item", "a|b\n- | -", "P\"a|b\" List(-){Item{P\"| -\"}}"},
    {"dashes and spaces are a rule", "a|b\n- - -", "P\"a|b\" Rule"},
    {"escaped pipe", "a\\|b|c\n-|-", "Table{Row(h){Cell\"a|b\" Cell\"c\"}}"},
    {"escaped pipe at the end", "a|b\\|\n-|-", "Table{Row(h){Cell\"a\" Cell\"b|\"}}"},
    {"pipe inside a code span", "`a|b`|c\n-|-", "Table{Row(h){Cell\"{C:a|b}\" Cell\"c\"}}"},
    {"unclosed code span", "x|y\n-|-\n`a|b|c", "Table{Row(h){Cell\"x\" Cell\"y\"} Row{Cell\"`a|b|c\" Cell\"\"}}"},
    {"escaped backslash before a pipe", "`a\\\\|b`|c\n-|-\n\\\\|x",
     "Table{Row(h){Cell\"{C:a\\|b}\" Cell\"c\"} Row{Cell\"\\\" Cell\"x\"}}"},
    {"escaped pipe inside a code span", "`a\\|b`|c\n-|-", "Table{Row(h){Cell\"{C:a|b}\" Cell\"c\"}}"},
    {"empty header cell", "| |a|\n|-|-|", "Table{Row(h){Cell\"\" Cell\"a\"}}"},
    {"alignments", "a|b|c|d\n:-|:-:|-:|-",
     "Table{Row(h){Cell(left)\"a\" Cell(center)\"b\" Cell(right)\"c\" Cell\"d\"}}"},
    {"table in a list item", "- a|b\n  -|-\n  1|2\n3|4",
     "List(-){Item{Table{Row(h){Cell\"a\" Cell\"b\"} Row{Cell\"1\" Cell\"2\"}}}} P\"3|4\""},
    {"blank line ends a table", "a|b\n-|-\n\nx", "Table{Row(h){Cell\"a\" Cell\"b\"}} P\"x\""},
    {"heading ends a table", "a|b\n-|-\n# h", "Table{Row(h){Cell\"a\" Cell\"b\"}} H1\"h\""},
    {"quote ends a table", "a|b\n-|-\n> q", "Table{Row(h){Cell\"a\" Cell\"b\"}} Quote{P\"q\"}"},
    {"inline content in cells", "*a*|[b](c)\n-|-", "Table{Row(h){Cell\"{E:a}\" Cell\"{L1:b}\"}}"},
    {"cells trimmed of Unicode white space",
     "|\xE3\x80\x80" "a\xC2\xA0| \tb\xE2\x80\x83 |\xC2\xA0\xC3\xBC\xC3\xA9\t|\xC2\xA0|\n"
     "|-|\xC2\xA0-\xC2\xA0|:-\xE3\x80\x80|-|",
     "Table{Row(h){Cell\"a\" Cell\"b\" Cell(left)\"\xC3\xBC\xC3\xA9\" Cell\"\"}}"},
    {"second paragraph line is no header", "x\na|b\n-|-", "P\"x a|b -|-\""},
};

TEST(MarkdownTables, Cases) { run_tree_cases(table_cases, std::size(table_cases)); }

TEST(MarkdownTables, ShortRowsStopFillingPastTheBudget) {
    // 2000 columns over 200 one-word lines would fill 400,000 cells, far beyond what a text of
    // this size may add; the table ends where its budget does and the rest is a paragraph.
    std::string source;
    for (int i = 0; i < 2000; i++) source += "|a";
    source += "\n";
    for (int i = 0; i < 2000; i++) source += "|-";
    source += "\n";
    for (int i = 0; i < 200; i++) source += "x\n";
    markdown::Document doc = parse_checked(source);
    EXPECT_LT(doc.blocks.size() + doc.cells.size(), source.size() + 70000);
    EXPECT_EQ(doc.blocks[size_t(markdown::last_child(doc, 0))].kind, Block_Kind::Paragraph);
    EXPECT_EQ(doc.blocks[size_t(markdown::first_child(doc, 0))].kind, Block_Kind::Table);
}

TEST(MarkdownTables, RowsMissingFewCellsStillFitWhereTheBudgetEnds) {
    // One-cell rows, each missing 999 of 1000 cells, alternate with rows missing one: the budget
    // runs out on a one-cell row, and every row before it is kept with the cells it has, the
    // rows missing one among them even once the budget holds less than a one-cell row needs.
    std::string source;
    for (int i = 0; i < 1000; i++) source += "|a";
    source += "\n";
    for (int i = 0; i < 1000; i++) source += "|-";
    source += "\n";
    std::string nearly_full;
    for (int i = 0; i < 999; i++) nearly_full += "|b";
    for (int i = 0; i < 100; i++) source += "x\n" + nearly_full + "\n";
    markdown::Document doc = parse_checked(source);
    const int64_t table = markdown::first_child(doc, 0);
    ASSERT_EQ(doc.blocks[size_t(table)].kind, Block_Kind::Table);
    const markdown::Table_Rows rows = markdown::table_rows(doc, table);
    ASSERT_GT(rows.size(), 3u);
    ASSERT_LT(rows.size(), 201u);
    EXPECT_EQ(rows.size() % 2, 1u);  // the header, then pairs: it ends after a row missing one
    size_t kept = 0;
    for (size_t r = 0; r < rows.size(); r++) {
        const size_t has = r == 0 ? 1000 : r % 2 ? 1 : 999;
        kept += has;
        const markdown::Row_Cells cells = rows[r];
        ASSERT_EQ(cells.size(), 1000u);
        EXPECT_EQ(markdown::cell_text(doc, cells[0]), r == 0 ? "a" : r % 2 ? "x" : "b") << r;
        EXPECT_EQ(markdown::cell_text(doc, cells[has - 1]), r == 0 ? "a" : r % 2 ? "x" : "b") << r;
        if (has < 1000) {
            EXPECT_EQ(markdown::cell_text(doc, cells[has]), "") << r;
        }
    }
    EXPECT_EQ(doc.cells.size(), kept);
    const int64_t after = doc.blocks[size_t(table)].next;
    ASSERT_GT(after, 0);
    EXPECT_EQ(doc.blocks[size_t(after)].kind, Block_Kind::Paragraph);
    EXPECT_EQ(doc.blocks[size_t(after)].line_first, int32_t(rows.size()) + 2);
}

// A short row keeps only the cells it has; its Row_Cells reads it out to its table's columns with
// blanks: empty, after the kept cells' spans, in their column's alignment, named as if every
// row were full (so a later table's names follow from the earlier ones' columns), and
// leaf_text finds each name's cell, kept or blank. Kept cells are plain, marked up and empty.
TEST(MarkdownTables, ShortRowsKeepTheirCellsAndReadOutToTheColumns) {
    // A table whose short rows come after a full one, a table of full rows, and a last table
    // with a short row: each row's kept cells end where the next row's, or table's, begin.
    const std::string_view source =
        "| a | b | c |\n|:-|:-:|-:|\n| p | q | r |\n| *x* |\n| y | |\n\n"
        "| d | e |\n|---|---|\n| f | g |\n\n"
        "| h | i |\n|---|---|\n| j |\n";
    const markdown::Document doc = parse_checked(source);
    struct Row { int64_t table, row; size_t kept; std::string_view texts[3]; };
    const Row rows[] = {
        {1, 0, 3, {"a", "b", "c"}}, {1, 1, 3, {"p", "q", "r"}}, {1, 2, 1, {"x", "", ""}}, {1, 3, 2, {"y", "", ""}},
        {2, 0, 2, {"d", "e"}},      {2, 1, 2, {"f", "g"}},      {3, 0, 2, {"h", "i"}},    {3, 1, 1, {"j", ""}},
    };
    size_t kept = 0;
    int64_t id = int64_t(doc.blocks.size());
    for (const Row& r : rows) {
        SCOPED_TRACE(r.table * 10 + r.row);
        ASSERT_EQ(doc.blocks[size_t(r.table)].kind, Block_Kind::Table);
        const markdown::Table_Rows table = markdown::table_rows(doc, r.table);
        ASSERT_LT(size_t(r.row), table.size());
        EXPECT_EQ(table.line(size_t(r.row)), doc.blocks[size_t(r.table)].line_first + 1 + r.row);
        const markdown::Row_Cells cells = table[size_t(r.row)];
        const markdown::Row_Cells header = table[0];
        ASSERT_EQ(cells.size(), header.size());
        kept += r.kept;
        int64_t spans_end = 0;
        for (size_t c = 0; c < cells.size(); c++) {
            const markdown::Row_Cell cell = cells[c];
            EXPECT_EQ(markdown::cell_text(doc, cell), r.texts[c]) << c;
            EXPECT_EQ(cell.align, header[c].align) << c;
            EXPECT_EQ(cell.header, r.row == 0) << c;
            EXPECT_EQ(markdown::cell_id(doc, cell), id) << c;
            if (c >= r.kept) {
                EXPECT_FALSE(cell.in_source);
                EXPECT_EQ(cell.span_start, spans_end);
                EXPECT_EQ(cell.span_end, spans_end);
            }
            spans_end = cell.span_end;
            const markdown::Leaf_Text leaf = markdown::leaf_text(doc, id++);
            EXPECT_EQ(leaf.text, r.texts[c]);
            EXPECT_EQ(leaf.span_start, cell.span_start);
            EXPECT_EQ(leaf.span_end, cell.span_end);
        }
    }
    EXPECT_EQ(doc.blocks.size(), 4u);
    EXPECT_EQ(doc.cells.size(), kept);
    EXPECT_EQ(markdown::cell_ids_end(doc), id);
    EXPECT_EQ(markdown::table_rows(doc, 1).size(), 4u);
    EXPECT_EQ(markdown::table_rows(doc, 0).size(), 0u);
    EXPECT_EQ(markdown::table_rows(doc, 4).size(), 0u);
    EXPECT_EQ(markdown::table_rows(doc, 1)[2][0].span_end - markdown::table_rows(doc, 1)[2][0].span_start, 1);
}

// ---- line recognisers ----

TEST(MarkdownRecognisers, AtxHeading) {
    struct Row { std::string_view text; bool ok; int64_t level; std::string_view content; };
    constexpr Row rows[] = {
        {"#######", false, 0, ""}, {"#", true, 1, ""},        {"#a", false, 0, ""},
        {"# a #", true, 1, "a"},   {"# a#", true, 1, "a#"},   {"## #", true, 2, ""},
        {"###   x   ###   ", true, 3, "x"}, {"###### x", true, 6, "x"}, {"", false, 0, ""},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string(r.text));
        markdown::Atx_Heading h;
        ASSERT_EQ(markdown::atx_heading(r.text, &h), r.ok);
        if (!r.ok) continue;
        EXPECT_EQ(h.level, r.level);
        EXPECT_EQ(h.content, r.content);
    }
}

TEST(MarkdownRecognisers, FenceAndBreak) {
    struct Fence_Row { std::string_view text; bool ok; char c; int64_t length; std::string_view info; };
    constexpr Fence_Row fences[] = {
        {"```js", true, '`', 3, "js"}, {"```a`b", false, 0, 0, ""}, {"~~~a`b", true, '~', 3, "a`b"},
        {"``", false, 0, 0, ""},       {"````  x y  ", true, '`', 4, "x y"}, {"~~", false, 0, 0, ""},
    };
    for (const Fence_Row& r : fences) {
        SCOPED_TRACE(std::string(r.text));
        markdown::Fence f;
        ASSERT_EQ(markdown::fence_open(r.text, &f), r.ok);
        if (!r.ok) continue;
        EXPECT_EQ(f.fence_char, uint8_t(r.c));
        EXPECT_EQ(f.length, r.length);
        EXPECT_EQ(f.info, r.info);
    }
    struct Break_Row { std::string_view text; bool ok; };
    constexpr Break_Row breaks[] = {
        {"* * *", true}, {"---", true}, {"--", false}, {"- - x", false}, {"___", true},
        {"*\t*\t*", true}, {"-*-", false},
    };
    for (const Break_Row& r : breaks) EXPECT_EQ(markdown::thematic_break(r.text), r.ok) << r.text;
}

// The break test reads long lines in pieces and the rest byte by byte; every line here is
// checked against the rule read plainly: the first byte is "*", "-" or "_", every byte is
// that, a space or a tab, and it occurs at least 3 times. The lengths straddle the pieces'
// edges, a foreign byte takes each position, and the sparse lines put the three marks across
// pieces. A list item whose marker is followed by a space (or nothing) is one exactly when the
// line is no break.
TEST(MarkdownRecognisers, BreakLineAgainstRule) {
    auto rule = [](std::string_view t) {
        if (t.empty() || (t[0] != '*' && t[0] != '-' && t[0] != '_')) return false;
        int64_t marks = 0;
        for (char b : t) {
            if (b == t[0]) marks++;
            else if (b != ' ' && b != '\t') return false;
        }
        return marks >= 3;
    };
    auto shown = [](std::string_view t) {
        std::string out;
        for (char b : t) out += (b == '\t') ? std::string("\\t") : (uint8_t(b) < 32 || uint8_t(b) > 126) ? "\\x" + std::to_string(uint8_t(b)) : std::string(1, b);
        return out;
    };
    auto check = [&](const std::string& t) {
        bool want = rule(t);
        EXPECT_EQ(markdown::thematic_break(t), want) << "\"" << shown(t) << "\" (" << t.size() << " bytes)";
        if ((t[0] == '*' || t[0] == '-') && (t.size() == 1 || t[1] == ' ')) {
            markdown::List_Marker m;
            EXPECT_EQ(markdown::list_marker(t, false, &m), !want) << "\"" << shown(t) << "\"";
        }
    };
    constexpr char marks[] = {'*', '-', '_'};
    constexpr char foreign[] = {'x', '=', '\0', '\n', '\x80', '\xff'};
    for (char c : marks) {
        SCOPED_TRACE(std::string(1, c));
        // Fills of a line: the mark alone, with spaces between, with tabs between, with both.
        const std::string fills[] = {std::string(1, c), std::string{c, ' '}, std::string{c, '\t'},
                                     std::string{c, ' ', ' ', '\t'}};
        for (const std::string& fill : fills) {
            for (size_t len = 1; len <= 50; len++) {
                std::string line;
                while (line.size() < len) line += fill;
                line.resize(len);
                check(line);
                for (size_t at = 0; at < len; at++) {
                    std::string other = line;
                    for (char f : foreign) {
                        other[at] = f;
                        check(other);
                    }
                    // The other two marks, which a break may not mix in.
                    for (char d : marks) {
                        other[at] = d;
                        check(other);
                    }
                }
            }
        }
        // Spaces with the mark first and at most two more, anywhere: breaks only with all three.
        for (size_t len : std::initializer_list<size_t>{3, 15, 16, 17, 31, 32, 33, 47}) {
            for (size_t i = 1; i < len; i++) {
                for (size_t j = i; j < len; j++) {
                    std::string line(len, ' ');
                    line[0] = c;
                    line[i] = c;
                    check(line);
                    line[j] = c;
                    check(line);
                }
            }
        }
    }
}

TEST(MarkdownRecognisers, ListMarker) {
    struct Row {
        std::string_view text; bool interrupting; bool ok;
        bool ordered; char marker; int64_t number, width, content, text_offset; markdown::Task_State task;
    };
    using T = markdown::Task_State;
    constexpr Row rows[] = {
        {"- a", false, true, false, '-', 0, 1, 2, 2, T::None},
        {"1234567890. a", false, false, false, 0, 0, 0, 0, 0, T::None},
        {"3) a", false, true, true, ')', 3, 2, 3, 3, T::None},
        {"-a", false, false, false, 0, 0, 0, 0, 0, T::None},
        {"-", false, true, false, '-', 0, 1, 2, 2, T::None},
        {"-", true, false, false, 0, 0, 0, 0, 0, T::None},
        {"2. a", true, false, false, 0, 0, 0, 0, 0, T::None},
        {"1. a", true, true, true, '.', 1, 2, 3, 3, T::None},
        {"-   ", true, false, false, 0, 0, 0, 0, 0, T::None},
        {"-   ", false, true, false, '-', 0, 1, 2, 2, T::None},
        {"- [ ] a", false, true, false, '-', 0, 1, 2, 6, T::Open},
        {"- [x]", false, true, false, '-', 0, 1, 2, 5, T::Done},
        {"- [y] a", false, true, false, '-', 0, 1, 2, 2, T::None},
        {"- [x]a", false, true, false, '-', 0, 1, 2, 2, T::None},
        {"-      x", false, true, false, '-', 0, 1, 2, 2, T::None},
        {"-   x", false, true, false, '-', 0, 1, 4, 4, T::None},
        {"* * *", false, false, false, 0, 0, 0, 0, 0, T::None},
        {"123456789) x", false, true, true, ')', 123456789, 10, 11, 11, T::None},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string(r.text) + (r.interrupting ? " (interrupting)" : ""));
        markdown::List_Marker m;
        ASSERT_EQ(markdown::list_marker(r.text, r.interrupting, &m), r.ok);
        if (!r.ok) continue;
        EXPECT_EQ(m.ordered, r.ordered);
        EXPECT_EQ(m.marker, uint8_t(r.marker));
        EXPECT_EQ(m.number, r.number);
        EXPECT_EQ(m.width, r.width);
        EXPECT_EQ(m.content_offset, r.content);
        EXPECT_EQ(m.text_offset, r.text_offset);
        EXPECT_EQ(m.task, r.task);
    }
}

// ---- inlines ----

constexpr Case inline_cases[] = {
    {"hard break", "a  \nb", "a\nb"},
    {"soft break", "a \nb", "a b"},
    {"soft break without spaces inside emphasis", "*a\nb*", "{E:a b}"},
    {"soft break after a span, spaces on the next line", "*a* \n  b", "{E:a} b"},
    {"backslash break", "a\\\nb", "a\nb"},
    {"backslash before a letter", "\\a", "\\a"},
    {"escaped star", "\\*a*", "*a*"},
    {"a run of escapes", "a\\*\\_\\\\\\`b", "a*_\\`b"},
    {"escapes inside and after emphasis", "*\\*\\**\\*", "{E:**}*"},
    {"backslash at the end", "a\\", "a\\"},
    {"named, decimal and hex references", "&copy; &#169; &#xA9; &#XA9;", "\xC2\xA9 \xC2\xA9 \xC2\xA9 \xC2\xA9"},
    {"zero and beyond the last code point", "&#0; &#1114112; &#xD800;", "\xEF\xBF\xBD \xEF\xBF\xBD \xEF\xBF\xBD"},
    {"references that stay", "&COPY; &copy &#; &#x; &nosuch;", "&COPY; &copy &#; &#x; &nosuch;"},
    {"integer reader skips + and _", "&#+1_69;", "\xC2\xA9"},
    {"overflowing reference", "&#99999999999999999999;", "&#99999999999999999999;"},
    {"decoded once", "&amp;lt;", "&lt;"},
    {"code span trimmed by one space", "`` a`b ``", "{C:a`b}"},
    {"code span of two spaces", "``  ``", "{C:  }"},
    {"unmatched backticks", "``a`", "``a`"},
    {"line feed in a code span", "`a\nb`", "{C:a b}"},
    {"runs of other lengths are skipped", "```a``b```", "{C:a``b}"},
    {"closer after a failed run", "`a``b`", "{C:a``b}"},
    {"code inside emphasis", "*a `*` b*", "{E:a }{E,C:*}{E: b}"},
    {"reference inside emphasis is one span", "*a&amp;b*", "{E:a&b}"},
    {"tags and comments dropped", "a <!-- c --> <b>x</b><br/>", "a  x"},
    {"text joined across tags keeps its soft breaks as spaces", "a\nb<i>c\nd</i>\\*e<!---->f\ng", "a bc d*ef g"},
    {"a tag after an opener that completes", "[a<i>b](c)<i>d *e<i>f*", "{L1:ab}d {E:ef}"},
    {"a tag after an escape and a hard break", "a\\*<i>b  \nc<i>d", "a*b\ncd"},
};

TEST(MarkdownInlines, Cases) { run_inline_cases(inline_cases, std::size(inline_cases)); }

// The scan reads thirty-two or sixteen bytes at a time and passes by the punctuation and line
// feeds that start nothing where they stand, looking at the byte before and after each: every
// construct must read the same wherever it falls in the first two stretches of either width,
// across their edges, and in the text's last bytes that the narrower steps finish (a short
// text after it), or with more than a wide step's worth of text still after it.
TEST(MarkdownInlines, ConstructsReadTheSameAtEveryOffset) {
    constexpr std::string_view snippets[] = {
        "www.a.com", "WWW.a.com", "http://a.b/c", "https://a.b", "e.g. x", "w.x", "p: q", "s:t", "x:y",
        "a\nb", "a \nb", "a  \nb", "a\\\nb", "a\nb\nc", "`c`.", "*a*:", "a.\nb:\nc",
    };
    constexpr size_t afters[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 33, 34};
    for (std::string_view snippet : snippets) {
        const std::string alone = inline_of(snippet);
        for (size_t before = 0; before <= 66; before++) {
            for (size_t after : afters) {
                const std::string prefix = before ? std::string(before, 'x') + " " : "";
                const std::string suffix = after ? " " + std::string(after, 'y') : "";
                SCOPED_TRACE(prefix + std::string(snippet) + suffix);
                ASSERT_EQ(inline_of(prefix + std::string(snippet) + suffix), prefix + alone + suffix);
            }
        }
    }
}

// A code span's closing backticks and a line feed inside it are looked for sixteen bytes at a
// time near the text's ends and at the span's: every length of content, with a line feed at
// each place in it or none, and after a longer run that does not close it, reads as its
// content with the line feed as a space and one space taken from each end that has one.
TEST(MarkdownInlines, CodeSpansReadTheSameAtEveryLength) {
    constexpr size_t lengths[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 33, 34};
    for (size_t before : {0, 1, 15, 16, 17}) {
        for (size_t length : lengths) {
            for (size_t feed = 0; feed <= length; feed++) {  // `length` for none
                for (std::string_view longer : {"", "`` w"}) {
                    std::string content(length, 'c');
                    if (feed < length) content[feed] = '\n';
                    content += longer;
                    std::string shown = content;
                    std::replace(shown.begin(), shown.end(), '\n', ' ');
                    if (shown.front() == ' ' && shown.back() == ' ' && shown.size() >= 2)
                        shown = shown.substr(1, shown.size() - 2);
                    const std::string prefix = before ? std::string(before, 'x') + " " : "";
                    const std::string source = prefix + "`" + content + "` y";
                    SCOPED_TRACE(source);
                    ASSERT_EQ(inline_of(source), prefix + "{C:" + shown + "} y");
                }
            }
        }
    }
}

// A bare address ends at white space or "<", and inside a link text at "]" too, looked for
// sixteen bytes at a time: every length of address ends at each of them (a tab is expanded
// before the inline parser sees it).
TEST(MarkdownInlines, BareAddressesEndAtEveryLength) {
    struct End { std::string_view after, shown; };
    constexpr End ends[] = {{" x", " x"}, {"\nx", " x"}, {"<x", "<x"}};
    for (size_t length = 0; length <= 40; length++) {
        const std::string address = "www.a.com/" + std::string(length, 'p');
        for (const End& end : ends) {
            const std::string source = "y " + address + std::string(end.after);
            SCOPED_TRACE(source);
            ASSERT_EQ(inline_of(source), "y {L1:" + address + "}" + std::string(end.shown));
        }
        const std::string in_text = "[" + address + "](u)";
        SCOPED_TRACE(in_text);
        // The address is a link of its own, inside the one around it.
        ASSERT_EQ(inline_of(in_text), "{L2:" + address + "}");
    }
}

constexpr Case emphasis_cases[] = {
    {"star", "*a*", "{E:a}"},
    {"underscore", "_a_", "{E:a}"},
    {"double star", "**a**", "{S:a}"},
    {"double underscore", "__a__", "{S:a}"},
    {"triple", "***a***", "{E,S:a}"},
    {"two then one", "**a*", "*{E:a}"},
    {"one then two", "*a**", "{E:a}*"},
    {"star inside a word", "a*b*c", "a{E:b}c"},
    {"underscore inside a word", "a_b_c", "a_b_c"},
    {"opener before a space", "x * a*", "x * a*"},
    {"closer after a space", "*a *", "*a *"},
    {"one tilde", "~a~", "{X:a}"},
    {"two tildes", "~~a~~", "{X:a}"},
    {"unequal tildes", "~~a~", "~~a~"},
    {"three tildes", "x ~~~a~~~", "x ~~~a~~~"},
    {"rule of 3", "*a**b*", "{E:a**b}"},
    {"nested", "*a **b** c*", "{E:a }{E,S:b}{E: c}"},
    {"across a link edge", "[*a](b)*", "{L1:*a}*"},
    {"quotation marks", "\"*a*\"", "\"{E:a}\""},
    {"brackets", "(*a*)", "({E:a})"},
    {"unicode dash", "x\xE2\x80\x94_a_\xE2\x80\x94x", "x\xE2\x80\x94{E:a}\xE2\x80\x94x"},
    {"no-break space is white space", "\xC2\xA0*a*\xC2\xA0", "\xC2\xA0{E:a}\xC2\xA0"},
    {"zero width space only flanks", "a *\xE2\x80\x8B" "b*", "a *\xE2\x80\x8B" "b*"},
    {"a closer that can open waits for a later one", "*a*b*c*", "{E:a}b{E:c}"},
    {"a pair drops the openers between its ends", "*a _b **c* d_", "*a {E:b *c d}"},
    {"openers before a failed link pair after it", "*a [b *c] d*", "*a [b {E:c] d}"},
    {"a closer in a link text leaves the openers before it", "*a [b*](c) d*", "{E:a }{E,L1:b*}{E: d}"},
    {"a closer after a link text reaches back past it", "_a [*b*](c) d_", "{E:a }{E,L1:b}{E: d}"},
    // Openers that wait without a node get theirs from whatever is pushed after them.
    {"openers before a code span", "*a _b `c` d*", "{E:a _b }{E,C:c}{E: d}"},
    {"openers before an escape and a reference", "_a *b \\* &amp; c_", "{E:a *b * & c}"},
    {"openers before a hard break", "**a *b  \nc**", "*{E:a b\nc}"},
    {"openers before a soft break and spaces", "*a **b \n  c**", "*a {S:b c}"},
    {"openers before a bare address", "~a *b www.c.d e~", "{X:a *b }{X,L1:www.c.d}{X: e}"},
    {"openers before an autolink and a tag", "*a <http://b> <i>c*", "{E:a }{E,L1:http://b}{E: c}"},
    {"openers before a link", "**a *b [c](d) e*", "**a {E:b }{E,L1:c}{E: e}"},
    {"openers far apart", "**a xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx"
                          "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx"
                          "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx *b ~c* d**",
     "{S:a xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx"
     "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx"
     "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx }{E,S:b ~c}{S: d}"},
    {"openers left at the block's end", "a *b _c ~d `e", "a *b _c ~d `e"},
    // A closer used up right after a run that only closes gives its text to that run's side.
    {"closers of one kind in a row", "*a _b *c x* y_ z*", "{E:a b c x y z}"},
    {"a closer of another kind keeps its own text", "**a *b c* d**", "{S:a }{E,S:b c}{S: d}"},
    {"a closer closing both kinds after one", "***a *b* c***", "{E,S:a b c}"},
    {"closers over lines", "*a _b **c\nd** e\nf_ g*", "{E:a b }{E,S:c d}{E: e f g}"},
    {"closers before an escape, a code span and a tag", "*a *b *c x* y* \\* `d` <i> z*", "{E:a b c x y * }{E,C:d}{E:  z}"},
    {"strikethrough closers in a row", "~~a ~b x~ c~~ d", "{X:a b x c} d"},
    // Closers that pair with the last opener still waiting nest without nodes, of one kind.
    {"a nest closed by a pair of another kind", "**a *b *c x* y* z**", "{S:a }{E,S:b c x y}{S: z}"},
    {"a nest then a closer longer than its opener", "**a *b x* y*", "*{E:a b x y}"},
    {"a nest above an opener left at the block's end", "*a _b *c x* y_", "*a {E:b c x y}"},
    {"an opener after a nest", "*a *b x* *c y* z*", "{E:a b x c y z}"},
    {"a nest of one tilde and two", "~a ~~b x~~ c~", "{X:a b x c}"},
    {"a nest before a code span", "*a *b x* `c` d*", "{E:a b x }{E,C:c}{E: d}"},
    {"a nest over lines", "*a *b\nc x* d\ne*", "{E:a b c x d e}"},
    {"a nest before a link", "_a *b x* [c](d) e_", "{E:a b x }{E,L1:c}{E: e}"},
};

TEST(MarkdownEmphasis, Cases) { run_inline_cases(emphasis_cases, std::size(emphasis_cases)); }

// A run pairs once for each two characters or one, so its counts outgrow a byte past 255 pairs.
TEST(MarkdownEmphasis, RunsPairingMoreThanAByteCounts) {
    const std::string run600(600, '*'), run601(601, '*');
    const struct {
        const char* name;
        std::string input;
        std::string_view expected;
    } cases[] = {
        {"300 strong pairs", run600 + "a" + run600, "{S:a}"},
        {"300 strong pairs and one", run601 + "a" + run601, "{E,S:a}"},
        {"a long run after pairs already marked", "[*a*](u) " + run600 + "b" + run600, "{E,L1:a} {S:b}"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(inline_of(c.input), c.expected);
    }
}

// A nest's openers and closers are kept as the gaps between them, a long gap in six bytes read
// from either end, and its long texts stay where they are.
TEST(MarkdownEmphasis, NestsOverLongGapsAndTexts) {
    const std::string x(300, 'x'), y(300, 'y');
    const struct {
        const char* name;
        std::string input, expected;
    } cases[] = {
        {"long gaps between openers", "*a " + x + " *b " + y + " _c d_ e* f*", "{E:a " + x + " b " + y + " c d e f}"},
        {"long texts inside", "*a *" + x + " b* " + y + "*", "{E:a " + x + " b " + y + "}"},
        {"long gaps between closers", "*a _b *c d* " + x + "_ " + y + "*", "{E:a b c d " + x + " " + y + "}"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(inline_of(c.input), c.expected);
    }
}

// A long block's nodes are written out a few thousand at a time once settled: its text and
// spans must be those of its pieces one after another, whatever falls at the cuts, and a
// block that shows its text as it stands must still refer to it.
TEST(MarkdownEmphasis, LongBlocksReadAsTheirPiecesInTurn) {
    const struct {
        const char* name;
        std::string_view piece;  // repeated; begins with plain text
        bool in_source;
    } cases[] = {
        {"pairs that close at once", "a **b** *c* ", false},
        {"code spans", "a `b` c ", false},
        {"closers left over", "a *b** ", false},
        {"openers that never pair", "a *b _c ~d ", true},
        {"closers that never pair", "a b* c_ ", true},
        {"strikethrough, escapes and references", "a ~~b~~ \\* &amp; ~c~ ", false},
        {"pairs over lines moved into place", "> a **b\n> c** `d`\n", false},
        {"nested pairs", "a *b **c** d* ", false},
    };
    constexpr int pieces = 3000;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string one = inline_of(std::string(c.piece) + "z");
        ASSERT_EQ(one.back(), 'z');
        one.pop_back();
        std::string input, expected;
        for (int i = 0; i < pieces; i++) input += c.piece, expected += one;
        input += "z";
        expected += "z";
        EXPECT_EQ(inline_of(input), expected);
        const markdown::Document doc = markdown::parse(input);
        ASSERT_GE(doc.blocks.size(), 2u);
        EXPECT_EQ(bool(doc.blocks.back().in_source), c.in_source);
    }
}

// Runs that can only open wait off the live list until a closer or a link opener comes; a
// long wait joins them a stretch at a time, each still found by what follows.
TEST(MarkdownEmphasis, ManyOpenersBeforeACloserOrALink) {
    constexpr int openers = 70000;  // more than a stretch of waiting bytes, and of the stack
    std::string opening, shown_open, closing, shown_close;
    for (int i = 0; i < openers; i++) opening += "*a ", shown_open += "a ", closing += " a*", shown_close += " a";
    std::string unpaired;
    for (int i = 0; i < openers - 1; i++) unpaired += "*a ";
    const struct {
        const char* name;
        std::string input, expected;
    } cases[] = {
        {"closers for every opener", opening + "x" + closing, "{E:" + shown_open + "x" + shown_close + "}"},
        {"a link and a closer after them", opening + "[b](c)*", unpaired + "{E:a }{E,L1:b}"},
        {"a link inside a pair after them", opening + "[b *c*](d)", opening + "{L1:b }{E,L1:c}"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(inline_of(c.input), c.expected);
    }
}

struct Link_Case { const char* name; std::string_view input; std::string_view markup; std::string_view links; };

constexpr Link_Case link_cases[] = {
    {"inline link", "[a](b)", "{L1:a}", "b|"},
    {"angle destination and title", "[a](<b c> \"t\")", "{L1:a}", "b c|t"},
    {"single-quoted title", "[a](b 't')", "{L1:a}", "b|t"},
    {"a title among links without one", "[a](b) [c](d \"t\") [e](f '')", "{L1:a} {L2:c} {L3:e}", "b|; d|t; f|"},
    {"parenthesised title", "[a](b (t))", "{L1:a}", "b|t"},
    {"empty text shows the destination", "[](b)", "{L1:b}", "b|"},
    {"image", "![](i.png)", "{L1,I:i.png}", "i.png|"},
    {"image with emphasis", "![alt *x*](i.png)", "{L1,I:alt }{E,L1,I:x}", "i.png|"},
    {"space before the tail", "[a] (b)", "[a] (b)", ""},
    {"title glued to the destination", "[a](b\"t\")", "{L1:a}", "b\"t\"|"},
    {"links do not nest", "[a [b](c) d](e)", "[a {L1:b} d](e)", "c|"},
    {"balanced parentheses", "[a](b(c))", "{L1:a}", "b(c)|"},
    {"unbalanced parentheses", "[a](b(c)", "[a](b(c)", ""},
    {"escapes and references in targets", "[a](\\(b&amp;c \"\\\"q\")", "{L1:a}", "(b&c|\"q"},
    {"unclosed angle destination", "[a](<b)", "[a](<b)", ""},
    {"spaces around the destination", "[a]( b )", "{L1:a}", "b|"},
    {"unclosed title", "[a](b \"t)", "[a](b \"t)", ""},
    {"empty destination", "[a](\n)", "{L1:a}", "|"},
    {"image inside a link", "[![i](p.png)](u)", "{L2,I:i}", "p.png|; u|"},
    {"unmatched brackets stay", "[a ![b] c]", "[a ![b] c]", ""},
    {"closing brackets that close nothing", "]a] [b]] c](d) *e]f*", "]a] [b]] c](d) {E:e]f}", ""},
    {"a failed closer before a link", "[a]](b) [c](d)", "[a]](b) {L1:c}", "d|"},
    {"escapes at a link's end and after it", "[a\\*](b)\\*\\*", "{L1:a*}**", "b|"},
    {"escaped bracket in link text", "[a\\]](b)", "{L1:a]}", "b|"},
    {"uri autolink", "<http://a.b>", "{L1:http://a.b}", "http://a.b|"},
    {"e-mail autolink", "<a@b.c>", "{L1:a@b.c}", "mailto:a@b.c|"},
    {"one-letter scheme", "<x:y>", "<x:y>", ""},
    {"32-letter scheme", "<aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa:x>", "{L1:aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa:x}",
     "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa:x|"},
    {"33-letter scheme", "<aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa:x>", "<aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa:x>", ""},
    {"digit or space after <", "<1> < a> a<>b", "<1> < a> a<>b", ""},
    {"unclosed comment", "<!-- x", "<!-- x", ""},
    {"two autolinks to one address", "<http://a> <http://a>", "{L1:http://a} {L2:http://a}", "http://a|; http://a|"},
    {"bare address and sentence punctuation", "see www.example.com.", "see {L1:www.example.com}.",
     "http://www.example.com|"},
    {"bare address after a letter", "xwww.a.com", "xwww.a.com", ""},
    {"parenthesis inside an address", "(http://a.com/x_(y))", "({L1:http://a.com/x_(y)})", "http://a.com/x_(y)|"},
    {"scheme alone", "http:// www.", "http:// www.", ""},
    {"upper-case scheme", "HTTPS://A.B", "{L1:HTTPS://A.B}", "HTTPS://A.B|"},
    {"address as a link's text", "[https://example.com](https://example.com)", "{L2:https://example.com}",
     "https://example.com|; https://example.com|"},
    {"address inside a link's text", "[see www.example.com](https://example.com/x)", "{L2:see www.example.com}",
     "http://www.example.com|; https://example.com/x|"},
    {"bracket without a tail", "[www.a.com]", "[{L1:www.a.com}]", "http://www.a.com|"},
    {"bracket outside link text", "www.a.com]", "{L1:www.a.com]}", "http://www.a.com]|"},
    {"address after an escape", "\\*www.a.com", "*{L1:www.a.com}", "http://www.a.com|"},
    {"www at the end of an address starts no other", "http://xwww. y", "{L1:http://xwww}. y", "http://xwww|"},
    {"scheme after a letter", "xhttps://a.b", "xhttps://a.b", ""},
    {"scheme after punctuation", "a.http://b.c", "a.{L1:http://b.c}", "http://b.c|"},
    {"escaped bang before a link", "\\![a](b)", "!{L1:a}", "b|"},
    {"bang after a letter opens an image", "a![b](c)", "a{L1,I:b}", "c|"},
    {"references and escapes after an added scheme", "www.a.com/&amp;x <a&amp;b@c.d> <a\\_b@c.d>",
     "{L1:www.a.com/&amp;x} {L2:a&amp;b@c.d} {L3:a\\_b@c.d}", "http://www.a.com/&x|; mailto:a&b@c.d|; mailto:a_b@c.d|"},
    {"the last of a run of openers", "[[[a](b)", "[[{L1:a}", "b|"},
    {"a run's top opener failing before the one below", "[[a]](b)", "{L1:[a]}", "b|"},
    {"a run's openers pushed before a failure", "[[*a*]](b)", "{L1:[}{E,L1:a}{L1:]}", "b|"},
    {"an empty link below a run", "[ [](y)](z)", "[ {L1:y}](z)", "y|"},
    {"a run of images", "![![a](b)](c)", "{L2,I:a}", "b|; c|"},
    {"an image holding a link at its start", "![[a](b)](c)", "{L2,I:a}", "b|; c|"},
    {"an image below a link's openers", "![x [[a](b)]](c)", "{L2,I:x [a]}", "b|; c|"},
    {"nested images ending together", "a ![![![x](b)](c) y](d)", "a {L3,I:x y}", "b|; c|; d|"},
    {"an empty link with no destination inside an image", "![[]()](c) [](d)", "{L2,I:c} {L3:d}", "|; c|; d|"},
    {"an image of one escaped byte in an opener that fails", "![![\\*](b)]x](c)", "![{L1,I:*}]x](c)", "b|"},
    {"openers with no tail after them", "[x [y](z) [w *v* ![u www.t.s] ![r [q] p",
     "[x {L1:y} [w {E:v} ![u {L2:www.t.s}] ![r [q] p", "z|; http://www.t.s|"},
    {"text before bare addresses, in emphasis and after escapes", "*see www.a.b* \\*x http://c.d ~~e www.f.g~~",
     "{E:see }{E,L1:www.a.b} *x {L2:http://c.d} {X:e }{X,L3:www.f.g}", "http://www.a.b|; http://c.d|; http://www.f.g|"},
    {"openers of a run completing after one fails", "![![![x](a)]y](b)", "{L2,I:![x]y}", "a|; b|"},
    {"a run's openers completing after one above them failed", "![![![`c`]](a)](b)", "{L2,I:![}{C,L2,I:c}{L2,I:]}",
     "a|; b|"},
    {"a run of link openers after one failed", "[[[`c`]](a)](b)", "[{L1:[}{C,L1:c}{L1:]}](b)", "a|"},
    {"failures and completions taking turns in a run", "![![![![`c`]](a)]](b)", "{L2,I:![![}{C,L2,I:c}{L2,I:]]}",
     "a|; b|"},
    {"two links of a run beginning after the same failed opener", "![![![\\>]]()]()", "{L2,I:![>]}", "|; |"},
    {"an image of a run after one failed over emphasis", "x ![![*y*] z](a)", "x {L1,I:![}{E,L1,I:y}{L1,I:] z}", "a|"},
};

// An owned destination the same as the one owned last refers to it; the others are copies
// of their own.
TEST(MarkdownLinks, RepeatedOwnedDestinationsShareTheirBytes) {
    const std::string source = "www.a.com www.a.com [x](a\\b) [y](a\\b) <a@b.co> www.a.com";
    const markdown::Document doc = parse_checked(source);
    EXPECT_EQ(md_test::links(doc),
              "http://www.a.com|; http://www.a.com|; a\\b|; a\\b|; mailto:a@b.co|; http://www.a.com|");
    EXPECT_EQ(std::string_view(doc.strings), "http://www.a.coma\\bmailto:a@b.cohttp://www.a.com");
}

// A long block of links is written out as it settles once no opener on the stack can
// complete (openers that a link made inactive, openers with no tail after them): its spans and
// links must be those of its pieces one after another, counted on, and a block that shows its
// text as it stands until its end must still refer to it, or keep it in place.
TEST(MarkdownLinks, LongBlocksReadAsTheirPiecesInTurn) {
    const struct {
        const char* name;
        std::string_view piece;  // repeated; begins with plain text
        std::string_view end;    // after the pieces, and what it shows
        std::string_view shown;
        bool in_source;
    } cases[] = {
        {"links after openers they made inactive", "a [x [b](c) ", "z", "z", false},
        {"links after a run of openers", "a [[[b](c) ", "z", "z", false},
        {"autolinks after openers with no tail", "a [b <http://c> [d ", "z", "z", false},
        {"bare addresses in an opener's text", "a [www.b.c ", "z", "z", true},
        {"the same ending in a reference", "a [www.b.c ", "&amp;", "&", false},
        {"the same over lines", "a [www.b.c\n", "z", "z", false},
        {"the same over lines ending in a reference", "a [www.b.c\n", "&amp;", "&", false},
        {"the same over quoted lines moved into place", "> a [www.b.c\n", "> z", "z", false},
        {"the same moved into place ending in a reference", "> a [www.b.c\n", "> &amp;", "&", false},
        {"images after inactive openers and emphasis", "a [x [*b*](c) ![d](e) ", "z", "z", false},
    };
    constexpr int pieces = 6000;
    // Link numbers grow piece by piece: the markup is compared without them.
    const auto unnumbered = [](std::string text) {
        std::string out;
        for (size_t i = 0; i < text.size(); i++) {
            out.push_back(text[i]);
            if (text[i] == 'L' && i > 0 && (text[i - 1] == '{' || text[i - 1] == ','))
                while (i + 1 < text.size() && text[i + 1] >= '0' && text[i + 1] <= '9') i++;
        }
        return out;
    };
    const auto leaf_markup = [](const markdown::Document& doc) {
        return md_test::markup(doc, int64_t(doc.blocks.size()) - 1);
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string one_input = std::string(c.piece) + "z";
        const markdown::Document one_doc = parse_checked(one_input);
        std::string one = unnumbered(leaf_markup(one_doc));
        ASSERT_EQ(one.back(), 'z');
        one.pop_back();
        const std::string one_links = md_test::links(one_doc);
        std::string input, expected, expected_links;
        for (int i = 0; i < pieces; i++) {
            input += c.piece, expected += one;
            if (!one_links.empty()) expected_links += (expected_links.empty() ? "" : "; ") + one_links;
        }
        input += c.end;
        expected += c.shown;
        const markdown::Document doc = parse_checked(input);
        ASSERT_EQ(doc.blocks.size(), one_doc.blocks.size());
        EXPECT_EQ(unnumbered(leaf_markup(doc)), expected);
        EXPECT_EQ(md_test::links(doc), expected_links);
        EXPECT_EQ(bool(doc.blocks.back().in_source), c.in_source);
    }
}

TEST(MarkdownLinks, Cases) {
    for (const Link_Case& c : link_cases) {
        SCOPED_TRACE(c.name);
        markdown::Document doc = parse_checked(c.input);
        ASSERT_GE(doc.blocks.size(), 2u);
        EXPECT_EQ(md_test::markup(doc, 1), c.markup) << "input: " << c.input;
        EXPECT_EQ(md_test::links(doc), c.links) << "input: " << c.input;
    }
}

}  // namespace
