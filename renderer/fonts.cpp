// renderer/fonts.cpp: the renderer context's life, loading fonts from memory into FreeType,
// HarfBuzz and Cairo, their metrics, and the faces at other sizes (the sized-font cache).
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_MODULE_H
#include <cairo/cairo-ft.h>
#include <cairo/cairo.h>
#include <hb-ot.h>
#include <hb.h>

#include <cstdio>
#include <cstdlib>
#include <utility>

#include "renderer/raster.h"
#include "renderer/renderer_internal.h"

namespace renderer {

namespace {

constexpr size_t sized_cache_limit = 64;

// Where each face's font comes from, and what stands in when its data is absent.
enum class Data_Slot { Sans, Sans_Bold, Mono, Icons, Sans_Italic, Sans_Bold_Italic, Mono_Bold };
struct Face_Source {
    Data_Slot slot;
    Data_Slot stand_in;   // used when slot's data is empty (== slot: none)
    bool oblique_stand_in;  // the stand-in is drawn obliquely
    bool bold;              // its fallbacks are the fallback fonts' bold faces where they have one
};
constexpr Face_Source face_sources[face_count] = {
    {Data_Slot::Sans, Data_Slot::Sans, false, false},
    {Data_Slot::Sans_Bold, Data_Slot::Sans_Bold, false, true},
    {Data_Slot::Mono, Data_Slot::Mono, false, false},
    {Data_Slot::Icons, Data_Slot::Icons, false, false},
    {Data_Slot::Sans_Bold, Data_Slot::Sans_Bold, false, true},   // Heading
    {Data_Slot::Sans_Bold, Data_Slot::Sans_Bold, false, true},   // Title
    {Data_Slot::Sans, Data_Slot::Sans, false, false},             // Caption
    {Data_Slot::Sans_Italic, Data_Slot::Sans, true, false},
    {Data_Slot::Sans_Bold_Italic, Data_Slot::Sans_Bold, true, true},
    {Data_Slot::Mono_Bold, Data_Slot::Mono, false, true},
};

std::span<const uint8_t> slot_data(const Renderer_Config& config, Data_Slot slot) {
    switch (slot) {
        case Data_Slot::Sans: return config.sans;
        case Data_Slot::Sans_Bold: return config.sans_bold;
        case Data_Slot::Mono: return config.mono;
        case Data_Slot::Icons: return config.icons;
        case Data_Slot::Sans_Italic: return config.sans_italic;
        case Data_Slot::Sans_Bold_Italic: return config.sans_bold_italic;
        case Data_Slot::Mono_Bold: return config.mono_bold;
    }
    return {};
}

// The Cairo font face owns the FreeType face through this record, so that the face lives as
// long as Cairo (whose caches may outlive our own handles) needs it. The library is
// reference-counted for the same reason.
struct Ft_Hold {
    FT_Library library;
    FT_Face face;
};
cairo_user_data_key_t ft_hold_key;

// FreeType's memory manager. FT_Init_FreeType would allocate one that only FT_Done_FreeType
// frees, and that cannot be called while Cairo may still hold faces of the library; this one
// is static and the library is released by reference count.
void* ft_alloc(FT_Memory, long size) { return std::malloc(size_t(size)); }
void ft_free(FT_Memory, void* block) { std::free(block); }
void* ft_realloc(FT_Memory, long, long new_size, void* block) { return std::realloc(block, size_t(new_size)); }
FT_MemoryRec_ ft_memory = {nullptr, ft_alloc, ft_free, ft_realloc};

bool ft_library_create(FT_Library* out) {
    if (FT_New_Library(&ft_memory, out) != 0) return false;
    FT_Add_Default_Modules(*out);
    FT_Set_Default_Properties(*out);
    return true;
}

void ft_hold_release(void* data) {
    auto* hold = static_cast<Ft_Hold*>(data);
    FT_Done_Face(hold->face);
    FT_Done_Library(hold->library);
    delete hold;
}

// Ascent, line height, cap height and glyph reach at the font's size, from the OpenType
// metrics (design units, since the HarfBuzz scale is the units per em).
bool font_metrics_apply(Font* font) {
    hb_font_extents_t ext = {};
    if (!hb_font_get_h_extents(font->hb_font, &ext)) return false;
    const double k = font_units(font);
    const double ascent = ext.ascender * k;
    const double descent = -ext.descender * k;
    const double gap = ext.line_gap * k;
    font->ascent = std::max<int64_t>(int64_t(std::ceil(ascent)), 1);
    font->line_h = std::max<int64_t>(int64_t(std::ceil(ascent + descent + gap)), 1);
    hb_position_t cap = 0;
    if (hb_ot_metrics_get_position(font->hb_font, HB_OT_METRICS_TAG_CAP_HEIGHT, &cap) && cap > 0)
        font->cap_height = float(cap * k);
    else
        font->cap_height = float(0.7 * ascent);
    const FT_BBox& box = font->ft_face->bbox;
    font->reach_up = std::max<int64_t>(font->ascent, int64_t(std::ceil(box.yMax * k)));
    font->reach_down = std::max<int64_t>(font->line_h - font->ascent, int64_t(std::ceil(-box.yMin * k)));
    return true;
}

void font_release(Font* font) {
    if (font->cairo_font) cairo_scaled_font_destroy(font->cairo_font);
    if (!font->borrows_face) {
        if (font->hb_font) hb_font_destroy(font->hb_font);
        if (font->hb_face) hb_face_destroy(font->hb_face);
        if (font->hb_blob) hb_blob_destroy(font->hb_blob);
        if (font->cairo_face) cairo_font_face_destroy(font->cairo_face);  // releases ft_face
        else if (font->ft_face) FT_Done_Face(font->ft_face);
    }
    *font = Font{};
}

bool font_load(Context* ctx, Font* font, std::span<const uint8_t> data, float size, int32_t index = 0) {
    *font = Font{};
    if (data.empty() || index < 0) return false;
    FT_Face face = nullptr;
    if (FT_New_Memory_Face(ctx->ft_library, data.data(), FT_Long(data.size()), FT_Long(index), &face) != 0)
        return false;
    font->ft_face = face;

    cairo_font_face_t* cf = cairo_ft_font_face_create_for_ft_face(face, FT_LOAD_NO_HINTING);
    if (cairo_font_face_status(cf) != CAIRO_STATUS_SUCCESS) {
        cairo_font_face_destroy(cf);
        font_release(font);
        return false;
    }
    auto* hold = new Ft_Hold{ctx->ft_library, face};
    if (cairo_font_face_set_user_data(cf, &ft_hold_key, hold, ft_hold_release) != CAIRO_STATUS_SUCCESS) {
        delete hold;
        cairo_font_face_destroy(cf);
        font_release(font);
        return false;
    }
    FT_Reference_Library(ctx->ft_library);
    font->cairo_face = cf;

    font->hb_blob = hb_blob_create(reinterpret_cast<const char*>(data.data()), unsigned(data.size()),
                                   HB_MEMORY_MODE_READONLY, nullptr, nullptr);
    font->hb_face = hb_face_create(font->hb_blob, unsigned(index));
    font->hb_font = hb_font_create(font->hb_face);
    font->units_per_em = hb_face_get_upem(font->hb_face);
    if (font->units_per_em <= 0 || hb_face_get_glyph_count(font->hb_face) == 0) {
        font_release(font);
        return false;
    }
    hb_font_set_scale(font->hb_font, int(font->units_per_em), int(font->units_per_em));
    font->size = size;
    font->ready = true;
    if (!font_metrics_apply(font)) {
        font_release(font);
        return false;
    }
    return true;
}

// Another size of a loaded font: shares every handle but the Cairo scaled font.
bool font_resize(const Font& from, float size, Font* out) {
    *out = from;
    out->cairo_font = nullptr;
    out->cairo_font_scale = 0;
    out->borrows_face = true;
    out->size = size;
    if (!font_metrics_apply(out)) {
        *out = Font{};
        return false;
    }
    return true;
}

void fallbacks_release(std::vector<Font>* list) {
    for (Font& f : *list) font_release(&f);
    list->clear();
}

// Each font's faces loaded once (the bold one where given), lent at every face's size to the
// face's list of fallbacks, after those it has. Returns how many fonts loaded.
size_t fallbacks_load(Context* ctx, std::span<const Fallback_Font> fonts) {
    size_t loaded = 0;
    for (const Fallback_Font& fb : fonts) {
        Font regular, bold;
        if (!font_load(ctx, &regular, fb.data, face_default_sizes[0], fb.index)) continue;
        const bool has_bold = !fb.bold.empty() && font_load(ctx, &bold, fb.bold, face_default_sizes[0], fb.bold_index);
        for (int i = 0; i < face_count; i++) {
            if (Face(i) == Face::Icons) continue;
            const bool italic = Face(i) == Face::Sans_Italic || Face(i) == Face::Sans_Bold_Italic;
            Font f;
            if (!font_resize(has_bold && face_sources[i].bold ? bold : regular, ctx->fonts[i].size, &f)) continue;
            f.synthetic_oblique = italic || ctx->fonts[i].synthetic_oblique;
            ctx->fallbacks[i].push_back(f);
        }
        ctx->fallback_faces.push_back(regular);
        if (has_bold) ctx->fallback_faces.push_back(bold);
        loaded++;
    }
    return loaded;
}

void sized_release(Sized_Font* s) {
    font_release(&s->font);
    fallbacks_release(&s->fallbacks);
}

[[noreturn]] void bad_face(Face face) {
    std::fprintf(stderr, "renderer: face %d out of range\n", int(face));
    std::abort();
}

}  // namespace

size_t Sized_Key_Hash::operator()(const Sized_Key& k) const {
    return std::hash<uint64_t>()((uint64_t(k.face) << 32) ^ uint32_t(k.size));
}

size_t Text_Size_Key_Hash::operator()(const Text_Size_Key& k) const {
    return size_t(k.hash ^ (uint64_t(k.face) << 56) ^ (uint64_t(uint32_t(k.size)) << 24) ^
                  uint64_t(k.length));
}

bool context_init(Context* ctx, const Renderer_Config& config) {
    if (!ctx) return false;
    context_destroy(ctx);
    ctx->scale = 1.0f;
    ctx->thread_count = config.thread_count;
    if (config.sans.empty() || config.sans_bold.empty() || config.mono.empty()) return false;

    if (!ft_library_create(&ctx->ft_library)) {
        ctx->ft_library = nullptr;
        return false;
    }
    ctx->font_options = cairo_font_options_create();
    cairo_font_options_set_antialias(ctx->font_options, CAIRO_ANTIALIAS_GRAY);
    cairo_font_options_set_hint_style(ctx->font_options, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_hint_metrics(ctx->font_options, CAIRO_HINT_METRICS_OFF);
    ctx->shape_buffer = hb_buffer_create();
    ctx->initialised = true;

    float sizes[face_count];
    for (int i = 0; i < face_count; i++)
        sizes[i] = config.sizes[i] > 0 ? config.sizes[i] : face_default_sizes[i];

    for (int i = 0; i < face_count; i++) {
        const Face_Source& src = face_sources[i];
        std::span<const uint8_t> data = slot_data(config, src.slot);
        bool oblique = false;
        if (data.empty() && src.stand_in != src.slot) {
            data = slot_data(config, src.stand_in);
            oblique = src.oblique_stand_in;
        }
        if (Face(i) == Face::Icons && data.empty()) continue;  // absent: left unusable
        if (!font_load(ctx, &ctx->fonts[i], data, sizes[i])) {
            context_destroy(ctx);
            return false;
        }
        ctx->fonts[i].synthetic_oblique = oblique;
    }

    fallbacks_load(ctx, config.fallbacks);
    return true;
}

size_t fallbacks_add(Context* ctx, std::span<const Fallback_Font> fonts) {
    if (!ctx || !ctx->initialised) return 0;
    glyphs_ahead_finish(ctx, true);  // it draws with the fonts about to move
    // The lists grow, so every font handed out from them may move: nothing kept by a font's
    // address stays.
    sized_fonts_clear(ctx);
    const size_t loaded = fallbacks_load(ctx, fonts);
    if (loaded == 0) return 0;
    ctx->text_sizes.clear();
    ctx->shaped.clear();
    glyph_masks_clear(ctx);
    // The commands of the next frame may be those of the last, drawn differently now.
    ctx->prefix = Prefix_Pixels{};
    invalidate(ctx);
    ctx->fonts_generation++;
    // What was missing may be drawn now; what still is will be met again.
    ctx->missing.clear();
    ctx->missing_seen.clear();
    return loaded;
}

std::vector<char32_t> missing_take(Context* ctx) {
    if (!ctx) return {};
    return std::exchange(ctx->missing, {});
}

void context_destroy(Context* ctx) {
    if (!ctx) return;
    glyphs_ahead_finish(ctx, true);
    sized_fonts_clear(ctx);
    retired_fonts_release(ctx);
    for (int i = 0; i < face_count; i++) {
        font_release(&ctx->fonts[i]);
        fallbacks_release(&ctx->fallbacks[i]);
    }
    fallbacks_release(&ctx->fallback_faces);  // after the fonts that borrow them
    shadow_cache_clear(ctx);
    gradient_cache_clear(ctx);
    raster_release(ctx);
    if (ctx->shape_buffer) hb_buffer_destroy(ctx->shape_buffer);
    if (ctx->font_options) cairo_font_options_destroy(ctx->font_options);
    if (ctx->ft_library) FT_Done_Library(ctx->ft_library);
    *ctx = Context();
}

void sized_fonts_clear(Context* ctx) {
    if (!ctx) return;
    for (auto& [key, sized] : ctx->sized) ctx->retired_sized.push_back(std::move(sized));
    ctx->sized.clear();
}

void retired_fonts_release(Context* ctx) {
    if (!ctx->retired_sized.empty()) ctx->shaped.clear();
    bool over = false;
    if (ctx->glyph_making) {
        const auto hold = caches_lock(ctx);  // the masks made ahead count in while their thread runs
        over = ctx->glyph_mask_bytes > glyph_mask_bytes_limit;
    } else {
        over = ctx->glyph_mask_bytes > glyph_mask_bytes_limit;
    }
    if (!ctx->retired_sized.empty() || over) glyph_masks_clear(ctx);
    for (auto& sized : ctx->retired_sized) sized_release(sized.get());
    ctx->retired_sized.clear();
}

Font_Choice font_for(Context* ctx, Face face, float size) {
    if (unsigned(face) >= unsigned(face_count)) bad_face(face);
    Font& base_font = ctx->fonts[int(face)];
    Font_Choice own{&base_font, ctx->fallbacks[int(face)]};
    const int32_t q = quarter_pixels(size);
    if (q == 0 || !base_font.ready || quarter_pixels(base_font.size) == q) return own;

    const Sized_Key key{face, q};
    if (auto it = ctx->sized.find(key); it != ctx->sized.end())
        return {&it->second->font, it->second->fallbacks};
    if (ctx->sized.size() >= sized_cache_limit) sized_fonts_clear(ctx);

    auto sized = std::make_unique<Sized_Font>();
    const float at = float(q) / 4.0f;
    if (!font_resize(base_font, at, &sized->font)) return own;
    for (const Font& fb : ctx->fallbacks[int(face)]) {
        Font f;
        if (font_resize(fb, at, &f)) sized->fallbacks.push_back(f);
    }
    Sized_Font* kept = sized.get();
    ctx->sized.emplace(key, std::move(sized));
    return {&kept->font, kept->fallbacks};
}

}  // namespace renderer
