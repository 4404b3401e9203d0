// tests/markdown/md_inputs.cpp: the generated texts of md_inputs.h.
#include "tests/markdown/md_inputs.h"

#include <string_view>

namespace md_test {

namespace {

// Appends whole pieces until the size is reached, so the result can overshoot by up to one byte
// less than a piece: "1. " at size 10 gives 12 bytes. The piece must not be empty, or the loop
// would never end.
std::string repeat(std::string_view piece, size_t size) {
    std::string out;
    // Room for that overshoot, so the loop never reallocates.
    out.reserve(size + piece.size());
    while (out.size() < size) out.append(piece);
    return out;
}

// Opening pieces, a middle, then the closing pieces: nesting as deep as the size allows.
std::string nested(std::string_view open, std::string_view middle, std::string_view close, size_t size) {
    // Rounds down to whole pairs: "![" with "](a)" is 6 bytes, so size 20 gives 3 pairs and, with
    // a middle of "x", 19 bytes. A size below one pair leaves the middle alone. The two pieces
    // must not both be empty, as their length is the divisor.
    size_t count = size / (open.size() + close.size());
    std::string out;
    out.reserve(size + middle.size());
    for (size_t i = 0; i < count; i++) out.append(open);
    out.append(middle);
    for (size_t i = 0; i < count; i++) out.append(close);
    return out;
}

// Runs of 1, 2, 3 and more backticks, each ended by an "a". A code span closes only at a run as
// long as its opener, and no two runs here are equal, so every run is an opener that finds no
// closer. Size 10 takes four runs and 14 bytes.
std::string growing_backtick_runs(size_t size) {
    std::string out;
    for (size_t n = 1; out.size() < size; n++) {
        out.append(n, '`');
        out.push_back('a');
    }
    return out;
}

// Many columns over many one-cell rows, the shape that costs most when each short row is filled up
// to the header's width. At size 1600 there are 100 columns, two lines of 201 bytes, and 599 rows
// of "x": 59,900 cells if each were stored.
std::string wide_table(size_t size) {
    std::string out;
    // Header and delimiter line take 2 bytes per column each, so a sixteenth of the size as
    // columns spends about a quarter of the text on them and leaves the rest for rows.
    size_t columns = size / 16;
    for (size_t i = 0; i < columns; i++) out += "|a";
    out += "\n";
    for (size_t i = 0; i < columns; i++) out += "|-";
    out += "\n";
    while (out.size() < size) out += "x\n";
    return out;
}

// Each line carries one marker more than the line before, starting from none, so the open
// containers change on every line. With "> " and size 20 the lines have 0, 1 and 2 markers and
// come to 21 bytes.
std::string deepening_lines(std::string_view marker, size_t size) {
    std::string out;
    // The depth returns to 0 after 63, which bounds the length of a line and lets the text grow by
    // lines as the size does.
    for (size_t depth = 0; out.size() < size; depth = (depth + 1) % 64) {
        for (size_t i = 0; i < depth; i++) out.append(marker);
        out += "line\n";
    }
    return out;
}

// Between them the bodies use headings, ordered, bullet and task lists, a quote, a table, fenced
// and indented code, a rule, links and bare addresses. The raw strings are the input itself: a
// changed space or line break inside them changes what is parsed.
constexpr std::string_view task_bodies[] = {
R"(# Make the board columns remember their width

The board view lays its columns out again on every frame, but the widths a person drags are
forgotten on reload. Keep them per project in **settings.json** and restore them when the
project opens.

## Steps
1. Add `column_widths` to the project's remembered state.
2. Save on drag end, *not* on every motion event.
3. Restore in `board_layout`; clamp to [120, 640] px.

- [x] schema change
- [ ] save on drag end
- [ ] restore and clamp

See [the layout notes](docs/layout.md "Layout") and <https://example.com/issues/412>.
)",
R"(## Context

Agents write task files while the program runs; a half-written file must never replace a
good one in the snapshot. Reads already retry on a size change, but ~~a torn header~~ an
incomplete JSON header still shows as an error row for one frame.

> Seen with two agents writing at once: the second write lands between our `stat` and our
> `read`, and the header ends mid-string.

| Case | Before | After |
|:-----|:------:|------:|
| torn header | error row | previous task kept |
| empty file | error row | error row |
| valid | task | task |

```cpp
if (!header_complete(text)) {
    keep_previous(task);   // retry on the next frame
    return;
}
```
)",
R"(Blocked by #12 and #31. Plan:

* Measure the reader with a 900 KB body (see www.example.org/bench for the fixture).
* Profile `markdown_view::build`; most time goes to _shaping_, not to parsing.
* Cache shaped lines by (font, size, text) &mdash; evict by frame age.

Notes from the last run: 3.2 ms per frame at 1280x760, 11.8 ms at 4K. Target: below 4 ms
everywhere. Link to the trace: [trace-2024-03-02.json](../traces/trace-2024-03-02.json).
Done when the **4K** case holds *60 fps* while scrolling.
)",
R"(### Acceptance

