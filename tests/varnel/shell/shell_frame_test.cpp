// tests/varnel/shell/shell_frame_test.cpp: the frame driver and its render step against a fake
// platform: the end of the run, the waits, titles and cursors, dropped folders, the folder
// choosers, the hidden window, the folder watch against outside and own writes, the surface
// and what is presented, input that arrives during a frame, the statistics with their
// history and log, the quiet frames that keep the last picture, and the glows made ahead.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <ctime>

#include "base/fs.h"
#include "ui/frame_log.h"
#include "ui/motion.h"
#include "tests/varnel/shell/shell_fixture.h"
#include "varnel/shell/app_frame.h"
#include "varnel/shell/app_input.h"
#include "varnel/shell/frame_render.h"
#include "varnel/store/task_write.h"
#include "varnel/store/watch.h"
#include "varnel/views/select.h"
#include "varnel/views/store_requests.h"
#include "varnel/views/view.h"

namespace {

using namespace varnel;
using shell_test::Shell;

TEST(Frame, WaitFollowsAnimationPlacementAndCaret) {
    struct Case {
        const char* name;
        bool viewable, animating;
        int64_t frame_ms, placement_ms, caret_ms;
        int32_t wait;
    };
    const Case cases[] = {
        {"animating, 3 ms frame", true, true, 3, -1, -1, 13},
        {"animating, 20 ms frame", true, true, 20, -1, -1, 1},
        {"animating ignores the timers", true, true, 0, 5, 2, 16},
        {"idle", true, false, 3, -1, -1, 750},
        {"placement first", true, false, 0, 120, 300, 120},
        {"caret first", true, false, 0, -1, 300, 300},
        {"hidden never paces", false, true, 0, -1, -1, 750},
        {"hidden still saves", false, true, 0, 90, -1, 90},
    };
    for (const auto& c : cases)
        EXPECT_EQ(frame_wait_ms(c.viewable, c.animating, c.frame_ms, c.placement_ms, c.caret_ms), c.wait) << c.name;
}

TEST(Frame, AClosedWindowEndsTheLoopWithoutTouchingAnything) {
    Shell s;
    s.discover();
    s.app.store.snapshot.projects[0].error = "kept";
    s.tree.file("projects/api/docs/tasks/0003-third.md", shell_test::task_text(3, "Third", "ready"));
    s.runner->running = false;
    EXPECT_EQ(s.frame(), frame_end_loop);
    EXPECT_EQ(s.app.store.snapshot.projects[0].error, "kept");  // no reload
    EXPECT_TRUE(s.recorder.presents.empty());
    EXPECT_TRUE(s.recorder.titles.empty());

    Shell q;
    q.app.shell.quit_requested = true;
    EXPECT_EQ(q.frame(), frame_end_loop);
}

TEST(Frame, TitleAndCursorGoToTheWindowOnlyWhenTheyChange) {
    Shell s(false);
    s.discover();
    EXPECT_EQ(s.frame(), frame_idle_ms);
    s.frame();
    EXPECT_EQ(s.recorder.titles, (std::vector<std::string>{"Varnel"}));
    EXPECT_TRUE(s.recorder.cursors.empty());  // the arrow is what the window starts with

    Project api;
    api.name = "api";
    s.app.store.snapshot.projects.push_back(api);
    s.app.store.selected_project = 0;
    s.frame();
    s.frame();
    EXPECT_EQ(s.recorder.titles, (std::vector<std::string>{"Varnel", "Varnel - api"}));
}

TEST(Frame, ThePlacementIsSavedOnceTheWindowSettles) {
    Shell s;
    s.app.settings.preferences_path = s.tree.path("settings.json");
    s.discover();
    Native_Window_Info info = Shell::info(1300, 800);
    info.has_position = true;
    info.x = 70;
    info.y = 80;
    info.restore_width = 1200;  // the normal size of a maximised window
    info.restore_height = 700;
    info.maximized = true;
    EXPECT_EQ(app_frame(s.runner, &info), 401);
    EXPECT_FALSE(base::path_exists(s.app.settings.preferences_path));
    s.recorder.clock_ns += 500'000'000;
    EXPECT_EQ(app_frame(s.runner, &info), frame_idle_ms);
    std::string text = s.tree.read("settings.json");
    EXPECT_NE(text.find("\"window_x\": 70"), std::string::npos) << text;
    EXPECT_NE(text.find("\"window_width\": 1200"), std::string::npos);
    EXPECT_NE(text.find("\"window_maximized\": true"), std::string::npos);

    // A window restored to less than 64 pixels a side is not noted.
    info.restore_width = 63;
    EXPECT_EQ(app_frame(s.runner, &info), frame_idle_ms);
    EXPECT_EQ(s.app.settings.window_placement.width, 1200);
}

TEST(Frame, DroppedFoldersBecomeRootsAndOtherPathsAreIgnored) {
    Shell s;
    s.discover();
    s.tree.folder("more");
    s.tree.folder("other");
    s.tree.file("note.txt", "x");
    s.runner->drops = {s.tree.path("more"), s.tree.path("note.txt"), s.tree.path("missing"), s.tree.path("other"),
                       s.tree.path("more"), s.tree.path("projects")};
    s.frame();
    EXPECT_TRUE(s.runner->drops.empty());
    ASSERT_EQ(s.app.store.discovery_roots.size(), 3u);
    EXPECT_EQ(s.app.store.discovery_roots[1].path, s.tree.path("more"));
    EXPECT_EQ(s.app.store.discovery_roots[2].path, s.tree.path("other"));
    EXPECT_NE(s.app.shell.status_message.find("is already in the list"), std::string::npos) << s.app.shell.status_message;
}

TEST(Frame, FolderChoosersRunAfterThePresentAndEndTheFrame) {
    struct Case {
        const char* name;
        bool replace;
        std::string answer;
        std::vector<std::string> roots;  // relative to the tree
    };
    const Case cases[] = {
        {"add keeps the roots", false, "more", {"projects", "more"}},
        {"choose replaces them", true, "more", {"more"}},
        {"cancelled adds nothing", false, "", {"projects"}},
        {"cancelled replaces nothing", true, "", {"projects"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Shell s;
        s.tree.folder("more");
        s.discover();
        s.recorder.chooser_answer = c.answer.empty() ? "" : s.tree.path(c.answer);
        s.app.shell.folder_choice_pending = true;
        s.app.shell.folder_choice_replace = c.replace;
        s.recorder.during_frame = [&] {
            Native_Event e = {};
            e.kind = Native_Event_Kind::Pointer_Move;
            app_input(s.runner, &e);  // arrives while the chooser's frame runs
        };
        EXPECT_EQ(s.frame(), 0);
        EXPECT_TRUE(s.runner->input.empty());
        EXPECT_EQ(s.recorder.pixel_presents(), 1);
        EXPECT_TRUE(s.recorder.titles.empty());  // the next frame sets it
        ASSERT_EQ(s.recorder.chooser_titles.size(), 1u);
        EXPECT_EQ(s.recorder.chooser_titles[0], c.replace ? "Choose a project folder" : "Add a project folder");
        EXPECT_EQ(s.recorder.chooser_starts[0], s.tree.path("projects"));
        std::vector<std::string> roots;
        for (const auto& r : s.app.store.discovery_roots) roots.push_back(r.path);
        std::vector<std::string> expected;
        for (const auto& r : c.roots) expected.push_back(s.tree.path(r));
        EXPECT_EQ(roots, expected);
        EXPECT_FALSE(s.app.shell.folder_choice_pending);
    }

    Shell skills;
    skills.app.skills.choice = 6;
    skills.app.skills.folder_return_choice = 2;
    skills.app.skills.folder_pending = true;
    EXPECT_EQ(skills.frame(), 0);
    EXPECT_EQ(skills.recorder.chooser_titles, (std::vector<std::string>{"Choose a skills folder"}));
    EXPECT_EQ(skills.app.skills.choice, 2);
}

TEST(Frame, AHiddenWindowFinishesMotionAndHoldsNoPace) {
    Shell s;
    s.discover();
    s.frame();
    uint64_t id = 12345;
    ui::motion_start(&s.runner->ui, id, 0, 1, 10.0f, ui::Motion_Curve::Linear);
    EXPECT_EQ(s.frame(1280, 760, false), frame_idle_ms);
    EXPECT_TRUE(s.app.views.moves.hidden);
    EXPECT_TRUE(s.runner->ui.motion_hidden);
    ui::Motion_Track* track = s.runner->ui.motion_tracks.find(id);
    ASSERT_NE(track, nullptr);
    EXPECT_EQ(track->value, 1.0f);
    s.frame();
    EXPECT_FALSE(s.app.views.moves.hidden);
    EXPECT_FALSE(s.runner->ui.motion_hidden);
}

TEST(Frame, OutsideChangesReloadAndOwnWritesDoNot) {
    Shell s;
    s.discover();
    s.frame();
    auto title_of = [&](int64_t id) {
        for (const Task& t : s.app.store.snapshot.projects.at(0).tasks)
            if (t.fields.id == id) return t.fields.title.str();
        return std::string();
    };
    EXPECT_EQ(title_of(1), "First");

    // Another program rewrites a task: the next frame reads it again.
    s.tree.file("projects/api/docs/tasks/0001-first.md", shell_test::task_text(1, "First, renamed", "ready"));
    s.frame();
    EXPECT_EQ(title_of(1), "First, renamed");

    // The program's own write is applied, read back and not taken for an outside change.
    task_edit_queue(s.app, {.path = s.task_path(1), .status = "ready"});
    s.frame();
    EXPECT_NE(s.tree.read("projects/api/docs/tasks/0002-second.md").find("\"status\": \"ready\""), std::string::npos);
    s.app.store.snapshot.projects[0].error = "not reloaded";
    s.frame();
    s.frame();
    EXPECT_EQ(s.app.store.snapshot.projects[0].error, "not reloaded");
}

// An idle window lists no folder between the watch's safety checks, every 10 s; a change on
// disk is still read by the next frame, as the kernel reports it.
TEST(Frame, AnIdleWindowTakesTheSignatureOnlyForTheSafetyNet) {
    Shell s;
    s.discover();
    s.frame();
    const uint64_t taken = s.app.store.watch.signatures;
    for (int i = 0; i < 40; i++) {  // 30 s of idle frames
        s.recorder.clock_ns += 750'000'000;
        s.frame();
    }
    // Where the kernel's reports are trusted the safety net is spread and takes no fresh
    // signature in 30 s; elsewhere it takes one every 10 s.
    EXPECT_EQ(s.app.store.watch.signatures - taken, s.app.store.watch.fresh);
    if (watch_net_interval_ns(watch_trust(s.app.store.watch)) == watch_trusted_interval_ns) {
        EXPECT_EQ(s.app.store.watch.fresh, 0u);
    } else {
        EXPECT_GE(s.app.store.watch.fresh, 2u);
        EXPECT_LE(s.app.store.watch.fresh, 3u);
    }
    s.tree.file("projects/api/docs/tasks/0001-first.md", shell_test::task_text(1, "First, renamed", "ready"));
    s.recorder.clock_ns += 750'000'000;
    s.frame();
    bool read = false;
    for (const Task& t : s.app.store.snapshot.projects.at(0).tasks) read = read || t.fields.title == "First, renamed";
    EXPECT_TRUE(read);
}

TEST(Frame, TheSurfaceFollowsTheWindowsDeviceSize) {
    struct Case {
        int32_t width, height;
        double scale;
        int64_t w, h;
    };
    const Case cases[] = {
        {0, 0, 1.0, 1, 1}, {800, 600, 0.5, 800, 600}, {800, 600, 2.0, 1600, 1200}, {801, 601, 1.5, 1201, 901},
    };
    for (const auto& c : cases) {
        Device_Size size = device_size(Shell::info(c.width, c.height, true, c.scale));
        EXPECT_EQ(size.width, c.w);
        EXPECT_EQ(size.height, c.h);
    }
    Shell s;
    s.discover();
    s.frame(800, 600, true, 2.0);
    ASSERT_NE(s.runner->surface, nullptr);
    EXPECT_EQ(s.runner->surface->w, 1600);
    EXPECT_EQ(s.runner->ui.debug.last.surface_width, 1600);
    EXPECT_EQ(s.runner->ui.debug.last.pixel_density, 2.0f);
}

TEST(Frame, OnlyNewPicturesArePresentedAndOldPixelsAreNeverShown) {
    Shell s;
    s.discover();
    s.frame(1000, 700);
    s.frame(1000, 700);  // the same commands: nothing to upload
    ASSERT_EQ(s.recorder.presents.size(), 1u);
    EXPECT_EQ(s.recorder.presents[0].width, 1000);
    EXPECT_EQ(s.recorder.presents[0].stride, 4000);
    EXPECT_EQ(s.runner->ui.debug.last.present_ms, 0.0f);

    // A new size: the window lets go of the old pixels before they are freed.
    s.frame(900, 650);
    ASSERT_EQ(s.recorder.presents.size(), 3u);
    EXPECT_FALSE(s.recorder.presents[1].pixels);
    EXPECT_TRUE(s.recorder.presents[2].pixels);
    EXPECT_EQ(s.recorder.presents[2].width, 900);

    // Forcing a full compose while the tray is open presents every frame.
    s.runner->ui.debug.open = true;
    s.runner->ui.debug.force_full_compose = true;
    s.frame(900, 650);
    s.frame(900, 650);
    EXPECT_EQ(s.recorder.pixel_presents(), 4);
}

// A still window builds Home's first frame ahead once for each snapshot (and size, scale,
// zoom, look and menu bar row) with its glows and its texts' glyph masks, leaves the view's
// state and the menu bar's as they were, and the switches to Home and then to the Board show,
// frame after frame of their slides, the pictures of a window that never built ahead; the
// switch to Home finds every glow it draws made, with the menu bar drawn above it as without.
TEST(Frame, HomeBuiltAheadOnAStillWindowShowsTheSamePictures) {
    for (const bool menu_bar : {false, true}) {
        SCOPED_TRACE(menu_bar ? "menu bar drawn" : "no menu bar");
        Shell ahead, plain;
        plain.runner->ahead.off = true;
        // The driver's timed frames of a window where nothing happens.
        const auto still = [](Shell* s) {
            for (int i = 0; i < 12; i++) {
                s->recorder.clock_ns += 750'000'000;
                s->frame(1000, 700);
            }
        };
        for (Shell* s : {&ahead, &plain}) {
            s->recorder.hash_pixels = true;
            s->app.shell.menu_bar.drawn = menu_bar;
            s->discover();
            s->app.views.view_mode = View_Mode::List;
            still(s);
        }
        EXPECT_EQ(ahead.runner->ahead.builds, 1);
        EXPECT_EQ(plain.runner->ahead.builds, 0);
        EXPECT_EQ(ahead.app.views.view_mode, View_Mode::List);
        EXPECT_EQ(ahead.app.views.focus_pane, plain.app.views.focus_pane);
        EXPECT_EQ(ahead.app.views.reveal_selection, plain.app.views.reveal_selection);
        EXPECT_EQ(ahead.app.views.preview_focus_pending, plain.app.views.preview_focus_pending);
        EXPECT_FALSE(ahead.app.shell.rebuild);
        const menu_bar::State& bar = ahead.app.shell.menu_bar;
        const menu_bar::State& plain_bar = plain.app.shell.menu_bar;
        EXPECT_EQ(bar.drawn, menu_bar);
        EXPECT_EQ(bar.focus_return, plain_bar.focus_return);
        EXPECT_EQ(bar.paused, plain_bar.paused);
        EXPECT_EQ(bar.open, 0);
        EXPECT_EQ(bar.active, 0);
        EXPECT_TRUE(ahead.app.shell.menu_pending.empty());
        EXPECT_EQ(ahead.runner->ui.focused_id, plain.runner->ui.focused_id);
        // A new snapshot: built again once the window is still.
        for (Shell* s : {&ahead, &plain}) {
            s->app.store.snapshot_generation++;
            still(s);
        }
        EXPECT_EQ(ahead.runner->ahead.builds, 2);
        EXPECT_GT(ahead.runner->renderer->gradients.size(), plain.runner->renderer->gradients.size())
            << "Home's glows kept before the switch";
        EXPECT_GT(ahead.runner->renderer->glyph_masks.size(), plain.runner->renderer->glyph_masks.size())
            << "Home's glyph masks made before the switch";
        ASSERT_EQ(ahead.recorder.presents.size(), plain.recorder.presents.size());
        const size_t before = ahead.recorder.presents.size();
        const size_t glows = ahead.runner->renderer->gradients.size();
        for (Shell* s : {&ahead, &plain}) {
            view_mode_set(s->app, View_Mode::Home);
            for (int i = 0; i < 16; i++) s->frame(1000, 700);
        }
        EXPECT_EQ(ahead.runner->renderer->gradients.size(), glows) << "the switch to Home made no glow of its own";
        // Home's rectangles built ahead are the window's: its menu bar row above the title bar
        // with it, none without it.
        ui::Context& home = *ahead.runner->ahead.ui;
        EXPECT_EQ(home.top_bar_height, ahead.runner->ui.top_bar_height);
        EXPECT_EQ(home.top_bar_height, menu_bar ? menu_bar::bar_height : 0);
        for (const ui::Point at : {ui::Point{500, 50}, ui::Point{300, 250}, ui::Point{700, 500}}) {
            SCOPED_TRACE(testing::Message() << at.x << "," << at.y);
            const ui::Element* built = ui::element_find_by_point(home.root, at.x, at.y);
            const ui::Element* shown = ui::element_find_by_point(ahead.runner->ui.root, at.x, at.y);
            ASSERT_TRUE(built && shown);
            EXPECT_EQ(built->id, shown->id);
            EXPECT_EQ(built->bounds, shown->bounds);
        }
        for (Shell* s : {&ahead, &plain}) {
            view_mode_set(s->app, View_Mode::Board);
            for (int i = 0; i < 16; i++) s->frame(1000, 700);
        }
        EXPECT_EQ(ahead.runner->ahead.builds, 2) << "Home shown builds nothing ahead";
        ASSERT_EQ(ahead.recorder.presents.size(), plain.recorder.presents.size());
        ASSERT_GT(ahead.recorder.presents.size(), before + 1);
        for (size_t i = before; i < ahead.recorder.presents.size(); i++) {
            SCOPED_TRACE(i);
            EXPECT_EQ(ahead.recorder.presents[i].pixels, plain.recorder.presents[i].pixels);
            EXPECT_EQ(ahead.recorder.presents[i].hash, plain.recorder.presents[i].hash);
        }
    }
}

// The start makes the backdrop's glow at the window's size before the first frame (beside
// discovery): the first frame draws it from what was made, computing none of its own, and
// shows the picture of a window that made none; a still window makes it again after a resize
// and after a zoom change, once each, and the frames after them show the same pictures too.
TEST(Frame, BackdropGlowMadeAheadGivesTheFramesTheSamePictures) {
    Shell ahead, plain;
    plain.runner->ahead.off = true;
    for (Shell* s : {&ahead, &plain}) {
        s->recorder.hash_pixels = true;
        s->discover();
        s->app.views.view_mode = View_Mode::List;
        frame_surface_prepare(*s->runner, Shell::info(1000, 700));
        renderer::set_scale(s->runner->renderer.get(), 1);
        frame_ahead_backdrop(s->runner->ahead, s->runner->ui, s->app, {0, 1000, 0, 700});
    }
    EXPECT_EQ(ahead.runner->ahead.backdrops, 1);
    EXPECT_EQ(plain.runner->ahead.backdrops, 0);
    ASSERT_EQ(ahead.runner->renderer->gradients.size(), 1u);
    EXPECT_TRUE(plain.runner->renderer->gradients.empty());
    for (Shell* s : {&ahead, &plain}) s->frame(1000, 700);
    EXPECT_TRUE(ahead.runner->renderer->gradient_candidates.empty()) << "the first frame found the glow made";
    EXPECT_EQ(ahead.runner->renderer->gradients.size(), 1u);
    EXPECT_EQ(plain.runner->renderer->gradient_candidates.size(), 1u) << "a first frame that computes its glow";

    // The driver's timed frames of a window where nothing happens.
    const auto still = [](Shell* s, int32_t width, int32_t height) {
        for (int i = 0; i < 6; i++) {
            s->recorder.clock_ns += 750'000'000;
            s->frame(width, height);
        }
    };
    for (Shell* s : {&ahead, &plain}) still(s, 1200, 800);
    EXPECT_EQ(ahead.runner->ahead.backdrops, 2) << "a new size";
    for (Shell* s : {&ahead, &plain}) {
        s->runner->ui.zoom = 1.25f;
        still(s, 1200, 800);
    }
    EXPECT_EQ(ahead.runner->ahead.backdrops, 3) << "a new zoom";
    for (Shell* s : {&ahead, &plain}) {
        view_mode_set(s->app, View_Mode::Board);
        for (int i = 0; i < 16; i++) s->frame(1200, 800);
    }
    ASSERT_EQ(ahead.recorder.presents.size(), plain.recorder.presents.size());
    ASSERT_GT(ahead.recorder.presents.size(), 3u);
    for (size_t i = 0; i < ahead.recorder.presents.size(); i++) {
        SCOPED_TRACE(i);
        EXPECT_EQ(ahead.recorder.presents[i].pixels, plain.recorder.presents[i].pixels);
        EXPECT_EQ(ahead.recorder.presents[i].hash, plain.recorder.presents[i].hash);
    }
}

// A window with a buffer of its own is drawn straight into it, after waiting for the server
// to have read it, and shows the pictures a window without one shows, frame after frame: full
// rasters, partial ones (a hover, a moved selection) and a new size.
TEST(Frame, FramesDrawnInTheWindowsBufferShowWhatTheRunnersMemoryShows) {
    Shell own, shared;
    for (Shell* s : {&own, &shared}) {
        s->recorder.hash_pixels = true;
        s->discover();
        s->app.views.view_mode = View_Mode::List;
    }
    shared.recorder.shares = true;
    const auto step = [](Shell& s, int i) {
        if (i == 1) {
            Native_Event e = {};
            e.kind = Native_Event_Kind::Pointer_Move;
            e.x = 300;
            e.y = 200;
            app_input(s.runner, &e);
        } else if (i == 2 || i == 4) {
            select_task(s.app, i == 2 ? 1 : 0);
        }
        if (i < 3) s.frame(1000, 700);
        else s.frame(900, 650);
    };
    for (int i = 0; i < 6; i++) {
        step(own, i);
        step(shared, i);
    }
    EXPECT_EQ(shared.recorder.buffer_calls, 2) << "one buffer for each size";
    ASSERT_EQ(own.recorder.presents.size(), shared.recorder.presents.size());
    ASSERT_GE(own.recorder.pixel_presents(), 4);
    for (size_t i = 0; i < own.recorder.presents.size(); i++) {
        SCOPED_TRACE(i);
        const auto& a = own.recorder.presents[i];
        const auto& b = shared.recorder.presents[i];
        EXPECT_EQ(a.pixels, b.pixels);
        if (!b.pixels) continue;
        EXPECT_FALSE(a.from_buffer);
        EXPECT_TRUE(b.from_buffer);
        EXPECT_TRUE(b.waited) << "drawn before the server had read the last frame";
        EXPECT_EQ(a.width, b.width);
        EXPECT_EQ(a.hash, b.hash);
    }
}

TEST(Frame, AFrameWithoutASurfaceDrawsNothing) {
    Shell s;
    s.discover();
    task_edit_queue(s.app, {.path = s.task_path(0), .status = "done"});
    EXPECT_EQ(s.frame(40000, 700), frame_idle_ms);
    EXPECT_EQ(s.runner->surface, nullptr);
    EXPECT_TRUE(s.recorder.presents.empty());
    EXPECT_EQ(s.runner->ui.debug.last.surface_width, 0);
    // The build still ran: the queued edit was written.
    EXPECT_NE(s.tree.read("projects/api/docs/tasks/0001-first.md").find("\"status\": \"done\""), std::string::npos);
    // And the window recovers at a size it can draw.
    s.frame(800, 600);
    EXPECT_EQ(s.recorder.pixel_presents(), 1);
}

TEST(Frame, InputArrivingDuringAFrameWaitsForTheNext) {
    Shell s;
    s.discover();
    Native_Event key = {};
    key.kind = Native_Event_Kind::Key_Down;
    key.key = Native_Key::A;
    app_input(s.runner, &key);
    int during = 0;
    s.recorder.during_frame = [&] {
        if (during++ == 0) app_input(s.runner, &key);  // a nested wait delivers an event
    };
    s.frame();
    EXPECT_EQ(s.runner->ui.debug.last.input_events, 1);
    ASSERT_EQ(s.runner->input.size(), 1u);
    s.frame();
    EXPECT_EQ(s.runner->ui.debug.last.input_events, 1);
    EXPECT_TRUE(s.runner->input.empty());
}

TEST(Frame, HistoryKeepsTheLast120FramesUnlessFrozen) {
    Shell s(false);
    s.discover();
    for (int i = 0; i < 121; i++) s.frame(400, 300);
    const ui::Debug_Overlay& d = s.runner->ui.debug;
    EXPECT_EQ(d.history_count, 120);
    EXPECT_EQ(d.history_head, 1);
    s.runner->ui.debug.freeze_history = true;
    uint64_t frame = d.last.frame;
    s.frame(400, 300);
    EXPECT_EQ(d.history_head, 1);
    EXPECT_GT(d.last.frame, frame);
}

// The fields of a CSV line.
std::vector<std::string> fields_of(const std::string& line) {
    std::vector<std::string> out(1);
    for (char c : line) {
        if (c == ',') out.emplace_back();
        else if (c != '\n') out.back() += c;
    }
    return out;
}

TEST(FrameLog, EachFrameAppendsOneRowToAFileOfItsOwn) {
    Shell s(false);
    s.discover();
    std::string folder = s.tree.path("");
    ui::Debug_Overlay& debug = s.runner->ui.debug;
    std::string path;
    ASSERT_TRUE(ui::frame_log_open(&debug, folder, 1700000000, &path));
    EXPECT_EQ(path, folder + "/ostrel-frames-1700000000.csv");
    struct stat st = {};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    debug.log_frames = true;
    for (int i = 0; i < 3; i++) s.frame(400, 300);
    ui::frame_log_close(&debug);

    std::string text = s.tree.read("ostrel-frames-1700000000.csv");
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t nl; (nl = text.find('\n', start)) != std::string::npos; start = nl + 1)
        lines.push_back(text.substr(start, nl - start + 1));
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], ui::frame_log_header);
    for (size_t i = 1; i < lines.size(); i++) {
        std::vector<std::string> f = fields_of(lines[i]);
        ASSERT_EQ(f.size(), 22u) << lines[i];
        EXPECT_EQ(f.back(), "optimized");
    }
    EXPECT_EQ(fields_of(lines[3])[0], std::to_string(debug.last.frame));
    EXPECT_EQ(fields_of(lines[2])[6], "0.00");  // an unchanged frame presents nothing
}

