// tests/ui/text_lines_test.cpp: plain-text line breaking - hard line ends, space breaks,
// over-wide words and clusters, no wrapping, and the fit of every line in a proportional
// font.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "ui/paint.h"
#include "ui/text_lines.h"
#include "ui/text_lines_internal.h"
#include "ui_fixture.h"

namespace {

using namespace ui;
using ui_test::Fixture;
using Lines = std::vector<Text_Line>;

// The Code style is monospaced, so widths can be given in characters.
struct Mono {
    Fixture f;
    float advance = 0;
    int64_t line_height = 0;
    Mono() {
        std::vector<renderer::Text_Stop> stops;
        advance = renderer::text_stops(f.renderer, style_face(f.ui->theme, Text_Style::Code, false), "abcdefghij",
                                       &stops, style_size(f.ui->theme, Text_Style::Code)) / 10;
        line_height = text_size_styled(f.ui, Text_Style::Code, "M").line_height;
    }
    int64_t chars(int n) const { return int64_t(std::ceil(double(advance) * n - 0.001)); }
    Lines measure(std::string_view text, int64_t width, bool keep_spaces = false, bool final_empty = false,
                  int64_t* height = nullptr) {
        Lines lines{{99, 99}};  // emptied first
        const int64_t h = text_lines_measure(f.ui, text, Text_Style::Code, false, width, &lines, keep_spaces,
                                             final_empty);
        if (height) *height = h;
        return lines;
    }
};

TEST(TextLines, CasesInMonospace) {
    Mono m;
    ASSERT_GT(m.advance, 4.0f);
    struct Case {
        const char* name;
        std::string text;
        int width_chars;  // -1: width 0 (no wrapping)
        bool keep_spaces, final_empty;
        Lines want;
    };
    const Case cases[] = {
        {"the empty text is one empty line", "", 10, false, false, {{0, 0}}},
        {"a line feed ends the line and belongs to none", "a\n", 10, false, false, {{0, 1}}},
        {"a final empty line follows a trailing break when asked", "a\n", 10, false, true, {{0, 1}, {2, 2}}},
        {"CRLF is one break", "a\r\nb", 10, false, false, {{0, 1}, {3, 4}}},
        {"a lone CR is a break", "a\rb", 10, false, false, {{0, 1}, {2, 3}}},
        {"empty hard lines stay", "a\n\nb", 10, false, false, {{0, 1}, {2, 2}, {3, 4}}},
        {"the break goes after the last space that fits, which the line keeps", "aaa bbb ccc", 8, false, false,
         {{0, 8}, {8, 11}}},
        {"an earlier space when the later one does not fit", "aaa bbb ccc", 7, false, false, {{0, 4}, {4, 11}}},
        {"blanks after a break are skipped", "aa   bb", 3, false, false, {{0, 3}, {5, 7}}},
        {"keep_spaces keeps them on the next line", "aa   bb", 3, true, false, {{0, 3}, {3, 5}, {5, 7}}},
        {"a word wider than the width breaks at the last stop that fits", "abcdefgh", 3, false, false,
         {{0, 3}, {3, 6}, {6, 8}}},
        {"a tab is a break too", "aa\tbb", 3, false, false, {{0, 3}, {3, 5}}},
        {"width 0 never wraps", "aaa bbb ccc\ndd", -1, false, false, {{0, 11}, {12, 14}}},
        {"wrapping restarts on each hard line", "aaaa\nbbbb", 2, false, false, {{0, 2}, {2, 4}, {5, 7}, {7, 9}}},
    };
    for (const Case& c : cases) {
        int64_t height = 0;
        const int64_t width = c.width_chars < 0 ? 0 : m.chars(c.width_chars);
        EXPECT_EQ(m.measure(c.text, width, c.keep_spaces, c.final_empty, &height), c.want) << c.name;
        EXPECT_EQ(height, m.line_height * int64_t(c.want.size())) << c.name;
    }
}

TEST(TextLines, AClusterWiderThanTheWidthSitsAloneAndIsNeverSplit) {
    Mono m;
    // e + combining acute is one cluster: no stop falls between its three bytes.
    EXPECT_EQ(m.measure("e\u0301e\u0301", 1), (Lines{{0, 3}, {3, 6}}));
    EXPECT_EQ(m.measure("ab", 1), (Lines{{0, 1}, {1, 2}}));
    // A family emoji (joined by ZWJ) stays whole whatever the width.
    const std::string family = "\U0001F468\u200D\U0001F469\u200D\U0001F467";
    for (const Text_Line& l : m.measure("x" + family + "y", 1)) {
        EXPECT_FALSE(l.start > 1 && l.start < 1 + int64_t(family.size())) << l.start;
        EXPECT_FALSE(l.end > 1 && l.end < 1 + int64_t(family.size())) << l.end;
    }
}

TEST(TextLines, RoundingNoiseBelowAThousandthNeverBreaks) {
    EXPECT_EQ(text_span_width(0, 10.0005f), 10);
    EXPECT_EQ(text_span_width(0, 10.01f), 11);
    EXPECT_EQ(text_span_width(2.5f, 12.5f), 10);
}

// In a proportional font: every line fits by its own measure unless it is one word too
// long, the lines cover every non-blank byte in order, and a line broken at a space could
// not have taken the next word with its blank.
TEST(TextLines, ProportionalParagraphLinesFitAndCoverTheText) {
    Fixture f;
    const std::string text =
        "Varnel reads every task file, works out what blocks what and shows the tasks in five "
        "views; a person moves tasks between statuses and the change is written back at once. "
        "Supercalifragilisticexpialidocious words break where they must.";
    auto width_of = [&](int64_t a, int64_t b) {
        return text_size_styled(f.ui, Text_Style::Body, std::string_view(text).substr(size_t(a), size_t(b - a)))
            .width;
    };
    for (int64_t width : {60, 97, 150, 233, 400}) {
        Lines lines;
        text_lines_measure(f.ui, text, Text_Style::Body, width, &lines);
        ASSERT_FALSE(lines.empty());
        int64_t covered = 0;
        for (size_t i = 0; i < lines.size(); i++) {
            const Text_Line& l = lines[i];
            ASSERT_LE(covered, l.start) << width;
            for (int64_t k = covered; k < l.start; k++) EXPECT_EQ(text[size_t(k)], ' ') << width << " at " << k;
            ASSERT_LT(l.start, l.end) << width;
            const std::string_view s = std::string_view(text).substr(size_t(l.start), size_t(l.end - l.start));
            if (s.size() > 1) {
                EXPECT_LE(width_of(l.start, l.end), width + 1) << width << ": " << s;
            }
            if (i + 1 < lines.size() && text[size_t(l.end - 1)] == ' ') {
                int64_t word_end = lines[i + 1].start;
                while (word_end < int64_t(text.size()) && text[size_t(word_end)] != ' ') word_end++;
                // A break needs the blank after the word to fit as well.
                word_end = std::min<int64_t>(word_end + 1, int64_t(text.size()));
                EXPECT_GT(width_of(l.start, word_end), width - 1) << width << ": " << s;
            }
            covered = l.end;
        }
        EXPECT_EQ(covered, int64_t(text.size())) << width;
    }
}

}  // namespace
