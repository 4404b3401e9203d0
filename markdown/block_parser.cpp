// markdown/block_parser.cpp: markdown::parse: splits the text into lines, reads an optional
// front matter block, then reads the lines one by one over a stack of open blocks: containers
// (quotes, lists, items) below, at most one open leaf (paragraph, code, table) on top.
#include <algorithm>
#include <cstring>
#include <type_traits>

#if defined(__x86_64__)
#include <immintrin.h>
#elif defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "markdown/inline_internal.h"
#include "markdown/markdown_internal.h"

namespace markdown {

namespace {

constexpr unsigned leaf_kinds =
    1u << unsigned(Block_Kind::Paragraph) | 1u << unsigned(Block_Kind::Code) | 1u << unsigned(Block_Kind::Table);
static_assert(unsigned(Block_Kind::Front_Matter) < 32);

bool is_leaf(Block_Kind kind) { return (leaf_kinds >> unsigned(kind)) & 1u; }

#if defined(__x86_64__)
// Thirty-two bytes at a time where the processor has them: with the tabs compared too, the
// sixteen-byte loop read a long line a quarter slower than it read it for line feeds alone.
__attribute__((target("avx2"))) size_t line_feed_avx2(const char* t, size_t i, size_t n, bool* tab) {
    const __m256i feed = _mm256_set1_epi8('\n'), tabs = _mm256_set1_epi8('\t');
    for (; i + 32 <= n; i += 32) {
        const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(t + i));
        const __m256i feeds = _mm256_cmpeq_epi8(v, feed);
        const __m256i tab_bytes = _mm256_cmpeq_epi8(v, tabs);
        if (_mm256_testz_si256(_mm256_or_si256(feeds, tab_bytes), _mm256_or_si256(feeds, tab_bytes))) continue;
        const unsigned hits = unsigned(_mm256_movemask_epi8(feeds));
        const unsigned tab_hits = unsigned(_mm256_movemask_epi8(tab_bytes));
        if (hits) {
            if (tab_hits & ((hits & (0u - hits)) - 1)) *tab = true;
            return i + unsigned(__builtin_ctz(hits));
        }
        *tab = true;
    }
    return i;
}

const bool has_avx2 = (__builtin_cpu_init(), __builtin_cpu_supports("avx2"));
#endif

// The first line feed at or after `from`, or the text's size; *tab is set when a tab comes
// before it. Lines are short, so sixteen or thirty-two bytes are compared at a time here
// rather than through a call to memchr for each line, and the tabs are found in the same
// pass instead of by a search of their own, which ran to the end of the text when it had a
// tab or two.
[[gnu::always_inline]] inline size_t line_feed(std::string_view text, size_t from, bool* tab) {
    const char* t = text.data();
    size_t n = text.size();
    size_t i = from;
#if defined(__x86_64__)
    if (has_avx2) {
        // Either the line feed or where fewer than thirty-two bytes are left to look at.
        i = line_feed_avx2(t, i, n, tab);
        if (i < n && t[i] == '\n') return i;
    }
#endif
#if defined(__SSE2__)
    const __m128i feed = _mm_set1_epi8('\n'), tabs = _mm_set1_epi8('\t');
    for (; i + 16 <= n; i += 16) {
        __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(t + i));
        unsigned hits = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(v, feed)));
        unsigned tab_hits = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(v, tabs)));
        if (hits) {
            if (tab_hits & ((hits & (0u - hits)) - 1)) *tab = true;
            return i + unsigned(__builtin_ctz(hits));
        }
        if (tab_hits) *tab = true;
    }
#endif
    for (; i < n && t[i] != '\n'; i++)
        if (t[i] == '\t') *tab = true;
    return i;
}

// The next line of the text from *pos, without its line feed and one carriage return before
// it; *tab: whether it holds a tab. A line feed at the very end begins no further line.
// Inlined, with line_feed, into the loop over the lines: a line is read in a few dozen
// instructions, and a call's saving and restoring of registers were a good part of them.
[[gnu::always_inline]] inline bool next_line(std::string_view source, size_t* pos, std::string_view* line,
                                             bool* tab) {
    if (*pos >= source.size()) return false;
    *tab = false;
    size_t end = line_feed(source, *pos, tab);
    size_t nl = end < source.size() ? end : std::string_view::npos;
    std::string_view l = source.substr(*pos, end - *pos);
    if (!l.empty() && l.back() == '\r') l.remove_suffix(1);
    *pos = nl == std::string_view::npos ? source.size() : nl + 1;
    *line = l;
    return true;
}

