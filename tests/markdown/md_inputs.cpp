// tests/markdown/md_inputs.cpp: the generated texts of md_inputs.h.
#include "tests/markdown/md_inputs.h"

#include <string_view>

namespace md_test {

namespace {

std::string repeat(std::string_view piece, size_t size) {
    std::string out;
    out.reserve(size + piece.size());
    while (out.size() < size) out.append(piece);
    return out;
}

// Opening pieces, a middle, then the closing pieces: nesting as deep as the size allows.
std::string nested(std::string_view open, std::string_view middle, std::string_view close, size_t size) {
    size_t count = size / (open.size() + close.size());
    std::string out;
    out.reserve(size + middle.size());
    for (size_t i = 0; i < count; i++) out.append(open);
    out.append(middle);
    for (size_t i = 0; i < count; i++) out.append(close);
    return out;
}

std::string growing_backtick_runs(size_t size) {
    std::string out;
    for (size_t n = 1; out.size() < size; n++) {
        out.append(n, '`');
        out.push_back('a');
    }
    return out;
}

std::string wide_table(size_t size) {
    std::string out;
    size_t columns = size / 16;
    for (size_t i = 0; i < columns; i++) out += "|a";
    out += "\n";
    for (size_t i = 0; i < columns; i++) out += "|-";
    out += "\n";
    while (out.size() < size) out += "x\n";
    return out;
}

std::string deepening_lines(std::string_view marker, size_t size) {
    std::string out;
    for (size_t depth = 0; out.size() < size; depth = (depth + 1) % 64) {
        for (size_t i = 0; i < depth; i++) out.append(marker);
        out += "line\n";
    }
    return out;
}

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

}  // namespace

std::vector<Generated> pathological_inputs(size_t size) {
    std::vector<Generated> out;
    out.push_back({"line of >", std::string(size, '>')});
    out.push_back({"line of - ", repeat("- ", size)});
    out.push_back({"line of - ending in text", repeat("- ", size) + "x"});
    out.push_back({"line of 1. ", repeat("1. ", size)});
    out.push_back({"line of > - ", repeat("> - ", size)});
    out.push_back({"deepening quotes", deepening_lines("> ", size)});
    out.push_back({"deepening lists", deepening_lines("  - ", size)});
    out.push_back({"emphasis openers", repeat("*a ", size)});
    out.push_back({"crossing emphasis", repeat("_a *a ", size / 2) + repeat("a* a_ ", size / 2)});
    out.push_back({"rule of 3 runs", repeat("*a** ", size)});
    out.push_back({"nested emphasis", nested("*a ", "x", " a*", size)});
    out.push_back({"tildes", repeat("~a ~~a ", size)});
    out.push_back({"open brackets", std::string(size, '[')});
    out.push_back({"close brackets", std::string(size, ']')});
    out.push_back({"link tails with open parentheses", repeat("[](", size)});
    out.push_back({"link tails with angle destinations", repeat("[](<", size)});
    out.push_back({"link tails with open titles", repeat("[](<a> (", size)});
    out.push_back({"links after many openers", std::string(size / 2, '[') + repeat("[a](b)", size / 2)});
    out.push_back({"nested images", nested("![", "x", "](a)", size)});
    out.push_back({"nested links", nested("[", "x", "](a)", size)});
    out.push_back({"backtick runs", growing_backtick_runs(size)});
    out.push_back({"lone backticks", repeat("`a", size)});
    out.push_back({"angle brackets", std::string(size, '<')});
    out.push_back({"unclosed tags", repeat("<a", size)});
    out.push_back({"unclosed comments", repeat("<!--", size)});
    out.push_back({"ampersands", repeat("&#", size)});
    out.push_back({"backslashes", std::string(size, '\\')});
    out.push_back({"bare address starts", repeat("www.", size)});
    out.push_back({"bare addresses with parentheses", repeat("www.a(", size / 2) + repeat(")", size / 2)});
    out.push_back({"addresses in link text", repeat("[www.a.com ", size)});
    out.push_back({"wide table over short rows", wide_table(size)});
    out.push_back({"blank lines", std::string(size, '\n')});
    out.push_back({"tabs", std::string(size, '\t')});
    out.push_back({"unclosed fence", "```\n" + repeat("a\n", size)});
    return out;
}

std::string realistic_document(size_t size) {
    std::string out;
    out.reserve(size + 4096);
    for (size_t i = 0; out.size() < size; i++) {
        out.append(task_bodies[i % std::size(task_bodies)]);
        out.push_back('\n');
    }
    return out;
}

}  // namespace md_test