TEST(FrameLog, TwoLogsInOneSecondNeverShareAFile) {
    store_tree::Tree tree;
    tree.file("ostrel-frames-5.csv", "someone else's\n");
    tree.link("ostrel-frames-5-2.csv", tree.path("elsewhere.csv"));
    ui::Debug_Overlay a, b;
    std::string first, second;
    ASSERT_TRUE(ui::frame_log_open(&a, tree.root(), 5, &first));
    ASSERT_TRUE(ui::frame_log_open(&b, tree.root(), 5, &second));
    EXPECT_EQ(first, tree.path("ostrel-frames-5-3.csv"));
    EXPECT_EQ(second, tree.path("ostrel-frames-5-4.csv"));
    EXPECT_EQ(tree.read("ostrel-frames-5.csv"), "someone else's\n");
    EXPECT_FALSE(base::path_exists(tree.path("elsewhere.csv")));
    ui::frame_log_close(&a);
    ui::frame_log_close(&b);

    ui::Debug_Overlay c;
    int error = 0;
    EXPECT_FALSE(ui::frame_log_open(&c, tree.path("missing"), 5, &first, &error));
    EXPECT_EQ(error, ENOENT);
    EXPECT_EQ(c.log_file, nullptr);
}

TEST(FrameLog, RowsFollowTheHeader) {
    ui::Debug_Frame_Stats s;
    s.frame = 412;
    s.total_ms = 3.75f;
    s.ui_ms = 1.2f;
    s.paint_ms = 0.85f;
    s.compose_ms = 1.6f;
    s.present_ms = 0.1f;
    s.commands = 930;
    s.renderer.damage_ns = 120000;
    s.renderer.changed_commands = 14;
    s.renderer.program_commands = 61;
    s.renderer.dirty_tiles = 9;
    s.renderer.tile_count = 480;
    s.renderer.regions = 2;
    s.renderer.composed_pixels = 36864;
    s.renderer.changed_kind = renderer::Command_Kind::Glyph_Run;
    s.renderer.changed_bounds = {120, 88, 402, 112};
    EXPECT_EQ(ui::frame_log_row(s),
              "412,3.75,1.20,0.85,1.60,0.12,0.10,930,14,61,9,480,2,36864,None,0,Glyph_Run,120,88,402,112,optimized\n");
}


