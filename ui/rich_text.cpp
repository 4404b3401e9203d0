// ui/rich_text.cpp: the fonts of rich faces, runs of a range, the layout of styled text
// (prefix table, wrapping, lines and fragments), the layout cache with its eviction, and the
// marking of search matches.
#include "ui/rich_text.h"

#include <algorithm>
#include <cmath>

#include "base/fnv.h"
#include "ui/context.h"
#include "ui/frame_array.h"
#include "ui/paint.h"
#include "ui/text_lines.h"
#include "ui/text_lines_internal.h"

namespace ui {

using renderer::Face;

namespace {

// Turns text with styled spans into positioned lines and fragments. Layout goes hard line by hard
// line: the line is split into runs of one style, the runs are measured into a table of x
// positions per byte, the table drives the wrapping, and the wrapped lines are cut into fragments.
// The order matters, since later steps read what earlier ones left in the layout or in the
// thread's scratch arrays. Callers get layouts from a cache keyed by content, width and fonts, or
// from a per-frame pool when they pass none. Search matches go in beforehand, by splitting the
// spans.
constexpr float chip_padding = 3;

// Faces outside the bold mapping count as bold already.
bool is_bold(Face f) { return face_bold(f) == f && f != Face::Sans && f != Face::Mono && f != Face::Caption && f != Face::Sans_Italic; }

// Heading and Title share the bold italic of Sans, and rich_font keeps the block's size. Faces
// without a case, such as Mono, come back unchanged.
Face face_italic(Face f) {
    switch (f) {
        case Face::Sans: return Face::Sans_Italic;
        case Face::Sans_Bold: return Face::Sans_Bold_Italic;
        case Face::Heading: return Face::Sans_Bold_Italic;
        case Face::Title: return Face::Sans_Bold_Italic;
        case Face::Caption: return Face::Sans_Italic;
        default: return f;
    }
}

// The working arrays of one layout, kept by the thread.
struct Scratch {
    // Filled by measure_hard_line and read again by add_fragments, so nothing between the two may
    // lay out another text on this thread.
    std::vector<Rich_Run> runs;
    std::vector<renderer::Text_Stop> stops;
};
Scratch& scratch() {
    thread_local Scratch s;
    return s;
}

// Unstyled runs carry span -1, which fails the range check here and in face_of.
bool chip_of(const Rich_Text& rich, int64_t span) {
    return span >= 0 && span < int64_t(rich.spans.size()) && rich.spans[size_t(span)].style.chip;
}

Rich_Face face_of(const Rich_Text& rich, int64_t span) {
    return span >= 0 && span < int64_t(rich.spans.size()) ? rich.spans[size_t(span)].style.face : Rich_Face::Regular;
}

// Fills the prefix table of the hard line [s, e) run by run: a chip's box begins before its
// left padding and ends after its right one.
void measure_hard_line(Context* ctx, const Rich_Text& rich, int64_t s, int64_t e, Rich_Layout* out,
                       std::vector<Rich_Run>& runs, std::vector<renderer::Text_Stop>& stops) {
    float* x_at = out->x_at.data();
    uint8_t* boundary = out->boundary.data();
    rich_collect_runs(rich, s, e, &runs);
    float x = 0;
    for (const Rich_Run& run : runs) {
        const bool chip = chip_of(rich, run.span);
        const float x0 = x;
        // A chip with 20 pixels of text at x 10 gets its glyphs from 13 to 33. Its first offset is
        // then put back to 10 and its last pushed to 36, so both paddings belong to the chip's
        // bytes.
        if (chip) x += chip_padding;
        const Rich_Font font = rich_font(ctx->theme, rich.block, face_of(rich, run.span));
        const std::string_view bytes = rich.text.substr(size_t(run.start), size_t(run.end - run.start));
        renderer::text_stops(ctx->renderer, font.face, bytes, &stops, font.size);
        stops_fill(stops, run.start, x, x_at, boundary);
        // Without a usable font the renderer reports no stop past 0: the run is flat.
        const int64_t last = stops.empty() ? run.start : run.start + stops.back().offset;
        for (int64_t i = last + 1; i <= run.end; i++) x_at[i] = x_at[last];
        boundary[run.end] = 1;
        // A line that begins with this run then has its origin at the chip's box, not at its
        // glyphs.
        x_at[run.start] = x0;
        x = x_at[run.end];
        if (chip) {
            x += chip_padding;
            x_at[run.end] = x;
        }
    }
    x_at[s] = 0;
    boundary[s] = boundary[e] = 1;
    out->content_width = std::max(out->content_width, x_at[e]);
}

// Trims trailing blanks but leaves `next` as given. For "ab  cd" broken before c, end goes from 4
// to 2 while next stays 4. The width is a difference because x counts from the hard line's start,
// not from this line's.
void push_line(Rich_Layout* out, std::string_view text, int64_t start, int64_t end, int64_t next) {
    while (end > start && is_blank_byte(text[size_t(end - 1)])) end--;
    Rich_Line line;
    line.start = start;
    line.end = end;
    line.next = next;
    line.origin = out->x_at[size_t(start)];
    line.width = out->x_at[size_t(end)] - line.origin;
    out->lines.push_back(line);
}

// The fragments of the lines from `first_line` on, which all lie in the hard line whose runs
// are given.
void add_fragments(const Rich_Text& rich, Rich_Layout* out, size_t first_line, const std::vector<Rich_Run>& runs) {
    const float* x_at = out->x_at.data();
    for (size_t k = first_line; k < out->lines.size(); k++) {
        Rich_Line& line = out->lines[k];
        line.first_fragment = int64_t(out->fragments.size());
        line.fragment_count = 0;
        if (line.start >= line.end) continue;
        // Runs end in ascending order: skip those that end before the line.
        auto it = std::partition_point(runs.begin(), runs.end(), [&](const Rich_Run& r) { return r.end <= line.start; });
        for (; it != runs.end() && it->start < line.end; ++it) {
            if (it->end <= line.start) continue;
            const bool chip = chip_of(rich, it->span);
            Rich_Fragment f;
            f.start = std::max(it->start, line.start);
            f.end = std::min(it->end, line.end);
            f.span = it->span;
            f.x = x_at[f.start] - line.origin;
            // A chip over bytes 4 to 12 wrapped at 8 has its left end in the first fragment and
            // its right end in the second. This matches the table, where just the run's outer
            // offsets include padding.
            f.chip_left = chip && it->start >= line.start;
            f.chip_right = chip && it->end <= line.end;
            f.text_x = f.x + (f.chip_left ? chip_padding : 0);
            f.width = x_at[f.end] - x_at[f.start];
            f.text_width = f.width - (f.chip_left ? chip_padding : 0) - (f.chip_right ? chip_padding : 0);
            out->fragments.push_back(f);
            line.fragment_count++;
        }
    }
}

uint64_t fonts_hash_of(const Rich_Layout_Cache& c) {
    uint64_t h = base::fnv1a(c.fonts_size, sizeof c.fonts_size);
    for (const Text_Font& f : c.fonts_presets) {
        h = base::fnv1a_value(uint8_t(f.face), h);
        h = base::fnv1a_value(uint8_t(f.size), h);
    }
    return h;
}

bool fonts_equal(const Rich_Layout_Cache& c, const Theme& t) {
    for (int i = 0; i < spacing_size_count; i++)
        if (c.fonts_size[i] != t.font_size[i]) return false;
    for (int i = 0; i < text_style_count; i++)
        if (c.fonts_presets[i].face != t.text_fonts[i].face || c.fonts_presets[i].size != t.text_fonts[i].size)
            return false;
    return true;
}

// Drops the layouts used neither in this frame nor the last one.
void rich_layout_cache_evict(Rich_Layout_Cache* cache, uint64_t frame) {
    // In frame 10, layouts last used in frame 8 or before go, so pointers handed out in this frame
    // survive. Adding 2 on the left avoids the unsigned wrap of frame - 2 in the first frames.
    for (auto it = cache->entries.begin(); it != cache->entries.end();) {
        if (it->second->cache_frame + 2 <= frame) it = cache->entries.erase(it);
        else ++it;
    }
}

}  // namespace

Rich_Font rich_font(const Theme& theme, Text_Style block, Rich_Face face) {
    const Text_Font& preset = theme_text_font(theme, block);
    const Face b = preset.face;
    const float block_size = theme_font_size(theme, preset.size);
    const Text_Font& code = theme_text_font(theme, Text_Style::Code);
    const float code_size = theme_font_size(theme, code.size);
    const bool code_block = block == Text_Style::Code;
    switch (face) {
        case Rich_Face::Regular: return {b, block_size};
        case Rich_Face::Bold: return {face_bold(b), block_size};
        // A Code block stays upright; there Bold_Italic keeps just the bold.
        case Rich_Face::Italic: return {code_block ? b : face_italic(b), block_size};
        case Rich_Face::Bold_Italic: return {code_block ? face_bold(b) : face_italic(face_bold(b)), block_size};
        case Rich_Face::Code: return {is_bold(b) ? face_bold(code.face) : code.face, code_size};
        case Rich_Face::Code_Bold: return {face_bold(code.face), code_size};
    }
    return {b, block_size};
}

// The runs cover [a, b) without gaps, which measure_hard_line needs because it carries x from run
// to run. Spans [2, 5) and [5, 8) in the range 0 to 10 give [0, 2) unstyled, spans 0 and 1, and
// [8, 10) unstyled.
int64_t rich_collect_runs(const Rich_Text& rich, int64_t a, int64_t b, std::vector<Rich_Run>* out) {
    out->clear();
    // Spans are ascending and do not overlap, so their ends ascend too.
    const auto spans = rich.spans;
    auto it = std::partition_point(spans.begin(), spans.end(), [a](const Rich_Span& s) { return s.end <= a; });
    int64_t cursor = a;
    for (; it != spans.end() && it->start < b; ++it) {
        if (it->start >= it->end || it->end <= a) continue;
        const int64_t from = std::max(it->start, a);
        if (cursor < from) out->push_back({cursor, from, -1});
        // Starting at the cursor keeps runs apart even if two spans overlap: the earlier one wins.
        const int64_t start = std::max(from, cursor), end = std::min(it->end, b);
        if (start < end) {
            out->push_back({start, end, int64_t(it - spans.begin())});
            cursor = end;
        }
    }
    // An empty range has pushed nothing so far and gets its one empty run here.
    if (cursor < b || out->empty()) out->push_back({cursor, b, -1});
    return int64_t(out->size());
}

int64_t rich_text_layout(Context* ctx, const Rich_Text& rich, int64_t width, Rich_Layout* out) {
    const std::string_view text = rich.text;
    const int64_t n = int64_t(text.size());
    out->lines.clear();
    out->fragments.clear();
    out->x_at.assign(size_t(n + 1), 0.0f);
    out->boundary.assign(size_t(n + 1), 0);
    out->width = width < 1 ? 0 : width;
    out->content_width = 0;

    // The block font gives the line height and the baseline.
    const Rich_Font block = rich_font(ctx->theme, rich.block, Rich_Face::Regular);
    const renderer::Font_Choice font = renderer::font_for(ctx->renderer, block.face, block.size);
    const int64_t font_line = font.font ? font.font->line_h : 0;
    const int64_t ascent = font.font ? font.font->ascent : 0;
    out->line_height = rich.line_height >= 1 ? rich.line_height : font_line;
    // Centres the font's own line in the line height: 24 with a font line of 18 and an ascent of
    // 14 gives 3 + 14 = 17.
    out->baseline = (out->line_height - font_line) / 2 + ascent;

    Scratch& s = scratch();
    if (n == 0) {
        out->lines.push_back(Rich_Line{});
    } else {
        for (int64_t start = 0;;) {
            const Hard_Line h = hard_line_at(text, start);
            // Must come before the wrapping, which reads x_at and boundary; it also fills the runs
            // for add_fragments.
            measure_hard_line(ctx, rich, start, h.end, out, s.runs, s.stops);
            const size_t first = out->lines.size();
            if (out->width < 1 || h.end == start) {
                push_line(out, text, start, h.end, h.end);
            } else {
                wrap_hard_line(text, start, h.end, out->width, out->x_at.data(), out->boundary.data(), false,
                               [&](int64_t a, int64_t b, int64_t next) { push_line(out, text, a, b, next); });
            }
            add_fragments(rich, out, first, s.runs);
            // Inside a CR LF the x is 0; the line's end keeps its own.
            for (int64_t i = h.end + 1; i < h.next; i++) out->x_at[size_t(i)] = 0;
            // Tested after the line is added: when a line break ends the text, next reaches n and
            // no empty line follows.
            if (h.next >= n) break;
            start = h.next;
        }
    }
    out->height = int64_t(out->lines.size()) * out->line_height;
    return out->height;
}

// Link destinations are left out, as a layout stores none of them. The block style and line height
// are separate fields of the cache key, so they are not hashed here either.
uint64_t rich_text_hash(const Rich_Text& rich) {
    uint64_t h = base::fnv1a(rich.text);
    for (const Rich_Span& span : rich.spans) {
        const Rich_Style& st = span.style;
        h = base::fnv1a_value(span.start, h);
        h = base::fnv1a_value(span.end, h);
        h = base::fnv1a_value(uint8_t(st.face), h);
        h = base::fnv1a_value(uint8_t(st.ink), h);
        h = base::fnv1a_value(st.decorations.bits, h);
        h = base::fnv1a_value(uint8_t(st.chip), h);
        h = base::fnv1a_value(st.link, h);
        h = base::fnv1a_value(uint8_t(st.fill), h);
        h = base::fnv1a_value(st.color, h);
        h = base::fnv1a_value(st.fill_color, h);
    }
    // 0 means not yet computed in content_hash, so a real 0 becomes 1.
    return h == 0 ? 1 : h;
}

size_t Rich_Cache_Key_Hash::operator()(const Rich_Cache_Key& k) const {
    uint64_t h = base::fnv1a_value(k.text_hash);
    h = base::fnv1a_value(k.text_len, h);
    h = base::fnv1a_value(k.width, h);
    h = base::fnv1a_value(k.line_height, h);
    h = base::fnv1a_value(uint8_t(k.block), h);
    h = base::fnv1a_value(k.renderer, h);
    return size_t(base::fnv1a_value(k.fonts_hash, h));
}

Rich_Layout* rich_text_layout_for(Context* ctx, const Rich_Text& rich, int64_t width, Rich_Layout_Cache* cache) {
    if (width < 1) width = 0;
    if (!cache) {
        Rich_Layout_Pool& pool = ctx->rich_frame_layouts;
        // The pool holds pointers, so growing it does not move layouts already handed out in this
        // frame.
        if (pool.used == pool.layouts.size()) pool.layouts.push_back(std::make_unique<Rich_Layout>());
        Rich_Layout* layout = pool.layouts[pool.used++].get();
        rich_text_layout(ctx, rich, width, layout);
        layout->cache_frame = ctx->frame;
        return layout;
    }
    // A caller that supplies content_hash must change it along with the text or spans, or a layout
    // of the old content can be returned.
    const uint64_t text_hash = rich.content_hash != 0 ? rich.content_hash : rich_text_hash(rich);
    const uint64_t generation = ctx->renderer ? ctx->renderer->fonts_generation : 0;
    // The fonts are hashed again when the theme's fonts or the renderer's generation changed, not
    // at each call. Entries made under the old hash no longer match and stay until they are
    // evicted.
    if (cache->fonts_hash == 0 || !fonts_equal(*cache, ctx->theme) || cache->fonts_generation != generation) {
        std::copy(std::begin(ctx->theme.font_size), std::end(ctx->theme.font_size), cache->fonts_size);
        std::copy(std::begin(ctx->theme.text_fonts), std::end(ctx->theme.text_fonts), cache->fonts_presets);
        cache->fonts_generation = generation;
        cache->fonts_hash = base::fnv1a_value(generation, fonts_hash_of(*cache));
    }
    const Rich_Cache_Key key{text_hash, int64_t(rich.text.size()), width, rich.line_height, rich.block,
                             ctx->renderer, cache->fonts_hash};
    if (auto it = cache->entries.find(key); it != cache->entries.end()) {
        it->second->cache_frame = ctx->frame;
        return it->second.get();
    }
    // The limit is soft: if all entries were used in this frame or the last, the cache grows past
    // it.
    if (cache->limit >= 1 && int64_t(cache->entries.size()) >= cache->limit) rich_layout_cache_evict(cache, ctx->frame);
    auto layout = std::make_unique<Rich_Layout>();
    layout->cache_frame = ctx->frame;
    rich_text_layout(ctx, rich, width, layout.get());
    // Taken before the move; it stays good because the map owns the layout by pointer and
    // rehashing leaves it in place.
    Rich_Layout* kept = layout.get();
    cache->entries.emplace(key, std::move(layout));
    return kept;
}

void rich_layout_cache_clear(Rich_Layout_Cache* cache) { cache->entries.clear(); }

void rich_layout_cache_destroy(Rich_Layout_Cache* cache) {
    decltype(cache->entries) none;
    // The old map, buckets included, dies with the local; clear() alone may keep the bucket array.
    cache->entries.swap(none);
}

void rich_layout_destroy(Rich_Layout* layout) { *layout = Rich_Layout{}; }

// A layout made from the result counts Rich_Fragment::span in the new list, so look its spans up
// there.
std::span<const Rich_Span> rich_spans_mark(Context* ctx, Rich_Match match, const void* data, void* user, int64_t key,
                                           std::string_view text, std::span<const Rich_Span> spans) {
    if (!match) return spans;
    const std::span<const Rich_Range> ranges = match(data, key, text, user, ctx);
    if (ranges.empty()) return spans;
    Frame_Array<Rich_Span> out;
    frame_array_reserve(ctx, &out, int64_t(spans.size() + 2 * ranges.size() + 1));
    size_t r = 0;  // the first range that may still reach the bytes being emitted
    // Emits [a, b) split at the range edges: the parts inside a range with fill Match, the
    // parts outside with the style as it is, or not at all for the gaps between spans.
    auto emit = [&](int64_t a, int64_t b, const Rich_Style& style, bool keep_outside) {
        while (r < ranges.size() && ranges[r].end <= a) r++;
        int64_t at = a;
        // A range may go on past b, so k walks ahead while r stays for the next call. Calls must
        // come in ascending order, as r does not go back.
        for (size_t k = r; k < ranges.size() && at < b && ranges[k].start < b; k++) {
            const int64_t ms = std::max(ranges[k].start, at), me = std::min(ranges[k].end, b);
            if (at < ms && keep_outside) frame_array_push(ctx, &out, Rich_Span{at, ms, style});
            if (ms < me) {
                Rich_Style marked = style;
                marked.fill = Rich_Fill::Match;
                frame_array_push(ctx, &out, Rich_Span{ms, me, marked});
            }
            at = std::max(at, me);
        }
        if (at < b && keep_outside) frame_array_push(ctx, &out, Rich_Span{at, b, style});
    };
    // Gaps and spans are emitted in text order. A span [4, 8) and a match [2, 6) give [2, 4) in
    // default style with Match, [4, 6) with Match and [6, 8) as it was.
    int64_t cursor = 0;
    for (const Rich_Span& span : spans) {
        if (cursor < span.start) emit(cursor, span.start, Rich_Style{}, false);
        emit(span.start, span.end, span.style, true);
        cursor = std::max(cursor, span.end);
    }
    if (cursor < int64_t(text.size())) emit(cursor, int64_t(text.size()), Rich_Style{}, false);
    return out.span();
}

}  // namespace ui
