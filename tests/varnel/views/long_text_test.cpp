// tests/varnel/views/long_text_test.cpp: a task whose title is as long as a file allows, in every
// view: what is shown of it is its head with "…", drawn exactly as a title of that head is, and
// a window at rest shapes no text again.
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "base/format.h"
#include "base/text.h"
#include "renderer/renderer.h"
#include "renderer/renderer_internal.h"
#include "tests/varnel/shell/shell_fixture.h"
#include "tests/varnel/views/long_words.h"
#include "ui/context.h"
#include "varnel/prefs/text_fit.h"
#include "varnel/shell/native_runner.h"
#include "varnel/views/select.h"
#include "varnel/views/task_row.h"
#include "varnel/views/title_row.h"
#include "varnel/views/view.h"

namespace {

using namespace varnel;

constexpr std::string_view ellipsis = "\u2026";

// A glyph run of the last frame: its text, place, face and size.
using Drawn_Run = std::tuple<std::string, int64_t, int64_t, int32_t, float>;

// A project of two tasks; task 1 has the title. Views show it selected.
struct Window {
    shell_test::Shell s{false};

    explicit Window(std::string_view title) {
        const std::string folder = "projects/api/docs/tasks/";
        s.tree.file(folder + "0001-long.md",
                    "---\n{\"id\": 1, \"title\": \"" + std::string(title) +
                        "\", \"status\": \"ready\", \"area\": \"core\", \"created\": \"2025-03-01\", \"started\": "
                        "\"2025-03-02\"}\n---\nBody.\n");
        s.tree.file(folder + "0002-other.md",
                    "---\n{\"id\": 2, \"title\": \"Other\", \"status\": \"proposed\", \"blocked_by\": [1]}\n---\n");
        s.discover();
        select_long();
    }
    void select_long() {
        const std::vector<Task>& tasks = s.app.store.snapshot.projects[0].tasks;
        for (size_t i = 0; i < tasks.size(); i++)
            if (tasks[i].fields.id == 1) select_task(s.app, int64_t(i));
    }
    void show(View_Mode mode) {
        view_mode_set(s.app, mode);
        select_long();
        // The board reads a task in its dialog.
        if (mode == View_Mode::Board) s.app.views.board.open_path = s.app.store.snapshot.projects[0].tasks[0].path;
        for (int i = 0; i < 40; i++) s.frame();
    }
    std::vector<Drawn_Run> runs() const {
        std::vector<Drawn_Run> out;
        for (const renderer::Command& c : s.runner->frame->prepared.commands)
            if (c.kind == renderer::Command_Kind::Glyph_Run)
                out.emplace_back(std::string(c.text), c.x, c.y, c.font_asset_id, c.font_size);
        return out;
    }
    template <typename T>
    std::vector<T*> elements(std::string_view struct_name) {
        std::vector<T*> out;
        s.runner->ui.id_table.for_each([&](uint64_t, ui::Element*& e) {
            if (e && e->struct_name == struct_name) out.push_back(static_cast<T*>(e));
        });
        return out;
    }
};

// The lengths a title is tried at: none (the file name stands in), one character, the texts
// that fit in and just past a short text's inline room, the bound and one byte past it, and a
// title of 16.7 MB, whose file is just under the 16 MiB a task file may have.
constexpr size_t lengths[] = {0, 1, 15, 16, shown_text_limit, shown_text_limit + 1, 16700000};

TEST(Long_Text, AViewShowsTheHeadOfALongTitleAsATitleOfThatHeadAndShapesNothingAtRest) {
    for (size_t length : lengths) {
        SCOPED_TRACE(base::format("a title of %zu bytes", length));
        const std::string title = long_words::words_of(length);
        const bool cut = length > shown_text_limit;
        const std::string shown = cut ? std::string(base::text_head(title, shown_text_limit)) + std::string(ellipsis) : title;
        Window window(title);
        Window head(shown);
        for (View_Mode mode : {View_Mode::List, View_Mode::Board, View_Mode::Home, View_Mode::Plan, View_Mode::Timeline}) {
            SCOPED_TRACE(base::format("view %d", int(mode)));
            window.show(mode);
            head.show(mode);
            const std::vector<Drawn_Run> a = window.runs(), b = head.runs();
            EXPECT_EQ(a.size(), b.size());
            for (size_t i = 0; i < std::min(a.size(), b.size()); i++)
                EXPECT_EQ(a[i], b[i]) << "glyph run " << i << " is not drawn as the head's";

            // At rest: whole frames, measured and drawn, shape nothing.
            const uint64_t before = renderer::shapings_count();
            for (int i = 0; i < 3; i++) window.s.frame();
            EXPECT_EQ(renderer::shapings_count(), before);
        }
        // The rows and the reader hold the shown text, cut with "…" exactly when it is past the bound.
        window.show(View_Mode::List);
        const std::vector<Task_Row*> rows = window.elements<Task_Row>("Task_Row");
        const std::vector<Title_Row*> titles = window.elements<Title_Row>("Title_Row");
        ASSERT_FALSE(rows.empty());
        ASSERT_EQ(titles.size(), 1u);
        if (length > 0) {
            EXPECT_EQ(titles[0]->title, shown);
        }
        EXPECT_EQ(titles[0]->title.ends_with(ellipsis), cut);
        for (Task_Row* row : rows)
            if (row->number == "1") {
                EXPECT_LE(row->title.size(), shown_text_limit + ellipsis.size());
                EXPECT_LE(row->label.size(), shown_text_limit + ellipsis.size());
            }
    }
}

}  // namespace
