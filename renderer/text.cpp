// renderer/text.cpp: splitting text into font runs, shaping with HarfBuzz, width measuring
// with its cache, and caret stops. Drawing shapes the same way (cairo_backend.cpp), so what
// is measured is what is drawn.
#include <hb.h>

#include <algorithm>
#include <atomic>
#include <functional>

#include "base/arena.h"
#include "base/parallel.h"
#include "base/fnv.h"
#include "base/utf8.h"
#include "renderer/raster.h"
#include "renderer/renderer_internal.h"

namespace renderer {

namespace {

constexpr size_t text_size_cache_limit = 8191;

bool has_glyph(const Font* font, char32_t code) {
    hb_codepoint_t glyph = 0;
    return hb_font_get_nominal_glyph(font->hb_font, code, &glyph) && glyph != 0;
}

bool font_covers(const Font* font, std::string_view text) {
    for (size_t at = 0; at < text.size();) {
        base::Decoded d = base::utf8_decode(text, at);
        if (!has_glyph(font, d.code)) return false;
        at += size_t(d.width);
    }
    return true;
}

// A character no font of the context has, noted once for the application to look fonts up
// for; control characters draw nothing in any font.
void missing_note(Context* ctx, char32_t code) {
    if (code < 0x20 || (code >= 0x7F && code < 0xA0)) return;
    if (ctx->missing_seen.insert(code).second) ctx->missing.push_back(code);
}

// The shaping buffer of the calling thread, for callers without a context.
struct Thread_Buffer {
    hb_buffer_t* buffer = hb_buffer_create();
    ~Thread_Buffer() { hb_buffer_destroy(buffer); }
};
hb_buffer_t* thread_buffer() {
    thread_local Thread_Buffer tb;
    return tb.buffer;
}

double shaped_advance(const Font* font, std::string_view text, hb_buffer_t* buffer) {
    if (text.empty() || !font || !font->ready) return 0;
    if (!shape_text(font, text, buffer)) return 0;
    unsigned count = 0;
    const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buffer, &count);
    int64_t units = 0;
    for (unsigned i = 0; i < count; i++) units += pos[i].x_advance;
    return double(units) * font_units(font);
}

// Relaxed: the drawing threads shape too, and only the count matters.
std::atomic<uint64_t> shapings{0};

// The key a text's measured width is kept under.
Text_Size_Key width_key(Face face, float size, std::string_view text) {
    return {face, quarter_pixels(size), int64_t(text.size()), base::fnv1a(text)};
}

// A measured width kept, the cache emptied first when it is full.
void width_keep(Context* ctx, const Text_Size_Key& key, double width) {
    if (ctx->text_sizes.size() > text_size_cache_limit) ctx->text_sizes.clear();
    ctx->text_sizes.emplace(key, width);
}

// A width in whole pixels: rounded up, and a pixel at least for a text that has any.
int64_t whole_width(double width) { return width > 0 ? std::max<int64_t>(int64_t(std::ceil(width)), 1) : 0; }

// Runs job(0) .. job(count - 1) spread over threads as `spread` asks.
void spread_for(Context* ctx, size_t count, const Text_Spread& spread, const std::function<void(size_t)>& job) {
    if (!spread.raster) {
        base::parallel_for(count, std::max<size_t>(spread.per_thread, 1), job, {}, base::parallel_wide_threads);
        return;
    }
    std::atomic<size_t> next{0};
    raster_run(ctx, std::min<size_t>(std::max<size_t>(ctx->thread_count, 1), std::max<size_t>(count, 1)),
               [&](Raster_Worker&) {
                   for (size_t i = next.fetch_add(1); i < count; i = next.fetch_add(1)) job(i);
               });
}

// Adds the stops of one run of `text` shaped with `buffer` to `stops`, its advance to `*x`.
void run_stops_add(std::string_view text, const Text_Run& run, hb_buffer_t* buffer, std::vector<Text_Stop>* stops,
                   double* x) {
    const int64_t length = int64_t(text.size());
    std::string_view bytes = text.substr(size_t(run.start), size_t(run.end - run.start));
    if (!shape_text(run.font, bytes, buffer)) return;
    unsigned count = 0;
    const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buffer, &count);
    const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buffer, &count);
    const double k = font_units(run.font);
    for (unsigned i = 0; i < count; i++) {
        const double a = pos[i].x_advance * k;
        const int64_t o = run.start + int64_t(info[i].cluster);
        if (a != 0) {
            if (o < length && (stops->empty() || o > stops->back().offset)) stops->push_back({o, float(*x)});
        } else if (stops->empty() && o < length) {
            stops->push_back({o, float(*x)});
        }
        *x += a;
    }
}

