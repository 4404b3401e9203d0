// quick_open/quick_open.h: a keyboard-first palette - a query field over a list of result
// rows; Up and Down move the highlight, Page Up and Page Down move it a page, Enter chooses,
// Escape leaves. The caller owns the rows: every frame it ranks its candidates against the
// query, hands the rows to quick_open::build and gets back the row the user chose. Also the
// ranking of names against a query (rank) and two ways of cutting a text to a width
// (truncate_end for titles, truncate_start for paths).
//
//     if (quick_open::build(ctx, &picker.palette, options, rows, int64_t(names.size())) >= 0) ...
#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "ui/theme.h"

namespace ui {
struct Context;
struct Element;
}  // namespace ui

namespace quick_open {

// Kept by the owner for the life of the program.
struct State {
    bool open = false;
    std::string query;         // edited by the query field; survives closing
    int64_t selection = 0;     // the highlighted row
    bool reveal = false;       // scroll the highlighted row into view in the next build
    int64_t caret[2] = {0, 0}; // the query field's selection to apply: caret, then anchor (bytes)
    bool caret_pending = false;
    int64_t pending_step = 0;  // steps queued by Shift+Tab between builds
};

// Adds elements below the query field (the task search puts its scope buttons there).
using Accessory = void (*)(ui::Element* card, void* user);
// A right press on a row asks for a context menu at the window point (x, y).
using Context_Menu = void (*)(int64_t row, int64_t x, int64_t y, void* user);
// Fits a row's detail into a width; the result lives at least until the frame is painted.
using Detail_Fit = std::string_view (*)(ui::Context* ctx, std::string_view text, int64_t width);
// Tab and Shift+Tab call it instead of moving the highlight.
using Cycle = void (*)(bool backwards, void* user);

// A constant description of one palette. Zero means default: width 560, 10 rows.
struct Options {
    std::string_view key;          // the dialog's element key
    std::string_view label;        // the palette's accessible name
    std::string_view placeholder;  // shown in the empty query field
    std::string_view empty_text;   // shown when there are no rows
    int64_t width = 0;
    int64_t max_rows = 0;  // rows visible without scrolling, and the page step
    void* user = nullptr;
    Accessory accessory = nullptr;
    Context_Menu context_menu = nullptr;
    Detail_Fit detail_fit = nullptr;  // none: truncate_start
    bool two_line = false;            // rows show their note on a second line
    Cycle cycle = nullptr;
};

// One row, made by the caller each frame; the palette copies the texts.
struct Item {
    std::string_view title{}, detail{}, note{};
    std::string_view key{};  // names the row's elements; empty: the title does
    std::string_view group{};  // not empty: a header row with this text stands above the row
    bool muted = false;      // the title in the low text colour
    bool current = false;    // a dot after the title
    bool disabled = false;   // cannot be chosen
    bool keep_open = false;  // choosing it leaves the palette open
};

// The steps the query field hands to the build, as the number of a Value_Changed event.
constexpr int64_t step_up = -1, step_down = 1;
constexpr int64_t step_page = int64_t(1) << 28;
constexpr int64_t step_tab = int64_t(1) << 26;
constexpr int64_t step_escape = int64_t(1) << 30;

constexpr int64_t default_width = 560;
constexpr int64_t default_max_rows = 10;

// Opens the palette with an empty query and the row `selection` highlighted; the query field
// takes the focus in the next build.
void open(State* state, int64_t selection);
// Replaces the query; callers then set `caret` (for example {length, 0} to select it all) and
// `caret_pending`.
void set_query(State* state, std::string_view text);

// Builds the palette for this frame (nothing while it is closed and not fading out), applies
// the keys and clicks of the previous frame and returns the row chosen now, or -1. The result
// area is clamp(rows_hint, 1, max_rows) rows high, so a caller can keep the height steady
// while its list shrinks. A chosen row closes the palette unless it is keep_open.
int64_t build(ui::Context* ctx, State* state, const Options& options, std::span<const Item> items,
              int64_t rows_hint);

// How well a name matches a query: -1 when the query's characters (spaces skipped, A-Z folded
// to a-z and nothing else) do not all occur in the name in order; otherwise, comparing
// lower-cased texts with the query trimmed, 0 when the name starts with the query, 1 when it
// contains it elsewhere, 2 when it only holds its characters in order. Callers list rank 0
// first and keep their own order within a rank.
int rank(std::string_view name, std::string_view query);

// The text when it fits the width in the style; else its longest prefix of whole characters
// followed by "…" that fits; "" for an empty text or a width below 1. The result lives in the
// thread's temporary arena.
std::string_view truncate_end(ui::Context* ctx, ui::Text_Style style, std::string_view text, int64_t width);
// The mirror image for paths: "…" followed by the longest suffix that fits.
std::string_view truncate_start(ui::Context* ctx, ui::Text_Style style, std::string_view text, int64_t width);

// Frees the query (at shut-down).
void destroy(State* state);

}  // namespace quick_open
