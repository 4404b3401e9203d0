// tests/varnel/views/row_text_test.cpp: the texts of task rows, cards and the reader, painted in
// real builds of the window: no two texts of one row or card lie over each other - the List's
// rows and closed cards, the board's cards, Home's cards and rows, the Plan's cards, the reader's
// title row and the Timeline's hover card - over tasks with every caption part, at window widths
// from the narrowest the shell allows, in every value colour mode; and a value reads on its own
// fill (its pill, or the surface under it) in every mode and both looks.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "base/format.h"
#include "base/fs.h"
#include "platform/placement.h"
#include "renderer/renderer.h"
#include "renderer/surface.h"
#include "tests/varnel/shell/shell_fixture.h"
#include "ui/context.h"
#include "ui/paint.h"
#include "varnel/overview/home_rows.h"
#include "varnel/overview/timeline_chart.h"
#include "varnel/prefs/appearance.h"
#include "varnel/prefs/palette.h"
#include "varnel/prefs/value_colors.h"
#include "varnel/shell/app_build.h"
#include "varnel/store/dates.h"

namespace {

using namespace varnel;
using store_tree::task_text;

struct Text_Box {
    std::string text;
    ui::Rect box;
};

// The glyph runs of a frame as the boxes they cover on screen: pen position and measured width,
// the font's line from its ascent, cut by the command's clip.
std::vector<Text_Box> text_boxes(renderer::Context* r, const renderer::Frame& frame) {
    std::vector<Text_Box> out;
    for (const renderer::Command& c : frame.prepared.commands) {
        if (c.kind != renderer::Command_Kind::Glyph_Run || c.text.empty()) continue;
        const renderer::Font_Choice font = renderer::font_for(r, renderer::Face(c.font_asset_id - 1), c.font_size);
        const int64_t ascent = font.font ? font.font->ascent : c.height;
        const int64_t dx = int64_t(c.offset_x), dy = int64_t(c.offset_y);
        ui::Rect box{c.x + dx, c.x + dx + c.width, c.y + dy - ascent, c.y + dy - ascent + c.height};
        if (c.has_clip) box = ui::rect_intersect(box, {c.clip_x, c.clip_x + c.clip_width, c.clip_y, c.clip_y + c.clip_height});
        if (!ui::rect_empty(box)) out.push_back({std::string(c.text), box});
    }
    return out;
}

// What one paint draws, as text boxes.
std::vector<Text_Box> painted(ui::Context* ctx, const std::function<void(ui::Painter*)>& paint) {
    renderer::Frame frame;
    ui::Painter p;
    p.renderer = ctx->renderer;
    p.frame = &frame;
    p.theme = &ctx->theme;
    p.clip = ctx->viewport;
    p.ctx = ctx;
    paint(&p);
    std::vector<Text_Box> boxes = text_boxes(ctx->renderer, frame);
    renderer::frame_destroy(&frame);
    return boxes;
}

// The pairs of texts on one line (their boxes share more than half the lower one's height)
// whose boxes cross, as "a" over "b" lines; empty when none do.
std::string overlaps(const std::vector<Text_Box>& texts) {
    std::string out;
    for (size_t i = 0; i < texts.size(); i++)
        for (size_t j = i + 1; j < texts.size(); j++) {
            const ui::Rect a = texts[i].box, b = texts[j].box;
            const int64_t across = std::min(a.r, b.r) - std::max(a.l, b.l);
            const int64_t down = std::min(a.b, b.b) - std::max(a.t, b.t);
            if (across > 0 && down * 2 > std::min(ui::rect_height(a), ui::rect_height(b)))
                out += base::format("\"%s\" [%lld, %lld) over \"%s\" [%lld, %lld)\n", texts[i].text.c_str(),
                                    (long long)a.l, (long long)a.r, texts[j].text.c_str(), (long long)b.l, (long long)b.r);
        }
    return out;
}

// A straight-alpha colour laid over an opaque one.
ui::Color over(ui::Color top, float alpha, ui::Color below) {
    const float a = float(ui::color_alpha(top)) / 255.0f * alpha;
    const auto mix = [&](int shift) {
        const float t = float((top >> shift) & 0xFF), b = float((below >> shift) & 0xFF);
        return uint32_t(std::lround(b + (t - b) * a)) << shift;
    };
    return 0xFF000000u | mix(16) | mix(8) | mix(0);
}

// The colour a fill command gives the point, before the command's alpha; false when the
// command does not cover it (corners counted as covered) or fills nothing.
bool fill_at(const renderer::Command& c, float x, float y, ui::Color* out) {
    using K = renderer::Command_Kind;
    if (c.kind != K::Solid_Rect && c.kind != K::Rounded_Rect && c.kind != K::Linear_Gradient &&
        c.kind != K::Radial_Gradient)
        return false;
    if (x < float(c.x) || x >= float(c.x + c.width) || y < float(c.y) || y >= float(c.y + c.height)) return false;
    if (c.has_clip && (x < float(c.clip_x) || x >= float(c.clip_x + c.clip_width) || y < float(c.clip_y) ||
                       y >= float(c.clip_y + c.clip_height)))
        return false;
    float t = -1;
    if (c.kind == K::Linear_Gradient) {
        const float dx = float(c.x2 - c.x), dy = float(c.y2 - c.y), length = dx * dx + dy * dy;
        t = length > 0 ? std::clamp(((x - float(c.x)) * dx + (y - float(c.y)) * dy) / length, 0.0f, 1.0f) : 0;
    } else if (c.kind == K::Radial_Gradient) {
        const float cx = c.line_width > 0 ? c.line_start.x : float(c.x) + float(c.width) / 2;
        const float cy = c.line_width > 0 ? c.line_start.y : float(c.y) + float(c.height) / 2;
        const float r = c.line_width > 0 ? c.line_width : float(std::max(c.width, c.height)) / 2;
        t = r > 0 ? std::min(std::hypot(x - cx, y - cy) / r, 1.0f) : 0;
    }
    *out = t < 0 ? c.primary_color : ui::color_blend(c.primary_color, c.secondary_color, t);
    return true;
}

// Each glyph run whose text is one of `values`, with the contrast of its colour to what lies
// under its middle: the fills painted before it there, laid one over another.
// Whether the text is values alone, joined by " · " or ", " as the painters join them.
bool all_values(std::string_view text, const std::vector<std::string>& values) {
    while (!text.empty()) {
        size_t end = std::min(text.find(" \u00b7 "), text.find(", "));
        const std::string_view part = text.substr(0, end);
        if (std::find(values.begin(), values.end(), part) == values.end()) return false;
        if (end == std::string_view::npos) return true;
        text.remove_prefix(end + (text.substr(end).starts_with(", ") ? 2 : std::string_view(" \u00b7 ").size()));
    }
    return false;
}

struct Read {
    std::string text;
    float contrast;
};
std::vector<Read> value_contrasts(const renderer::Frame& frame, const std::vector<std::string>& values,
                                  const std::vector<ui::Rect>& within) {
    std::vector<Read> out;
    const auto& commands = frame.prepared.commands;
    for (size_t i = 0; i < commands.size(); i++) {
        const renderer::Command& g = commands[i];
        if (g.kind != renderer::Command_Kind::Glyph_Run) continue;
        if (!all_values(g.text, values)) continue;
        const float x = float(g.x) + float(g.width) / 2, y = float(g.y) - float(g.height) / 4;
        if (std::none_of(within.begin(), within.end(), [&](ui::Rect r) { return ui::rect_contains(r, int64_t(x), int64_t(y)); }))
            continue;
        ui::Color under = 0xFF000000;
        for (size_t j = 0; j < i; j++) {
            ui::Color fill = 0;
            if (fill_at(commands[j], x, y, &fill)) under = over(fill, commands[j].alpha, under);
        }
        out.push_back({std::string(g.text), ui::color_contrast(over(g.primary_color, g.alpha, under), under)});
    }
    return out;
}


std::string ago(int64_t days) { return date_add_days(date_today(), -days); }

// Tasks that between them carry every part a row or card shows: a running task with its branch,
// one that waits (on a missing id too) and has a branch, one that can start and unblocks, a goal
// with progress, closed cards with an area and a branch, a header that is not JSON, and a long
// id, title, area and branch.
struct Rows : ::testing::Test {
    shell_test::Shell s{false};
    const std::string folder = "projects/api/docs/tasks/";