// The first and last stops of a text whose runs' stops are in `stops`; the total advance.
float stops_finish(std::string_view text, std::vector<Text_Stop>* stops, double x) {
    if (stops->empty() || stops->front().offset != 0) stops->insert(stops->begin(), Text_Stop{0, 0});
    stops->push_back({int64_t(text.size()), float(x)});
    return float(x);
}

}  // namespace

uint64_t shapings_count() { return shapings.load(std::memory_order_relaxed); }

bool shape_text(const Font* font, std::string_view text, hb_buffer_t* buffer) {
    if (!font || !font->ready || !buffer || text.size() > 0x7fffffff) return false;
    hb_buffer_clear_contents(buffer);
    hb_buffer_add_utf8(buffer, text.data(), int(text.size()), 0, int(text.size()));
    hb_buffer_set_direction(buffer, HB_DIRECTION_LTR);
    hb_buffer_guess_segment_properties(buffer);
    hb_shape(font->hb_font, buffer, nullptr, 0);
    shapings.fetch_add(1, std::memory_order_relaxed);
    return hb_buffer_allocation_successful(buffer);
}

void text_runs_into(Context* ctx, Face face, std::string_view text, float size,
                    std::vector<Text_Run>* out) {
    out->clear();
    Font_Choice fc = font_for(ctx, face, size);
    const int64_t length = int64_t(text.size());
    if (text.empty() || !fc.font->ready || font_covers(fc.font, text)) {
        out->push_back({0, length, fc.font});
        return;
    }
    // A grapheme cluster is never split between fonts: it goes with the first font that has
    // its first character (combining marks, joiners and modifiers follow their base).
    for (size_t at = 0; at < text.size();) {
        size_t next = base::grapheme_next(text, at);
        if (next <= at) next = at + 1;
        char32_t code = base::utf8_decode(text, at).code;
        const Font* chosen = fc.font;
        if (!has_glyph(fc.font, code)) {
            const auto found = std::find_if(fc.fallbacks.begin(), fc.fallbacks.end(),
                                            [&](const Font& fb) { return fb.ready && has_glyph(&fb, code); });
            if (found != fc.fallbacks.end()) chosen = &*found;
            else missing_note(ctx, code);
        }
        if (out->empty() || out->back().font != chosen) {
            if (!out->empty()) out->back().end = int64_t(at);
            out->push_back({int64_t(at), length, chosen});
        }
        at = next;
    }
    out->back().end = length;
}

std::span<const Text_Run> text_runs(Context* ctx, Face face, std::string_view text, float size) {
    if (!ctx) return {};
    text_runs_into(ctx, face, text, size, &ctx->run_scratch);
    base::Arena& arena = base::temp_arena();
    Text_Run* runs = arena.make_array<Text_Run>(ctx->run_scratch.size());
    if (!runs) return {};
    std::copy(ctx->run_scratch.begin(), ctx->run_scratch.end(), runs);
    return {runs, ctx->run_scratch.size()};
}

double run_advance(const Font* font, std::string_view text) {
    return shaped_advance(font, text, thread_buffer());
}

Text_Size text_size(Context* ctx, Face face, std::string_view text, float size) {
    if (!ctx || !ctx->initialised) return {};
    Font_Choice fc = font_for(ctx, face, size);
    if (!fc.font->ready) return {};
    const Text_Size_Key key = width_key(face, size, text);
    double width = 0;
    if (auto it = ctx->text_sizes.find(key); it != ctx->text_sizes.end()) {
        width = it->second;
    } else {
        text_runs_into(ctx, face, text, size, &ctx->run_scratch);
        for (const Text_Run& run : ctx->run_scratch)
            width += shaped_advance(run.font, text.substr(size_t(run.start), size_t(run.end - run.start)),
                                    ctx->shape_buffer);
        width_keep(ctx, key, width);
    }
    return {whole_width(width), fc.font->line_h};
}

