// ui/text_lines.cpp: hard lines and the wrapping of plain text into visual lines, kept by text,
// font and width so that a text shown again is not shaped again.
#include "ui/text_lines.h"

#include <cmath>
#include <unordered_map>

#include "base/fnv.h"
#include "ui/context.h"
#include "ui/paint.h"
#include "ui/text_lines_internal.h"

namespace ui {

Hard_Line hard_line_at(std::string_view text, int64_t from) {
    const int64_t n = int64_t(text.size());
    int64_t end = from;
    while (end < n && text[size_t(end)] != '\n' && text[size_t(end)] != '\r') end++;
    int64_t next = end;
    if (end < n) {
        next = end + 1;
        if (text[size_t(end)] == '\r' && next < n && text[size_t(next)] == '\n') next++;
    }
    return {end, next};
}

namespace {

// The working arrays of one hard line, kept by the thread so that measuring every frame
// allocates nothing once they have grown.
struct Scratch {
    std::vector<renderer::Text_Stop> stops;
    std::vector<float> x_at;
    std::vector<uint8_t> boundary;
};

Scratch& scratch() {
    thread_local Scratch s;
    return s;
}

// Wraps the hard line [hs, he): one stops query, then the break rule over the prefix table.
void text_lines_append_hard_line(Context* ctx, std::string_view text, int64_t hs, int64_t he,
                                 renderer::Face face, float size, int64_t width, std::vector<Text_Line>* lines,
                                 bool keep_spaces) {
    Scratch& s = scratch();
    const std::string_view line = text.substr(size_t(hs), size_t(he - hs));
    renderer::text_stops(ctx->renderer, face, line, &s.stops, size);
    const size_t n = line.size() + 1;
    s.x_at.assign(n, 0.0f);
    s.boundary.assign(n, 0);
    stops_fill(s.stops, 0, 0, s.x_at.data(), s.boundary.data());
    // Without a usable font the renderer reports no stop past 0, so nothing breaks.
    wrap_hard_line(line, 0, int64_t(line.size()), width, s.x_at.data(), s.boundary.data(), keep_spaces,
                   [&](int64_t start, int64_t end, int64_t) { lines->push_back({hs + start, hs + end}); });
}

// The lines of a text measured before, by its bytes' hash and length, its font and the
// measuring's arguments. Shaping for the caret stops is the cost of measuring: a title or a
// label measured by its parent, its scroll view and its own layout in every frame is shaped
// once, and a frame at rest shapes nothing.
struct Kept_Key {
    // The renderer and its first font: another context may later stand at the same address;
    // its fonts' generation: fallbacks added since measure the text differently.
    const renderer::Context* renderer = nullptr;
    const void* font = nullptr;
    uint64_t fonts_generation = 0;
    renderer::Face face = renderer::Face::Sans;
    int32_t quarter_px = 0;
    int64_t width = 0;
    bool keep_spaces = false, final_empty_line = false;
    size_t length = 0;
    uint64_t hash = 0;
    bool operator==(const Kept_Key&) const = default;
};
struct Kept_Key_Hash {
    size_t operator()(const Kept_Key& k) const {
        return size_t(k.hash ^ (uint64_t(k.width) * 0x9e3779b97f4a7c15ull) ^ (uint64_t(k.quarter_px) << 44) ^
                      (uint64_t(k.face) << 36) ^ (uint64_t(k.keep_spaces) << 34) ^
                      (uint64_t(k.final_empty_line) << 33) ^ uint64_t(reinterpret_cast<uintptr_t>(k.renderer)) ^
                      (uint64_t(reinterpret_cast<uintptr_t>(k.font)) << 7) ^ (k.fonts_generation << 52));
    }
};
// Dropped whole past this many texts or lines.
constexpr size_t kept_texts_limit = 1024;
constexpr size_t kept_lines_limit = size_t(1) << 20;

struct Kept {
    std::unordered_map<Kept_Key, std::vector<Text_Line>, Kept_Key_Hash> lines;
    size_t line_count = 0;
};

Kept& kept() {
    thread_local Kept k;
    return k;
}

}  // namespace

int64_t text_lines_measure(Context* ctx, std::string_view text, Text_Style style, bool bold, int64_t width,
                           std::vector<Text_Line>* lines, bool keep_spaces, bool final_empty_line) {
    lines->clear();
    const int64_t line_height = text_size_styled(ctx, style, "M", bold).line_height;
    if (text.empty()) {
        lines->push_back({0, 0});
        return line_height;
    }
    const renderer::Face face = style_face(ctx->theme, style, bold);
    const float size = style_size(ctx->theme, style);
    // A width below 1 breaks at hard lines only, whichever it is.
    const Kept_Key key{ctx->renderer,
                       ctx->renderer ? ctx->renderer->fonts[0].hb_font : nullptr,
                       ctx->renderer ? ctx->renderer->fonts_generation : 0,
                       face,
                       int32_t(std::lround(size * 4)),
                       std::max<int64_t>(width, 0),
                       keep_spaces,
                       final_empty_line,
                       text.size(),
                       base::fnv1a(text)};
    Kept& k = kept();
    if (auto it = k.lines.find(key); it != k.lines.end()) {
        *lines = it->second;
        return line_height * int64_t(lines->size());
    }
    const int64_t n = int64_t(text.size());
    int64_t start = 0;
    while (true) {
        const Hard_Line h = hard_line_at(text, start);
        if (h.end == start || width < 1)
            lines->push_back({start, h.end});
        else
            text_lines_append_hard_line(ctx, text, start, h.end, face, size, width, lines, keep_spaces);
        if (h.next >= n) break;
        start = h.next;
    }
    const char last = text.back();
    if (final_empty_line && (last == '\n' || last == '\r')) lines->push_back({n, n});
    if (k.lines.size() >= kept_texts_limit || k.line_count + lines->size() > kept_lines_limit) {
        k.lines.clear();
        k.line_count = 0;
    }
    k.lines.emplace(key, *lines);
    k.line_count += lines->size();
    return line_height * int64_t(lines->size());
}

int64_t text_lines_measure(Context* ctx, std::string_view text, Text_Style style, int64_t width,
                           std::vector<Text_Line>* lines) {
    return text_lines_measure(ctx, text, style, false, width, lines, false, false);
}

}  // namespace ui