    void SetUp() override {
        const std::string started = ", \"started\": \"" + ago(4) + "\"";
        const auto file = [&](std::string_view name, const std::string& text) { s.tree.file(folder + std::string(name), text); };
        file("0010-running.md", task_text(10, "Fix the job system race under heavy load", "in-progress",
                                       ", \"hardness\": \"medium\", \"area\": \"core\", \"branch\": \"fix/job-system-race\", "
                                       "\"running\": \"2025-01-01T00:00:00Z\"" + started));
        file("0011-waits.md", task_text(11, "Stream long music tracks from disk", "ready",
                                     ", \"hardness\": \"hard\", \"area\": \"rendering-pipeline\", \"branch\": "
                                     "\"feat/streaming\", \"blocked_by\": [10, 99], \"tags\": [\"streaming\", \"audio\"]" + started));
        file("0012-ready.md", task_text(12, "Profiler markers", "ready", ", \"hardness\": \"easy\", \"area\": \"ui\""));
        file("0013-after.md", task_text(13, "Motion vectors pass", "proposed",
                                     ", \"hardness\": \"medium\", \"area\": \"platform-integration\", \"blocked_by\": [12]"));
        file("0020-launch.md", task_text(20, "Launch the public beta", "in-progress", ", \"area\": \"release\""));
        file("0020-launch/0021-page.md", task_text(21, "Landing page", "done", ", \"finished\": \"" + ago(1) + "\"" + started));
        file("0020-launch/0022-copy.md", task_text(22, "Copy for the launch mail", "ready",
                                                ", \"running\": \"2025-01-01T00:00:00Z\", \"branch\": \"feat/mail\""));
        file("0015-closed.md", task_text(15, "Compiler cache and unity builds in CI", "done",
                                      ", \"hardness\": \"easy\", \"area\": \"core\", \"branch\": \"fix/job-system-race\", "
                                      "\"finished\": \"" + ago(1) + "\"" + started));
        file("0016-canceled.md", task_text(16, "Decide on coupon stacking rules", "canceled",
                                        ", \"area\": \"checkout-and-payments\", \"branch\": \"feat/coupons\", \"finished\": \"" +
                                            ago(2) + "\"" + started));
        file("0017-broken.md", store_tree::task(R"("id": 17, "title": "Broken",, )"));
        file("0018-long.md", task_text(123456, "Reserve stock when checkout starts and release it on a timeout", "in-progress",
                                    ", \"hardness\": \"medium\", \"area\": \"observability-and-metrics\", \"branch\": "
                                    "\"feature/a-very-long-branch-name-for-the-reservation-work\", \"blocked_by\": [99]" +
                                        started));
        s.discover();
        s.app.overview.plan.project = "api";
        s.app.overview.plan.ids = {10, 11, 12, 13, 123456};
    }

