// varnel/shell/program.cpp: start-up, the run modes and shut-down.
#include "varnel/shell/program.h"

#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string_view>
#include <system_error>
#include <thread>

#include "base/arena.h"
#include "base/flags.h"
#include "base/fs.h"
#include "base/path.h"
#include "platform/platform.h"
#include "ui/context.h"
#include "ui/theme.h"
#include "update/update.h"
#include "varnel/app_state.h"
#include "varnel/prefs/appearance.h"
#include "varnel/prefs/preferences.h"
#include "varnel/prefs/project_memory.h"
#include "varnel/prefs/settings_location.h"
#include "varnel/shell/app_frame.h"
#include "varnel/shell/app_input.h"
#include "varnel/shell/bench.h"
#include "varnel/shell/fallback_fonts.h"
#include "varnel/shell/frame_render.h"
#include "varnel/shell/menu_commands.h"
#include "varnel/shell/native_runner.h"
#include "varnel/shell/reload.h"
#include "varnel/shell/render_config.h"
#include "varnel/shell/snapshot.h"
#include "varnel/skills/skills.h"
#include "varnel/skills/skills_fetch.h"
#include "varnel/skills/update_glue.h"
#include "varnel/store/reload.h"
#include "varnel/store/roots.h"
#include "varnel/store/task_write_queue.h"
#include "varnel/store/watch.h"
#include "varnel/views/select.h"
#include "varnel/views/task_list_model.h"

