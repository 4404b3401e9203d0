// varnel/overview/home_layout.h: the Home page's containers - the page that places its children
// in two columns from 860 pixels on (one below that), a plain stacking column - the section
// headers, and the paints of the section panels (sunken wells and raised cards). Home, the
// statistics card and the Timeline use them.
#pragma once
#include <cstdint>
#include <string_view>

#include "ui/element.h"
#include "ui/theme.h"
#include "varnel/prefs/palette.h"

namespace varnel {

// From this page width on the page has two columns.
constexpr int64_t home_two_column_width = 860;

struct Home_Page : ui::Element {
    uint64_t span = 0;  // id of a child laid out across the whole width below both columns; 0: none
};

struct Home_Column : ui::Element {};

enum class Home_Dot : int64_t { None = 0, Ember = 1, Status = 2 };

struct Home_Header : ui::Element {
    std::string_view label;
    std::string_view note;  // at the right end; may be empty
    Home_Dot dot = Home_Dot::None;
    Status_Tone tone = Status_Tone::Other;
    ui::Text_Font font;
    int64_t height = 0;
    int64_t inset = 0;  // of the label and the note
    int64_t line = 0;   // from the top to the text's centre; 0 or less: the middle
};

Home_Page* home_page_make(ui::Element* parent);
Home_Column* home_column_make(ui::Element* parent, std::string_view key);
// The texts are not copied. `tone_word` is a status word whose tone a Status dot takes.
Home_Header* home_header_make(ui::Element* parent, std::string_view key, std::string_view label, Home_Dot dot,
                              std::string_view note, std::string_view tone_word, ui::Text_Font font, int64_t height,
                              int64_t inset);

// The page's columns at a width: each one's left edge from the page's and its width (one
// column, both entries alike, below home_two_column_width); a column's first child lies `top`
// below the page's top, and each next one `gap` below the one before.
struct Home_Columns {
    bool two = false;
    int64_t x[2] = {0, 0};
    int64_t width[2] = {0, 0};
    int64_t top = 0, gap = 0;
};
Home_Columns home_page_columns(int64_t width);

// The page's height for `width`; with `place` it also lays out the children in its bounds.
int64_t home_page_arrange(Home_Page* page, int64_t width, bool place);

// Paint receivers of the section panels.
void well_paint(ui::Element* panel, ui::Painter* painter);
void well_glow_paint(ui::Element* panel, ui::Painter* painter);
void card_shadow_paint(ui::Element* panel, ui::Painter* painter);

}  // namespace varnel
