// ui/text_lines_internal.h: the wrapping step that plain and rich text share - the prefix
// table of caret positions and the break rule over it.
#pragma once
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <span>
#include <string_view>

#include "base/utf8.h"
#include "renderer/renderer.h"

namespace ui {

// Writes the stops of a text placed at byte `at` and x `x0` into prefix tables indexed by
// absolute offset: every position after the previous stop up to a stop's offset takes that
// stop's x, and the stop's offset is marked as a boundary.
inline void stops_fill(std::span<const renderer::Text_Stop> stops, int64_t at, float x0, float* x_at,
                       uint8_t* boundary) {
    int64_t previous = at - 1;
    for (const renderer::Text_Stop& s : stops) {
        const int64_t o = at + s.offset;
        for (int64_t i = previous + 1; i <= o; i++) x_at[i] = x0 + s.x;
        boundary[o] = 1;
        previous = o;
    }
}

// The fit test of wrapping: the ceiling of the width between two x positions, less a
// thousandth so that rounding noise never forces a break.
inline int64_t text_span_width(float from_x, float to_x) {
    return int64_t(std::ceil(double(to_x) - double(from_x) - 0.001));
}

inline bool is_blank_byte(char c) { return c == ' ' || c == '\t'; }

// Breaks the hard line [hs, he) of `text` at `width` (at least 1) over prefix tables indexed
// by absolute offset, calling emit(start, end, next) for each visual line in order; `next`
// is where the following line starts. The break goes after the last fitting space or tab,
// else at the last fitting boundary, else after one oversized cluster. After a space break
// the next line starts at the first non-blank unless keep_spaces.
template <typename Emit>
void wrap_hard_line(std::string_view text, int64_t hs, int64_t he, int64_t width, const float* x_at,
                    const uint8_t* boundary, bool keep_spaces, Emit&& emit) {
    int64_t line_start = hs, last_fit = hs, pos = hs, break_at = -1;
    while (pos < he) {
        // An undecodable byte steps by one; a rune never carries pos past the hard line.
        const int64_t rune_start = pos;
        pos = std::min<int64_t>(pos + base::utf8_decode(text, size_t(pos)).width, he);
        if (!boundary[pos]) continue;
        if (text_span_width(x_at[line_start], x_at[pos]) <= width) {
            last_fit = pos;
            if (is_blank_byte(text[size_t(rune_start)])) break_at = pos;
            continue;
        }
        if (break_at > line_start) {
            int64_t next = break_at;
            if (!keep_spaces)
                while (next < he && is_blank_byte(text[size_t(next)])) next++;
            emit(line_start, break_at, next);
            pos = line_start = last_fit = next;
        } else if (last_fit > line_start) {
            emit(line_start, last_fit, last_fit);
            pos = line_start = last_fit;
        } else {
            emit(line_start, pos, pos);
            line_start = last_fit = pos;
        }
        break_at = -1;
    }
    if (line_start < he) emit(line_start, he, he);
}

}  // namespace ui
