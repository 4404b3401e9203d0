// ui/text_lines.h: plain (single-style) text wrapped to a width - hard lines at "\n", "\r"
// and "\r\n", each broken into visual lines at the renderer's caret stops, preferably after
// a space or tab. The wrapped label and the reader's title row measure, lay out and paint
// through it.
#pragma once
#include <cstdint>
#include <string_view>
#include <vector>

#include "ui/theme.h"

namespace ui {

struct Context;

// One visual line: bytes [start, end) of the text. A line that ends at a space break keeps
// the blanks that fit; line-break characters belong to no line.
struct Text_Line {
    int64_t start = 0, end = 0;
    bool operator==(const Text_Line&) const = default;
};

// Empties `lines` and fills it with the visual lines of `text` in the theme's font of
// `style` (its bold face when `bold`); returns line height x line count (one line height
// for an empty text, which gets the one line {0, 0}). A width below 1 does not wrap: every
// hard line is one line. `keep_spaces` keeps the blanks after a space break at the start of
// the next line (editable text); `final_empty_line` adds {length, length} after a trailing
// line break. A grapheme cluster is never split; one wider than the width gets a line of
// its own.
int64_t text_lines_measure(Context* ctx, std::string_view text, Text_Style style, bool bold, int64_t width,
                           std::vector<Text_Line>* lines, bool keep_spaces = false, bool final_empty_line = false);
// The common form: regular weight, no kept spaces, no final empty line.
int64_t text_lines_measure(Context* ctx, std::string_view text, Text_Style style, int64_t width,
                           std::vector<Text_Line>* lines);

// Where the hard line that starts at `from` ends (its first "\n" or "\r", or the end of the
// text), and where the next one starts (after "\n", "\r" or "\r\n").
struct Hard_Line {
    int64_t end = 0, next = 0;
};
Hard_Line hard_line_at(std::string_view text, int64_t from);

}  // namespace ui
