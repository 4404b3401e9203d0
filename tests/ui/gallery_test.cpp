// tests/ui/gallery_test.cpp: every widget in its states, with an open select, an open
// context menu and the debug tray, rasterised in the dark and a light theme and written to
// target/test-output/widgets.bmp and widgets-light.bmp for a person to look at.
//
// Only one element can hold the focus (or the pointer, or the press) in a frame, so the
// picture is a composite: a base frame, then one frame per focused, hovered or pressed
// sample, each copying that sample's neighbourhood into the picture.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "ui/appearance_settings.h"
#include "ui/box.h"
#include "ui/button.h"
#include "ui/checkbox.h"
#include "ui/context.h"
#include "ui/context_menu.h"
#include "ui/debug.h"
#include "ui/id.h"
#include "ui/label.h"
#include "ui/link.h"
#include "ui/menu.h"
#include "ui/menu_item.h"
#include "ui/panel.h"
#include "ui/radio.h"
#include "ui/select.h"
#include "ui/tab.h"
#include "ui/window_buttons.h"
#include "ui/wrapped_label.h"
#include "ui_fixture.h"

namespace {

using namespace ui;
using ui_test::Fixture;

// Draws one large page of sample widgets per theme, then checks that the expected widget types and
// some of their texts turned up. gallery_build fills three columns, the context menu and the tray,
// and the widgets get pointers into a Gallery_State that has to live as long as the frames do.
// render_gallery lets the page settle, takes a base frame, and then walks samples(), finding each
// element by its path of keys. Those paths must match the keys used in the build functions, or the
// test reports a missing sample.
constexpr int64_t gallery_width = 1960, gallery_height = 820;

// What the application owns for the gallery's widgets.
struct Gallery_State {
    bool check_off = false, check_on = true;
    // The radio options carry the values 0 to 2, so radio picks "Light", while -1 in radio_none
    // matches no option and leaves that group without a choice.
    int64_t radio = 1, radio_none = -1, tab = 0, tab_focus = 1;
    int64_t select_closed = 0, select_open = 2;
    std::string_view light_palette = "solarized-light", dark_palette = "dracula";
    int64_t light_choice = 0, dark_choice = 0;
    int64_t motion = 2;
};

constexpr std::array<std::string_view, 4> palettes{"Default Dark", "Solarized Dark", "Dracula", "Gruvbox Dark"};

// Sets a sample's animation values for this build (the last frames run with no time step,
// so nothing animates them away).
void pose(Element* e, float hover, float press = 0) {
    // An element without a key has no state, so there is nothing to pose.
    if (!e->state) return;
    e->state->hover_t = hover;
    e->state->press_t = press;
    e->state->focus_t = 1;
}

// Puts a heading and an empty panel into the column and returns the panel for the caller to fill.
// The heading's key gets a "-title" ending because it is a sibling of the panel and must not share
// its id. The precision in the format is needed since a string_view may lack a terminator.
Panel* section(Panel* column, std::string_view key, std::string_view title, Spacing_Size gap = Spacing_Size::SM) {
    label_make(column, frame_format(column->ctx, "%.*s-title", int(key.size()), key.data()), title,
               Text_Style::Heading);
    return panel_make(column, key, false, gap);
}

// Without a key the row has no id, so its children derive theirs from the nearest keyed ancestor.
// Keyless rows of one section therefore share a key space: "off" and "on" appear in the first
// checkbox row, and the disabled row can reuse them only because it has a key itself.
Panel* row(Panel* parent, std::string_view key = "") { return panel_make(parent, key, true, Spacing_Size::SM); }

void build_basics(Panel* column) {
    Panel* buttons = section(column, "buttons", "Buttons");
    const struct {
        const char* key;
        const char* name;
        Button_Variant variant;
    } variants[] = {{"default", "Default", Button_Variant::Default},
                    {"primary", "Primary", Button_Variant::Primary},
                    {"ghost", "Ghost", Button_Variant::Ghost},
                    {"danger", "Danger", Button_Variant::Danger}};
    for (const auto& v : variants) {
        Panel* r = row(buttons, v.key);
        button_make(r, "rest", v.name, v.variant);
        pose(button_make(r, "hover", "Hover", v.variant), 1);
        pose(button_make(r, "press", "Pressed", v.variant), 1, 1);
        // Left at rest here; a later frame gives it the real focus through its path in samples().
        button_make(r, "focus", "Focused", v.variant);
        button_make(r, "off", "Disabled", v.variant)->flags.add(Element_Flag::Disabled);
    }
    Panel* links = row(section(column, "links", "Links"));
    link_make(links, "rest", "Read the guide");
    link_make(links, "hover", "Hovered");
    link_make(links, "focus", "Focused");
    link_make(links, "press", "Pressed");

    Panel* labels = section(column, "labels", "Labels");
    label_make(labels, "title", "Title text", Text_Style::Title);
    label_make(labels, "heading", "Heading text", Text_Style::Heading);
    Panel* body = row(labels);
    label_make(body, "body", "Body text", Text_Style::Body);
    label_make(body, "bold", "bold", Text_Style::Body, true);
    label_make(body, "low", "low emphasis", Text_Style::Body, false, true);
    label_make(labels, "caption", "Caption text, low emphasis", Text_Style::Caption, false, true);
    label_make(labels, "code", "code_text(42);", Text_Style::Code);
    Panel* off = row(labels);
    // The flag sits on the panel and not on the label, so the label has to take its disabled look
    // from its ancestor.
    off->flags.add(Element_Flag::Disabled);
    label_make(off, "disabled", "A label inside a disabled panel", Text_Style::Body);
    Box* wrap = box_make(labels, "wrap-box", 420, 0);
    wrapped_label_make(wrap, "wrapped",
                       "A wrapped label breaks its text at the width it is given, after a space where it "
                       "can.\nA line break starts a new line.",
                       Text_Style::Body, false, true);
}

void build_choices(Panel* column, Gallery_State* g) {
    Panel* boxes = section(column, "checkboxes", "Checkboxes");
    Panel* r1 = row(boxes);
    checkbox_make(r1, "off", "Off", &g->check_off);
    checkbox_make(r1, "on", "On", &g->check_on);
    checkbox_make(r1, "bare", "", &g->check_on);
    Panel* r2 = row(boxes);
    checkbox_make(r2, "hover-off", "Hover", &g->check_off);
    checkbox_make(r2, "hover-on", "Hover", &g->check_on);
    checkbox_make(r2, "focus", "Focused", &g->check_on);
    // The lookup goes by id, so it has to follow the calls that make the two checkboxes. r2 is
    // keyless, and the ids come from the "checkboxes" section above it.
    for (std::string_view key : {"hover-off", "hover-on"}) pose(context_element(r2->ctx, element_child_id(r2, key)), 1);
    Panel* r3 = row(boxes, "disabled");
    r3->flags.add(Element_Flag::Disabled);
    checkbox_make(r3, "off", "Disabled", &g->check_off);
    checkbox_make(r3, "on", "Disabled", &g->check_on);

    Panel* radios = section(column, "radios", "Radio groups", Spacing_Size::LG);
    for (const char* key : {"chosen", "focused", "none"}) {
        Panel* holder = row(radios, key);
        Radio_Group* group = radio_group_make(holder, std::string_view(key) == "none" ? &g->radio_none : &g->radio);
        radio_group_option_make(group, "system", "System", 0);
        radio_group_option_make(group, "light", "Light", 1);
        radio_group_option_make(group, "dark", "Dark", 2);
        // options[1] is "Light", which is also the chosen value, so this shows hover on a selected
        // option. It has to wait until the options have been added.
        if (std::string_view(key) == "chosen") pose(group->options[1], 1);
    }

    Panel* tabs = section(column, "tabs", "Tab groups");
    for (const char* key : {"plain", "focused"}) {
        Panel* holder = row(tabs, key);
        Tab_Group* group = tab_group_make(holder, std::string_view(key) == "plain" ? &g->tab : &g->tab_focus);
        tab_group_option_make(group, "folders", "Folders");
        Tab* hovered = tab_group_option_make(group, "appearance", "Appearance");
        tab_group_option_make(group, "general", "General");
        if (std::string_view(key) == "plain") pose(hovered, 1);
    }

    Panel* rows = section(column, "appearance", "Appearance rows");
    Panel* palettes_row = settings_row_make(rows, "palettes", "Palettes");
    appearance_palette_select(palettes_row, "light-palette", "Light", System_Appearance::Light, {}, {},
                              &g->light_palette, &g->light_choice);
    appearance_palette_select(palettes_row, "dark-palette", "Dark", System_Appearance::Dark, {}, {}, &g->dark_palette,
                              &g->dark_choice);
    Panel* motion = settings_row_make(rows, "motion", "Motion");
    Radio_Group* group = radio_group_make(motion, &g->motion);
    group->gap = Spacing_Size::LG;
    // The first entry names std::tuple and fixes the element type, which lets the later ones be
    // plain braces. The group's value starts at 2, so "Normal" is the chosen option.
    for (auto [key, name, value] : {std::tuple{"off", "Off", 0}, {"slow", "Slow", 1}, {"normal", "Normal", 2},
                                    {"fast", "Fast", 3}})
        radio_group_option_make(group, key, name, value);
}

void build_lists(Panel* column, Gallery_State* g) {
    Context* ctx = column->ctx;
    Panel* selects = section(column, "selects", "Selects");
    Panel* r1 = row(selects);
    select_make(r1, "closed", palettes, &g->select_closed);
    pose(select_make(r1, "hover", palettes, &g->select_closed), 1);
    Panel* r2 = row(selects);
    select_make(r2, "focus", palettes, &g->select_closed);
    // Sets the flag by id before select_make runs, so that call already finds the select marked as
    // open. The id must match the key passed on the next line, and repeating this in each build
    // keeps the list open.
    context_state(ctx, element_child_id(r2, "open"))->checked = true;
    select_make(r2, "open", palettes, &g->select_open);
    // The open list covers what follows; leave it room.
    box_make(selects, "", 1, 4 * 36 + 16);

    Panel* menus = section(column, "menus", "Menus");
    Panel* r3 = row(menus);
    Menu* menu = menu_make(r3, "menu", Spacing_Size::XS);
    // Gives this menu its own ground and border, with the same radius for both so that the corners
    // meet. The lambda captures nothing and takes all it needs from the element and the painter.
    menu->control.paint = [](Element* e, Painter* p) {
        paint_rect(p, e->bounds, p->theme->bg_ui, theme_radius(*p->theme, Spacing_Size::LG));
        paint_rect_outline(p, e->bounds, 1, p->theme->border_ui, theme_radius(*p->theme, Spacing_Size::LG));
    };
    menu_item_make(menu, "new", "New window", "Ctrl+N");
    menu_item_make(menu, "hover", "Hovered row", "Ctrl+H");
    menu_item_make(menu, "plain", "Row without a detail");
    box_make(r3, "", 40, 1);
    Panel* chrome = panel_make(r3, "chrome", false, Spacing_Size::SM);
    label_make(chrome, "caption", "Window buttons", Text_Style::Caption, false, true);
    Panel* bar = panel_make(chrome, "bar", true);
    // The result may be null, and then there is no button to pose; the last button gets the hover
    // look here.
    if (Window_Buttons* w = window_buttons_make(bar, 30)) pose(w->children.tail, 1);
    Panel* bar2 = panel_make(chrome, "bar2", true);
    // Cleared between the two calls, so the second bar is made with the flag off whatever the
    // first call left in it.
    ctx->window_chrome.buttons_in_top_bar = false;
    if (Window_Buttons* w = window_buttons_make(bar2, 30)) pose(w->children.head->node.next, 1);

}

// The context menu, open at a point over the third column.
void build_context_menu(Context* ctx) {
    // The menu is as wide as the widest measured item plus the padding on both sides. Only the two
    // items with a shortcut are measured, so a longer item added below has to join this list to
    // count.
    int64_t width = 0;
    for (auto [label, detail] : {std::pair{"Copy task", "Ctrl+C"}, {"Copy start command", "Ctrl+Shift+C"}})
        width = std::max(width, menu_item_measure(ctx, label, detail));
    width += 2 * theme_padding(ctx->theme, Spacing_Size::XS);
    // The height allows for four rows of 30 plus 8, 128 in all; the 4 must follow the number of
    // items added below.
    Context_Menu_Result r = context_menu_make(ctx, "gallery-menu", 60, 600, true, {width, 4 * 30 + 8});
    if (!r.menu) return;
    context_menu_item(r.menu, "copy", "Copy task", "Ctrl+C");
    context_menu_item(r.menu, "start", "Copy start command", "Ctrl+Shift+C");
    context_menu_item(r.menu, "archive", "Archive");
    context_menu_item(r.menu, "reveal", "Reveal in folder");
}

void gallery_build(Context* ctx, Gallery_State* g) {
    Panel* page = panel_make(ctx->root, "gallery", true, Spacing_Size::XXL, Spacing_Size::XL);
    page->flags.add(Element_Flag::H_Fill).add(Element_Flag::V_Fill);
    Panel* basics = panel_make(page, "basics", false, Spacing_Size::MD);
    build_basics(basics);
    Panel* choices = panel_make(page, "choices", false, Spacing_Size::MD);
    build_choices(choices, g);
    Panel* lists = panel_make(page, "lists", false, Spacing_Size::MD);
    build_lists(lists, g);
    build_context_menu(ctx);
    debug_tray_make(ctx);
}

// Fake statistics for the tray: a frame history with a slow frame in it.
void fill_debug(Debug_Overlay* d) {
    d->open = true;
    d->show_damage = true;
    d->last.frame = 1842;
    d->last.ui_ms = 0.62f;
    d->last.paint_ms = 0.31f;
    d->last.compose_ms = 1.20f;
    d->last.present_ms = 0.18f;
    // The sum of the four parts above: 0.62 + 0.31 + 1.20 + 0.18.
    d->last.total_ms = 2.31f;
    d->last.commands = 1630;
    d->last.surface_width = gallery_width;
    d->last.surface_height = gallery_height;
    d->last.renderer.full_raster_reason = renderer::Full_Raster_Reason::None;
    d->last.renderer.result = renderer::Renderer_Result::Success;
    d->last.renderer.partial_raster_frames = 1;
    d->last.renderer.dirty_tiles = 6;
    d->last.renderer.tile_count = 260;
    d->last.renderer.changed_commands = 14;
    for (int i = 0; i < 90; i++) {
        // Ordinary frames cycle through 2 to 6 ms, for example 4 ms at i = 1 since 7 % 5 is 2, and
        // frame 60 stands out with 24 ms.
        d->history[i] = i == 60 ? 24.0f : 2.0f + float((i * 7) % 5);
    }
    d->history_head = 90;
    d->history_count = 90;
}

// A sample that takes the focus, the pointer or the press in a frame of its own.
struct Sample {
    // Keys from the page down to the element; keyless rows in between are left out, as they add
    // nothing to an id.
    std::vector<std::string_view> path;
    enum class Held { Focus, Hover, Press } held = Held::Focus;
};

// The table of samples, built once on the first call. "choice" and "tabs" are keys that
// radio_group_make and tab_group_make give to elements inside the holder, so they do not appear in
// the build functions above.
const std::vector<Sample>& samples() {
    using H = Sample::Held;
    static const std::vector<Sample> list = {
        {{"gallery", "basics", "buttons", "default", "focus"}},
        {{"gallery", "basics", "buttons", "primary", "focus"}},
        {{"gallery", "basics", "buttons", "ghost", "focus"}},
        {{"gallery", "basics", "buttons", "danger", "focus"}},
        {{"gallery", "basics", "links", "hover"}, H::Hover},
        {{"gallery", "basics", "links", "focus"}},
        {{"gallery", "basics", "links", "press"}, H::Press},
        {{"gallery", "choices", "checkboxes", "focus"}},
        {{"gallery", "choices", "radios", "focused", "choice"}},
        {{"gallery", "choices", "radios", "none", "choice"}},
        {{"gallery", "choices", "tabs", "focused", "tabs"}},
        {{"gallery", "lists", "selects", "focus"}},
        {{"gallery", "lists", "menus", "menu", "hover"}, H::Hover},
    };
    return list;
}

void copy_rect(renderer::Surface* into, const renderer::Surface* from, Rect r) {
    // Clipping looks at the target only, so both surfaces must have the same size. A sample at the
    // left edge may start at -5 and is cut to 0 here. Rows are w pixels apart, and only the copy
    // length is in bytes.
    r = rect_intersect(r, {0, into->w, 0, into->h});
    for (int64_t y = r.t; y < r.b; y++)
        std::memcpy(into->pixels + y * into->w + r.l, from->pixels + y * from->w + r.l,
                    size_t(rect_width(r)) * sizeof(uint32_t));
}

struct Gallery_Result {
    std::map<std::string, int64_t> struct_counts;
    std::vector<std::string> texts;
};

Gallery_Result render_gallery(const Theme& theme, const char* file_name) {
    Fixture f(gallery_width, gallery_height);
    f.ui->theme = theme;
    f.ui->window_chrome.buttons = true;
    fill_debug(&f.ui->debug);
    Gallery_State g;
    auto build = [&](Context* ctx) { gallery_build(ctx, &g); };
    // Let the popovers fade in and the select open (it needs its place first).
    f.steps(30, build);
    // Runs one rasterised frame with the given ids held. All three are written each time, so a 0
    // also clears what the previous sample left behind.
    auto held_frame = [&](uint64_t focused, uint64_t hovered, uint64_t active) {
        // Two damaged regions for the map; the renderer plans its own after the paint.
        f.renderer->damage.regions = {{40, 40, 500, 230}, {860, 330, 1060, 440}};
        f.ui->focused_id = focused;
        f.ui->hovered_id = hovered;
        f.ui->active_id = active;
        f.step(build, {.dt = 0, .raster = true});
    };
    // The context menu is built from the context and not inside the page, so its path starts at
    // its own key. Its first row holds the focus in the base frame.
    const uint64_t first_row = ui_test::id_path({"gallery-menu", "items", "copy"});
    held_frame(first_row, 0, 0);
    // Made after the first rasterised frame and in the size of the fixture's surface, which
    // copy_rect relies on. This function owns it and destroys it at the end.
    renderer::Surface* picture = renderer::surface_create(f.surface->w, f.surface->h);
    copy_rect(picture, f.surface, {0, f.surface->w, 0, f.surface->h});

    Gallery_Result result;
    // Texts and type counts are taken from the base frame, before the sample frames build the tree
    // again.
    for (const auto& c : f.texts()) result.texts.push_back(c);
    std::vector<Element*> stack{f.ui->root};
    while (!stack.empty()) {
        Element* e = stack.back();
        stack.pop_back();
        result.struct_counts[std::string(e->struct_name)]++;
        for (Element* c = e->children.head; c; c = c->node.next) stack.push_back(c);
    }

    for (const Sample& s : samples()) {
        // Paths name the keyed elements from the page down.
        uint64_t id = 0;
        // Starting from 0 stands for the root; folding in the keys one by one gives the same id
        // that the build gives the element.
        for (std::string_view k : s.path) id = ui::id_derive(id, k);
        held_frame(s.held == Sample::Held::Focus ? id : 0, s.held == Sample::Held::Hover ? id : 0,
                   s.held == Sample::Held::Press ? id : 0);
        // The inset of -5 grows the area by 5 pixels on each side, so bounds from 100 to 180 copy
        // as 95 to 185 and take along what is drawn just outside the element. A path that finds
        // nothing fails the test, but the other samples still run.
        if (Element* e = f.element(id)) copy_rect(picture, f.surface, rect_inset(e->bounds, -5));
        else ADD_FAILURE() << "no sample " << s.path.back();
    }
    // A failed EXPECT carries on, so the surface is destroyed even if the file cannot be written.
    EXPECT_EQ(renderer::surface_save_bmp(picture, Fixture::output_path(file_name)), 0);
    renderer::surface_destroy(picture);
    return result;
}

TEST(Gallery, EveryWidgetInTheDarkAndTheLightTheme) {
    for (const auto& [theme, file] : {std::pair{theme_default(), "widgets.bmp"},
                                     std::pair{ui_test::light_theme(), "widgets-light.bmp"}}) {
        const Gallery_Result r = render_gallery(theme, file);
        // The count comes first because at() throws for a type that is absent; this way a missing
        // widget counts as 0 and fails with its name.
        for (const char* type : {"Button", "Link", "Label", "Checkbox", "Radio_Group", "Radio", "Tab_Group", "Tab",
                                 "Select", "Select_Option", "Menu", "Menu_Item", "Context_Menu", "Window_Buttons",
                                 "Window_Button", "Debug_Tray", "Debug_Damage_Map", "Debug_Graph", "Wrapped_Label", "Box"})
            EXPECT_GT(r.struct_counts.count(type) ? r.struct_counts.at(type) : 0, 0) << file << ": " << type;
        // Whole strings are compared. "Solarized Light" is not among the palettes listed above, so
        // it has to come from the appearance rows.
        for (const char* text : {"Renderer diagnostics", "Copy start command", "Ctrl+Shift+C", "Dracula", "Solarized Light", "Palettes"})
            EXPECT_NE(std::find(r.texts.begin(), r.texts.end(), text), r.texts.end()) << file << ": " << text;
    }
}

}  // namespace