bool next_line(std::string_view source, size_t* pos, std::string_view* line) {
    bool tab = false;
    return next_line(source, pos, line, &tab);
}

// The block kept at `record` of the document's records: an open block's (Open_Block::record),
// a last child's, or the one just added.
Block& block_of(Block_Parser* p, int64_t record) { return p->doc->blocks.records_to_write()[size_t(record)]; }

// The record of the block just added.
int64_t last_record(const Block_Parser* p) { return int64_t(p->doc->blocks.records().size()) - 1; }

bool leaf_open(const Block_Parser* p) {
    return p->stack.size() >= 2 && is_leaf(p->stack.back().kind);
}

int64_t container_depth(const Block_Parser* p) {
    return int64_t(p->stack.size()) - 1 - (leaf_open(p) ? 1 : 0);
}

bool list_open(const Block_Parser* p) {
    for (const Open_Block& e : p->stack)
        if (e.kind == Block_Kind::List) return true;
    return false;
}

int64_t innermost_container(const Block_Parser* p) {
    for (size_t k = p->stack.size(); k-- > 0;)
        if (!is_leaf(p->stack[k].kind)) return p->stack[k].block;
    return 0;
}

// Whether `text` is a stretch of the parsed source (not a rewritten or joined copy).
bool in_source(const Block_Parser* p, std::string_view text) {
    const uintptr_t start = uintptr_t(p->doc->source.data()), at = uintptr_t(text.data());
    return !text.empty() && at >= start && at + text.size() <= start + p->doc->source.size();
}

// A block's or a cell's text range in the source.
template <typename Leaf>
void refer_to_source(Block_Parser* p, Leaf& b, std::string_view text) {
    b.in_source = true;
    b.text_start = int32_t(text.data() - p->doc->source.data());
    b.text_end = b.text_start + int32_t(text.size());
}

// A literal block's text that is one stretch of a text already: the source's own, or copied.
void set_literal_text(Block_Parser* p, int64_t record, std::string_view text) {
    Document* doc = p->doc;
    Block& b = block_of(p, record);
    b.span_start = int32_t(doc->spans.size());
    if (in_source(p, text)) {
        refer_to_source(p, b, text);
        return;
    }
    b.text_start = int32_t(doc->text.size());
    doc->text.append(text);
    b.text_end = int32_t(doc->text.size());
}

void set_literal(Block_Parser* p, int64_t record, const Work_Array<std::string_view>& lines) {
    Document* doc = p->doc;
    Block& b = block_of(p, record);
    b.span_start = int32_t(doc->spans.size());
    // Lines that follow each other in the source, one line feed apart, are their own text
    // there: a fenced code block's, most often.
    size_t k = 1;
    while (k < lines.size() && lines[k - 1].data() + lines[k - 1].size() + 1 == lines[k].data() &&
           lines[k].data()[-1] == '\n')
        k++;
    if (!lines.empty() && k == lines.size()) {
        const std::string_view all(lines[0].data(), size_t(lines[k - 1].data() + lines[k - 1].size() - lines[0].data()));
        if (in_source(p, all)) {
            refer_to_source(p, b, all);
            return;
        }
    }
    b.text_start = int32_t(doc->text.size());
    for (size_t i = 0; i < lines.size(); i++) {
        if (i > 0) doc->text.push_back('\n');
        doc->text.append(lines[i]);
    }
    b.text_end = int32_t(doc->text.size());
}

// The stretch of the leaf's lines as entries of leaf_lines, each its piece between line feeds.
void leaf_run_spill(Block_Parser* p) {
    std::string_view rest = p->leaf_run;
    for (int64_t k = 0; k < p->leaf_run_lines; k++) {
        const size_t end = k + 1 < p->leaf_run_lines ? rest.find('\n') : rest.size();
        p->leaf_lines.push_back(rest.substr(0, end));
        if (k + 1 < p->leaf_run_lines) rest.remove_prefix(end + 1);
    }
    p->leaf_run_lines = 0;
}

