// renderer/renderer.h: the renderer's public interface - the long-lived context with its
// fonts and caches, the per-frame recording (begin, prepared_append, end), the built-in
// faces and the text measuring operations that draw and measure from the same shaping.
//
// A frame: set_scale (when the scale may have changed), begin, any number of
// prepared_append calls, at most one scroll-move declaration, end. end hashes the commands,
// plans damage on 64 x 64 device-pixel tiles and rasterises what changed into the surface
// before it returns. Present the surface only when end returns true and last_result is
// Success.
#pragma once
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <thread>
#include <vector>

#include "renderer/command.h"
#include "renderer/damage.h"
#include "renderer/gradient.h"
#include "renderer/mask.h"
#include "renderer/shadow.h"
#include "renderer/stats.h"
#include "renderer/surface.h"

struct FT_LibraryRec_;
struct FT_FaceRec_;
struct hb_blob_t;
struct hb_face_t;
struct hb_font_t;
struct hb_buffer_t;
struct _cairo_font_face;
struct _cairo_scaled_font;
struct _cairo_font_options;
struct _cairo;
struct _cairo_surface;

namespace renderer {

struct Raster_State;
struct Glyph_Making;

// ---- faces and fonts ----

enum class Face : uint8_t {
    Sans = 0,
    Sans_Bold = 1,
    Mono = 2,
    Icons = 3,
    Heading = 4,
    Title = 5,
    Caption = 6,
    Sans_Italic = 7,
    Sans_Bold_Italic = 8,
    Mono_Bold = 9,
};
constexpr int face_count = 10;

// Default em sizes in logical pixels, indexed by Face.
constexpr float face_default_sizes[face_count] = {16, 16, 14, 20, 20, 32, 13, 16, 16, 14};

// One loaded font at one size. The FreeType face, the HarfBuzz blob, face and font and the
// Cairo font face are shared by every size of a face (borrows_face marks the borrowers);
// the Cairo scaled font is each Font's own. HarfBuzz works in design units (its scale is
// the units per em), so advances are design units times size / units_per_em.
struct Font {
    FT_FaceRec_* ft_face = nullptr;
    hb_blob_t* hb_blob = nullptr;
    hb_face_t* hb_face = nullptr;
    hb_font_t* hb_font = nullptr;
    _cairo_font_face* cairo_face = nullptr;
    // A cache of the drawing back end, made on first draw for cairo_font_scale; it changes
    // while the font is handed out as const.
    mutable _cairo_scaled_font* cairo_font = nullptr;
    mutable float cairo_font_scale = 0;

    bool ready = false;              // the font can be used
    bool synthetic_oblique = false;  // drawn under a (-0.2, 0) skew
    bool borrows_face = false;       // shared handles belong to another Font

