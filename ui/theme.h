// ui/theme.h: the theme record every paint procedure reads (colours, fonts, spacing,
// animation speed), the toolkit's default dark theme, the built-in palette table with its
// lookup, and the selection colours derived from a theme.
#pragma once
#include <cstdint>
#include <span>
#include <string_view>

#include "renderer/renderer.h"
#include "ui/color.h"
#include "ui/geometry.h"

namespace ui {

struct Painter;

enum class Spacing_Size : uint8_t { None, XS, SM, MD, LG, XL, XXL };
constexpr int spacing_size_count = 7;

enum class Text_Style : uint8_t { Body, Heading, Title, Caption, Code };
constexpr int text_style_count = 5;

enum class Syntax_Role : uint8_t { Comment, Keyword, String, Number, Literal, Builtin, Exported };
constexpr int syntax_role_count = 7;

enum class Surface_Kind : uint8_t { Dialog = 0, Popup = 1, Selection = 2 };

// Replaces the toolkit's own drawing of a dialog card, a popup or a selection.
using Surface_Paint = void (*)(Painter* painter, Rect rect, Surface_Kind kind);

struct Text_Font {
    renderer::Face face = renderer::Face::Sans;
    Spacing_Size size = Spacing_Size::MD;
};

struct Overlay_Shadow {
    Color color = 0;
    int64_t spread = 0;  // rings
    int64_t offset_y = 0;
    float opacity = 0;
};

struct Theme {
    Color bg_app = 0, bg_subtle = 0, bg_ui = 0, bg_hover = 0, bg_active = 0;
    Color border_subtle = 0, border_ui = 0, border_hover = 0;
    Color text_low = 0, text_hi = 0;
    Color accent_solid = 0, accent_hover = 0, accent_text = 0;
    Color selection_bg = 0, selection_text = 0, focus_ring = 0;
    Overlay_Shadow overlay_shadow;
    Surface_Paint surface_paint = nullptr;
    Color scrim = 0;        // 0: the dialog style's default
    int64_t quake_top = 0;  // < 1: the XS padding
    Color danger_solid = 0, danger_hover = 0, danger_text = 0;
    Color syntax[syntax_role_count] = {};
    float font_size[spacing_size_count] = {};
    // By Text_Style: Body, Heading, Title, Caption, Code. Every theme of the program uses these.
    Text_Font text_fonts[text_style_count] = {{renderer::Face::Sans, Spacing_Size::MD},
                                              {renderer::Face::Sans_Bold, Spacing_Size::LG},
                                              {renderer::Face::Sans_Bold, Spacing_Size::XXL},
                                              {renderer::Face::Sans, Spacing_Size::XS},
                                              {renderer::Face::Mono, Spacing_Size::SM}};
    int64_t padding[spacing_size_count] = {};
    int64_t gap[spacing_size_count] = {};
    int64_t radius[spacing_size_count] = {};
    float animation_speed = 0;
    bool caret_motion_disabled = false;
};

// Bounds-checked table indices: a size or style outside its values stops the program.
int spacing_index(Spacing_Size size);
int text_style_index(Text_Style style);

inline int64_t theme_padding(const Theme& t, Spacing_Size s) { return t.padding[spacing_index(s)]; }
inline int64_t theme_gap(const Theme& t, Spacing_Size s) { return t.gap[spacing_index(s)]; }
inline int64_t theme_radius(const Theme& t, Spacing_Size s) { return t.radius[spacing_index(s)]; }
inline float theme_font_size(const Theme& t, Spacing_Size s) { return t.font_size[spacing_index(s)]; }
inline const Text_Font& theme_text_font(const Theme& t, Text_Style s) {
    return t.text_fonts[text_style_index(s)];
}

// The toolkit's default dark theme.
Theme theme_default();

enum class System_Appearance : uint8_t { Unknown = 0, Light = 1, Dark = 2 };

// A palette as the lookup knows it; the application's own palette records carry their
// colours beside these three fields.
struct Palette_Entry {
    std::string_view key;
    std::string_view name;
    System_Appearance appearance = System_Appearance::Unknown;
};

// The 16 built-in palettes, in their fixed order.
std::span<const Palette_Entry> builtin_palettes();

struct Palette_Match {
    Palette_Entry entry;
    bool found = false;
    int64_t item_index = -1;  // position in the caller's items, -1 when not from there
};

// The caller's items first, then the built-in table, both by key and appearance; otherwise
// the default palette of the appearance ("dark" for Dark, "light" for anything else) with
// found = false.
Palette_Match palette_find(std::string_view key, System_Appearance appearance,
                           std::span<const Palette_Entry> items = {});

enum class Appearance_Choice : uint8_t { System = 0, Light = 1, Dark = 2 };

struct Appearance_Preferences {
    bool follow_system = false;
    System_Appearance manual_appearance = System_Appearance::Unknown;
    std::string_view light_palette, dark_palette;
    Appearance_Choice choice = Appearance_Choice::System;
    int64_t light_choice = 0, dark_choice = 0;
};

struct Selection_Colors {
    Color background = 0;
    Color text = 0;
};

// A selection background that stands out from bg_ui (contrast 1.3) and a text colour that
// reads on it (contrast 4.5, else the best candidate).
Selection_Colors theme_selection_colors(const Theme& theme);

}  // namespace ui