// A paragraph's line as it is joined: without its leading spaces.
std::string_view without_leading_spaces(std::string_view line) {
    return line.substr(size_t(leading_spaces(line)));
}

// Appends a paragraph's line to its lines joined in the document's text, a line feed before it.
void join_line(Block_Parser* p, std::string_view line) {
    Work_Array<char>& text = p->doc->text;
    text.push_back('\n');
    p->leaf_last_line = int64_t(text.size());
    text.append(without_leading_spaces(line));
    p->leaf_run_lines++;
}

// The leaf's next line; `paragraph`: the leaf is a paragraph, whose lines lose their leading
// spaces when joined. A paragraph's lines that are not one stretch of a text are joined as
// they come, in the document's text where the paragraph's visible text goes: no entry a line,
// and no copy of the joined lines beside that text.
void leaf_line(Block_Parser* p, std::string_view line, bool paragraph) {
    if (p->leaf_joined >= 0) {
        join_line(p, line);
        return;
    }
    if (p->leaf_lines.empty()) {
        std::string_view& run = p->leaf_run;
        if (p->leaf_run_lines == 0) {
            run = line;
            p->leaf_run_lines = 1;
            return;
        }
        if (run.data() && line.data() == run.data() + run.size() + 1 && line.data()[-1] == '\n' &&
            !(paragraph && !line.empty() && line[0] == ' ')) {
            run = std::string_view(run.data(), run.size() + 1 + line.size());
            p->leaf_run_lines++;
            return;
        }
        if (paragraph) {
            // Only the run's first line can begin with a space.
            p->leaf_joined = int64_t(p->doc->text.size());
            p->doc->text.append(without_leading_spaces(run));
            join_line(p, line);
            return;
        }
        leaf_run_spill(p);
    }
    p->leaf_lines.push_back(line);
}

size_t leaf_line_count(const Block_Parser* p) {
    return p->leaf_lines.empty() ? size_t(p->leaf_run_lines) : p->leaf_lines.size();
}

// The leaf's lines as entries of leaf_lines.
Work_Array<std::string_view>& leaf_lines_spilled(Block_Parser* p) {
    if (p->leaf_lines.empty()) leaf_run_spill(p);
    return p->leaf_lines;
}

// The paragraph's lines joined: a stretch of the text they lie in when they are one run,
// else the end of the document's text, where leaf_line joined them.
std::string_view join_paragraph(Block_Parser* p) {
    if (p->leaf_joined >= 0) {
        Work_Array<char>& text = p->doc->text;
        size_t end = text.size();
        while (end > size_t(p->leaf_last_line) && text[end - 1] == ' ') end--;
        text.resize(end);
        return {text.data() + p->leaf_joined, end - size_t(p->leaf_joined)};
    }
    std::string_view l = p->leaf_run;
    l.remove_prefix(size_t(leading_spaces(l)));
    while (!l.empty() && l.back() == ' ') l.remove_suffix(1);
    return l;
}

// A line of the front matter's key: a ":" that is not its first byte, and only letters,
// digits, "_" and "-" before the first one.
bool key_line(std::string_view line) {
    std::string_view key = trim(line);
    size_t colon = key.find(':');
    if (colon == std::string_view::npos || colon == 0) return false;
    for (size_t i = 0; i < colon; i++) {
        uint8_t c = uint8_t(key[i]);
        if (!is_ascii_alnum(c) && c != '_' && c != '-') return false;
    }
    return true;
}

// Reads a front matter block at the top of the text. Returns the number of lines it took
// (0 when there is none) and moves *pos past them.
int64_t front_matter(Block_Parser* p, std::string_view source, size_t* pos) {
    size_t q = 0;
    std::string_view line;
    // The prefix test first: trimming a long first line only to find it is no "---" costs.
    if (!next_line(source, &q, &line) || line.substr(0, 3) != "---" || trim_end(line) != "---") return 0;
    size_t body = q;
    if (!next_line(source, &q, &line) || !key_line(line)) return 0;
    q = body;
    int64_t count = 1;
    p->leaf_lines.clear();
    for (;;) {
        if (!next_line(source, &q, &line)) {
            p->leaf_lines.clear();
            return 0;
        }
        count++;
        std::string_view t = trim_end(line);
        if (t == "---" || t == "...") break;
        if (t.empty()) {
            p->leaf_lines.clear();
            return 0;
        }
        p->leaf_lines.push_back(line);
    }
    p->line = 1;
    add_block(p, Block_Kind::Front_Matter, 0);
    const int64_t record = last_record(p);
    block_of(p, record).line_last = int32_t(count);
    set_literal(p, record, p->leaf_lines);
    p->leaf_lines.clear();
    *pos = q;
    return count;
}

