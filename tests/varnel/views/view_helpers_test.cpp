// tests/varnel/views/view_helpers_test.cpp: the small helpers the dialogs and views share -
// cutting texts at the end and in the middle (anew once a fallback font came), the path
// label, the status toggle, revealing a path, the date texts - and the narrow window's one
// breakpoint.
#include <gtest/gtest.h>

#include <span>
#include <string>
#include <vector>

#include "base/fs.h"
#include "base/text.h"
#include "base/utf8.h"
#include "renderer/renderer.h"
#include "renderer/renderer_internal.h"
#include "tests/ui/ui_fixture.h"
#include "tests/varnel/shell/shell_fixture.h"
#include "ui/context.h"
#include "ui/paint.h"
#include "ui/panel.h"
#include "ui/text_lines.h"
#include "varnel/app_state.h"
#include "varnel/overview/home.h"
#include "varnel/prefs/appearance.h"
#include "varnel/prefs/text_fit.h"
#include "varnel/views/date_text.h"
#include "varnel/views/pick_view.h"
#include "varnel/views/folder_display.h"
#include "varnel/views/path_reveal.h"
#include "varnel/views/search_choice.h"
#include "varnel/views/status_toggle.h"
#include "varnel/views/view.h"

namespace {

using namespace varnel;
using renderer::Face;
using ui::Spacing_Size;

struct Text_Fit : ::testing::Test {
    ui_test::Fixture fixture;
    int64_t width(std::string_view text) {
        return renderer::text_size(fixture.renderer, Face::Sans, text,
                                   ui::theme_font_size(fixture.ui->theme, Spacing_Size::MD))
            .width;
    }
    int64_t body(std::string_view text) { return ui::text_size_styled(fixture.ui, ui::Text_Style::Body, text).width; }
    std::string fit(std::string_view text, int64_t w) {
        return std::string(fit_text(fixture.ui, Face::Sans, Spacing_Size::MD, text, w));
    }
    std::string middle(std::string_view text, int64_t w) { return std::string(fit_text_middle(fixture.ui, text, w)); }
};

TEST_F(Text_Fit, AtTheEnd) {
    const std::string title = "Add a dark theme";
    EXPECT_EQ(fit(title, width(title)), title) << "a text that fits is returned unchanged";
    // Too narrow: the longest prefix that fits with "…", never a space before it.
    for (int64_t w = width("A\u2026"); w < width(title); w += 3) {
        const std::string cut = fit(title, w);
        ASSERT_TRUE(cut.ends_with("\u2026")) << w;
        EXPECT_LE(width(cut), w);
        EXPECT_FALSE(cut.ends_with(" \u2026")) << cut;
        EXPECT_TRUE(title.starts_with(cut.substr(0, cut.size() - 3))) << cut;
    }
    // Two-, three- and four-byte characters go whole, one step each.
    const std::string accents = "\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9";
    for (const std::string& text : {accents, std::string("T\u00e2che \u2014 \u65e5\u672c\U0001F600\u00e9\U0001F680 fin")})
        for (int64_t w = 0; w <= width(text); w++) {
            const std::string cut = fit(text, w);
            EXPECT_TRUE(base::utf8_valid(cut)) << w << " " << cut;
            EXPECT_TRUE(cut.empty() || cut == text || cut.ends_with("\u2026")) << w;
        }
    EXPECT_EQ(fit(accents, width("\u00e9\u00e9\u2026")), "\u00e9\u00e9\u2026");
    // Two characters too wide even as one plus "…" give nothing; so does a width of 0.
    EXPECT_EQ(fit("ab", 1), "");
    EXPECT_EQ(fit("a", 0), "");
}

// The cut passes over heads by the whole text's caret stops when a short text is much wider
// than the width; it gives what measuring every head from the end gives, for pairs that kern
// across a cut, ligatures, right-to-left and mixed text, at every width.
TEST_F(Text_Fit, ShortTextsCutAsMeasuringEveryHeadCutsThem) {
    const auto every_head = [&](std::string_view text, int64_t w) -> std::string {
        if (width(text) <= w) return std::string(text);
        std::string_view rest = text;
        while (rest.size() >= 2) {
            size_t start = rest.size() - 1;
            while (start > 0 && (static_cast<unsigned char>(rest[start]) & 0xC0) == 0x80) start--;
            rest = base::trim_space_end(rest.substr(0, start));
            const std::string head = std::string(rest) + "\u2026";
            if (width(head) <= w) return head;
        }
        return "";
    };
    const std::string_view texts[] = {
        "Task 64 of the build work in project 0",
        "AVAVAV To Ty Yo WAWA office affine fluffy",
        "\u05de\u05e9\u05d9\u05de\u05d4 \u05d7\u05d3\u05e9\u05d4 \u05dc\u05d1\u05d3\u05d9\u05e7\u05d4 \u05e9\u05dc \u05d4\u05d1\u05e0\u05d9\u05d9\u05d4",
        "Fix \u05d1\u05d0\u05d2 in the \u0645\u0631\u062d\u0628\u0627 parser 2",
        "T\u00e2che \u2014 \u65e5\u672c\u8a9e  \u00e9\u00e8 fin   de ligne",
    };
    for (std::string_view text : texts)
        for (int64_t w = 0; w <= width(text) + 2; w++) ASSERT_EQ(fit(text, w), every_head(text, w)) << text << " at " << w;
}

// Cuts made ahead, many texts at once, are the ones fit_text makes alone: over texts that fit,
// short and long ones cut a little or to a few characters, kerning and ligatures, right-to-left
// and fallback text, in two faces, at many widths; asked again, fit_text measures nothing.
TEST_F(Text_Fit, CutsMadeAheadAreTheCutsMadeAlone) {
    const std::string long_title = "A long title of the kind agents write, " + std::string(90, 'w') + " and its end";
    const std::string_view texts[] = {
        "Fits",
        "Task 64 of the build work in project 0",
        "AVAVAV To Ty Yo WAWA office affine fluffy",
        "משימה חדשה לבדיקה",
        "Stars ★★★ and 日本語   spaces   ",
        long_title,
        "ab",
        "",
    };
    std::vector<Fit_Ask> asks;
    for (const Face face : {Face::Sans, Face::Sans_Bold})
        for (std::string_view text : texts)
            for (int64_t w : {int64_t(0), int64_t(9), int64_t(40), int64_t(123), int64_t(260), int64_t(900)})
                asks.push_back({face, text, w});
    const auto cuts = [&](ui::Context* ctx) {
        std::vector<std::string> out;
        for (const Fit_Ask& a : asks) out.emplace_back(fit_text(ctx, a.face, Spacing_Size::MD, a.text, a.max_width));
        return out;
    };
    ui_test::Fixture alone;
    const std::vector<std::string> expected = cuts(alone.ui);
    fit_texts_ahead(fixture.ui, Spacing_Size::MD, asks);
    const uint64_t shaped = renderer::shapings_count();
    EXPECT_EQ(cuts(fixture.ui), expected);
    EXPECT_EQ(renderer::shapings_count(), shaped) << "every width and cut was kept ahead";
}

TEST_F(Text_Fit, InTheMiddle) {
    // Wide letters where the cuts fall, so that the ellipsis takes less room than they did.
    const std::string ten = "abcdeWghij";
    ASSERT_LT(body("abcde\u2026ghij"), body(ten));
    EXPECT_EQ(middle(ten, body(ten)), ten);
    EXPECT_EQ(middle(ten, body("abcde\u2026ghij")), "abcde\u2026ghij") << "one removed: five and four";
    EXPECT_EQ(middle("abcdWWghij", body("abcd\u2026ghij")), "abcd\u2026ghij") << "two removed: four and four";
    EXPECT_EQ(middle(ten, 1), "\u2026");
    // Multi-byte characters are kept whole.
    const std::string path = "/h\u00e9me/\u00e9t\u00e9/x";
    const std::string cut = middle(path, body(path) - 1);
    EXPECT_TRUE(base::utf8_valid(cut)) << cut;
}

TEST_F(Text_Fit, PathLabel) {
    const std::string long_path = "/srv/projects/" + std::string(80, 'x') + "/docs/tasks";
    ui::Box* label = nullptr;
    fixture.steps(2, [&](ui::Context* ctx) {
        ui::Panel* row = ui::panel_make(ctx->root, "row", true);
        label = folder_path_make(row, "path", long_path);
    });
    EXPECT_EQ(ui::element_width(label), folder_path_width_max);
    EXPECT_EQ(label->inspect_props.name, long_path);
    EXPECT_EQ(label->inspect_props.role, "text");
    const std::vector<std::string> texts = fixture.texts();
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_TRUE(texts[0].starts_with("/srv/projects/")) << texts[0];
    EXPECT_TRUE(texts[0].ends_with("/docs/tasks")) << texts[0];
    EXPECT_NE(texts[0].find("\u2026"), std::string::npos);
}

// A title cut or wrapped before a fallback font came (the window starts with its own faces
// and adds the desktop's for the characters they lack) is cut and wrapped anew after it, as
// by a renderer that had the fallback from the start: a kept cut of the old widths would
// draw past its card.
TEST_F(Text_Fit, AFallbackAddedLaterCutsAndWrapsAsOneThatHadItFromTheStart) {
    std::string font;
    if (base::read_entire_file("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", &font) != 0)
        GTEST_SKIP() << "no DejaVu Sans";
    const renderer::Fallback_Font fallback{
        .data = {reinterpret_cast<const uint8_t*>(font.data()), font.size()}};
    ui_test::Fixture from_start;
    ASSERT_EQ(renderer::fallbacks_add(from_start.renderer, std::span(&fallback, 1)), 1u);

    const std::string title = "Stars\u2605\u2605\u2605\u2605\u2605\u2605\u2605\u2605\u2605\u2605end";
    const std::string words = "\u2605\u2605 \u2605\u2605\u2605 \u2605 \u2605\u2605\u2605\u2605 \u2605\u2605 \u2605\u2605\u2605";
    const auto cuts = [&](ui::Context* ctx) {
        std::vector<std::string> out;
        for (int64_t w = 20; w < 200; w += 7)
            out.emplace_back(fit_text(ctx, Face::Sans, Spacing_Size::MD, title, w));
        return out;
    };
    const auto lines = [&](ui::Context* ctx) {
        std::vector<std::vector<int64_t>> out;
        for (int64_t w = 20; w < 120; w += 9) {
            std::vector<ui::Text_Line> measured;
            ui::text_lines_measure(ctx, words, ui::Text_Style::Body, w, &measured);
            out.emplace_back();
            for (const ui::Text_Line& line : measured) out.back().push_back(line.end);
        }
        return out;
    };
    const std::vector<std::string> before = cuts(fixture.ui);
    const std::vector<std::vector<int64_t>> wrapped_before = lines(fixture.ui);
    ASSERT_EQ(renderer::fallbacks_add(fixture.renderer, std::span(&fallback, 1)), 1u);
    EXPECT_EQ(cuts(fixture.ui), cuts(from_start.ui));
    EXPECT_EQ(lines(fixture.ui), lines(from_start.ui));
    EXPECT_NE(before, cuts(from_start.ui)) << "the stars measure otherwise with the fallback";
    EXPECT_NE(wrapped_before, lines(from_start.ui));
}

TEST(Status_Toggle, FlipsByClickAndKeysAndGlides) {
    ui_test::Fixture fixture;
    App_State app;
    bool value = false;
    Status_Toggle* toggle = nullptr;
    bool toggled = false, toggled_value = false;
    auto build = [&](ui::Context* ctx) {
        appearance_apply(ctx, app);
        ui::Panel* row = ui::panel_make(ctx->root, "row", true);
        toggle = status_toggle_make(row, "match", "Match palette", &value);
        if (ui::Frame_Event* e = ui::context_event_take(ctx, toggle->id, ui::Frame_Event_Kind::Toggled)) {
            toggled = true;
            toggled_value = e->value;
        }
    };
    fixture.steps(2, build);
    EXPECT_EQ(ui::element_height(toggle), 28);
    EXPECT_EQ(ui::element_width(toggle),
              ui::text_size_styled(fixture.ui, ui::Text_Style::Body, "Match palette").width + 14 + 36);
    EXPECT_EQ(toggle->control.inspect(toggle).role, "checkbox");
    const ui::Rect b = toggle->bounds;
    auto knob_x = [&] {
        int64_t x = -1;
        for (const renderer::Command& c : fixture.commands_of(renderer::Command_Kind::Rounded_Rect))
            if (c.width == 14) x = c.x;
        return x;
    };
    EXPECT_EQ(knob_x(), b.r - 32);

    // A click flips it and reports the new state; the knob slides 14 pixels over 0.14 s.
    fixture.click(b.r - 10, b.t + 14);
    fixture.step(build);
    fixture.step(build);
    EXPECT_TRUE(value);
    EXPECT_TRUE(toggled);
    EXPECT_TRUE(toggled_value);
    EXPECT_GT(knob_x(), b.r - 32);
    EXPECT_LT(knob_x(), b.r - 18);
    fixture.steps(10, build);
    EXPECT_EQ(knob_x(), b.r - 18);
    EXPECT_TRUE(toggle->control.inspect(toggle).checked);
    // The mouse leaves no focus ring.
    EXPECT_TRUE(fixture.commands_of(renderer::Command_Kind::Rounded_Outline).empty());

    // Space on the focused toggle flips it back; focus from the keyboard shows the ring.
    toggled = false;
    fixture.ui->focused_id = toggle->id;
    fixture.ui->focus_from_keyboard = true;
    fixture.key(ui::Key::Space);
    fixture.step(build);
    fixture.step(build);
    EXPECT_FALSE(value);
    EXPECT_TRUE(toggled);
    EXPECT_FALSE(toggled_value);
    EXPECT_EQ(fixture.commands_of(renderer::Command_Kind::Rounded_Outline).size(), 1u);
    // With motion Off the knob jumps.
    fixture.ui->motion_mode = ui::Motion_Mode::Off;
    fixture.key(ui::Key::Enter);
    fixture.step(build);
    fixture.step(build);
    EXPECT_TRUE(value);
    EXPECT_EQ(knob_x(), b.r - 18);
}

bool reveal_ok(void* user, std::string_view path) {
    *static_cast<std::string*>(user) = std::string(path);
    return true;
}
bool reveal_fails(void*, std::string_view) { return false; }

TEST(Path_Reveal, StatusSaysWhatCouldNotBeShown) {
    App_State app;
    std::string here, shown;
    ASSERT_EQ(base::current_folder(&here), 0);
    set_status(app, "old");
    EXPECT_FALSE(path_reveal(app, "notes/plan.md"));
    EXPECT_EQ(app.shell.status_message, "Could not show " + here + "/notes/plan.md");
    app.shell.reveal_path = reveal_fails;
    EXPECT_FALSE(path_reveal(app, "/srv/x"));
    EXPECT_EQ(app.shell.status_message, "Could not show /srv/x");
    app.shell.reveal_path = reveal_ok;
    app.shell.reveal_user = &shown;
    EXPECT_TRUE(path_reveal(app, "notes"));
    EXPECT_EQ(shown, here + "/notes");
    EXPECT_EQ(app.shell.status_message, "");
}

TEST(Date_Text, FormatsAndForms) {
    struct Case {
        std::string_view text;
        Date_Format format;
        Date_Form form;
        std::string_view expected;
    };
    using F = Date_Format;
    using D = Date_Form;
    const Case cases[] = {
        {"2025-03-07", F::European, D::Full, "7 Mar 2025"},
        {"2025-03-07", F::European, D::Short, "7 Mar"},
        {"2025-03-07", F::European, D::Day, "Fri 7 Mar"},
        {"2025-03-07", F::US, D::Full, "Mar 7, 2025"},
        {"2025-03-07", F::US, D::Short, "Mar 7"},
        {"2025-03-07", F::US, D::Day, "Fri, Mar 7"},
        {"2025-03-07", F::ISO, D::Full, "2025-03-07"},
        {"2025-03-07", F::ISO, D::Short, "2025-03-07"},
        {"2025-03-07", F::ISO, D::Day, "Fri 2025-03-07"},
        {"2025-03-07T10:00:00Z", F::European, D::Full, "7 Mar 2025"},
        {"2024-02-29", F::US, D::Day, "Thu, Feb 29"},
        {"1970-01-01", F::European, D::Day, "Thu 1 Jan"},
        {"1969-12-28", F::European, D::Day, "Sun 28 Dec"},
        {"2025-12-31", F::European, D(7), "31 Dec 2025"},
        {"2025-3-7", F::European, D::Full, "2025-3-7"},
        {"2025-02-30", F::European, D::Full, "2025-02-30"},
        {"Yesterday", F::US, D::Full, "Yesterday"},
        {"", F::ISO, D::Full, ""},
        {"2025-03-07", F(9), D::Full, "2025-03-07"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(date_text(c.text, c.format, c.form), c.expected) << c.text << " " << int(c.format);
    EXPECT_EQ(task_count_text(1), "1 task");
    EXPECT_EQ(task_count_text(0), "0 tasks");
    EXPECT_EQ(task_count_text(12), "12 tasks");
}

// The index of the fixture project's task of the title.
int64_t task_titled(const App_State& app, std::string_view title) {
    const auto& tasks = app.store.snapshot.projects[0].tasks;
    for (size_t t = 0; t < tasks.size(); t++)
        if (tasks[t].fields.title == title) return int64_t(t);
    return -1;
}

// Each way a task reaches the window - picked for the user, chosen in the search palette,
// opened from Home - opens it in the board's task dialog in a window narrower than
// pick_narrow_width, and in the List at that width.
TEST(Narrow_Window, EveryWayToATaskTurnsAtTheBreakpoint) {
    using Open = void (*)(shell_test::Shell& s, ui::Context& ctx, int64_t first);
    struct Way {
        const char* name;
        Open open;
    };
    const Way ways[] = {
        {"pick for me", [](shell_test::Shell& s, ui::Context& ctx, int64_t) {
             s.app.store.selected_task = task_titled(s.app, "Second");  // "First" is left to pick
             ASSERT_TRUE(pick_for_me(ctx, s.app, [] { return uint64_t(0); }));
         }},
        {"the search palette's choice", [](shell_test::Shell& s, ui::Context& ctx, int64_t first) {
             search_choose(s.app, {0, first, true, -1}, "first", ui::rect_width(ctx.viewport));
         }},
        {"Home's open", [](shell_test::Shell& s, ui::Context& ctx, int64_t first) {
             s.app.views.view_mode = View_Mode::Home;
             home_open_task(&ctx, s.app, 0, first);
         }},
    };
    for (const Way& way : ways)
        for (const int64_t width : {pick_narrow_width - 1, pick_narrow_width}) {
            SCOPED_TRACE(testing::Message() << way.name << " at " << width);
            shell_test::Shell s;
            s.discover();
            ASSERT_EQ(s.app.store.selected_project, 0);
            const int64_t first = task_titled(s.app, "First");
            ASSERT_GE(first, 0);
            ui::Context ctx;
            ctx.viewport = {0, width, 0, 760};
            way.open(s, ctx, first);
            EXPECT_EQ(s.app.store.selected_task, first);
            EXPECT_EQ(s.app.views.board.open_path.empty(), width >= pick_narrow_width);
        }
}

}  // namespace
