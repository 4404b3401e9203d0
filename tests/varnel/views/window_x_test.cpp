// tests/varnel/views/window_x_test.cpp: the main window in the real program on the X server: it
// opens with the title bar and the view switch, a click on the switch moves the pill and saves
// the view, the settings button opens the settings dialog, and the welcome screen's "Add
// folder…" takes the folder chooser's answer (a zenity of the test's own) and shows its project
// in Home, which takes the keys at once, the card holding all of the welcome screen in the
// default window.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <initializer_list>
#include <string>

#include "base/fs.h"
#include "tests/varnel/shell/shell_fixture.h"
#include "tests/varnel/shell/shell_process.h"
#include "ui/context.h"
#include "ui/id.h"
#include "ui_fixture.h"
#include "varnel/prefs/settings_file.h"

// Last: Xlib's macros (None, Success, Status) would clash with the names above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include "tests/varnel/shell/window_test.h"

namespace {

using shell_test::now_ms;
using shell_test::wait_until;

int luminance(uint32_t rgb) { return int(((rgb >> 16) & 0xFF) + ((rgb >> 8) & 0xFF) + (rgb & 0xFF)) / 3; }

// The program over a headless shell's tree: its home folder is the tree's "projects" (the roots
// of a first run), its settings under "config", `path` in front of the search path when given.
class XWindow : public shell_test::Window_Test {
protected:
    ::testing::AssertionResult open_over(shell_test::Shell& s, const std::string& path) {
        settings_path = s.tree.path("config/varnel/settings.json");
        shell_test::Window_Start start{.root = s.tree.root(), .home = "projects", .at_once = true};
        if (!path.empty()) start.env.push_back({"PATH", path + ":" + std::getenv("PATH")});
        return open_window(start);
    }

    uint32_t pixel(int x, int y) const { return shell_test::x_window_pixel(d, w, x, y); }

    int click(const ui::Rect& r) const {
        const std::string x = std::to_string((r.l + r.r) / 2), y = std::to_string((r.t + r.b) / 2);
        return shell_test::run_program("/usr/bin/xdotool", {"mousemove", "--window", std::to_string(w), x, y, "click", "1"},
                                       "/", {});
    }

    std::string view_saved() const {
        varnel::Session_Settings saved;
        if (varnel::settings_read_file(settings_path, &saved) != varnel::Settings_Read::Loaded) return "";
        return saved.view_mode;
    }

    // A point 3 pixels inside a switch button's left edge, at its middle: under the pill only
    // while its view is the current one.
    int pill_probe(const ui::Rect& button) const { return luminance(pixel(int(button.l) + 3, int((button.t + button.b) / 2))); }