// The line, a slice of `source`, with its tabs expanded; `tab`: whether it holds one, as
// next_line found.
std::string_view expand_tabs(Block_Parser* p, std::string_view source, std::string_view line, bool tab) {
    p->line_rewritten = false;
    if (!tab) return line;
    // A blank line reads the same with its tabs as with their spaces, unless it is a code
    // block's content, so only then is it rewritten.
    if (!(leaf_open(p) && p->stack.back().kind == Block_Kind::Code) && is_blank(line)) return line;
    p->line_rewritten = true;
    // A tab becomes at most 4 spaces, so a line grows at most fourfold; the reservation for
    // four times the text, made before the first line, keeps every rewritten line in place.
    // Made at the parse's first rewritten line, when the array is still empty.
    Work_Array<char>& out = p->rewritten;
    if (out.capacity() < 4 * source.size() + 8) out.reserve(4 * source.size() + 8);
    char* const first = out.grow_by(4 * line.size());
    char* o = first;
    int64_t column = 0;
    size_t i = 0;  // the line's own offsets from here
    while (i < line.size()) {
        // The bytes up to the next tab are copied; a column is counted for every byte that
        // is not a UTF-8 continuation byte.
        size_t tab = line.find('\t', i);
        if (tab == std::string_view::npos) tab = line.size();
        std::memcpy(o, line.data() + i, tab - i);
        for (size_t k = i; k < tab; k++) column += (uint8_t(line[k]) & 0xC0) != 0x80;
        o += tab - i;
        i = tab;
        // A run of tabs: the first goes to the next multiple of 4 columns, each other adds 4.
        size_t run = 0;
        while (i + run < line.size() && line[i + run] == '\t') run++;
        if (run == 0) break;
        int64_t spaces = 4 - column % 4 + 4 * int64_t(run - 1);
        std::memset(o, ' ', size_t(spaces));
        o += spaces;
        column += spaces;
        i += run;
    }
    std::string_view rewritten(first, size_t(o - first));
    out.resize(size_t(o - out.data()));
    return rewritten;
}

Open_Block& open_block(Block_Parser* p, Block_Kind kind) {
    int64_t index = add_block(p, kind, innermost_container(p));
    // Set where it lies, as add_block does with a block.
    static const Open_Block blank{};
    p->stack.push_back(blank);
    Open_Block& entry = p->stack.back();
    entry.block = int32_t(index);
    entry.record = int32_t(last_record(p));
    entry.kind = kind;
    return entry;
}

void close_top(Block_Parser* p) {
    MD_ASSERT(p->stack.size() >= 2);
    Open_Block e = p->stack.back();
    p->stack.pop_back();
    if (e.kind == Block_Kind::Code) {
        if (e.fenced && p->leaf_lines.empty() && p->leaf_run_lines > 0) {
            set_literal_text(p, e.record, p->leaf_run);
        } else {
            Work_Array<std::string_view>& lines = leaf_lines_spilled(p);
            if (!e.fenced)
                while (!lines.empty() && trim(lines.back()).empty()) lines.pop_back();
            set_literal(p, e.record, lines);
        }
        leaf_lines_clear(p);
    } else if (e.kind == Block_Kind::Paragraph) {
        parse_block_inlines(p, e.record, join_paragraph(p));
        leaf_lines_clear(p);
    }
    Block& b = block_of(p, e.record);
    if (p->extended_line >= b.line_first) b.line_last = std::max(b.line_last, p->extended_line);
    if (e.last_child != -1) b.line_last = std::max(b.line_last, block_of(p, e.last_child).line_last);
    // A list or item whose first child is one folds the runs below it, unless it is its
    // parent's first child too: the parent folds them with it then.
    // A run takes two blocks at least: the first child, a list or item, and its own first
    // child, one too. Most lists' first items hold a paragraph first and are asked no more.
    if (e.chain) [[unlikely]] {
        const Open_Block& parent = p->stack.back();
        const Work_Array<Block>& records = p->doc->blocks.records();
        const size_t second = size_t(e.record) + 2;
        if ((!parent.chain || parent.record + 1 != e.record) && second < records.size() &&
            records[second].parent == e.block + 1 &&
            (records[second].kind == Block_Kind::List || records[second].kind == Block_Kind::Item))
            fold_run(p, e);
    }
}

