// varnel/prefs/text_fit.cpp: cutting texts to a width at the end or in the middle.
#include "varnel/prefs/text_fit.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/arena.h"
#include "base/fnv.h"
#include "base/text.h"
#include "base/utf8.h"
#include "ui/context.h"
#include "ui/paint.h"

namespace varnel {

namespace {

constexpr std::string_view ellipsis = "\u2026";

bool continuation_byte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// "%s…%s" of the two parts, in the temporary arena.
std::string_view joined(std::string_view before, std::string_view after) {
    thread_local std::string scratch;
    scratch.assign(before);
    scratch.append(ellipsis);
    scratch.append(after);
    return base::temp_arena().copy(scratch);
}

// Heads of texts this short are measured one after another, unless the whole text is wider
// than the width by more than the slack (a card's title cut to half its length, which would
// be a shaping for every character dropped); longer texts get caret stops.
constexpr size_t head_stops_from = 64;
// A head whose place in the whole text is this much wider than the width is not measured.
constexpr int64_t head_slack = 16;

struct Cut_Key {
    // The renderer and its first font: another context may later stand at the same address;
    // its fonts' generation: fallbacks added since measure the text differently.
    const renderer::Context* renderer = nullptr;
    const void* font = nullptr;
    uint64_t fonts_generation = 0;
    renderer::Face face = renderer::Face::Sans;
    int32_t quarter_px = 0;
    int kind = 0;
    int64_t width = 0;
    size_t length = 0;
    uint64_t hash = 0;
    bool operator==(const Cut_Key&) const = default;
};
struct Cut_Key_Hash {
    size_t operator()(const Cut_Key& k) const {
        return size_t(k.hash ^ (uint64_t(k.width) * 0x9e3779b97f4a7c15ull) ^ (uint64_t(k.quarter_px) << 48) ^
                      (uint64_t(k.face) << 40) ^ (uint64_t(k.kind) << 36) ^
                      uint64_t(reinterpret_cast<uintptr_t>(k.renderer)) ^
                      (uint64_t(reinterpret_cast<uintptr_t>(k.font)) << 7) ^ (k.fonts_generation << 52));
    }
};
// Dropped whole when full, as the renderer's widths are.
constexpr size_t kept_cuts_limit = 8192;

}  // namespace

bool Head_Widths::needs_stops(ui::Context* ctx, renderer::Face face, float px, std::string_view text, int64_t width) {
    // A short text's width is the one its cut measured first: kept, it is not shaped again.
    return text.size() > head_stops_from || renderer::text_size(ctx->renderer, face, text, px).width > width + head_slack;
}

Head_Widths::Head_Widths(ui::Context* ctx, renderer::Face face, float px, std::string_view text, int64_t width,
                         std::vector<renderer::Text_Stop>* made)
    : max_width(width) {
    if (!needs_stops(ctx, face, px, text, width)) return;
    if (made)
        stops.swap(*made);
    else
        renderer::text_stops(ctx->renderer, face, text, &stops, px);
    ellipsis_width = renderer::text_size(ctx->renderer, face, ellipsis, px).width;
}

bool Head_Widths::surely_wider(size_t head_length) const {
    if (stops.empty()) return false;
    // The last stop at or before the head's end: inside a ligature the head is taken narrower.
    auto after = std::upper_bound(stops.begin(), stops.end(), int64_t(head_length),
                                  [](int64_t at, const renderer::Text_Stop& s) { return at < s.offset; });
    if (after == stops.begin()) return false;
    const float x = std::prev(after)->x;
    return int64_t(std::floor(x)) + ellipsis_width > max_width + head_slack;
}

namespace {

// The cuts kept by kept_cut, on the calling thread.
std::unordered_map<Cut_Key, int64_t, Cut_Key_Hash>& kept_cuts() {
    thread_local std::unordered_map<Cut_Key, int64_t, Cut_Key_Hash> kept;
    return kept;
}

Cut_Key cut_key(ui::Context* ctx, renderer::Face face, float px, int64_t max_width, int kind, std::string_view text) {
    return {ctx->renderer, ctx->renderer ? ctx->renderer->fonts[0].hb_font : nullptr,
            ctx->renderer ? ctx->renderer->fonts_generation : 0,
            face,          int32_t(std::lround(px * 4)),
            kind,          max_width,
            text.size(),   base::fnv1a(text)};
}

// The heads of `text` that fit_text's cut tries, the longest first: a character shorter each,
// trailing white space removed, those surely wider than the width passed over, until `take`
// accepts one (its length is returned) or a single byte is left (-1).
template <typename Take>
int64_t heads_walk(std::string_view text, const Head_Widths& widths, Take take) {
    std::string_view rest = text;
    while (true) {
        // A single byte left is never shown as itself plus "…".
        if (rest.size() < 2) return -1;
        size_t start = rest.size() - 1;
        while (start > 0 && continuation_byte(rest[start])) start--;
        rest = base::trim_space_end(rest.substr(0, start));
        if (widths.surely_wider(rest.size())) continue;
        if (take(rest)) return int64_t(rest.size());
    }
}

// fit_text's cut of a text wider than `max_width`: the head kept with "…", or -1 for none.
int64_t head_cut(ui::Context* ctx, renderer::Face face, float px, std::string_view text, int64_t max_width,
                 const Head_Widths& widths) {
    return heads_walk(text, widths, [&](std::string_view head) {
        return renderer::text_size(ctx->renderer, face, joined(head, {}), px).width <= max_width;
    });
}

// The heads measured ahead for each text that is cut: the cut takes the first that fits, most
// often the first or the second.
constexpr size_t heads_ahead = 3;
// The texts are shaped on the raster's threads, which wait between frames.
constexpr renderer::Text_Spread fit_ahead_spread{.raster = true};

}  // namespace

int64_t kept_cut(ui::Context* ctx, renderer::Face face, float px, int64_t max_width, int kind, std::string_view text,
                 const std::function<int64_t()>& cut) {
    auto& kept = kept_cuts();
    const Cut_Key key = cut_key(ctx, face, px, max_width, kind, text);
    if (auto it = kept.find(key); it != kept.end()) return it->second;
    const int64_t result = cut();
    if (kept.size() >= kept_cuts_limit) kept.clear();
    kept.emplace(key, result);
    return result;
}

void fit_texts_ahead(ui::Context* ctx, ui::Spacing_Size size, std::span<const Fit_Ask> asks) {
    if (!ctx->renderer || asks.empty()) return;
    const float px = ui::theme_font_size(ctx->theme, size);
    // Kept between frames: a frame at rest asks again for what it finds kept.
    thread_local std::vector<renderer::Width_Ask> whole;
    thread_local std::vector<int64_t> widths;
    whole.resize(asks.size());
    widths.resize(asks.size());
    for (size_t i = 0; i < asks.size(); i++) whole[i] = {asks[i].face, asks[i].text};
    renderer::text_widths(ctx->renderer, whole, px, widths, fit_ahead_spread);
    // The texts to cut whose cuts are not kept, by face, and the caret stops their cuts pass
    // heads over with, shaped together.
    thread_local std::vector<const Fit_Ask*> cuts;
    cuts.clear();
    std::vector<Head_Widths> heads_by;
    const auto& kept = kept_cuts();
    for (size_t i = 0; i < asks.size(); i++) {
        const Fit_Ask& a = asks[i];
        if (widths[i] > a.max_width && !kept.count(cut_key(ctx, a.face, px, a.max_width, 0, a.text))) cuts.push_back(&a);
    }
    if (cuts.empty()) return;
    std::vector<std::vector<renderer::Text_Stop>> stops(cuts.size());
    for (int f = 0; f < renderer::face_count; f++) {
        const auto face = renderer::Face(f);
        std::vector<std::string_view> texts;
        std::vector<size_t> at;
        for (size_t i = 0; i < cuts.size(); i++)
            if (cuts[i]->face == face && Head_Widths::needs_stops(ctx, face, px, cuts[i]->text, cuts[i]->max_width)) {
                texts.push_back(cuts[i]->text);
                at.push_back(i);
            }
        if (texts.empty()) continue;
        std::vector<std::vector<renderer::Text_Stop>> made(texts.size());
        renderer::text_stops_many(ctx->renderer, face, texts, px, made, fit_ahead_spread);
        for (size_t k = 0; k < at.size(); k++) stops[at[k]] = std::move(made[k]);
    }
    std::vector<renderer::Width_Ask> heads;
    heads_by.reserve(cuts.size());
    for (size_t i = 0; i < cuts.size(); i++) {
        const Fit_Ask& a = *cuts[i];
        const Head_Widths& w = heads_by.emplace_back(ctx, a.face, px, a.text, a.max_width, &stops[i]);
        size_t taken = 0;
        heads_walk(a.text, w, [&](std::string_view head) {
            heads.push_back({a.face, joined(head, {})});
            return ++taken == heads_ahead;
        });
    }
    widths.resize(heads.size());
    renderer::text_widths(ctx->renderer, heads, px, widths, fit_ahead_spread);
    for (size_t i = 0; i < cuts.size(); i++) {
        const Fit_Ask& a = *cuts[i];
        kept_cut(ctx, a.face, px, a.max_width, 0, a.text,
                 [&] { return head_cut(ctx, a.face, px, a.text, a.max_width, heads_by[i]); });
    }
}

std::string_view shown_text(ui::Context* ctx, std::string_view text) {
    if (text.size() <= shown_text_limit) return ui::frame_copy(ctx, text);
    return ui::frame_format(ctx, "%.*s%.*s", int(base::text_head(text, shown_text_limit).size()), text.data(),
                            int(ellipsis.size()), ellipsis.data());
}

std::string shown_text_string(std::string_view text) {
    if (text.size() <= shown_text_limit) return std::string(text);
    return std::string(base::text_head(text, shown_text_limit)) + std::string(ellipsis);
}

int64_t text_width(ui::Context* ctx, renderer::Face face, ui::Spacing_Size size, std::string_view text) {
    return renderer::text_size(ctx->renderer, face, text, ui::theme_font_size(ctx->theme, size)).width;
}

std::string_view fit_text(ui::Context* ctx, renderer::Face face, ui::Spacing_Size size, std::string_view text,
                          int64_t max_width) {
    const float px = ui::theme_font_size(ctx->theme, size);
    if (renderer::text_size(ctx->renderer, face, text, px).width <= max_width) return text;
    // The head kept with "…", or -1 for none.
    const int64_t head = kept_cut(ctx, face, px, max_width, 0, text, [&]() -> int64_t {
        return head_cut(ctx, face, px, text, max_width, Head_Widths(ctx, face, px, text, max_width));
    });
    return head < 0 ? std::string_view() : joined(text.substr(0, size_t(head)), {});
}

std::string_view fit_text_middle(ui::Context* ctx, std::string_view text, int64_t max_width) {
    if (ui::text_size_styled(ctx, ui::Text_Style::Body, text).width <= max_width) return text;
    std::vector<size_t> starts;
    for (size_t at = 0; at < text.size();) {
        starts.push_back(at);
        at += size_t(base::utf8_decode(text, at).width);
    }
    const int64_t count = int64_t(starts.size());
    auto offset = [&](int64_t i) { return i >= count ? text.size() : starts[size_t(i)]; };
    for (int64_t k = count;; k--) {
        const int64_t kept = k - 1;
        if (kept < 1) return ellipsis;
        const int64_t head = k / 2, tail = kept - head;
        const std::string_view candidate =
            joined(text.substr(0, offset(head)), text.substr(offset(count - tail)));
        if (ui::text_size_styled(ctx, ui::Text_Style::Body, candidate).width <= max_width) return candidate;
    }
}

}  // namespace varnel
