// tests/varnel/views/reader_x_test.cpp: the reader in the real program on the X server, driven
// with xdotool: the selected task's title row and properties are drawn in the preview, a web
// link in its body is copied to the clipboard (read back with xclip), a relative link to a
// document opens the reference tab and its close button closes it, and a link to another task
// selects that task (seen in the settings the program writes).
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "base/format.h"
#include "tests/varnel/shell/shell_fixture.h"
#include "tests/varnel/shell/shell_process.h"
#include "ui/context.h"
#include "ui/id.h"
#include "ui/rich_label.h"
#include "varnel/shell/app_build.h"
#include "varnel/views/reference.h"
#include "varnel/views/select.h"

// Last: Xlib's macros (None, Success, Status) would clash with the names above.
#include "tests/varnel/shell/window_test.h"

namespace {

using XReader = shell_test::Window_Test;
using namespace varnel;

// Each link in a paragraph of its own, so that a click near a paragraph's left end hits it.
void project_files(store_tree::Tree& tree, const std::string& folder) {
    const std::string p = folder + "/game/docs/";
    tree.file(p + "tasks/0001-login.md",
              "---\n{\"id\": 1, \"title\": \"Login\", \"status\": \"ready\", \"area\": \"auth\", \"tags\": [\"ui\"]}\n"
              "---\n[signup](0002-signup.md)\n\n[design](../design.md)\n\n[website](https://example.com/login)\n\n"
              "Some words under the links.\n");
    tree.file(p + "tasks/0002-signup.md", "---\n{\"id\": 2, \"title\": \"Signup\", \"status\": \"ready\"}\n---\nBody.\n");
    tree.file(p + "design.md", "# Design\n\nThe form has two fields.\n");
}

constexpr std::string_view settings_start =
    "{\"selected_project\": \"game\", \"view_mode\": \"list\", \"selected_task\": \"0001 \u2014 Login\", "
    "\"update_check_disabled\": true}";

ui::Element* label_with_text(ui::Element* e, std::string_view text) {
    if (e->struct_name == "Rich_Label" && static_cast<ui::Rich_Label*>(e)->rich.text == text) return e;
    for (ui::Element* c = e->children.head; c; c = c->node.next)
        if (ui::Element* found = label_with_text(c, text)) return found;
    return nullptr;
}

// The pixels of a rectangle of the window's pixels.
std::vector<uint32_t> region(const std::vector<uint32_t>& pixels, int64_t width, ui::Rect r) {
    std::vector<uint32_t> out;
    for (int64_t y = r.t; y < r.b; y++)
        for (int64_t x = r.l; x < r.r; x++) out.push_back(pixels[size_t(y * width + x)]);
    return out;
}

TEST_F(XReader, TheBodysLinksCopyOpenTheReferenceAndSelectATask) {
    project_files(tree, "home");
    tree.file("config/varnel/settings.json", settings_start);
    ASSERT_TRUE(open_window());
    const int64_t width = attrs.width;

    // Where things are: the same project built headless at the window's size, with Login
    // selected, and once more with the design document open as the reference.
    shell_test::Shell twin(false);
    project_files(twin.tree, "projects");
    twin.discover();
    twin.app.views.view_mode = View_Mode::List;
    twin.app.shell.menu_bar.drawn = true;  // as the program draws it
    select_task(twin.app, 0);
    ASSERT_EQ(selected_task_of(twin.app.store)->fields.title, "Login");
    ui::Context* ctx = &twin.runner->ui;
    const ui::Rect window{0, width, 0, attrs.height};
    for (int i = 0; i < 30; i++) app_build(ctx, twin.app, window, {});
    const uint64_t column = ui::id_derive(
        ui::id_derive(ui::id_derive(ui::id_derive(0, "shell"), "tasks-split"), "preview-pane"), "preview-column");
    const auto bounds = [&](uint64_t id) {
        const ui::Element* e = ui::context_element(ctx, id);
        EXPECT_NE(e, nullptr);
        return e ? e->bounds : ui::Rect{};
    };
    const uint64_t content = ui::id_derive(ui::id_derive(column, "preview"), "content");
    const ui::Rect title = bounds(ui::id_derive(content, "title"));
    const ui::Rect properties = bounds(ui::id_derive(content, "metadata"));
    const auto link = [&](std::string_view text) {
        ui::Element* body = ui::context_element(ctx, ui::id_derive(content, "markdown"));
        ui::Element* label = body ? label_with_text(body, text) : nullptr;
        EXPECT_NE(label, nullptr) << text;
        return label ? ui::Point{label->bounds.l + 12, (label->bounds.t + label->bounds.b) / 2} : ui::Point{};
    };
    const ui::Point signup = link("signup"), design = link("design"), website = link("website");
    reference_open(twin.app, twin.tree.path("projects/game/docs/design.md"),
                   twin.app.store.snapshot.projects[size_t(twin.app.store.selected_project)].path);
    for (int i = 0; i < 30; i++) app_build(ctx, twin.app, window, {});
    const ui::Rect close = bounds(ui::id_derive(ui::id_derive(column, "preview-tabs"), "close-reference"));
    ASSERT_GT(ui::rect_width(title), 0);
    ASSERT_GT(ui::rect_width(close), 0);
    // The title row's left half: the close button stands at the right end of the tabs.
    const ui::Rect title_left{title.l, (title.l + title.r) / 2, title.t, title.b};

    const auto click = [&](ui::Point at) { return shell_test::x_click(tree.root(), w, at.x, at.y); };
    const auto pixels_of = [&](ui::Rect r) {
        std::vector<uint32_t> pixels;
        shell_test::x_window_settle(d, w, &pixels);
        return pixels.size() == size_t(width * attrs.height) ? region(pixels, width, r) : std::vector<uint32_t>{};
    };
    focus();

    // The title row and the property table are drawn: text in several shades, not a blank.
    const std::vector<uint32_t> title_shown = pixels_of(title_left);
    ASSERT_FALSE(title_shown.empty());
    EXPECT_GT(std::set<uint32_t>(title_shown.begin(), title_shown.end()).size(), 4u) << "the title row's text";
    const std::vector<uint32_t> properties_shown = pixels_of(properties);
    EXPECT_GT(std::set<uint32_t>(properties_shown.begin(), properties_shown.end()).size(), 4u) << "the properties";

    // A web link is copied, never opened.
    ASSERT_EQ(click(website), 0);
    EXPECT_EQ(clipboard_wait("https://example.com/login"), "https://example.com/login");

    // The link to the design document opens the reference tab above the reader; its close
    // button brings the task's reader back as it was.
    ASSERT_EQ(click(design), 0);
    EXPECT_TRUE(shell_test::wait_until([&] { return pixels_of(title_left) != title_shown; })) << "the tabs are shown";
    ASSERT_EQ(click({(close.l + close.r) / 2, (close.t + close.b) / 2}), 0);
    EXPECT_TRUE(shell_test::wait_until([&] { return pixels_of(title_left) == title_shown; })) << "the task is back";

    // The link to Signup selects it.
    ASSERT_EQ(click(signup), 0);
    EXPECT_TRUE(shell_test::wait_until([&] { return settings().find("\"0002 \u2014 Signup\"") != std::string::npos; }))
        << settings();
    EXPECT_TRUE(shell_test::wait_until([&] { return pixels_of(title_left) != title_shown; })) << "Signup's title";

    close_window();
}

}  // namespace