void close_leaf(Block_Parser* p) {
    if (leaf_open(p)) close_top(p);
}

// Settles the innermost open list's tightness before a block starts. Nothing to settle while
// no blank line was read since the last time, which is most times a block starts.
void mark_loose(Block_Parser* p) {
    if (!p->blank_seen) return;
    p->blank_seen = false;
    for (size_t k = p->stack.size(); k-- > 0;) {
        if (p->stack[k].kind != Block_Kind::List) continue;
        if (p->stack[k].blank_seen) block_of(p, p->stack[k].record).tight = false;
        break;
    }
    for (Open_Block& e : p->stack) e.blank_seen = false;
}

// The line is the last so far of every open block. It is only remembered here: each block
// takes the last such line as it closes (close_top), since every block open then was open
// when that line was read (a line is extended as the last of its work).
void extend_open_lines(Block_Parser* p) { p->extended_line = int32_t(p->line); }

bool closes_fence(std::string_view rest, const Open_Block& code) {
    int64_t spaces = leading_spaces(rest);
    if (spaces > 3) return false;
    size_t i = size_t(spaces);
    size_t run = 0;
    while (i + run < rest.size() && uint8_t(rest[i + run]) == code.fence_char) run++;
    return int64_t(run) >= code.fence_length && is_blank(rest.substr(i + run));
}

bool joins_list(const Block_Parser* p, const List_Marker& m) {
    const Open_Block& top = p->stack.back();
    return top.kind == Block_Kind::List && block_of(const_cast<Block_Parser*>(p), top.record).ordered == m.ordered &&
           top.marker == m.marker;
}

// Whether an item of this marker still fits under the nesting bound: it adds an Item, and a
// List too unless it joins the open one (a different open list is closed first).
bool item_fits(const Block_Parser* p, const List_Marker& m) {
    int64_t depth = container_depth(p);
    if (joins_list(p, m)) return depth + 1 <= max_container_depth;
    if (p->stack.back().kind == Block_Kind::List) depth--;
    return depth + 2 <= max_container_depth;
}

// Adds the line as a row of the open table, unless it is a short row and the document's
// budget for the empty cells that fill short rows cannot take it: false then. While the
// budget can take any row's (a row has at least one cell), the row is split only as it is
// added; past that its cells are counted first.
bool table_row(Block_Parser* p, std::string_view text) {
    const int64_t columns = p->stack.back().columns;
    if (p->padded_cells + columns - 1 > p->padded_limit) {
        const int64_t missing = columns - count_cells(text, columns);
        if (missing > 0 && p->padded_cells + missing > p->padded_limit) return false;
    }
    p->padded_cells += std::max<int64_t>(0, columns - add_row(p, false, text));
    return true;
}

// Starts a list item on the text (n spaces after the containers' prefixes). Returns true
// when the line is done; otherwise *rest is the item's first line to read on.
bool start_item(Block_Parser* p, int64_t n, std::string_view text, const List_Marker& m,
                std::string_view* rest) {
    close_leaf(p);
    if (joins_list(p, m)) {
        mark_loose(p);
    } else {
        if (p->stack.back().kind == Block_Kind::List) close_top(p);
        mark_loose(p);
        // A list opened as an item's first child may make a run with it (fold_run), which
        // the item looks for as it closes; so may the item with its list when it is that
        // list's first.
        Open_Block& top = p->stack.back();
        if (top.kind == Block_Kind::Item && top.last_child == -1) {
            top.chain = true;
            Open_Block& list = p->stack[p->stack.size() - 2];
            if (list.record + 1 == top.record) list.chain = true;
        }
        int64_t level = 1;
        for (const Open_Block& e : p->stack) level += e.kind == Block_Kind::List;
        Open_Block& list = open_block(p, Block_Kind::List);
        list.marker = m.marker;
        list.number = int32_t(m.number);
        set_block_number(p->doc, list.block, m.number);
        Block& b = block_of(p, list.record);
        b.ordered = m.ordered;
        b.bullet = m.marker;
        b.level = uint8_t(level);
    }
    Open_Block& list = p->stack.back();
    int64_t position = list.items++;
    int64_t list_record = list.record;
    int64_t list_number = list.number;

    Open_Block& item = open_block(p, Block_Kind::Item);
    item.content_indent = int32_t(n + m.content_offset);
    const Block& lb = block_of(p, list_record);
    Block& ib = block_of(p, item.record);
    ib.ordered = lb.ordered;
    ib.bullet = m.marker;
    ib.level = lb.level;
    // At most nine digits and one item per two bytes of the text: within 32 bits.
    set_block_number(p->doc, item.block, m.ordered ? list_number + position : 0);
    ib.task = m.task;

    size_t d = std::min(text.size(), size_t(m.text_offset));
    std::string_view after = text.substr(d);
    if (is_blank(after)) return true;
    *rest = after;
    return false;
}