    float size = 0;          // em size, logical pixels
    int64_t units_per_em = 0;
    int64_t ascent = 0;      // whole pixels, at least 1
    int64_t line_h = 0;      // whole pixels, at least 1
    float cap_height = 0;
    // How far any glyph of the font reaches above and below the baseline (whole pixels, from
    // the font's bounding box, at least the ascent); used for damage bounds.
    int64_t reach_up = 0, reach_down = 0;
};

struct Sized_Key {
    Face face = Face::Sans;
    int32_t size = 0;  // quarter pixels: round(size * 4)
    bool operator==(const Sized_Key&) const = default;
};

struct Sized_Font {
    Font font;
    std::vector<Font> fallbacks;
};

struct Text_Size_Key {
    Face face = Face::Sans;
    int32_t size = 0;   // quarter pixels
    int64_t length = 0;  // bytes
    uint64_t hash = 0;   // FNV-1a-64 of the bytes
    bool operator==(const Text_Size_Key&) const = default;
};

struct Sized_Key_Hash {
    size_t operator()(const Sized_Key& k) const;
};
struct Text_Size_Key_Hash {
    size_t operator()(const Text_Size_Key& k) const;
};

// A font of a face at a size and its fallbacks. The pointers stay valid at least until the
// next begin, even when the sized-font cache is dropped in between.
struct Font_Choice {
    const Font* font = nullptr;
    std::span<const Font> fallbacks;
};

// Bytes [start, end) of a text drawn with `font` (the face's font or one of its fallbacks).
struct Text_Run {
    int64_t start = 0, end = 0;
    const Font* font = nullptr;
};

// A caret position: a byte offset and its x from the text origin (logical pixels).
struct Text_Stop {
    int64_t offset = 0;
    float x = 0;
};

struct Text_Size {
    int64_t width = 0;   // advance rounded up to whole pixels
    int64_t line_h = 0;  // the font's line height
};

// A system font that draws what the built-in faces lack: the face `index` of a font file's
// bytes and, where its family has one, the bold face the bold faces draw with.
struct Fallback_Font {
    std::span<const uint8_t> data{};
    int32_t index = 0;
    std::span<const uint8_t> bold{};
    int32_t bold_index = 0;
};

// What the application hands to context_init. The font bytes are not copied; they must
// outlive the context. Empty slices are absent fonts; sizes of 0 or less are the defaults.
struct Renderer_Config {
    std::span<const uint8_t> sans, sans_bold, mono, icons, sans_italic, sans_bold_italic,
        mono_bold;
    std::vector<Fallback_Font> fallbacks;
    uint32_t thread_count = 0;
    float sizes[face_count] = {};
};

// One run shaped for drawing, kept so that unchanged text is not shaped again every raster.
struct Shaped_Glyph {
    uint32_t index = 0;
    int32_t x_offset = 0, y_offset = 0, x_advance = 0;  // design units
};
struct Glyph_Mask;
struct Shaped_Run {
    const Font* font = nullptr;
    int64_t length = 0;
    std::vector<Shaped_Glyph> glyphs;
    // The glyphs' kept masks (below) for masks_scale and masks_generation, found by the
    // raster under the caches lock.
    mutable std::vector<const Glyph_Mask*> masks;
    mutable float masks_scale = 0;
    mutable uint64_t masks_generation = 0;
};

// The coverage Cairo composites one glyph of a font with, at the scale of the font's Cairo
// font, kept so that glyph runs are composited by the drawing threads themselves (Cairo
// composites every glyph of every thread under one lock of its own).
struct Glyph_Mask {
    const Font* font = nullptr;
    uint32_t index = 0;
    float scale = 0;
    bool usable = false;  // false: runs holding the glyph are drawn through Cairo
    int32_t left = 0, top = 0;  // the first covered pixel less the glyph's rounded device origin
    int32_t width = 0, height = 0, stride = 0;
    std::vector<uint8_t> coverage;  // rows of `stride` bytes
};
// How Cairo lays a run of glyphs of which some cover one pixel: glyph after glyph, or their
// coverage added first; Cairo: draw it through Cairo.
enum class Glyph_Way : uint8_t { Cairo, One_By_One, Summed };
struct Glyph_Run_Way {
    std::vector<int64_t> key;  // each glyph's mask and place relative to the first
    Glyph_Way way = Glyph_Way::Cairo;
};
// Kept glyph masks past this many bytes are dropped at the next begin.
constexpr int64_t glyph_mask_bytes_limit = int64_t(16) << 20;

// ---- context and frame ----

// A full raster's pixels after its leading commands, kept so that a frame beginning with the
// same commands (a backdrop and a title bar that stay while the content under them slides or
// fades) starts from them instead of drawing those commands again.
// Pixels in memory mapped in huge pages (base::pages_map), each made where first written: a
// window-sized buffer in small pages costs thousands of page faults the first time it is
// filled, on the machines we measure on tens of milliseconds.
struct Page_Pixels {
    uint32_t* data = nullptr;
    size_t count = 0;   // pixels in use
    size_t mapped = 0;  // bytes mapped
    Page_Pixels() = default;
    Page_Pixels(Page_Pixels&& other) noexcept { *this = std::move(other); }
    Page_Pixels& operator=(Page_Pixels&& other) noexcept;
    ~Page_Pixels();
    // Holds `n` pixels (their values undefined), mapping more memory when they do not fit;
    // false when it could not be had.
    bool resize(size_t n);
    // Maps memory for `n` pixels and makes its pages on a thread of its own, so that the
    // first frame to fill them finds them made; resize waits for it.
    void make_ahead(size_t n);
    size_t size() const { return count; }

private:
    std::thread making;
    void made();  // waits for the pages being made
};

struct Prefix_Pixels {
    Page_Pixels pixels;
    std::vector<uint64_t> hashes;  // full hashes of the commands the pixels were drawn from
    int64_t width = 0, height = 0;
    float scale = 0;
};
// Fewer leading commands than this are cheaper to draw than to copy.
constexpr size_t prefix_min_commands = 4;

// The renderer's long-lived state: one instance for the run; do not copy or move it once
// initialised (fonts handed out point into it).
struct Context {
    // fonts: one per face, with per-face fallbacks and the other sizes asked for
    Font fonts[face_count];
    std::vector<Font> fallbacks[face_count];
    // The fallback fonts' own faces, each loaded once and lent to every face's list above.
    std::vector<Font> fallback_faces;
    // Counts the fallback fonts added after the start: what callers measured before a change
    // may be measured differently after it.
    uint64_t fonts_generation = 0;
    // Characters met in text that no font of the context draws, in the order met, each once
    // (missing_take hands them out).
    std::vector<char32_t> missing;
    std::unordered_set<char32_t> missing_seen;
    std::unordered_map<Sized_Key, std::unique_ptr<Sized_Font>, Sized_Key_Hash> sized;
    std::unordered_map<Text_Size_Key, double, Text_Size_Key_Hash> text_sizes;