    std::string settings_path;
};

// Where an element lies in the window: the same build headless, at the window's size, with the
// in-window menu bar that the program's window draws.
ui::Rect laid_out(shell_test::Shell& s, std::initializer_list<std::string_view> keys) {
    s.app.shell.menu_bar.drawn = true;
    s.frame(1280, 760);
    const ui::Element* e = ui::context_element(&s.runner->ui, ui_test::id_path(keys));
    return e ? e->bounds : ui::Rect{};
}

TEST_F(XWindow, TheViewSwitchChangesTheViewAndTheSettingsButtonOpensTheDialog) {
    shell_test::Shell s;
    s.discover();
    const ui::Rect list = laid_out(s, {"shell", "window-title", "title-center", "mode-switch", "mode-list"});
    const ui::Rect board = laid_out(s, {"shell", "window-title", "title-center", "mode-switch", "mode-board"});
    const ui::Rect settings = laid_out(s, {"shell", "window-title", "settings"});
    ASSERT_GT(ui::rect_width(board), 0);
    ASSERT_GT(ui::rect_width(settings), 0);

    ASSERT_TRUE(open_over(s, ""));
    // A first run opens in Home: List and Kanban read on the light well, no pill under them.
    EXPECT_TRUE(wait_until([&] { return pill_probe(list) > 160 && pill_probe(board) > 160; }))
        << "list " << pill_probe(list) << " board " << pill_probe(board);
    EXPECT_EQ(view_saved(), "home");

    ASSERT_EQ(click(board), 0);
    EXPECT_TRUE(wait_until([&] { return pill_probe(board) < 96 && pill_probe(list) > 160; }))
        << "list " << pill_probe(list) << " board " << pill_probe(board);
    EXPECT_TRUE(wait_until([&] { return view_saved() == "board"; })) << view_saved();

    // A second click on the current view changes nothing.
    ASSERT_EQ(click(board), 0);
    usleep(200000);
    EXPECT_LT(pill_probe(board), 96);
    EXPECT_EQ(view_saved(), "board");

    // The settings dialog covers the middle of the window.
    const uint32_t middle = pixel(640, 380);
    ASSERT_EQ(click(settings), 0);
    EXPECT_TRUE(wait_until([&] { return pixel(640, 380) != middle; })) << "the settings dialog did not open";
    close_window();
}

TEST_F(XWindow, TheWelcomeScreenAddsTheChosenFolderAndThenShowsItsProject) {
    shell_test::Shell s(false);
    s.discover();
    const ui::Rect add = laid_out(s, {"shell", "welcome", "welcome-pane", "welcome-scroll", "content", "choose", "add-folder"});
    ASSERT_GT(ui::rect_width(add), 0);
    // Where the Overview button will be once a project shows (a first run opens in Home).
    shell_test::Shell shown;
    shown.discover();
    shown.app.views.view_mode = varnel::View_Mode::Home;
    const ui::Rect home = laid_out(shown, {"shell", "timeline-toolbar", "home-switch", "mode-home"});
    ASSERT_GT(ui::rect_width(home), 0);

    // The folder chooser answers with a folder holding one project.
    s.tree.file("chosen/web/docs/tasks/0001-page.md", shell_test::task_text(1, "Page", "ready"));
    s.tree.file("bin/zenity", "#!/bin/sh\necho '" + s.tree.path("chosen") + "'\n");
    ASSERT_EQ(chmod(s.tree.path("bin/zenity").c_str(), 0755), 0);

    const ui::Rect card = laid_out(s, {"shell", "welcome", "welcome-pane"});

    ASSERT_TRUE(open_over(s, s.tree.path("bin")));
    focus();
    // The welcome screen: no Home and Timeline switch, only the backdrop where it would be.
    EXPECT_TRUE(wait_until([&] { return pill_probe(home) > 160; })) << pill_probe(home);
    // The card holds the last row with room to spare: below "Add folder…" lies the card's own
    // surface, as beside the rows, not the backdrop past its edge or a fade.
    std::vector<uint32_t> settled;
    ASSERT_TRUE(shell_test::x_window_settle(d, w, &settled));
    const uint32_t below = pixel(int(add.l) + 4, int(add.b) + 10);
    const uint32_t beside = pixel(int(card.l) + 4, int(card.t + card.b) / 2);
    EXPECT_NE(beside, 0u);
    EXPECT_LE(std::abs(luminance(below) - luminance(beside)), 3)
        << "below the button " << std::hex << below << ", the card " << beside;

    ASSERT_EQ(click(add), 0);
    EXPECT_TRUE(wait_until([&] { return pill_probe(home) < 96; })) << "no view switch after the folder was added";
    EXPECT_TRUE(wait_until([&] {
        varnel::Session_Settings saved;
        if (varnel::settings_read_file(settings_path, &saved) != varnel::Settings_Read::Loaded) return false;
        for (const auto& root : saved.discovery_roots)
            if (root.path == s.tree.path("chosen")) return true;
        return false;
    })) << "the chosen folder was not saved as a root";
    // Home takes the keys at once, as after any start: Down rings its first ready row, Enter
    // opens that task in the List.
    ASSERT_TRUE(keys({"Down", "Return"}));
    EXPECT_TRUE(wait_until([&] { return view_saved() == "list"; })) << "Home took no keys: " << view_saved();
    close_window();
}

}  // namespace