void process_line(Block_Parser* p, std::string_view line) {
    std::vector<Open_Block>& st = p->stack;
    std::string_view rest = line;
    Marker_Read& read = p->marker;
    read.text = nullptr;

    // Match the open containers from the outermost.
    const bool leaf = leaf_open(p);
    size_t containers_end = leaf ? st.size() - 1 : st.size();
    bool all_matched = true;
    size_t first_unmatched = containers_end;
    for (size_t k = 1; k < containers_end; k++) {
        const Open_Block& e = st[k];
        bool matched = true;
        if (e.kind == Block_Kind::Item) {
            // The indent is counted once: the line is blank when what follows it is.
            const size_t spaces = size_t(leading_spaces(rest));
            if (spaces == rest.size() ||
                (is_blank_byte(uint8_t(rest[spaces])) && blank_rest(rest.substr(spaces)))) {
                matched = k + 1 < containers_end || e.last_child != -1;
            } else if (int64_t(spaces) < e.content_indent) {
                matched = false;
            } else {
                rest.remove_prefix(size_t(e.content_indent));
            }
        } else if (e.kind == Block_Kind::Quote) {
            size_t spaces = size_t(leading_spaces(rest));
            if (spaces == rest.size() || spaces >= 4 || rest[spaces] != '>') {
                matched = false;
            } else {
                rest.remove_prefix(spaces + 1);
                if (!rest.empty() && rest[0] == ' ') rest.remove_prefix(1);
            }
        }
        if (!matched) {
            all_matched = false;
            first_unmatched = k;
            break;
        }
    }

    // An open code block takes the line as content or closes.
    if (leaf && st.back().kind == Block_Kind::Code) {
        const Open_Block& code = st.back();
        if (all_matched && code.fenced) {
            if (closes_fence(rest, code)) {
                extend_open_lines(p);
                close_top(p);
                return;
            }
            int64_t spaces = std::min(leading_spaces(rest), int64_t(code.fence_indent));
            leaf_line(p, rest.substr(size_t(spaces)), false);
            extend_open_lines(p);
            return;
        }
        if (all_matched) {
            if (leading_spaces(rest) >= 4) {
                leaf_line(p, rest.substr(4), false);
                extend_open_lines(p);
                return;
            }
            if (is_blank(rest)) {
                leaf_line(p, {}, false);
                return;
            }
        } else if (code.fenced) {
            close_top(p);
        }
    }

    // A lazy continuation line of an open paragraph.
    if (!all_matched && st.size() >= 2 && st.back().kind == Block_Kind::Paragraph && !is_blank(rest) &&
        !interrupts_paragraph(rest, !list_open(p), &read)) {
        leaf_line(p, rest, true);
        extend_open_lines(p);
        return;
    }

    // Close what did not match.
    if (!all_matched)
        while (st.size() > first_unmatched) close_top(p);

    // New blocks, as long as the line opens containers.
    for (;;) {
        if (is_blank(rest)) {
            close_leaf(p);
            for (Open_Block& e : st)
                if (e.kind == Block_Kind::List) e.blank_seen = p->blank_seen = true;
            return;
        }
        int64_t n = leading_spaces(rest);
        std::string_view text = rest.substr(size_t(n));
        Block_Kind top = st.back().kind;
        const List_Marker& marker = read.marker;
        bool marker_read = false;  // a List on top has had the text's marker read already
        if (n >= 4) {
            if (top == Block_Kind::List) {
                close_top(p);
                continue;
            }
            if (top != Block_Kind::Paragraph && top != Block_Kind::Table) {
                close_leaf(p);
                mark_loose(p);
                open_block(p, Block_Kind::Code);
                leaf_line(p, rest.substr(4), false);
                return;
            }
        } else if (top == Block_Kind::List) {
            if (!list_marker_read(text, false, &read) || !item_fits(p, marker)) {
                close_top(p);
                continue;
            }
            marker_read = true;
        }

        const uint8_t starts = line_starts[uint8_t(text[0])];
        // A line whose first byte begins no block (a letter, most often) can only go on or
        // start a paragraph or be a table's row: none of the recognisers is asked.
        if (starts != 0) {
            if (text[0] == '>' && container_depth(p) < max_container_depth) {
                close_leaf(p);
                mark_loose(p);
                open_block(p, Block_Kind::Quote);
                rest = text.substr(1);
                if (!rest.empty() && rest[0] == ' ') rest.remove_prefix(1);
                continue;
            }

            Atx_Heading heading;
            if ((starts & Starts_Heading) && atx_heading(text, &heading)) {
                close_leaf(p);
                mark_loose(p);
                add_block(p, Block_Kind::Heading, innermost_container(p));
                const int64_t record = last_record(p);
                block_of(p, record).level = uint8_t(heading.level);
                parse_block_inlines(p, record, heading.content);
                return;
            }

            Fence fence;
            if ((starts & Starts_Fence) && fence_open(text, &fence)) {
                close_leaf(p);
                mark_loose(p);
                Open_Block& code = open_block(p, Block_Kind::Code);
                code.fenced = true;
                code.fence_char = fence.fence_char;
                code.fence_length = int32_t(fence.length);
                code.fence_indent = int32_t(n);
                if (!fence.info.empty()) {
                    std::string& infos = p->doc->infos;
                    const int32_t start = int32_t(infos.size());
                    infos.append(fence.info);
                    p->doc->code_infos.push_back({int32_t(code.block), start, int32_t(infos.size())});
                }
                return;
            }

            if ((starts & Starts_Setext) && all_matched && top == Block_Kind::Paragraph) {
                std::string_view t = trim_end(text);
                if (!t.empty() && (t[0] == '=' || t[0] == '-') &&
                    t.find_first_not_of(t[0]) == std::string_view::npos) {
                    Open_Block e = st.back();
                    st.pop_back();
                    Block& b = block_of(p, e.record);
                    b.kind = Block_Kind::Heading;
                    b.level = t[0] == '=' ? 1 : 2;
                    b.line_last = int32_t(p->line);
                    parse_block_inlines(p, e.record, join_paragraph(p));
                    leaf_lines_clear(p);
                    return;
                }
            }

            if ((starts & Starts_Break) && thematic_break(text)) {
                close_leaf(p);
                mark_loose(p);
                add_block(p, Block_Kind::Rule, innermost_container(p));
                return;
            }

            if (marker_read || ((starts & Starts_Item) && list_marker_read(text, top == Block_Kind::Paragraph, &read) &&
                                item_fits(p, marker))) {
                if (start_item(p, n, text, marker, &rest)) return;
                continue;
            }

            if ((starts & Starts_Row) && all_matched && top == Block_Kind::Paragraph && leaf_line_count(p) == 1 &&
                delimiter_row(text, &p->aligns)) {
                const int64_t columns = int64_t(p->aligns.size());
                if (count_cells(p->leaf_run, columns + 1) == columns) {
                    start_table(p, p->leaf_run);
                    return;
                }
            }
        }
        if (top == Block_Kind::Table) {
            if (table_row(p, text)) {
                extend_open_lines(p);
                return;
            }
        } else if (top == Block_Kind::Paragraph) {
            leaf_line(p, text, true);
            extend_open_lines(p);
            return;
        }
        close_leaf(p);
        mark_loose(p);
        open_block(p, Block_Kind::Paragraph);
        leaf_line(p, text, true);
        return;
    }
}

}  // namespace