// A quiet frame keeps the last picture only when its build would draw it again. The same script runs three windows: one that keeps
// quiet frames' pictures, one that builds every frame, and one that builds every frame the
// first would keep and counts those whose picture differs. The clocks move together (the wall
// clock the running and quiet times read, and the monotonic one), past a minute and an hour;
// an agent rewrites a task, the pointer hovers and leaves, the view changes, and a dialog with
// a blinking caret opens and closes. The windows must show the same pictures at the same frames.
struct Keep_Run {
    std::vector<std::pair<size_t, uint64_t>> pictures;  // frame number, pixels' hash
    Frame_Keep keep;
};

int64_t keep_wall(void* user) {
    return int64_t(1'780'000'000) * 1'000'000'000 + int64_t(static_cast<shell_test::Recorder*>(user)->clock_ns);
}

std::string keep_stamp(int64_t seconds) {
    const time_t t = time_t(seconds);
    struct tm utc;
    gmtime_r(&t, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return text;
}

void keep_mtime(Shell& s, const std::string& relative, int64_t seconds) {
    const timespec times[2] = {{seconds, 0}, {seconds, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, s.tree.path(relative).c_str(), times, 0), 0);
}

Keep_Run keep_script(Frame_Keep_Mode mode) {
    Shell s(false);
    Keep_Run run;
    s.runner->keep.mode = mode;
    s.runner->ui.wall_clock = keep_wall;
    s.runner->ui.wall_clock_user = &s.recorder;
    s.recorder.hash_pixels = true;
    s.app.settings.stale_hours = 1;
    const int64_t start = keep_wall(&s.recorder) / 1'000'000'000;
    const std::string tasks = "projects/api/docs/tasks/";
    const std::string running = ", \"running\": \"" + keep_stamp(start - 30) + "\"";
    const std::string long_running = ", \"running\": \"" + keep_stamp(start - 3500) + "\", \"branch\": \"fix\"";
    s.tree.file(tasks + "0001-first.md", shell_test::task_text(1, "First", "in-progress", running));
    s.tree.file(tasks + "0002-second.md", shell_test::task_text(2, "Second", "ready"));
    s.tree.file(tasks + "0003-third.md", shell_test::task_text(3, "Third", "in-progress", long_running));
    for (const char* name : {"0001-first.md", "0002-second.md", "0003-third.md"}) keep_mtime(s, tasks + name, start - 40);
    s.discover();

    size_t frame = 0;
    bool paths_shown = false;  // the settings dialog shows the tree's folder, another in each run
    const auto frames = [&](int n, uint64_t step_ns = 750'000'000) {
        for (int i = 0; i < n; i++, frame++) {
            s.recorder.clock_ns += step_ns;
            const size_t before = s.recorder.presents.size();
            s.frame(1000, 700);
            for (size_t p = before; p < s.recorder.presents.size(); p++)
                if (s.recorder.presents[p].pixels)
                    run.pictures.push_back({frame, paths_shown ? 0 : s.recorder.presents[p].hash});
        }
    };
    const auto send = [&](Native_Event_Kind kind, Native_Key key = Native_Key::Unknown, uint32_t modifiers = 0,
                          double x = 0, double y = 0) {
        Native_Event e = {};
        e.kind = kind;
        e.key = key;
        e.modifiers = modifiers;
        e.x = x;
        e.y = y;
        app_input(s.runner, &e);
    };
    const auto chord = [&](Native_Key key, uint32_t modifiers) {
        send(Native_Event_Kind::Key_Down, key, modifiers);
        send(Native_Event_Kind::Key_Up, key, modifiers);
    };
    frames(60);                          // Home: "<1m" turns "1m"; 45 s
    s.recorder.clock_ns += 3'600'000'000'000;  // an hour in one wait: both turn stale
    frames(20);
    s.tree.file(tasks + "0002-second.md", shell_test::task_text(2, "Second, rewritten", "ready"));
    keep_mtime(s, tasks + "0002-second.md", start + 3600);
    frames(20);                          // the agent's write
    send(Native_Event_Kind::Pointer_Move, Native_Key::Unknown, 0, 300, 200);
    frames(30, 16'000'000);              // a hover and its fade
    send(Native_Event_Kind::Pointer_Move, Native_Key::Unknown, 0, 990, 690);
    frames(30, 16'000'000);
    chord(Native_Key::Two, Native_Modifiers::Control);  // the List, with its running rows
    frames(100);                         // 75 s: the rows' minutes
    chord(Native_Key::Comma, Native_Modifiers::Control);  // settings, with a caret
    paths_shown = true;
    frames(20);
    chord(Native_Key::Escape, 0);
    frames(20);
    paths_shown = false;
    frames(20);
    run.keep = s.runner->keep;
    return run;
}

TEST(FrameKeep, QuietFramesKeepExactlyThePicturesTheyWouldBuild) {
    const Keep_Run kept = keep_script(Frame_Keep_Mode::On);
    const Keep_Run built = keep_script(Frame_Keep_Mode::Off);
    const Keep_Run checked = keep_script(Frame_Keep_Mode::Check);
    EXPECT_EQ(kept.pictures, built.pictures);
    EXPECT_EQ(checked.pictures, built.pictures);
    EXPECT_EQ(checked.keep.misses, 0) << "a frame kept a picture that its build would have changed";
    // The run is not empty: the clocks changed the texts, and most quiet frames kept.
    EXPECT_GE(built.pictures.size(), 8u);
    EXPECT_GE(kept.keep.kept, 150);
    EXPECT_EQ(built.keep.kept, 0);
}

}  // namespace

// Once the picture has stood still a while, a kept frame lets the loop sleep past the usual
// 750 ms, but never past what falls due with time: a running time's next minute, the keep's
// limit, the watch's next safety step. Frames taken at the waits the frames answer show the
// same pictures in the same order as frames built every 750 ms, each no later than the usual
// wait after it. Where the watch lists a root every frame, the waits stay as they were.
TEST(FrameKeep, AStillWindowSleepsUntilWhatFallsDue) {
    struct Change {
        uint64_t at_ns, hash;
        bool operator==(const Change&) const = default;
    };
    struct Run {
        std::vector<Change> changes;
        int frames = 0;
        int32_t longest = 0;
    };
    const auto run = [](Frame_Keep_Mode mode, bool answered_waits, bool notify) {
        Shell s(false);
        s.app.store.watch.notify = notify;
        s.runner->keep.mode = mode;
        s.runner->ui.wall_clock = keep_wall;
        s.runner->ui.wall_clock_user = &s.recorder;
        s.recorder.hash_pixels = true;
        const int64_t start = keep_wall(&s.recorder) / 1'000'000'000;
        const std::string tasks = "projects/api/docs/tasks/";
        s.tree.file(tasks + "0001-first.md", shell_test::task_text(1, "First", "in-progress",
                                                                   ", \"running\": \"" + keep_stamp(start - 30) + "\""));
        s.tree.file(tasks + "0002-second.md", shell_test::task_text(2, "Second", "ready"));
        s.discover();
        Run r;
        const uint64_t begin = s.recorder.clock_ns;
        uint64_t last = 0;
        while (s.recorder.clock_ns - begin < 200'000'000'000) {
            const size_t before = s.recorder.presents.size();
            const int32_t wait = s.frame(1000, 700);
            r.frames++;
            for (size_t p = before; p < s.recorder.presents.size(); p++)
                if (s.recorder.presents[p].pixels && s.recorder.presents[p].hash != last) {
                    last = s.recorder.presents[p].hash;
                    r.changes.push_back({s.recorder.clock_ns - begin, last});
                }
            r.longest = std::max(r.longest, wait);
            s.recorder.clock_ns += uint64_t(answered_waits ? wait : frame_idle_ms) * 1'000'000;
        }
        return r;
    };
    const Run quiet = run(Frame_Keep_Mode::On, true, true);
    const Run built = run(Frame_Keep_Mode::Off, false, true);
    ASSERT_EQ(quiet.changes.size(), built.changes.size());
    ASSERT_GE(built.changes.size(), 4u) << "the running time's minutes change the picture";
    for (size_t i = 0; i < built.changes.size(); i++) {
        SCOPED_TRACE(i);
        EXPECT_EQ(quiet.changes[i].hash, built.changes[i].hash);
        EXPECT_LE(quiet.changes[i].at_ns, built.changes[i].at_ns + uint64_t(frame_idle_ms) * 1'000'000);
    }
    EXPECT_GT(quiet.longest, frame_idle_ms);
    EXPECT_LE(quiet.longest, frame_quiet_ms);
    EXPECT_LT(quiet.frames * 3, built.frames);

    const Run polled = run(Frame_Keep_Mode::On, true, false);
    EXPECT_EQ(polled.longest, frame_idle_ms);
}