    // shadow image cache
    std::vector<std::unique_ptr<Shadow_Image>> shadows;
    int64_t shadow_bytes = 0;
    // the layers of turned shadows, by what they hold (renderer/shadow.h)
    std::vector<std::unique_ptr<Turned_Layer>> turned;
    // images of large radial gradients that stay in place, and those made at their first
    // sight, kept when drawn in the next frame too (renderer/gradient.h)
    std::vector<std::unique_ptr<Gradient_Image>> gradients;
    int64_t gradient_bytes = 0;
    std::vector<std::unique_ptr<Gradient_Image>> gradient_candidates;
    int64_t gradient_candidate_bytes = 0;
    // the frame in which each gradient neither kept nor a candidate was last drawn
    std::unordered_map<uint64_t, uint64_t> gradient_seen;
    // the coverage of rounded shapes' corners, by the shapes' form (renderer/mask.h)
    std::unordered_map<uint64_t, std::unique_ptr<Mask_Image>> masks;
    int64_t mask_bytes = 0;

    uint64_t frame = 0;  // incremented by every begin

    Renderer_Result last_result = Renderer_Result::Success;
    Stats last_stats;

    // identity of the last successfully rasterised target and its frame hash
    const Surface* target_surface = nullptr;
    const uint32_t* target_pixels = nullptr;
    uint64_t target_generation = 0;
    uint64_t target_hash = 0;
    float scale = 1;
    uint32_t thread_count = 0;  // threads a raster is spread over, the calling one included; 0 or 1: that one alone
    int64_t target_width = 0, target_height = 0, target_pitch = 0;

    std::vector<uint64_t> command_hashes;  // full hash of every command of the frame ending
    Damage damage;
    Prefix_Pixels prefix;