int32_t* last_child_slot(Block_Parser* p, int64_t parent) {
    for (size_t k = p->stack.size(); k-- > 0;)
        if (p->stack[k].block == parent) return &p->stack[k].last_child;
    MD_ASSERT(false && "a block is added only to an open one");
    return nullptr;
}

void leaf_lines_clear(Block_Parser* p) {
    p->leaf_lines.clear();
    p->leaf_run_lines = 0;
    p->leaf_joined = -1;
}

namespace {

// The text and spans of a block or a cell, which must be found again after the inline
// parser ran: it may grow the array that holds it.
template <typename Leaf, typename Find>
void parse_leaf_inlines(Block_Parser* p, Find find, std::string_view text) {
    Document* doc = p->doc;
    // A paragraph's lines joined at the end of the document's text become its text there.
    const bool in_place = in_text_end(doc, text);
    int32_t text_start = int32_t(in_place ? text.data() - doc->text.data() : ptrdiff_t(doc->text.size()));
    int32_t span_start = int32_t(doc->spans.size());
    const bool refer = parse_inlines(p->inlines.get(), doc, text, in_source(p, text));
    Leaf& b = find();
    b.span_start = span_start;
    // A block's spans end where the next block's begin (span_end), a cell's where the next
    // cell's or the block after its table's do (Row_Cells).
    if (refer) {
        refer_to_source(p, b, text);
        return;
    }
    b.text_start = text_start;
    b.text_end = int32_t(doc->text.size());
}

}  // namespace