1. Dragging a card to *in-progress* sets `started` to today.
2. Dragging it back clears nothing; `started` stays as written.
3. A card dropped on its own column changes nothing and writes nothing.

    task_write(edit, today, &reason)  // returns false when the file kept changing

Reported by mail: <dev@example.com>. See also https://example.com/design/kanban#drops and
the older discussion in [#77](https://example.com/issues/77).

---

*Out of scope:* multi-select drags, drags between projects.
)",
};

// A plain function pointer, so the table's lambdas can capture nothing and the table can be
// constexpr; the size is all a generator gets.
struct Pathological {
    const char* name;
    std::string (*make)(size_t size);
};

// The names are the keys of pathological_input, which takes the first match, so a new entry needs
// a name of its own. Entries made of two parts give each half the size, to keep the total near
// what was asked.
constexpr Pathological pathological[] = {
    {"line of >", [](size_t size) { return std::string(size, '>'); }},
    {"line of - ", [](size_t size) { return repeat("- ", size); }},
    {"line of - ending in text", [](size_t size) { return repeat("- ", size) + "x"; }},
    {"line of 1. ", [](size_t size) { return repeat("1. ", size); }},
    {"line of > - ", [](size_t size) { return repeat("> - ", size); }},
    {"deepening quotes", [](size_t size) { return deepening_lines("> ", size); }},
    {"deepening lists", [](size_t size) { return deepening_lines("  - ", size); }},
    {"emphasis runs", [](size_t size) { return repeat("**bold** *em* ", size); }},
    {"emphasis openers", [](size_t size) { return repeat("*a ", size); }},
    {"crossing emphasis", [](size_t size) { return repeat("_a *a ", size / 2) + repeat("a* a_ ", size / 2); }},
    {"rule of 3 runs", [](size_t size) { return repeat("*a** ", size); }},
    {"nested emphasis", [](size_t size) { return nested("*a ", "x", " a*", size); }},
    {"tildes", [](size_t size) { return repeat("~a ~~a ", size); }},
    {"open brackets", [](size_t size) { return std::string(size, '['); }},
    {"close brackets", [](size_t size) { return std::string(size, ']'); }},
    {"link tails with open parentheses", [](size_t size) { return repeat("[](", size); }},
    {"link tails with angle destinations", [](size_t size) { return repeat("[](<", size); }},
    {"link tails with open titles", [](size_t size) { return repeat("[](<a> (", size); }},
    {"links after many openers", [](size_t size) { return std::string(size / 2, '[') + repeat("[a](b)", size / 2); }},
    {"nested images", [](size_t size) { return nested("![", "x", "](a)", size); }},
    {"nested links", [](size_t size) { return nested("[", "x", "](a)", size); }},
    {"backtick runs", [](size_t size) { return growing_backtick_runs(size); }},
    {"lone backticks", [](size_t size) { return repeat("`a", size); }},
    {"angle brackets", [](size_t size) { return std::string(size, '<'); }},
    {"unclosed tags", [](size_t size) { return repeat("<a", size); }},
    {"unclosed comments", [](size_t size) { return repeat("<!--", size); }},
    {"ampersands", [](size_t size) { return repeat("&#", size); }},
    {"backslashes", [](size_t size) { return std::string(size, '\\'); }},
    {"bare address starts", [](size_t size) { return repeat("www.", size); }},
    {"bare addresses with parentheses", [](size_t size) { return repeat("www.a(", size / 2) + repeat(")", size / 2); }},
    {"addresses in link text", [](size_t size) { return repeat("[www.a.com ", size); }},
    {"wide table over short rows", [](size_t size) { return wide_table(size); }},
    {"blank lines", [](size_t size) { return std::string(size, '\n'); }},
    {"tabs", [](size_t size) { return std::string(size, '\t'); }},
    {"unclosed fence", [](size_t size) { return "```\n" + repeat("a\n", size); }},
};

}  // namespace

// Makes every text in table order and holds them all at once, so memory grows with the size times
// the number of entries; pathological_input avoids that when one is enough.
std::vector<Generated> pathological_inputs(size_t size) {
    std::vector<Generated> out;
    for (const Pathological& p : pathological) out.push_back({p.name, p.make(size)});
    return out;
}

// Compares the names by their characters and runs only the matching generator. A known name can
// also give an empty text when the size is 0.
std::string pathological_input(std::string_view name, size_t size) {
    for (const Pathological& p : pathological)
        if (name == p.name) return p.make(size);
    return {};
}

// Goes round the bodies in order and stops after the first whole one that reaches the size, so no
// body is cut in the middle and the text can run over by nearly one body.
std::string realistic_document(size_t size) {
    std::string out;
    out.reserve(size + 4096);
    for (size_t i = 0; out.size() < size; i++) {
        out.append(task_bodies[i % std::size(task_bodies)]);
        // Each body already ends in a newline, so this one leaves a blank line that keeps it apart
        // from whatever the next body begins with.
        out.push_back('\n');
    }
    return out;
}

}  // namespace md_test
