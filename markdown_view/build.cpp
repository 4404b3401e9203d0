// markdown_view/build.cpp: the elements of a document for one frame - the styled text of leaf
// blocks, links reported back through the view, every block kind's elements, and the
// virtual build that makes elements only for what meets the visible window, at the top level
// and inside long lists, quotes, items and tables.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "base/clock.h"
#include "markdown_view/view_internal.h"
#include "ui/context.h"
#include "ui/frame_array.h"
#include "ui/panic.h"

namespace markdown_view {

using markdown::Block;
using markdown::Block_Kind;
using ui::Element;

namespace {

std::string_view key_of(View* v, char prefix, int64_t index) {
    return ui::frame_format(v->ctx, "%c%lld", prefix, (long long)index);
}

template <typename T>
std::span<const T> frame_copy_of(ui::Context* ctx, std::span<const T> items) {
    if (items.empty()) return {};
    auto* out = static_cast<T*>(ui::element_alloc(ctx, sizeof(T) * items.size(), alignof(T), "markdown runs"));
    std::memcpy(static_cast<void*>(out), items.data(), sizeof(T) * items.size());
    return {out, items.size()};
}

bool meets(const View::Window& w, int64_t start, int64_t end) { return end > w.top && start < w.bottom; }

// While a child that starts at `start` in its parent is built, the window is relative to it.
struct Window_Scope {
    View* view;
    View::Window saved;
    Window_Scope(View* v, int64_t start) : view(v), saved(v->window) {
        v->window.top -= start;
        v->window.bottom -= start;
    }
    ~Window_Scope() { view->window = saved; }
    Window_Scope(const Window_Scope&) = delete;
    Window_Scope& operator=(const Window_Scope&) = delete;
};

// Places the shown children of `block` one under the other by their measured heights and
// the gap rule: each one's start relative to the block's top, and the total.
template <typename Gap>
void place_children(View* v, Cache::Placement* p, int64_t block, Gap&& gap) {
    const std::vector<int32_t>& heights = v->cache->heights;
    p->blocks.clear();
    p->starts.clear();
    p->gaps.clear();
    p->first_row = -1;
    p->ordered = true;
    // Room for every child at once: arrays grown by doubling would hold the old and the new
    // copy together, a document's largest moment.
    size_t children = 0;
    for (int64_t c = markdown::first_child(*v->doc, block); c >= 0; c = block_at(v, c).next) children++;
    p->blocks.reserve(children);
    p->starts.reserve(children);
    p->gaps.reserve(children);
    int64_t y = 0, previous = -1, previous_end = 0;
    for (int64_t c = markdown::first_child(*v->doc, block); c >= 0; c = block_at(v, c).next) {
        if (!child_shown(v, block, c)) continue;
        if (c >= int64_t(heights.size()))
            ui::panic("%s:%d: block %lld has no measured height", __FILE__, __LINE__, (long long)c);
        const int64_t g = previous >= 0 ? gap(previous, c) : 0;
        p->gaps.push_back(g >= 0 && g < gap_asked ? uint8_t(g) : gap_asked);
        y += g;
        const int64_t end = y + heights[size_t(c)];
        if (previous >= 0 && (y < p->starts.back() || end < previous_end)) p->ordered = false;
        previous = c;
        previous_end = end;
        p->blocks.push_back(int32_t(c));
        p->starts.push_back(y);
        y = end;
    }
    p->total = y;
    p->measuring = v->cache->measurings;
}

// A kept placement with the heights as they are now. Which children are shown and the gaps
// between them follow from their kinds and the filter, not from their heights, so the kept
// blocks and gaps serve: a long body being measured over many frames is not walked and
// filtered block by block again after every step.
template <typename Gap>
void replace_children(View* v, Cache::Placement* p, Gap&& gap) {
    const std::vector<int32_t>& heights = v->cache->heights;
    p->ordered = true;
    int64_t y = 0, previous_end = 0;
    for (size_t k = 0; k < p->blocks.size(); k++) {
        const uint8_t g = p->gaps[k];
        const int64_t start = k == 0 ? 0 : y + (g != gap_asked ? int64_t(g) : gap(p->blocks[k - 1], p->blocks[k]));
        const int64_t end = start + heights[size_t(p->blocks[k])];
        if (k > 0 && (start < p->starts[k - 1] || end < previous_end)) p->ordered = false;
        p->starts[k] = start;
        previous_end = end;
        y = end;
    }
    p->total = y;
    p->measuring = v->cache->measurings;
}

// The first placed child that ends below `top`: all before it end at or above it.
size_t first_below(const Cache& c, const Cache::Placement& p, int64_t top) {
    size_t low = 0, high = p.starts.size();
    while (low < high) {
        const size_t mid = low + (high - low) / 2;
        if (placed_end(c, p, mid) <= top) low = mid + 1;
        else high = mid;
    }
    return low;
}

// A block with more than this many blocks below it keeps where its children are placed, so
// that a windowed build finds them by bisection; a short one is walked.
constexpr int64_t placed_least = 32;

// The blocks below a block are the indices from its first child to the next block after it
// in document order: the first `next` of it or of a block above it; a table's rows count as
// the blocks they stand for.
bool many_children(const View* v, int64_t block) {
    const int64_t first = markdown::first_child(*v->doc, block);
    if (first == -1) return false;
    int64_t end = int64_t(v->doc->blocks.size());
    for (int64_t b = block; b > 0; b = block_at(v, b).parent) {
        if (const int64_t next = block_at(v, b).next; next != -1) {
            end = next;
            break;
        }
    }
    return end - first + rows_within(v, first, end) > placed_least;
}

// The kept placement of a table's rows (rows have no gaps), placed again after the heights
// were measured: a row's index in the placement is its row.
const Cache::Placement& placed_rows(View* v, int64_t table, int64_t first_row, size_t rows) {
    Cache::Placement& p = v->cache->child_placements[table];
    if (p.valid && p.measuring == v->cache->measurings) return p;
    const std::vector<int32_t>& heights = v->cache->row_heights;
    p.blocks.clear();
    p.gaps.clear();
    p.starts.resize(rows);
    p.first_row = int32_t(first_row);
    p.ordered = true;
    int64_t y = 0;
    for (size_t r = 0; r < rows; r++) {
        p.starts[r] = y;
        y += heights[size_t(first_row) + r];
    }
    p.total = y;
    p.measuring = v->cache->measurings;
    p.valid = true;
    return p;
}

// The kept placement of a block's children, placed again after the heights were measured.
template <typename Gap>
const Cache::Placement& placed(View* v, int64_t block, Gap&& gap) {
    Cache::Placement& p = v->cache->child_placements[block];
    if (!p.valid) {
        place_children(v, &p, block, gap);
        p.valid = true;
    } else if (p.measuring != v->cache->measurings) {
        replace_children(v, &p, gap);
    }
    return p;
}

// The placed children that meet the view's window, [first, last), of an ordered placement.
struct Meeting {
    size_t first = 0, last = 0;
};
Meeting meeting(const View* v, const Cache::Placement& p) {
    Meeting m;
    m.first = m.last = first_below(*v->cache, p, v->window.top);
    while (m.last < p.starts.size() && p.starts[m.last] < v->window.bottom) m.last++;
    return m;
}

// Builds the placed children that meet the window and, for the runs left out, spacers of
// their heights and gaps, keyed by the run's first child, as build_windowed's walk makes.
template <typename Build>
void build_placed(View* v, Element* parent, const Cache::Placement& p, Build&& build) {
    const size_t count = p.blocks.size();
    if (count == 0) return;
    const auto [first, last] = meeting(v, p);
    if (first == last) {
        md_space_make(parent, key_of(v, 's', p.blocks[0]), p.total);
        return;
    }
    if (first > 0) md_space_make(parent, key_of(v, 's', p.blocks[first]), p.starts[first]);
    for (size_t k = first; k < last; k++) {
        if (k > first) md_space_make(parent, key_of(v, 's', p.blocks[k]), p.starts[k] - placed_end(*v->cache, p, k - 1));
        Window_Scope scope(v, p.starts[k]);
        build(p.blocks[k]);
    }
    if (last < count) md_space_make(parent, key_of(v, 's', p.blocks[last]), p.total - placed_end(*v->cache, p, last - 1));
}

// Builds the shown children of `block` under `parent`. Unwindowed, each but the first gets
// a gap element before it; windowed, only the children that meet the window are built and
// each run of children left out becomes one spacer of their measured height and gaps, so
// that the built ones sit where they would sit in the whole.
template <typename Gap, typename Build>
void build_windowed(View* v, Element* parent, int64_t block, Gap&& gap, Build&& build) {
    const bool windowed = v->window.on && heights_usable(v);
    if (windowed && many_children(v, block)) {
        const Cache::Placement& p = placed(v, block, gap);
        if (p.ordered) {
            build_placed(v, parent, p, build);
            return;
        }
    }
    const int32_t* heights = windowed ? v->cache->heights.data() : nullptr;
    int64_t y = 0, previous = -1, pending = 0, pending_key = -1;
    for (int64_t c = markdown::first_child(*v->doc, block); c >= 0; c = block_at(v, c).next) {
        if (!child_shown(v, block, c)) continue;
        const bool first = previous < 0;
        const int64_t g = first ? 0 : gap(previous, c);
        previous = c;
        if (!windowed) {
            if (!first) md_space_make(parent, key_of(v, 's', c), g);
            build(c);
            continue;
        }
        const int64_t start = y + g, end = start + heights[c];
        y = end;
        if (!meets(v->window, start, end)) {
            if (pending_key < 0) pending_key = c;
            pending += g + heights[c];
            continue;
        }
        if (!first) md_space_make(parent, key_of(v, 's', c), pending + g);
        pending = 0;
        pending_key = -1;
        Window_Scope scope(v, start);
        build(c);
    }
    if (pending_key >= 0) md_space_make(parent, key_of(v, 's', pending_key), pending);
}

ui::Rich_Label* leaf_label(View* v, Element* parent, std::string_view key, int64_t b, ui::Text_Style style, bool bold,
                           bool low) {
    ui::Rich_Label* label = ui::rich_label_make(parent, key, rich_for(v, b, style, bold, low), v->layouts, v->quote);
    label->flags.add(ui::Element_Flag::H_Fill);
    rich_link_title(v, label, b);
    return label;
}

void build_item(View* v, Element* list_stack, int64_t i, const Block& list, int64_t marker) {
    const Block& item = block_at(v, i);
    Md_Item* e = md_item_make(list_stack, key_of(v, 'b', i));
    e->marker_width = item_marker_column(item, marker);
    e->gap = v->theme.marker_gap;
    e->line_height = v->theme.body_line_height;
    e->ordered = item.ordered;
    e->task = item.task;
    e->depth = item_depth(item);
    if (item.ordered && item.task == markdown::Task_State::None)
        e->marker = ui::frame_format(v->ctx, "%lld.", (long long)markdown::block_number(*v->doc, i));
    Md_Stack* content = md_stack_make(e, "content", 0, 0, false);
    build_children(v, content, i, list.tight);
}

void build_list(View* v, Element* parent, std::string_view key, int64_t b) {
    const Block& list = block_at(v, b);
    Md_Stack* stack = md_stack_make(parent, key, 0, 0, false);
    const int64_t marker = list_marker_width(v, b);
    build_windowed(
        v, stack, b, [&](int64_t, int64_t) { return item_gap(v, list); },
        [&](int64_t i) { build_item(v, stack, i, list, marker); });
}

void build_code(View* v, Element* parent, std::string_view key, int64_t b) {
    Md_Code_Box* box = md_code_box_make(parent, key, v->theme.code_padding);
    ui::Scroll_View* scroll =
        ui::scroll_view_make(box, "scroll", {ui::Scroll_Axis::Horizontal}, ui::Scroll_Bar_Policy::Overlay);
    scroll->flags.add(ui::Element_Flag::H_Fill);
    const std::string_view info = markdown::code_info(*v->doc, b);
    scroll->inspect_name = info.empty() ? std::string_view("Code") : info;
    ui::Rich_Label* label = ui::rich_label_make(scroll, "code", code_rich(v, b), v->layouts, v->quote);
    label->nowrap = true;
}

constexpr ui::Rich_Align cell_align(markdown::Table_Align a) {
    return a == markdown::Table_Align::Center ? ui::Rich_Align::Center
           : a == markdown::Table_Align::Right ? ui::Rich_Align::Right
                                                : ui::Rich_Align::Left;
}

// The table in its horizontal scroll view. Windowed, only the rows that meet the window get
// cells; the rows above and below keep their measured heights.
void build_table(View* v, Element* parent, std::string_view key, int64_t b) {
    ui::Scroll_View* scroll = ui::scroll_view_make(parent, key, {ui::Scroll_Axis::Horizontal}, ui::Scroll_Bar_Policy::Overlay);
    scroll->flags.add(ui::Element_Flag::H_Fill);
    scroll->inspect_name = "Table";
    scroll->control.layout = table_scroll_layout;
    Md_Table* t = md_table_make(scroll, "table");
    t->padding = v->theme.table_cell_padding;
    t->radius = v->theme.table_radius;
    t->column_rules = v->theme.table_column_rules;
    const bool cached = heights_usable(v);
    if (const std::span<const Column_Width> columns = measured_columns(v, b); !columns.empty()) {
        t->column_cache = columns;
        t->columns = int64_t(columns.size());
    }
    const markdown::Table_Rows rows = markdown::table_rows(*v->doc, b);
    const auto build_row = [&](size_t r) {
        if (t->rows == 0) t->first_row = int64_t(r);
        t->rows++;
        if (rows.header(r)) t->header_rows++;
        const markdown::Row_Cells cells = rows[r];
        for (const markdown::Row_Cell& cell : cells) {
            const int64_t c = markdown::cell_id(*v->doc, cell);
            ui::Rich_Label* label = ui::rich_label_make(
                t, key_of(v, 'c', c), rich_for(v, c, ui::Text_Style::Body, cell.header, v->quote), v->layouts, v->quote);
            label->align = cell_align(cell.align);
            rich_link_title(v, label, c);
        }
        t->columns = std::max(t->columns, int64_t(cells.size()));
    };
    const int64_t first_row = cached ? table_first_row(v, b) : -1;
    const bool windowed = v->window.on && cached && first_row >= 0;
    // A long table finds the rows that meet the window by bisection.
    if (windowed && int64_t(rows.size()) > placed_least) {
        const Cache::Placement& p = placed_rows(v, b, first_row, rows.size());
        const auto [first, last] = meeting(v, p);
        for (size_t k = first; k < last; k++) build_row(k);
        t->above = first < last ? p.starts[first] : p.total;
        t->below = first < last ? p.total - placed_end(*v->cache, p, last - 1) : 0;
        t->row_total = int64_t(p.starts.size());
        return;
    }
    int64_t y = 0;
    for (size_t r = 0; r < rows.size(); r++) {
        const int64_t h = windowed ? v->cache->row_heights[size_t(first_row) + r] : 0;
        const bool take = !windowed || meets(v->window, y, y + h);
        y += h;
        if (!take) {
            (t->rows == 0 ? t->above : t->below) += h;
            continue;
        }
        build_row(r);
    }
    if (windowed) t->row_total = int64_t(rows.size());
}

// The title of the document link behind a label's link entry: the first run carrying the
// entry, traced back to the span it was made from; empty for a code-span link.
std::string_view link_title_of(View* v, int64_t b, int64_t entry) {
    thread_local std::vector<ui::Rich_Span> runs;
    thread_local std::vector<std::string_view> links;
    const markdown::Leaf_Text leaf = leaf_of(v, b);
    block_runs(v, b, false, false, &runs, &links);
    for (const ui::Rich_Span& run : runs) {
        if (run.style.link != entry) continue;
        for (int64_t s = leaf.span_start; s < leaf.span_end; s++) {
            const markdown::Span& span = v->doc->spans[size_t(s)];
            if (span.start != run.start) continue;
            const bool link = (span.flags & markdown::flag_bit(markdown::Inline_Flag::Link)) != 0;
            const int64_t number = link ? markdown::span_link(*v->doc, size_t(s)) : 0;
            if (number <= 0 || number > int64_t(v->doc->links.size())) return {};
            return markdown::link_title(*v->doc, size_t(number - 1));
        }
        return {};
    }
    return {};
}

}  // namespace

ui::Rich_Text rich_for(View* v, int64_t b, ui::Text_Style style, bool bold, bool low) {
    thread_local std::vector<ui::Rich_Span> spans;
    thread_local std::vector<std::string_view> links;
    block_runs(v, b, bold, low, &spans, &links);
    return leaf_rich(v, b, style, frame_copy_of<ui::Rich_Span>(v->ctx, spans),
                     frame_copy_of<std::string_view>(v->ctx, links));
}

void rich_link_title(View* v, ui::Rich_Label* label, int64_t b) {
    for (ui::Rich_Link* link : label->links) {
        if (!ui::context_event_take(v->ctx, link->id, ui::Frame_Event_Kind::Activated)) continue;
        if (v->link_activated) continue;  // only the first of a frame; the rest are consumed
        v->link_activated = true;
        v->link_destination = ui::frame_copy(v->ctx, link->destination);
        v->link_title = ui::frame_copy(v->ctx, link_title_of(v, b, link->index));
        v->link_block = b;
    }
}

void build_children(View* v, Element* parent, int64_t block, bool tight) {
    build_windowed(
        v, parent, block, [&](int64_t previous, int64_t c) { return gap_before(v, previous, c, tight); },
        [&](int64_t c) { build_block(v, parent, c, tight); });
}

void build_block(View* v, Element* parent, int64_t b, bool tight) {
    const Block& block = block_at(v, b);
    switch (block.kind) {
        case Block_Kind::Document: build_children(v, parent, b, false); return;
        case Block_Kind::Heading:
        case Block_Kind::Paragraph: {
            const Leaf_Style s = leaf_style(v, block);
            leaf_label(v, parent, key_of(v, 'b', b), b, s.style, s.bold, s.low);
            return;
        }
        case Block_Kind::List: build_list(v, parent, key_of(v, 'b', b), b); return;
        case Block_Kind::Item: build_children(v, parent, b, tight); return;
        case Block_Kind::Quote: {
            Md_Stack* stack = md_stack_make(parent, key_of(v, 'b', b), v->theme.quote_indent, 0, true);
            const bool was = v->quote;
            v->quote = true;
            build_children(v, stack, b, false);
            v->quote = was;
            return;
        }
        case Block_Kind::Code:
        case Block_Kind::Front_Matter: build_code(v, parent, key_of(v, 'b', b), b); return;
        case Block_Kind::Table: build_table(v, parent, key_of(v, 'b', b), b); return;
        case Block_Kind::Rule: md_rule_make(parent, key_of(v, 'b', b)); return;
        case Block_Kind::Table_Row:
        case Block_Kind::Table_Cell: return;  // built with their table
    }
}

namespace {

// The shown top-level blocks with their measured spans, placed by the gap rule: made again
// when the filter's answers may have changed, moved when the heights were measured again.
const Cache::Placement& placement_of(View* v) {
    Cache::Placement& p = v->cache->placement;
    const uint64_t stamp = v->filter ? v->filter_stamp : 0;
    const auto gap = [&](int64_t previous, int64_t c) { return gap_before(v, previous, c, false); };
    if (p.valid && p.filter == v->filter && p.filter_stamp == stamp) {
        if (p.measuring != v->cache->measurings) replace_children(v, &p, gap);
        return p;
    }
    place_children(v, &p, 0, gap);
    p.filter = v->filter;
    p.filter_stamp = stamp;
    // Without a stamp the filter may answer otherwise next frame: it is asked again then.
    p.valid = !v->filter || stamp != 0;
    return p;
}

// Whether the block or a block inside it has text the view's marks hook highlights.
bool holds_mark(View* v, int64_t b) {
    const Block& block = block_at(v, b);
    if (block.kind == Block_Kind::Table) {
        const markdown::Table_Rows rows = markdown::table_rows(*v->doc, b);
        for (size_t r = 0; r < rows.size(); r++) {
            for (const markdown::Row_Cell& cell : rows[r]) {
                const std::string_view text = markdown::cell_text(*v->doc, cell);
                if (!text.empty() && !v->marks(v->doc, markdown::cell_id(*v->doc, cell), text, v->user, v->ctx).empty())
                    return true;
            }
        }
        return false;
    }
    if (markdown::first_child(*v->doc, b) < 0) {
        const std::string_view text = block_text(v, block);
        return !text.empty() && !v->marks(v->doc, b, text, v->user, v->ctx).empty();
    }
    for (int64_t c = markdown::first_child(*v->doc, b); c >= 0; c = block_at(v, c).next)
        if (holds_mark(v, c)) return true;
    return false;
}

}  // namespace

namespace {

// The sum of the height changes of the blocks that ended at or above `view_top` in the
// placement `p`, made before the changes (each block's end as it was: its height now less
// its change): how far the content the view shows moved down.
int64_t moved_above(const Cache& cache, const Cache::Placement& p, const std::vector<Height_Change>& changed,
                    int64_t view_top) {
    int64_t shift = 0;
    for (const Height_Change& c : changed) {
        const auto at = std::lower_bound(p.blocks.begin(), p.blocks.end(), c.block);
        if (at == p.blocks.end() || *at != c.block) continue;  // not shown
        if (placed_end(cache, p, size_t(at - p.blocks.begin())) - c.delta <= view_top) shift += c.delta;
    }
    return shift;
}

}  // namespace

void build_virtual(View* v, Md_Document* d, ui::Scroll_View* scroll) {
    ui::Context* ctx = v->ctx;
    if (!v->cache) ui::panic("%s:%d: the virtual build needs the document's cache", __FILE__, __LINE__);
    // The visible window relative to the document's top, widened by two body lines.
    constexpr int64_t far = std::numeric_limits<int64_t>::max() / 4;
    int64_t top = -far, view_top = -far;
    double bottom = double(far);
    ui::Scroll_Session* s = scroll ? ui::context_scroll_session(ctx, scroll->id) : nullptr;
    const auto window = [&] {
        if (!s) return;
        // Before the view's first layout its viewport is the window's.
        const ui::Rect vp = ui::rect_empty(s->viewport) ? ctx->viewport : s->viewport;
        const ui::Rect committed = d->state ? d->state->committed_bounds : ui::Rect{};
        const int64_t doc_top = (ui::rect_width(committed) > 0 ? committed.t : vp.t) + s->applied_y;
        const int64_t margin = 2 * v->theme.body_line_height;
        view_top = vp.t - doc_top + int64_t(s->scroll_y);
        top = view_top - margin;
        bottom = double(vp.b - doc_top) + s->scroll_y + double(margin);
    };
    window();
    // Heights not measured yet: a step of the rest in document order, then every block that
    // meets the window. A block above what the view shows that changes its height moves the
    // view with it, so that the content in view stays where it is.
    if (!heights_complete(v->cache)) {
        std::vector<Height_Change> changed;
        const auto move_view = [&](int64_t shift) {
            if (!s || shift == 0) return;
            s->scroll_y += double(shift);
            s->target_y += double(shift);
            window();
        };
        {
            const Cache::Placement& before = placement_of(v);
            heights_step(v, v->cache, base::monotonic_ns() + measure_step_ns, &changed);
            move_view(moved_above(*v->cache, before, changed, view_top));
        }
        // Measuring moves the blocks after the one measured: until nothing in the window is left
        // unmeasured.
        do {
            const Cache::Placement& p = placement_of(v);
            changed.clear();
            for (size_t k = first_below(*v->cache, p, top); k < p.blocks.size() && double(p.starts[k]) < bottom; k++)
                if (!v->cache->measured[size_t(p.blocks[k])])
                    changed.push_back({p.blocks[k], heights_measure(v, v->cache, p.blocks[k])});
            move_view(moved_above(*v->cache, p, changed, view_top));
        } while (!changed.empty());
    }
    // The top-level blocks that meet it, by the measured heights: the first that ends below
    // the window's top is found by bisection while the spans are in order.
    const Cache::Placement& p = placement_of(v);
    ui::Frame_Array<int64_t> taken, starts;
    ui::frame_array_reserve(ctx, &taken, 16);
    ui::frame_array_reserve(ctx, &starts, 16);
    const size_t count = p.blocks.size();
    for (size_t k = p.ordered ? first_below(*v->cache, p, top) : 0; k < count; k++) {
        if (placed_end(*v->cache, p, k) > top && double(p.starts[k]) < bottom) {
            ui::frame_array_push(ctx, &taken, int64_t(p.blocks[k]));
            ui::frame_array_push(ctx, &starts, p.starts[k]);
        } else if (p.ordered && double(p.starts[k]) >= bottom) {
            break;
        }
    }
    d->total = p.total;
    d->offsets = starts.span();
    d->has_offsets = true;
    d->measured_width = v->cache->height_width;
    // Each taken block is built for the part of the window it meets.
    const View::Window saved = v->window;
    for (int64_t k = 0; k < taken.count; k++) {
        const int64_t limit = bottom >= double(far) ? far : int64_t(std::ceil(bottom));
        v->window = {true, top - starts[k], limit - starts[k]};
        build_block(v, d, taken[k], false);
    }
    v->window = saved;
}

int64_t first_mark_top(View* v, const Md_Document* d) {
    if (!v->marks || !d->has_offsets || !heights_usable(v)) return -1;
    const Cache::Placement& p = placement_of(v);
    for (size_t k = 0; k < p.blocks.size(); k++)
        if (holds_mark(v, p.blocks[k])) return p.starts[k];
    return -1;
}

Md_Document* build_document(View* v, Element* parent, ui::Scroll_View* scroll) {
    Md_Document* d = md_document_make(parent, "markdown", v->theme.measure);
    d->inspect_name = "Markdown document";
    if (!v->cache) {
        build_children(v, d, 0, false);
        return d;
    }
    cache_init(v->cache);
    // The width of the last layout; before the first one the scroll view's, else the window's.
    int64_t width = d->state ? ui::rect_width(d->state->committed_bounds) : 0;
    if (width <= 0 && scroll) width = ui::rect_width(ui::context_scroll_session(v->ctx, scroll->id)->viewport);
    if (width <= 0) width = ui::rect_width(v->ctx->viewport);
    heights_ensure(v, v->cache, width);
    build_virtual(v, d, scroll);
    // The rest of the heights are measured over the next frames.
    if (!heights_complete(v->cache)) v->ctx->frame_requested = true;
    return d;
}

}  // namespace markdown_view