    ui::Context* ctx() { return &s.runner->ui; }
    void build(int64_t width, std::vector<ui::Input_Event> input = {}) {
        // Tall enough that the List builds its closed cards too.
        app_build(ctx(), s.app, {0, width, 0, 1400}, std::move(input));
    }
    std::vector<ui::Element*> elements(std::string_view struct_name) {
        std::vector<ui::Element*> out;
        ctx()->id_table.for_each([&](uint64_t, ui::Element*& e) {
            if (e && e->struct_name == struct_name && !ui::rect_empty(e->bounds)) out.push_back(e);
        });
        return out;
    }
    // Each element of the kinds painted alone; what overlaps, by element.
    std::string check(std::initializer_list<std::string_view> kinds, std::map<std::string, int>* seen) {
        std::string out;
        for (std::string_view kind : kinds)
            for (ui::Element* e : elements(kind)) {
                (*seen)[std::string(kind)]++;
                const std::string found = overlaps(painted(ctx(), [&](ui::Painter* p) { ui::element_paint(e, p); }));
                if (!found.empty()) out += base::format("%.*s %lld wide:\n", int(kind.size()), kind.data(),
                                                        (long long)ui::rect_width(e->bounds)) + found;
            }
        return out;
    }
};

constexpr int64_t widths[] = {native_min_width, 900, 1100, 1280, 1700};

TEST_F(Rows, NoTwoTextsOfARowOrCardLieOverEachOther) {
    std::map<std::string, int> seen;
    for (Value_Colors mode : {Value_Colors::Off, Value_Colors::Text, Value_Colors::Pills}) {
        s.app.settings.value_colors = mode;
        for (View_Mode view : {View_Mode::List, View_Mode::Board, View_Mode::Home, View_Mode::Plan}) {
            s.app.views.view_mode = view;
            for (int64_t width : widths) {
                for (int i = 0; i < 3; i++) build(width);
                const std::string found = check({"Task_Row", "Board_Card", "Home_Card", "Home_Event_Row",
                                                 "Home_Project_Row", "Title_Row"},
                                                &seen);
                EXPECT_EQ(found, "") << "view " << int(view) << ", value colours " << int(mode) << ", window "
                                     << width << " wide";
            }
        }
    }
    for (std::string_view kind : {"Task_Row", "Board_Card", "Home_Card", "Home_Event_Row", "Home_Project_Row", "Title_Row"})
        EXPECT_GT(seen[std::string(kind)], 0) << kind << " was never checked";
}

// A value's text against its own fill: the pill under it, or the surface it is written on.
TEST_F(Rows, ValuesReadOnTheirOwnFillInEveryModeAndLook) {
    const std::vector<std::string> values = {"medium", "hard", "easy", "core", "ui", "rendering-pipeline",
                                             "platform-integration", "streaming", "audio", "release"};
    s.app.views.view_mode = View_Mode::List;
    s.app.settings.appearance.follow_system = false;
    const Project& project = s.app.store.snapshot.projects[0];
    for (size_t t = 0; t < project.tasks.size(); t++)
        if (project.tasks[t].fields.id == 11) s.app.store.selected_task = int64_t(t);
    for (ui::System_Appearance look : {ui::System_Appearance::Light, ui::System_Appearance::Dark})
        for (Value_Colors mode : {Value_Colors::Off, Value_Colors::Text, Value_Colors::Pills}) {
            s.app.settings.appearance.manual_appearance = look;
            s.app.settings.value_colors = mode;
            for (int i = 0; i < 3; i++) build(1280);
            std::vector<ui::Rect> reader, rows;
            for (ui::Element* e : elements("Markdown_Property")) reader.push_back(e->bounds);
            for (ui::Element* e : elements("Task_Row")) rows.push_back(e->bounds);
            ASSERT_FALSE(reader.empty());
            renderer::Frame frame;
            ui::Painter p{ctx()->renderer, &frame, &ctx()->theme, ctx()->viewport, ctx()};
            ui::element_paint(ctx()->root, &p);
            for (const auto& [place, within] : {std::pair{"reader", reader}, std::pair{"rows", rows}}) {
                const std::vector<Read> reads = value_contrasts(frame, values, within);
                EXPECT_GE(reads.size(), 3u) << place;
                for (const Read& r : reads)
                    EXPECT_GE(r.contrast, 4.5f) << place << " \"" << r.text << "\", " << (look == ui::System_Appearance::Dark ? "dark" : "light")
                                                << " look, value colours " << int(mode);
            }
            renderer::frame_destroy(&frame);
        }
}

// The board's cards draw hardness and area as every other view does: plain and muted with value
// colours off, each in its own value colour as text, or on a pill of it with the surface's ink.
TEST_F(Rows, BoardCardsPaintTheirValuesInTheirColours) {
    const std::vector<std::string> values = {"medium", "hard", "easy", "core", "ui", "rendering-pipeline",
                                             "platform-integration", "release", "observability-and-metrics"};
    s.app.views.view_mode = View_Mode::Board;
    for (Value_Colors mode : {Value_Colors::Off, Value_Colors::Text, Value_Colors::Pills}) {
        SCOPED_TRACE(int(mode));
        s.app.settings.value_colors = mode;
        for (int i = 0; i < 3; i++) build(1700);
        std::vector<ui::Rect> cards;
        for (ui::Element* e : elements("Board_Card")) cards.push_back(e->bounds);
        ASSERT_FALSE(cards.empty());
        renderer::Frame frame;
        ui::Painter p{ctx()->renderer, &frame, &ctx()->theme, ctx()->viewport, ctx()};
        ui::element_paint(ctx()->root, &p);
        const auto& commands = frame.prepared.commands;
        int64_t seen = 0;
        for (size_t i = 0; i < commands.size(); i++) {
            const renderer::Command& g = commands[i];
            if (g.kind != renderer::Command_Kind::Glyph_Run || !all_values(g.text, values)) continue;
            const int64_t x = g.x + g.width / 2, y = g.y - g.height / 4;
            if (std::none_of(cards.begin(), cards.end(), [&](ui::Rect r) { return ui::rect_contains(r, x, y); }))
                continue;
            seen++;
            const std::string text(g.text);
            if (mode == Value_Colors::Off) {
                EXPECT_EQ(g.primary_color, aurora.muted) << text;
                continue;
            }
            ASSERT_TRUE(std::find(values.begin(), values.end(), text) != values.end()) << "one value a run: " << text;
            const ui::Color own = value_color(text, aurora.surface);
            if (mode == Value_Colors::Text) {
                EXPECT_EQ(g.primary_color, own) << text;
                continue;
            }
            EXPECT_EQ(g.primary_color, aurora.surface) << text;
            bool pill = false;
            for (size_t j = 0; j < i; j++) {
                ui::Color fill = 0;
                pill = pill || (fill_at(commands[j], float(x), float(y), &fill) && fill == own);
            }
            EXPECT_TRUE(pill) << text << " stands on no pill of its colour";
        }
        EXPECT_GE(seen, 3) << "values painted on the cards";
        renderer::frame_destroy(&frame);
        for (int i = 0; i < 3; i++) s.frame(1700, 900);
        EXPECT_EQ(renderer::surface_save_bmp(
                      s.runner->surface,
                      base::format(VARNEL_TEST_OUTPUT "/board-values-%d.bmp", int(mode)).c_str()),
                  0);
    }
}

// A task file that could not be read and one whose header is not JSON say which it is, on the
// List's row and on the board's card alike.
TEST(Row_Errors, RowsAndCardsSayWhichReadErrorATaskHas) {
    struct Case {
        const char* file;
        const char* caption;
        std::function<void(const std::string& path)> make;
    };
    const Case cases[] = {
        {"0001-json.md", "frontmatter is not valid JSON",
         [](const std::string& path) { ASSERT_TRUE(base::write_entire_file(path, store_tree::task(R"("id": 1,, )")) == 0); }},
        {"0002-bare.md", "no frontmatter", [](const std::string& path) { ASSERT_TRUE(base::write_entire_file(path, "Body.\n") == 0); }},
        {"0003-big.md", "file over 16 MiB",
         [](const std::string& path) {
             ASSERT_TRUE(base::write_entire_file(path, "---\n") == 0);
             ASSERT_EQ(::truncate(path.c_str(), off_t(task_file_limit) + 1), 0);
         }},
        {"0004-locked.md", "unreadable file: permission denied",
         [](const std::string& path) {
             ASSERT_TRUE(base::write_entire_file(path, store_tree::task(R"("id": 4)", "")) == 0);
             ASSERT_EQ(::chmod(path.c_str(), 0), 0);
         }},
    };
    // The superuser reads any file: the store's own text for that error stands in for it.
    const bool permissions_hold = ::geteuid() != 0;
    EXPECT_EQ(task_error_caption(task_read_error(EACCES)), "unreadable file: permission denied");

    shell_test::Shell s(false);
    const std::string folder = s.tree.path("projects/api/docs/tasks/");
    s.tree.folder("projects/api/docs/tasks");
    for (const Case& c : cases) c.make(folder + c.file);
    s.discover();
    s.app.views.board.width = Board_Width::Wide;
    ui::Context* ctx = &s.runner->ui;
    for (View_Mode view : {View_Mode::List, View_Mode::Board}) {
        s.app.views.view_mode = view;
        for (int i = 0; i < 3; i++) app_build(ctx, s.app, {0, 1700, 0, 760}, {});
        const std::string_view kind = view == View_Mode::List ? "Task_Row" : "Board_Card";
        for (const Case& c : cases) {
            if (!permissions_hold && std::string_view(c.file) == "0004-locked.md") continue;
            const std::string label = task_label(std::atoi(c.file), task_display_title({}, c.file));
            bool found = false;
            ctx->id_table.for_each([&](uint64_t, ui::Element*& e) {
                if (!e || e->struct_name != kind) return;
                if ((e->control.inspect ? e->control.inspect(e).name : e->inspect_name) != label) return;
                found = true;
                // The caption, or its start cut with "…" where the card is narrow.
                const std::string_view caption = c.caption;
                std::string shown;
                bool says = false;
                for (const Text_Box& t : painted(ctx, [&](ui::Painter* p) { ui::element_paint(e, p); })) {
                    shown += "[" + t.text + "]";
                    std::string_view text = t.text;
                    if (text.ends_with("\u2026")) text.remove_suffix(std::string_view("\u2026").size());
                    says = says || (text.size() >= 8 && caption.starts_with(text) && (text == caption || t.text != text));
                }
                EXPECT_TRUE(says) << kind << " " << c.file << ": " << shown;
            });
            EXPECT_TRUE(found) << kind << " " << c.file;
        }
    }
}

// A project whose folders could not be read is marked on Home's projects table, also when
// nothing of it could be read.
TEST(Row_Errors, HomeMarksAProjectWhoseFoldersCouldNotBeRead) {
    shell_test::Shell s(false);
    s.tree.file("projects/api/docs/tasks/0001-a.md", task_text(1, "A", "ready"));
    s.tree.file("projects/shop/docs/tasks/0001-b.md", task_text(1, "B", "ready"));
    s.tree.folder("projects/vault/docs/tasks");
    s.discover();
    // The store's own texts, as a folder without the permission to read it leaves them.
    std::map<std::string, bool> unreadable = {{"api", false}, {"shop", true}, {"vault", true}};
    for (Project& p : s.app.store.snapshot.projects)
        if (unreadable[p.name]) p.error = "Could not read " + p.path + "/docs/tasks/archive: Permission_Denied";
    s.app.views.view_mode = View_Mode::Home;
    ui::Context* ctx = &s.runner->ui;
    for (int i = 0; i < 3; i++) app_build(ctx, s.app, {0, 1280, 0, 2400}, {});
    std::map<std::string, bool> marked;
    ctx->id_table.for_each([&](uint64_t, ui::Element*& e) {
        if (!e || e->struct_name != "Home_Project_Row" || static_cast<Home_Project_Row*>(e)->header) return;
        bool mark = false;
        for (const Text_Box& t : painted(ctx, [&](ui::Painter* p) { ui::element_paint(e, p); })) mark = mark || t.text == "unreadable";
        marked[std::string(static_cast<Home_Project_Row*>(e)->name)] = mark;
    });
    EXPECT_EQ(marked, unreadable);
}

// The card of a hovered bar: project, id and area on its first line, then the title and dates.
TEST_F(Rows, TheTimelineHoverCardKeepsItsTextsApart) {
    s.app.views.view_mode = View_Mode::Timeline;
    int cards = 0;
    for (int64_t width : widths) {
        for (int i = 0; i < 3; i++) build(width);
        for (ui::Element* e : elements("Timeline_Chart")) {
            auto* chart = static_cast<Timeline_Chart*>(e);
            // The bar of the long task: its card has the widest first line.
            ui::Point at{};
            for (int64_t y = e->bounds.t + timeline_header_height; y < e->bounds.b && at.x == 0; y += 2)
                for (int64_t x = e->bounds.l + timeline_label_width; x < e->bounds.r && at.x == 0; x += 3) {
                    Timeline_Bar bar;
                    ui::Rect r;
                    if (timeline_bar_at(*chart->timeline, chart->lane, e->bounds, x, y, &bar, &r) && bar.id == 123456)
                        at = {x, y};
                }
            if (at.x == 0) continue;
            ui::Input_Event move;
            move.kind = ui::Input_Event_Kind::Pointer_Move;
            move.position = at;
            build(width, {move});
            build(width);
            ui::Element* column = e->parent;
            while (column && !column->control.paint_post) column = column->parent;
            ASSERT_NE(column, nullptr);
            const std::vector<Text_Box> texts = painted(ctx(), [&](ui::Painter* p) { timeline_popup_paint(column, p); });
            ASSERT_FALSE(texts.empty()) << "no hover card at " << width;
            cards++;
            EXPECT_EQ(overlaps(texts), "") << "window " << width << " wide";
            break;
        }
    }
    EXPECT_EQ(cards, int(std::size(widths)));
}

}  // namespace