void parse_block_inlines(Block_Parser* p, int64_t record, std::string_view text) {
    MD_ASSERT(record > 0 && record < int64_t(p->doc->blocks.records().size()));
    parse_leaf_inlines<Block>(p, [&]() -> Block& { return p->doc->blocks.records_to_write()[size_t(record)]; }, text);
}

void parse_cell_inlines(Block_Parser* p, int64_t cell, std::string_view text) {
    MD_ASSERT(cell >= 0 && cell < int64_t(p->doc->cells.size()));
    parse_leaf_inlines<Table_Cell>(p, [&]() -> Table_Cell& { return p->doc->cells[size_t(cell)]; }, text);
}

namespace {

Block_Parser& thread_parser() {
    thread_local Block_Parser parser;
    if (!parser.inlines) parser.inlines = std::make_unique<Inline_State>();
    return parser;
}

void begin(Block_Parser* p, Document* doc, std::string_view source) {
    p->doc = doc;
    p->stack.clear();
    p->stack.emplace_back();
    p->line = 0;
    p->blank_seen = false;
    p->extended_line = 0;
    p->line_rewritten = false;
    leaf_lines_clear(p);
    p->aligns.clear();
    p->rewritten.clear();
    p->padded_cells = 0;
    p->padded_limit = int64_t(source.size()) / 8 + 65536;
}

void end(Block_Parser* p, std::string_view source) {
    p->doc = nullptr;
    // No array of a text this short can have grown past what a thread keeps (a byte of text
    // makes well under 128 bytes of working data), so there is nothing to give back.
    if (source.size() <= kept_bytes / 128) return;
    p->leaf_lines.trim();
    p->aligns.trim();
    p->rewritten.trim();
    p->cell_text.trim();
    inline_state_trim(p->inlines.get());
}

}  // namespace

bool parse(std::string_view source, Document* doc) {
    const bool fits = source.size() <= max_source_bytes;
    if (!fits) source = {};
    document_begin(doc, source);
    Block root;
    root.kind = Block_Kind::Document;
    root.tight = false;
    root.line_first = 1;
    root.line_last = 0;
    doc->blocks.push_back(root);
    if (!fits) return false;

    Block_Parser& p = thread_parser();
    begin(&p, doc, source);
    size_t pos = 0;
    int64_t count = front_matter(&p, source, &pos);
    std::string_view line;
    bool tab = false;
    while (next_line(source, &pos, &line, &tab)) {
        p.line = ++count;
        if (!leaf_open(&p)) p.rewritten.clear();
        process_line(&p, expand_tabs(&p, source, line, tab));
    }
    while (p.stack.size() > 1) close_top(&p);
    doc->blocks.records_to_write()[0].line_last = int32_t(count);
    end(&p, source);
    return true;
}

}  // namespace markdown
