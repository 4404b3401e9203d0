// varnel/prefs/text_fit.cpp: cutting texts to a width at the end or in the middle.
#include "varnel/prefs/text_fit.h"

#include <string>
#include <vector>

#include "base/arena.h"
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

}  // namespace

int64_t text_width(ui::Context* ctx, renderer::Face face, ui::Spacing_Size size, std::string_view text) {
    return renderer::text_size(ctx->renderer, face, text, ui::theme_font_size(ctx->theme, size)).width;
}

std::string_view fit_text(ui::Context* ctx, renderer::Face face, ui::Spacing_Size size, std::string_view text,
                          int64_t max_width) {
    const float px = ui::theme_font_size(ctx->theme, size);
    int64_t width = renderer::text_size(ctx->renderer, face, text, px).width;
    std::string_view result = text;
    while (width > max_width) {
        // A single byte left is never shown as itself plus "…".
        if (text.size() < 2) return {};
        size_t start = text.size() - 1;
        while (start > 0 && continuation_byte(text[start])) start--;
        text = base::trim_space_end(text.substr(0, start));
        result = joined(text, {});
        width = renderer::text_size(ctx->renderer, face, result, px).width;
    }
    return result;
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