    // library handles and scratch, owned by the context
    FT_LibraryRec_* ft_library = nullptr;
    _cairo_font_options* font_options = nullptr;
    hb_buffer_t* shape_buffer = nullptr;
    // Sized fonts dropped from the cache, released at the next begin so that handles given
    // out during a frame stay valid.
    std::vector<std::unique_ptr<Sized_Font>> retired_sized;
    std::vector<Text_Run> run_scratch;  // measuring's, on the calling thread
    // Shaped runs by a hash of font, length and bytes; dropped whole when full and whenever
    // sized fonts are released (a font's address may then be reused).
    std::unordered_map<uint64_t, Shaped_Run> shaped;
    // Glyph masks by a hash of font and glyph; dropped with the shaped runs, on a scale
    // change and past glyph_mask_bytes_limit. Only a begin drops them, never a raster.
    std::unordered_map<uint64_t, Glyph_Mask> glyph_masks;
    int64_t glyph_mask_bytes = 0;
    std::unordered_map<uint64_t, Glyph_Run_Way> glyph_ways;  // dropped with the masks
    uint64_t glyph_generation = 0;  // counts the drops, which the threads' glyph caches follow
    bool glyphs_direct = true;  // false: every glyph run through Cairo (what the tests compare with)
    // The raster's threads and what each draws with (renderer/raster.h); made on first use.
    Raster_State* raster = nullptr;
    // The masks being made ahead on a thread of their own (glyphs_ahead_start), until
    // glyphs_ahead_finish joins it.
    Glyph_Making* glyph_making = nullptr;
    bool initialised = false;
};

// One frame being recorded; the application keeps one and reuses it every frame.
struct Frame {
    Prepared prepared;
    float scale = 1;
    Surface* surface = nullptr;
    int64_t width = 0, height = 0;  // device pixels
    int64_t clip_x = 0, clip_y = 0, clip_w = 0, clip_h = 0;  // logical pixels
    float alpha = 1;
    float offset_x = 0, offset_y = 0;
    float rotation = 0;
    Point pivot;
    Scroll_Move scroll;
};

// ---- context lifetime and fonts ----

// Loads the faces and fallbacks. On false nothing needs to be destroyed.
bool context_init(Context* ctx, const Renderer_Config& config);
// Frees everything the context owns and resets it; null is ignored.
void context_destroy(Context* ctx);

// Adds fallback fonts after the context's own, for every face but Icons (the bold faces draw
// with a font's bold face where it has one); returns how many loaded. Between frames only:
// what was measured, the sized fonts, the shaped runs and the glyph masks are dropped, the
// next frame is drawn whole and fonts_generation counts the change. The bytes must outlive
// the context.
size_t fallbacks_add(Context* ctx, std::span<const Fallback_Font> fonts);
// The characters that text met since the last call and that no font of the context has.
std::vector<char32_t> missing_take(Context* ctx);

// The font of a face at a size (sizes are kept in quarter pixels) and its fallbacks.
Font_Choice font_for(Context* ctx, Face face, float size);
// Empties the sized-font cache (its fonts stay alive until the next begin).
void sized_fonts_clear(Context* ctx);

// ---- text measuring ----

// Width rounded up to whole pixels (cached) and the font's line height; (0, 0) without a
// usable font.
Text_Size text_size(Context* ctx, Face face, std::string_view text, float size);
// One text of a text_widths call and its face.
struct Width_Ask {
    Face face = Face::Sans;
    std::string_view text;
};
// How a batch of texts is shaped on several threads: on up to eight short-lived ones,
// `per_thread` texts a thread at least (a list's thousands of titles), or on the raster's
// threads, which wait between frames, when `raster` (a few dozen texts in a frame's paint, where
// starting threads, and a loaded machine starting them late, would cost more than the shaping).
struct Text_Spread {
    size_t per_thread = 64;
    bool raster = false;
};
// The widths text_size gives the asks at `size`, into `out` (one per ask, as many), cached as
// text_size caches them. A text that its face's own font covers whole is shaped on a few
// threads at once (HarfBuzz fonts are only read in shaping); the others, and every text that
// needs a fallback font, on the calling thread through text_size. Outside a raster only.
void text_widths(Context* ctx, std::span<const Width_Ask> asks, float size, std::span<int64_t> out,
                 Text_Spread spread = {});
// The text split into runs by the first font that has each character (a grapheme cluster
// stays with the font of its first character). Lives in base::temp_arena().
std::span<const Text_Run> text_runs(Context* ctx, Face face, std::string_view text, float size);
// Caret stops rising strictly in offset from {0, 0} to {length, total}; returns the total
// advance. `stops` is emptied first.
float text_stops(Context* ctx, Face face, std::string_view text, std::vector<Text_Stop>* stops,
                 float size);
// The stops text_stops gives each of `texts` in `face` at `size`, into `out` (one list per
// text, as many). A text that the face's own font covers whole is shaped on a few threads at
// once (as text_widths spreads them); the others on the calling thread through text_stops.
// Outside a raster only.
void text_stops_many(Context* ctx, Face face, std::span<const std::string_view> texts, float size,
                     std::span<std::vector<Text_Stop>> out, Text_Spread spread = {});
// The shaped advance width of one run in one font.
double run_advance(const Font* font, std::string_view text);

// ---- frames ----

// Sets the device scale of the following frames; ignored when equal or outside 0.5..8.
// A change drops the shadow cache and makes the next frame a full raster.
void set_scale(Context* ctx, float scale);
// Forgets what the raster target shows, so that the next frame is rasterised whole: after a
// scale change, a new or failed target, or when a caller wants every pixel drawn again.
void invalidate(Context* ctx);
// Makes the calling thread's scratch buffers, and the raster helpers' coverage buffers, at
// least this device size, and the helpers' layers at this width and a raster band's height,
// with their pages, ahead of the first frame at that size (which would otherwise make them,
// and take their pages' faults, as it draws).
void prepare(Context* ctx, int64_t width, int64_t height);
// Starts recording a frame on a surface.
void begin(Context* ctx, Frame* frame, Surface* surface);
// Starts recording a frame of `width` x `height` device pixels that is never ended: what a
// frame would draw, for gradients_ahead. The context's frames are not counted.
void record_begin(Context* ctx, Frame* frame, int64_t width, int64_t height);
// Makes ahead of the frames that will draw them, on the raster's threads, the kept images of
// the large radial gradients that `frame` (recorded at the context's scale) draws, whole:
// the first frame that draws one finds its pixels computed. They are the pixels a frame
// computes itself. Images drawn in the frame last ended are never evicted for them. Between
// frames only. Returns the images made or completed.
size_t gradients_ahead(Context* ctx, const Frame& frame);
// Makes ahead of the frames that draw them the kept masks of the glyphs that `frame`
// (recorded at the context's scale) draws, on the calling thread: the first frame that draws
// those texts finds their masks made instead of making each (Cairo's drawing of the glyph
// three times, some 40 us) under the caches' lock while the other drawing threads wait for
// it. The masks are those a frame makes itself. Nothing is made while the masks hold half of
// glyph_mask_bytes_limit. Between frames only. Returns the masks made.
size_t glyphs_ahead(Context* ctx, const Frame& frame);
// Characters of a face at a size in logical pixels (as a text command names them), whose
// glyphs' masks glyphs_ahead_start makes, commonest first.
struct Glyphs_Of {
    Face face = Face::Sans;
    float size = 0;
    std::u32string_view characters;
};
// Starts making, on a thread of its own, the kept masks of the glyphs of each set's characters
// in its face and size (the face's own font's glyphs; a character that the font lacks is left
// out) at the context's scale, before any frame asks for them: at the start, while the task
// files are read, so that the first frames of the views find most of their masks made. They
// are the masks a frame makes itself, made the first character of every set, then the second,
// until what they cost (their pixels, their entries and what Cairo keeps of their drawing)
// comes to `bytes`. The thread holds the caches' lock only to look a mask up and to keep it;
// a frame drawing meanwhile makes what it finds missing, as ever. Between frames; a making
// still running is stopped first. False when nothing was started.
bool glyphs_ahead_start(Context* ctx, std::span<const Glyphs_Of> sets, int64_t bytes);
// Waits for the making that glyphs_ahead_start began (`stop`: asks it to end at the next mask
// first), and returns the masks it kept. A scale change, new fallback fonts, the masks'
// drop and context_destroy stop it themselves.
size_t glyphs_ahead_finish(Context* ctx, bool stop);
// Appends a copy of `command` with the frame's alpha, offset, rotation, pivot and clip
// stamped on it. A null frame appends nothing.
void prepared_append(Frame* frame, const Command& command);
// Hashes, plans and rasterises. True for Success and No_Changes (see ctx->last_result);
// false for Invalid_Replay and when the context, frame or surface is missing.
bool end(Context* ctx, Frame* frame);
// Frees the frame's command and point lists and resets it.
void frame_destroy(Frame* frame);

}  // namespace renderer
