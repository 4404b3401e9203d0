// ui/rich_text.h: styled text - a text with styled spans over byte ranges (task bodies,
// captions with inline code, links and search matches) - and its layout for a width: the
// wrapped lines, the fragments of one style on each line with their pixel places, and a
// per-byte table of x positions for hit testing and selection. Layouts are kept in a cache
// keyed by the text's hash, the width, the line height, the block style, the renderer and
// the theme's fonts; entries unused for two frames are evicted when it is full.
#pragma once
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "renderer/renderer.h"
#include "ui/color.h"
#include "ui/flags.h"
#include "ui/theme.h"

namespace ui {

struct Context;

enum class Rich_Face : uint8_t { Regular, Bold, Italic, Bold_Italic, Code, Code_Bold };
enum class Rich_Ink : uint8_t {
    Text, Low, Link, Accent, Danger, Custom, Comment, Keyword, String, Number, Literal, Builtin, Exported,
};
enum class Rich_Decoration : uint8_t { Underline, Strike };
using Rich_Decorations = Set<Rich_Decoration>;
enum class Rich_Fill : uint8_t { None, Selection, Match, Match_Active, Custom };

// All zero is the default style: Regular, Text, no decorations, no chip, no link, no fill.
struct Rich_Style {
    Rich_Face face = Rich_Face::Regular;
    Rich_Ink ink = Rich_Ink::Text;
    Rich_Decorations decorations;
    bool chip = false;     // a rounded box with 3 pixels of padding on each side
    int64_t link = 0;      // 1-based index into Rich_Text::links, 0 for none
    Rich_Fill fill = Rich_Fill::None;
    Color color = 0;       // ink Custom
    Color fill_color = 0;  // fill Custom
};

struct Rich_Span {
    int64_t start = 0, end = 0;
    Rich_Style style;
};

// The caller's memory: text, spans (ascending, not overlapping; text outside them has the
// default style) and link destinations (link 1 first) must live while the text is used.
struct Rich_Text {
    std::string_view text = {};
    std::span<const Rich_Span> spans = {};
    std::span<const std::string_view> links = {};
    Text_Style block = Text_Style::Body;  // the paragraph's base style
    int64_t line_height = 0;              // < 1: the block font's line height
    uint64_t content_hash = 0;            // 0: not yet computed
};

struct Rich_Line {
    int64_t start = 0, end = 0;  // end excludes trailing spaces and tabs
    int64_t next = 0;            // where the following line starts
    int64_t first_fragment = 0, fragment_count = 0;
    float origin = 0;  // x_at at start
    float width = 0;   // x_at at end minus origin
};

struct Rich_Fragment {
    int64_t start = 0, end = 0;
    int64_t span = -1;   // the span index, -1 for unstyled text
    float x = 0;         // left edge from the line's origin
    float text_x = 0;    // where the glyphs start: x, plus 3 with the chip's left padding
    float width = 0;     // with the chip's paddings
    float text_width = 0;  // without them
    bool chip_left = false, chip_right = false;  // holds that end of its chip
};

struct Rich_Layout {
    std::vector<Rich_Line> lines;
    std::vector<Rich_Fragment> fragments;  // all lines' fragments in order
    std::vector<float> x_at;        // per offset 0..length: x from its hard line's start
    std::vector<uint8_t> boundary;  // per offset: a caret may stop here
    int64_t width = 0;              // laid out for; 0: not wrapped
    int64_t line_height = 0;
    int64_t baseline = 0;     // from the top of a line
    float content_width = 0;  // the widest hard line unwrapped
    int64_t height = 0;       // lines x line height
    uint64_t cache_frame = 0;  // the context frame of the last use
};

struct Rich_Cache_Key {
    uint64_t text_hash = 0;
    int64_t text_len = 0, width = 0, line_height = 0;
    Text_Style block = Text_Style::Body;
    const renderer::Context* renderer = nullptr;
    uint64_t fonts_hash = 0;
    bool operator==(const Rich_Cache_Key&) const = default;
};
struct Rich_Cache_Key_Hash {
    size_t operator()(const Rich_Cache_Key& k) const;
};

struct Rich_Layout_Cache {
    std::unordered_map<Rich_Cache_Key, std::unique_ptr<Rich_Layout>, Rich_Cache_Key_Hash> entries;
    // At or above this many entries a miss evicts those unused in this frame and the last;
    // below 1 never evicts.
    int64_t limit = 0;
    // The theme's fonts the entries were made with; a change misses every old entry.
    float fonts_size[spacing_size_count] = {};
    Text_Font fonts_presets[text_style_count] = {};
    uint64_t fonts_hash = 0;  // 0 until first computed
    uint64_t fonts_generation = 0;  // the renderer's fonts (its fallbacks) the hash was taken with
};

// Layouts made without a cache, reused frame after frame (their arrays keep their room);
// the context owns one and hands them out again from the start of every frame.
struct Rich_Layout_Pool {
    std::vector<std::unique_ptr<Rich_Layout>> layouts;
    size_t used = 0;
};

// Lays the text out for `width` (below 1: no wrapping) into `out`; returns the height.
int64_t rich_text_layout(Context* ctx, const Rich_Text& rich, int64_t width, Rich_Layout* out);
// The cached layout of the text at the width; without a cache a layout that lives for the
// frame. Hold it within one frame only.
Rich_Layout* rich_text_layout_for(Context* ctx, const Rich_Text& rich, int64_t width, Rich_Layout_Cache* cache);
// Destroys every cached layout; the limit and font copies stay.
void rich_layout_cache_clear(Rich_Layout_Cache* cache);
// Clears the cache and releases its storage.
void rich_layout_cache_destroy(Rich_Layout_Cache* cache);
// Frees the layout's arrays and zeroes it.
void rich_layout_destroy(Rich_Layout* layout);

// The hash a cache keys the text by: FNV-1a over its bytes and its spans; never 0.
uint64_t rich_text_hash(const Rich_Text& rich);

struct Rich_Run {
    int64_t start = 0, end = 0;
    int64_t span = -1;  // the span index, -1 for unstyled text
};
// Splits [start, end) into runs of one span or of unstyled text, appended to `out` after it
// is emptied; an empty range gives one empty unstyled run. Returns the count.
int64_t rich_collect_runs(const Rich_Text& rich, int64_t start, int64_t end, std::vector<Rich_Run>* out);

struct Rich_Font {
    renderer::Face face = renderer::Face::Sans;
    float size = 0;
};
// The font of a face inside a block style: bold and italic forms of the block's face, or
// the Code style's face and size for code.
Rich_Font rich_font(const Theme& theme, Text_Style block, Rich_Face face);

// A byte range of a text.
struct Rich_Range {
    int64_t start = 0, end = 0;
};
// The search matches of a text: ascending, not overlapping byte ranges, in the frame element
// arena. `data` and `user` are the caller's two words; `key` says which text it is.
using Rich_Match = std::span<const Rich_Range> (*)(const void* data, int64_t key, std::string_view text,
                                                   void* user, Context* ctx);
// The spans split at the match edges, the parts inside a match carrying fill Match (text
// outside every span becomes a default-style span there); the spans unchanged without a
// procedure or without matches. The new list lives in the frame element arena.
std::span<const Rich_Span> rich_spans_mark(Context* ctx, Rich_Match match, const void* data, void* user,
                                           int64_t key, std::string_view text, std::span<const Rich_Span> spans);

}  // namespace ui