namespace varnel {

namespace {

void print_line(const char* text) { std::fprintf(stderr, "%s\n", text); }

void print_error(const char* format, int error) {
    std::string_view name = base::error_name(error);
    std::fprintf(stderr, format, int(name.size()), name.data());
    std::fputc('\n', stderr);
}

bool ends_with(std::string_view text, std::string_view end) { return text.ends_with(end); }

// The native menu: every row but Quit and Menu Bar, with separators where the rows ask.
void menu_install(Native_Window* window) {
    std::span<const Menu_Entry> rows = menu_table();
    std::vector<Native_Menu_Item> items;
    std::vector<Menu_Key_Equivalent> keys(rows.size());  // the texts the items point into
    items.reserve(2 * rows.size());
    for (size_t i = 0; i < rows.size(); i++) {
        const Menu_Entry& row = rows[i];
        if (row.quit || row.menu_bar) continue;
        if (row.separator) items.push_back({row.menu.data(), nullptr, nullptr, 0, 0, 1, 0});
        keys[i] = menu_command_key_equivalent(row.command);
        const bool has_key = !keys[i].text.empty();
        items.push_back({row.menu.data(), row.title.data(), has_key ? keys[i].text.c_str() : nullptr, int32_t(i + 1),
                         int32_t(keys[i].modifiers.bits), 0, has_key ? 1 : 0});
    }
    native_window_install_menu(window, "Varnel", items.data(), int32_t(items.size()));
}

// The saved zoom on the toolkit's grid of tenths, within 0.7..2.0, to hundredths.
float zoom_restore(float saved) { return ui::zoom_step(saved, 0); }

Native_Window_Info window_info_start(const App_State& app) {
    Native_Window_Info info = {};
    info.width = 1280;
    info.height = 760;
    info.scale = 0;
    if (app.settings.has_placement) {
        const Window_Placement& p = app.settings.window_placement;
        info.x = int32_t(p.x);
        info.y = int32_t(p.y);
        info.restore_width = int32_t(p.width);
        info.restore_height = int32_t(p.height);
        info.has_position = true;
        info.maximized = p.maximized;
    }
    return info;
}

// The shaper reads a face's layout tables and makes its shaping plans at the face's first text;
// done here on the renderer's thread, beside the reads, the first frame's first texts (the menu
// bar's, the mode switch's, the rows') no longer wait for them. Plain Latin text, which every
// text face has (the icons' face has none of it), so that no fallback font is asked for.
void shaper_tables_load(renderer::Context* context) {
    constexpr std::string_view sample = "Varnel Task 0123456789 AaBbCcDdFfGgIiTtVvWwYy";
    for (int f = 0; f < renderer::face_count; f++) {
        const auto face = renderer::Face(f);
        if (face != renderer::Face::Icons) renderer::text_size(context, face, sample, renderer::face_default_sizes[f]);
    }
}

bool has_argument(std::span<const std::string_view> args, std::string_view wanted) {
    for (size_t i = 1; i < args.size(); i++)
        if (args[i] == wanted) return true;
    return false;
}

}  // namespace

int executable_path(std::string* out) {
    std::vector<char> buffer(1024);
    while (true) {
        ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (n < 0) return errno;
        if (size_t(n) < buffer.size()) {
            out->assign(buffer.data(), size_t(n));
            return 0;
        }
        buffer.resize(buffer.size() * 2);
    }
}

std::string executable_folder(std::string_view exe) {
    size_t slash = exe.rfind('/');
    std::string folder(slash == std::string_view::npos ? std::string_view() : exe.substr(0, slash));
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    return folder;
}

std::optional<std::string> checkout_root_for(std::string_view exe_folder) {
    if (ends_with(exe_folder, ".app/Contents/MacOS")) {
        std::string holder = base::path_dir(base::path_dir(base::path_dir(exe_folder)));
        if (ends_with(holder, "/target/apps.noindex")) return base::path_dir(base::path_dir(holder));
        if (ends_with(holder, "/target")) return base::path_dir(holder);
        return std::nullopt;
    }
    std::string parent = base::path_dir(exe_folder);
    if (base::is_regular_file(base::path_join(parent, "project.json"))) return parent;
    // A build folder of its own under the checkout's target/ (target/dev/varnel): without this
    // the program took the home folder for its roots and ignored --demo.
    if (ends_with(parent, "/target")) {
        std::string above = base::path_dir(parent);
        if (base::is_regular_file(base::path_join(above, "project.json"))) return above;
    }
    return std::nullopt;
}

void start_selection(App_State& app) {
    app.store.selected_project = -1;
    app.store.selected_task = 0;
    const int64_t chosen = project_to_select(app.store.snapshot, app.settings.restored_project);
    if (chosen < 0) return;
    app.store.selected_project = chosen;
    // Outside Home and the Timeline the first frame's title and list gather the project's List
    // model anyway: gathered now, it gives the order the remembered task is found in, which
    // project_task_restore would otherwise walk the project for (as after a reload).
    if (app.views.view_mode != View_Mode::Home && app.views.view_mode != View_Mode::Timeline) list_model_update(app);
    app.store.selected_task = project_task_restore(app, chosen);
    // The task selected in the last run may lie below the first screenful: the list opens on it.
    app.views.reveal_selection = true;
    app.views.reveal_jumps = 8;
    remember_recent_project(app, app.store.snapshot.projects[size_t(chosen)].name, false);
}

void start_discovery(App_State& app, const std::function<void()>& beside, std::thread* ending) {
    if (const char* incremental = std::getenv("VARNEL_STORE_INCREMENTAL"); incremental && std::string_view(incremental) == "0") {
        app.store.incremental = false;
        app.store.watch.notify = false;
    }
    // The watches are set before the folders are read, and the signature's listings go on beside
    // the reads: a change made while they are read is then reported, and the first outside
    // change after the start reads again only the projects it touched.
    const auto discover = [&app] { watch_start(app.store, [&app] { snapshot_discover(app); }); };
    // With `beside`, the signature, the listings and the reads go on a thread of their own from
    // the start, and `beside` runs here meanwhile; it touches neither the store nor the views.
    // The thread tells when its discovery is done: its own ending (its thread-local buffers
    // freed, its stack unmapped) took up to 4 ms more under load, which the first frame waited
    // for when it was joined here. With `ending` the caller joins it later.
    struct Done {
        std::mutex lock;
        std::condition_variable told;
        bool done = false;
    };
    const auto done = std::make_shared<Done>();
    std::thread discoverer;
    if (beside) {
        try {
            discoverer = std::thread([discover, done] {
                discover();
                const std::lock_guard<std::mutex> hold(done->lock);
                done->done = true;
                done->told.notify_all();
            });
        } catch (const std::system_error&) {
        }
    }
    if (!discoverer.joinable()) discover();
    if (beside) beside();
    if (discoverer.joinable()) {
        std::unique_lock<std::mutex> hold(done->lock);
        done->told.wait(hold, [&] { return done->done; });
    }
    if (discoverer.joinable() && ending) {
        *ending = std::move(discoverer);
    } else if (discoverer.joinable()) {
        discoverer.join();
    }
    start_selection(app);
    preview_restore_prepare(app);
}

namespace {

// The texts of a view's first frame by face and size, each with the characters task files and
// the views commonly give it, commonest first (letters in the order of their frequency in
// English; a capital mostly opens a title), and the views whose first frame draws it: the
// theme's text at its four smallest sizes, plain and bold (titles, labels, counts), the List's
// project heading, the mono ids, dates and file names, and the bold mono numbers.
constexpr std::u32string_view text_characters =
    U"etaoinsrhldcumfpgwybvkxjqz 0123456789-.,:/#+\u2026\u00b7TSAPRCDEIMBFLNOGHWUVKJYQXZ";
constexpr std::u32string_view heading_characters = U"etaoinsrhldcumfpgwybvkxjqz-0123456789 _TSAPRCDEIMBFLNOGHWUVKJYQXZ";
constexpr std::u32string_view mono_characters = U"0123456789-:./# etaoinsrhldcumpgwy";
constexpr std::u32string_view number_characters = U"0123456789";
struct First_Glyphs {
    renderer::Face face;
    ui::Spacing_Size size;
    std::u32string_view characters;
    base::Set<View_Mode> views;
};
constexpr base::Set<View_Mode> all_views{View_Mode::List, View_Mode::Board, View_Mode::Home, View_Mode::Plan,
                                         View_Mode::Timeline};
constexpr base::Set<View_Mode> list_only{View_Mode::List, View_Mode::Plan};
constexpr base::Set<View_Mode> overviews{View_Mode::Home, View_Mode::Timeline, View_Mode::Plan};
using F = renderer::Face;
using S = ui::Spacing_Size;
constexpr First_Glyphs first_frame_glyphs[] = {
    {F::Sans, S::XS, text_characters, all_views},
    {F::Sans_Bold, S::MD, text_characters, all_views},
    {F::Sans, S::MD, text_characters, all_views},
    {F::Sans_Bold, S::XS, text_characters, all_views},
    {F::Sans, S::SM, text_characters, {View_Mode::List, View_Mode::Board, View_Mode::Plan}},
    {F::Sans_Bold, S::SM, text_characters, {View_Mode::List, View_Mode::Home, View_Mode::Timeline, View_Mode::Plan}},
    {F::Mono, S::XS, mono_characters, {View_Mode::List, View_Mode::Home, View_Mode::Timeline, View_Mode::Plan}},
    {F::Sans, S::None, text_characters, list_only},
    {F::Sans_Bold, S::XXL, heading_characters, list_only},
    {F::Mono, S::None, mono_characters, overviews},
    {F::Mono, S::SM, number_characters, {View_Mode::Board, View_Mode::Plan}},
    {F::Mono_Bold, S::XS, number_characters, overviews},
    {F::Mono_Bold, S::SM, number_characters, list_only},
};
// What the masks made ahead may cost (renderer::glyphs_ahead_start counts what Cairo keeps of
// them too): some two hundred masks at scale 1, two thirds of those the List's first frame
// asks for and nearly all the Board's. Past it, and for what the sets lack, the frames make
// the rest: at 768 kB the List's frame made 54 where it makes 93 now, but a mask made ahead
// that no frame draws is memory for nothing (150 of 320 there, 80 of 210 here).
constexpr int64_t first_frame_glyph_bytes = int64_t(512) << 10;

// Starts making, on a thread of the renderer's, the glyph masks of the saved view's first
// frame at the window's scale and zoom, while the task files are still read: that frame made a
// hundred to two hundred of them one after another, each some 40 us under Cairo's lock of its
// font, while the raster's other threads waited. The faces it shares with the other views'
// first frames are most of theirs.
void first_glyphs_start(Native_Runner& runner, ui::Context& window, const App_State& app) {
    if (runner.ahead.off) return;
    appearance_apply(&window, app);  // the sizes of the theme the builds paint with
    std::vector<renderer::Glyphs_Of> sets;
    for (const First_Glyphs& g : first_frame_glyphs)
        if (g.views.has(app.views.view_mode))
            sets.push_back({g.face, ui::theme_font_size(window.theme, g.size), g.characters});
    renderer::glyphs_ahead_start(runner.renderer.get(), sets, first_frame_glyph_bytes);
}

// The runner without its renderer context made yet.
std::unique_ptr<Native_Runner> runner_make(App_State& app) {
    auto runner = std::make_unique<Native_Runner>();
    runner->state = &app;
    runner->renderer.reset(new renderer::Context);
    return runner;
}

// The fallback fonts' worker of the window, which wakes the run loop when fonts it found are
// ready to be added.
void runner_fonts_start(Native_Runner& runner) {
    Native_Runner* r = &runner;
    runner.fonts = std::make_unique<Fallback_Worker>([r] { native_wake(r); });
}

// The rest of runner_open, once `renderer_made` answers whether the runner's renderer context
// was made (it may be made on another thread meanwhile: nothing here touches it before).
std::unique_ptr<Native_Runner> runner_open_with(App_State& app, std::unique_ptr<Native_Runner> runner,
                                                Native_Frame_Proc on_frame, const std::function<bool()>& renderer_made) {
    // The window first: opening the display waits on the server, which the fonts need not.
    runner->window = native_window_create(runner.get(), "Varnel", app_input, on_frame, window_info_start(app));
    if (!renderer_made() || !runner->window) {
        print_line("Varnel could not open its window");
        return nullptr;
    }
    // The UI context with the clipboard, the saved zoom (not a change to save) and motion.
    ui::Context* ctx = &runner->ui;
    ui::context_init(ctx, runner->renderer.get());
    runner->ui_open = true;
    ctx->clipboard_user_data = runner.get();
    ctx->clipboard_get = native_clipboard_get;
    ctx->clipboard_set = native_clipboard_set;
    if (app.settings.zoom > 0) {
        float zoom = zoom_restore(app.settings.zoom);
        if (zoom != ui::context_zoom(ctx)) {
            ctx->zoom = zoom;
            ctx->zoom_pending = true;
        }
        ctx->zoom_changed = false;
    }
    ctx->motion_mode = app.settings.motion_mode;
    // The frame.
    runner->frame.reset(new renderer::Frame);
    // The first frame's surface, its pages made here while the task files are still read, and
    // the backdrop's glow at the window's size, made on the raster's threads meanwhile: the
    // first frame draws it from what is made instead of computing it.
    const Native_Window_Info info = native_window_info(runner->window);
    frame_surface_prepare(*runner, info);
    renderer::set_scale(runner->renderer.get(), device_size(info).scale * ui::context_zoom(ctx));
    frame_ahead_backdrop(runner->ahead, *ctx, app, {0, info.width, 0, info.height});
    first_glyphs_start(*runner, *ctx, app);
    app.shell.reveal_user = runner.get();
    app.shell.reveal_path = native_reveal_path;
    native::open_failures_wake(*app.shell.open_failures, native_wake, runner.get());
    // The native menu, and the jobs that wake the run loop.
    menu_install(runner->window);
    app.shell.menu_bar.drawn = true;
    app.skills.wake = native_wake;
    app.skills.wake_user = runner.get();
    app.skills.fetch_enabled = true;
    // The window goes on while the task files of a move are written.
    app.queued.writes.in_frame = false;
    task_writes_wake(app.queued.writes, native_wake, runner.get());
    // And while the settings file is written.
    app.settings.save_in_frame = false;
    update_check_start(app, native_wake, runner.get());
    return runner;
}

// The window goes on while the watch lists folders; set once the start's discovery, which
// uses the watch, is done.
void runner_watch_wake(App_State& app, Native_Runner& runner) {
    app.store.watch.in_frame = false;
    watch_wake(app.store.watch, native_wake, &runner);
}

}  // namespace

std::unique_ptr<Native_Runner> runner_open(App_State& app, std::span<const renderer::Fallback_Font> fallbacks,
                                           Native_Frame_Proc on_frame) {
    std::unique_ptr<Native_Runner> runner = runner_make(app);
    renderer::Context* context = runner->renderer.get();
    runner = runner_open_with(app, std::move(runner), on_frame, [&] {
        return renderer::context_init(context, render_config(fallbacks, window_raster_threads));
    });
    if (runner) runner_watch_wake(app, *runner);
    return runner;
}

void runner_close(App_State& app, std::unique_ptr<Native_Runner> runner) {
    // Worker jobs are let go, never waited for; the fonts' worker wakes the window no more.
    update::abandon(&app.update);
    if (runner->fonts) runner->fonts->stop();
    skills_fetch_abandon(app.skills);
    // The placement of the last frame is saved at once.
    Noted_Placement noted = window_placement_from_info(runner->info);
    window_placement_note(app, noted.placement, noted.usable, true, runner_now_ns(*runner));
    // The surface goes only after the window shows nothing of it; the runner's own members
    // follow in their order.
    frame_surface_release(*runner);
    app.shell.menu_pending.clear();
    app.shell.reveal_path = nullptr;
    app.shell.reveal_user = nullptr;
    native::open_failures_wake(*app.shell.open_failures, nullptr, nullptr);
    app.skills.wake_user = nullptr;
    task_writes_wake(app.queued.writes, nullptr, nullptr);
    watch_wake(app.store.watch, nullptr, nullptr);
    runner.reset();
    // Writes still on their way are done once the window is gone; what failed is printed.
    task_writes_finish(app.queued.writes);
    app.settings.saver.wait();
    app.settings.save_in_frame = true;
}

bool run_native(App_State& app) {
    // The character type follows the environment (the input method's texts), set here before
    // any thread runs: the window would set it again while the fonts are read.
    std::setlocale(LC_CTYPE, "");
    // The loaded and moved settings are written back at once: the text is taken here, before
    // the store is read, and the file (flushed to disk twice) is written on a thread of its own
    // while the window opens, done before the window is shown.
    Preferences_Text settings;
    const bool encoded = preferences_encode(app, &settings);
    base::Error settings_error = 0;
    std::thread saver;
    // The reads are what the first picture waits for longest, so they start first; everything
    // else is made beside them. Nothing of the window waits on the disk, and the fonts do not
    // wait on the server: the renderer's faces are made on a thread of their own, while the
    // folders are listed and read and the display is opened, and fontconfig's configuration is
    // read on another, which then looks up the fallback fonts for what the frames' text misses.
    bool renderer_ok = false;
    std::thread maker;
    const auto renderer_wait = [&] {
        if (maker.joinable()) maker.join();
        return renderer_ok;
    };
    std::unique_ptr<Native_Runner> runner;
    std::thread discoverer;  // its ending, joined once the window has closed
    const auto window_make = [&] {
        std::unique_ptr<Native_Runner> made = runner_make(app);
        runner_fonts_start(*made);
        renderer::Context* context = made->renderer.get();
        const auto renderer_make = [&renderer_ok, context] {
            renderer_ok = renderer::context_init(context, render_config({}, window_raster_threads));
            if (renderer_ok) shaper_tables_load(context);
        };
        try {
            maker = std::thread(renderer_make);
        } catch (const std::system_error&) {
            renderer_make();  // no thread to be had: made in turn
        }
        if (encoded) {
            try {
                saver = std::thread([&] { settings_error = preferences_write(settings); });
            } catch (const std::system_error&) {
                settings_error = preferences_write(settings);
            }
        }
        runner = runner_open_with(app, std::move(made), app_frame, renderer_wait);
    };
    start_discovery(app, window_make, &discoverer);
    renderer_wait();
    if (saver.joinable()) saver.join();
    preferences_save_tell(app, settings_error);
    const bool opened = runner != nullptr;
    if (opened) {
        runner_watch_wake(app, *runner);
        // Run until the window closes.
        native_window_run(runner->window);
        runner_close(app, std::move(runner));
    }
    if (discoverer.joinable()) discoverer.join();
    return opened;
}

int program_main(std::span<const std::string_view> args) {
    // Where the program runs from.
    std::string exe;
    if (int e = executable_path(&exe)) {
        print_error("Varnel could not locate its executable: %.*s", e);
        return 1;
    }
    // Run from a checkout: work in its root.
    std::optional<std::string> root = checkout_root_for(executable_folder(exe));
    if (root) {
        if (int e = base::change_folder(*root)) {
            print_error("Varnel could not enter its checkout: %.*s", e);
            return 1;
        }
    }
    bool checkout = root.has_value();
    // The headless modes' fallback fonts, found and mapped when the mode starts and kept for
    // the run (the window finds its own as its text needs them).
    std::unique_ptr<Fallback_Finder> finder;
    std::vector<renderer::Fallback_Font> fallbacks;
    const auto fallbacks_load = [&]() -> std::span<const renderer::Fallback_Font> {
        finder = std::make_unique<Fallback_Finder>();
        fallbacks = fallback_fonts_for_samples(*finder);
        return fallbacks;
    };

    // One state at one address for the run.
    auto app = std::make_unique<App_State>();
    int status = 0;
    auto finish = [&](int result) {
        app_state_destroy(*app);
        fallbacks.clear();
        finder.reset();
        base::temp_arena().reset();
        return result;
    };

    // The roots and the settings.
    if (checkout) {
        discovery_roots_set(app->store, "..");
        if (has_argument(args, "--demo")) {
            preferences_prepare_location(*app, settings_location_checkout(".", true));
            if (!base::is_folder("demo/fixtures")) {
                print_line("Varnel's demo fixtures are missing; run `python3 varnel/demo/demo_data.py --fixtures` first.");
                return finish(1);
            }
            std::string cwd;
            if (base::current_folder(&cwd) == 0) discovery_roots_set(app->store, base::path_join(cwd, "demo/fixtures"));
        } else {
            preferences_prepare_at(*app, ".");
        }
    } else {
        std::string home = base::home_folder();
        if (!home.empty()) discovery_roots_set(app->store, home);
        preferences_prepare_location(*app, settings_location_from_environment());
    }

    // The mode; the window's discovers the projects as it opens, the others first.
    if (args.size() > 1) {
        if (const Snapshot_Option* option = snapshot_option_find(args[1])) {
            start_discovery(*app);
            std::optional<std::string_view> scale_text;
            if (args.size() > 2) scale_text = args[2];
            bool written = write_snapshot(*app, *option, snapshot_scale_parse(scale_text), fallbacks_load());
            return finish(written ? 0 : 1);
        }
        if (const Bench_Option* option = bench_option_find(args[1])) {
            start_discovery(*app);
            // Whatever a benchmark sets stays out of the settings file.
            bench_saving_off(*app);
            return finish(option->run(*app, args, fallbacks_load()) ? 0 : 1);
        }
    }
    if (!run_native(*app)) status = 1;
    return finish(status);
}

}  // namespace varnel
