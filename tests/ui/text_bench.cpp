// tests/ui/text_bench.cpp: the cost of the toolkit's text - rich layout of a 100 KB styled
// document at 800 pixels (cold into an empty cache, then cached), the hit test of a text
// field over a 2,000-character value, and the frame of one keystroke while typing 1,000
// characters into a field. Run by hand: target/rel/bench/text_bench.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "base/clock.h"
#include "ui/context.h"
#include "ui/panel.h"
#include "ui/rich_text.h"
#include "ui/text_field.h"
#include "ui_fixture.h"

namespace {

using namespace ui;

// The argument must be an earlier reading of the same monotonic clock; 2,500,000 ns elapsed gives
// 2.5.
double ms_since(int64_t t) { return double(base::monotonic_raw_ns() - t) / 1e6; }

// Takes a copy, so sorting leaves the caller's samples in the order they were measured. An even
// count yields the upper of the two middle values: 1,000 samples give index 500 after sorting. No
// samples give 0.
double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// About 100 KB of paragraphs of some 500 bytes, each with bold words, a code chip and a link.
struct Document {
    std::vector<std::string> texts;
    std::vector<std::vector<Rich_Span>> spans;
    std::vector<std::string_view> links{"https://example.com/docs"};
    size_t bytes = 0;
};

Document document_make() {
    static const char* words[] = {"the", "task", "reader", "shows", "blocked", "status", "agents", "write",
                                  "files", "into", "folders", "and", "Varnel", "follows", "changes", "live"};
    Document d;
    // A fixed seed gives the same document on each run, which keeps timings comparable between
    // builds.
    uint32_t seed = 7;
    // Unsigned arithmetic wraps at 32 bits by definition. The low bits of such a generator repeat
    // after few steps, the lowest four after 16, so the word is picked from the bits above the low
    // eight.
    auto next = [&] { return seed = seed * 1103515245u + 12345u; };
    while (d.bytes < 100 * 1024) {
        std::string text;
        std::vector<Rich_Span> spans;
        // A paragraph ends with the word that takes it to 500 bytes. The longest word has seven
        // letters and a blank follows each, so a paragraph holds 500 to 507 bytes and the document
        // 202 to 205 paragraphs.
        for (int w = 0; text.size() < 500; w++) {
            const int64_t start = int64_t(text.size());
            text += words[(next() >> 8) % 16];
            // Taken before the blank is added, so a span covers the word alone: a first word "the"
            // is 0 to 3 and the next word starts at 4.
            const int64_t end = int64_t(text.size());
            Rich_Style style;
            switch (w % 23) {
                case 3: style.face = Rich_Face::Bold; break;
                case 9: style.face = Rich_Face::Code, style.chip = true; break;
                case 15: style.link = 1, style.ink = Rich_Ink::Link, style.decorations = {Rich_Decoration::Underline}; break;
                case 20: style.face = Rich_Face::Italic; break;
                default: break;
            }
            // The chip comes only with the Code face and the underline only with the link, so
            // these two tests catch every styled word. Plain words get no span.
            if (style.face != Rich_Face::Regular || style.link != 0) spans.push_back({start, end, style});
            text += ' ';
        }
        // The size has to be read before the move below, which leaves text with unspecified
        // contents.
        d.bytes += text.size();
        d.texts.push_back(std::move(text));
        d.spans.push_back(std::move(spans));
    }
    return d;
}

// Each round clears the cache, lays out all paragraphs in one frame and then asks for the same
// layouts again in the next. The order matters: only the frame before it fills the cache for the
// cached figure.
void bench_layout() {
    ui_test::Fixture f(1000, 800);
    const Document d = document_make();
    std::vector<Rich_Text> rich(d.texts.size());
    for (size_t i = 0; i < d.texts.size(); i++) rich[i] = {.text = d.texts[i], .spans = d.spans[i], .links = d.links};
    Rich_Layout_Cache cache;
    cache.limit = 4096;
    std::vector<double> cold, cached;
    int64_t lines = 0;
    // An odd number of rounds gives the median one true middle sample, at index 10.
    for (int round = 0; round < 21; round++) {
        rich_layout_cache_clear(&cache);
        f.step([&](Context* ctx) {
            const auto t0 = base::monotonic_raw_ns();
            // Restarted each round, so the printed count is that of one document and not of 21.
            lines = 0;
            for (const Rich_Text& r : rich) lines += int64_t(rich_text_layout_for(ctx, r, 800, &cache)->lines.size());
            cold.push_back(ms_since(t0));
        });
        f.step([&](Context* ctx) {
            const auto t0 = base::monotonic_raw_ns();
            // Copied on purpose: clearing the hash must not touch the entries of rich. The cost of
            // the copy is part of the cached time.
            for (Rich_Text r : rich) {
                r.content_hash = 0;  // hashed as a label does, once a frame
                rich_text_layout_for(ctx, r, 800, &cache);
            }
            cached.push_back(ms_since(t0));
        });
    }
    std::printf("rich layout, %zu bytes in %zu paragraphs (%lld lines) at 800 px: cold %.2f ms, cached %.3f ms\n",
                d.bytes, d.texts.size(), static_cast<long long>(lines), median(cold), median(cached));
    rich_layout_cache_destroy(&cache);
}

void bench_field() {
    ui_test::Fixture f(1000, 200);
    std::string value;
    while (value.size() < 2000) value += "word ";
    value.resize(2000);
    // The path has to match the names given to panel_make and text_field_make below, or the focus
    // and the lookup miss the field.
    const uint64_t id = ui_test::id_path({"form", "field"});
    auto build = [&](Context* ctx) {
        Panel* p = panel_make(ctx->root, "form", false, Spacing_Size::MD, Spacing_Size::LG);
        // The field is bound to value by pointer, so typed characters land there and value must
        // outlive the frames.
        Text_Field* field = text_field_make(p, "field", &value, "Type here");
        field->flags.add(Element_Flag::H_Fill);
    };
    f.ui->focused_id = id;
    // The field must have been built and laid out before its bounds are read for the hit tests.
    f.steps(2, build);
    auto* field = static_cast<Text_Field*>(f.element(id));
    std::vector<double> hits;
    int64_t sink = 0;
    for (int i = 0; i < 201; i++) {
        const auto t0 = base::monotonic_raw_ns();
        // Sweeps from 40 to 840 pixels right of the field's left edge in steps of 4. Summing and
        // printing the offsets keeps the calls from being optimized away.
        sink += text_field_offset_at(field, field->bounds.l + 40 + i * 4);
        hits.push_back(ms_since(t0));
    }
    std::printf("text_field_offset_at on a 2,000-character value: %.3f ms (sink %lld)\n", median(hits),
                static_cast<long long>(sink));

    // Typing into an empty field: one key and its text a frame.
    value.clear();
    // Lets the field take in the emptied value before timing starts.
    f.steps(2, build);
    std::vector<double> frames;
    for (int i = 0; i < 1000; i++) {
        // The key press comes first, as typed text arrives from the platform. Both events are
        // queued before the clock is read, so only the frame is timed.
        f.key(Key::Unknown);
        f.text(std::string(1, char('a' + i % 26)));
        const auto t0 = base::monotonic_raw_ns();
        f.step(build);
        frames.push_back(ms_since(t0));
    }
    // These frames handle the 901st to the 1,000th character; a median well above the overall one
    // shows a cost that grows with the length of the value.
    std::vector<double> late(frames.end() - 100, frames.end());
    std::printf("typing 1,000 characters: median frame %.3f ms, last 100 %.3f ms, worst %.3f ms (%zu bytes)\n",
                median(frames), median(late), *std::max_element(frames.begin(), frames.end()), value.size());
}

}  // namespace

int main() {
    bench_layout();
    bench_field();
    return 0;
}