void text_widths(Context* ctx, std::span<const Width_Ask> asks, float size, std::span<int64_t> out,
                 Text_Spread spread) {
    const size_t count = std::min(asks.size(), out.size());
    if (!ctx || !ctx->initialised) {
        std::fill(out.begin(), out.begin() + ptrdiff_t(count), 0);
        return;
    }
    // The font of each face is looked up on this thread (the lookup fills the context's cache);
    // -1 marks a width left to the threads, -2 one left to text_size.
    struct Ask_Font {
        const Font* font = nullptr;
        bool known = false;
    };
    Ask_Font by_face[face_count] = {};
    std::vector<const Font*> fonts(count, nullptr);
    std::vector<Text_Size_Key> keys(count);
    for (size_t i = 0; i < count; i++) {
        Ask_Font& f = by_face[size_t(asks[i].face)];
        if (!f.known) f = {font_for(ctx, asks[i].face, size).font, true};
        keys[i] = width_key(asks[i].face, size, asks[i].text);
        if (!f.font->ready) out[i] = 0;
        else if (auto it = ctx->text_sizes.find(keys[i]); it != ctx->text_sizes.end()) out[i] = whole_width(it->second);
        else out[i] = -1;
        fonts[i] = f.font;
    }
    // A frame at rest finds every width kept: no thread is woken for it.
    if (std::find(out.begin(), out.begin() + ptrdiff_t(count), -1) == out.begin() + ptrdiff_t(count)) return;
    std::vector<double> widths(count, 0);
    spread_for(ctx, count, spread, [&](size_t i) {
        if (out[i] != -1) return;
        if (!font_covers(fonts[i], asks[i].text)) {
            out[i] = -2;
            return;
        }
        widths[i] = shaped_advance(fonts[i], asks[i].text, thread_buffer());
    });
    for (size_t i = 0; i < count; i++) {
        if (out[i] == -2) {
            out[i] = text_size(ctx, asks[i].face, asks[i].text, size).width;
        } else if (out[i] == -1) {
            width_keep(ctx, keys[i], widths[i]);
            out[i] = whole_width(widths[i]);
        }
    }
}

float text_stops(Context* ctx, Face face, std::string_view text, std::vector<Text_Stop>* stops,
                 float size) {
    stops->clear();
    if (!ctx || !ctx->initialised) return 0;
    Font_Choice fc = font_for(ctx, face, size);
    if (!fc.font->ready || text.empty()) {
        stops->push_back({0, 0});
        return 0;
    }
    text_runs_into(ctx, face, text, size, &ctx->run_scratch);
    double x = 0;
    for (const Text_Run& run : ctx->run_scratch) run_stops_add(text, run, ctx->shape_buffer, stops, &x);
    return stops_finish(text, stops, x);
}

void text_stops_many(Context* ctx, Face face, std::span<const std::string_view> texts, float size,
                     std::span<std::vector<Text_Stop>> out, Text_Spread spread) {
    const size_t count = std::min(texts.size(), out.size());
    if (!ctx || !ctx->initialised) {
        for (size_t i = 0; i < count; i++) out[i].clear();
        return;
    }
    // What text_stops does for a text its face's font covers whole: the text one run of it.
    const Font* font = font_for(ctx, face, size).font;
    std::vector<uint8_t> alone(count, 0);
    spread_for(ctx, count, spread, [&](size_t i) {
        const std::string_view text = texts[i];
        if (!font->ready || text.empty() || !font_covers(font, text)) return;
        out[i].clear();
        double x = 0;
        run_stops_add(text, {0, int64_t(text.size()), font}, thread_buffer(), &out[i], &x);
        stops_finish(text, &out[i], x);
        alone[i] = 1;
    });
    for (size_t i = 0; i < count; i++)
        if (!alone[i]) text_stops(ctx, face, texts[i], &out[i], size);
}

}  // namespace renderer
