// tests/ui/widgets_test.cpp: buttons, links, labels, checkboxes, radio groups and tab groups
// driven by scripted pointer and key input over several frames.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "ui/appearance_settings.h"
#include "ui/button.h"
#include "ui/checkbox.h"
#include "ui/context.h"
#include "ui/label.h"
#include "ui/link.h"
#include "ui/panel.h"
#include "ui/radio.h"
#include "ui/select.h"
#include "ui/tab.h"
#include "ui/wrapped_label.h"
#include "ui_fixture.h"

namespace {

using namespace ui;
using renderer::Command_Kind;
using ui_test::Fixture;
using ui_test::id_path;

// The centre of an element of the last build.
Point centre_of(const Fixture& f, uint64_t id) {
    const Element* e = f.element(id);
    // A missing element fails the test here but does not stop it, because the helper returns a
    // value and so cannot use an ASSERT. The early return only keeps the null pointer from being
    // read.
    EXPECT_NE(e, nullptr);
    if (!e) return {};
    return {(e->bounds.l + e->bounds.r) / 2, (e->bounds.t + e->bounds.b) / 2};
}

// Works from the bounds of the last build, so a step has to have laid the tree out before the
// first click. The callers run another step afterwards and look at the outcome only then.
void click_on(Fixture& f, uint64_t id) {
    const Point p = centre_of(f, id);
    f.click(p.x, p.y);
}

// The Activated events the last dispatch emitted for an id.
int64_t activations(const Fixture& f, uint64_t id) {
    // Only the id and the kind are compared, so an event that some build has already consumed
    // still counts.
    int64_t n = 0;
    for (const Frame_Event& ev : f.ui->events)
        if (ev.id == id && ev.kind == Frame_Event_Kind::Activated) n++;
    return n;
}

// The page fills the root in both directions. Its key, "page", is the first part of nearly every
// id path in these tests, so renaming it would make the lookups return null.
Panel* column(Context* ctx) {
    Panel* p = panel_make(ctx->root, "page", false, Spacing_Size::SM, Spacing_Size::LG);
    p->flags.add(Element_Flag::H_Fill).add(Element_Flag::V_Fill);
    return p;
}

TEST(Button, ActivatesByClickSpaceAndEnterButNeverWhileDisabled) {
    struct Case {
        const char* name;
        bool disabled_self, disabled_parent;
        int64_t want;
    };
    const Case cases[] = {
        {"enabled", false, false, 1},
        {"disabled itself", true, false, 0},
        {"under a disabled panel", false, true, 0},
    };
    for (const Case& c : cases) {
        // A new fixture for each case, so that neither the focus nor the events of one case can
        // reach the next.
        Fixture f;
        f.ui->motion_mode = Motion_Mode::Off;
        auto build = [&](Context* ctx) {
            Panel* page = column(ctx);
            Panel* row = panel_make(page, "", true);
            if (c.disabled_parent) row->flags.add(Element_Flag::Disabled);
            Button* b = button_make(row, "ok", "OK", Button_Variant::Primary);
            if (c.disabled_self) b->flags.add(Element_Flag::Disabled);
        };
        // The row panel between the page and the button does not appear in the path: an id path
        // names only the keyed elements, not every ancestor.
        const uint64_t ok = id_path({"page", "ok"});
        f.step(build);
        click_on(f, ok);
        f.step(build);
        EXPECT_EQ(activations(f, ok), c.want) << c.name << ": click";
        // However the focus got there (a view may set it), the keys do not activate it.
        for (Key key : {Key::Space, Key::Enter}) {
            f.ui->focused_id = ok;
            f.key(key);
            // Each key gets a step of its own. The count covers the last dispatch only, so two
            // keys in one step would give 2 where the enabled case wants 1.
            f.step(build);
            EXPECT_EQ(activations(f, ok), c.want) << c.name << ": " << int(key);
        }
    }
}

TEST(Button, PaintFollowsVariantAndDisabledAncestor) {
    Fixture f;
    // Motion is off so that one step is enough for the paint to be compared with the exact colours
    // of the theme, without waiting for a fade.
    f.ui->motion_mode = Motion_Mode::Off;
    bool off = false;
    auto build = [&](Context* ctx) {
        Panel* page = column(ctx);
        Panel* row = panel_make(page, "", true, Spacing_Size::SM);
        if (off) row->flags.add(Element_Flag::Disabled);
        button_make(row, "default", "Default", Button_Variant::Default);
        button_make(row, "primary", "Primary", Button_Variant::Primary);
        button_make(row, "empty", "", Button_Variant::Danger);
    };
    f.step(build);
    // Only the Primary and Danger fills are gradients; a Default button is flat.
    EXPECT_EQ(f.commands_of(Command_Kind::Linear_Gradient).size(), 2u);
    const Element* empty = f.element(id_path({"page", "empty"}));
    // With no text the width is the left and the right padding and nothing else, hence twice LG.
    // The height does not shrink with the text and stays at 28 or more.
    EXPECT_EQ(rect_width(empty->bounds), 2 * theme_padding(f.ui->theme, Spacing_Size::LG));
    EXPECT_GE(rect_height(empty->bounds), 28);

    // The build lambda holds this variable by reference, so the next step makes the same three
    // buttons under a disabled row.
    off = true;
    f.step(build);
    EXPECT_TRUE(f.commands_of(Command_Kind::Linear_Gradient).empty());
    // All three variants lose their own fill when disabled. The count has to be exactly 3, so this
    // also fails if something else on the page starts to paint a rounded rectangle in that colour.
    int64_t subtle = 0;
    for (const auto& c : f.commands_of(Command_Kind::Rounded_Rect))
        if (c.primary_color == f.ui->theme.bg_subtle) subtle++;
    EXPECT_EQ(subtle, 3);
    for (const auto& c : f.commands_of(Command_Kind::Glyph_Run)) EXPECT_EQ(c.primary_color, f.ui->theme.text_low);
}

TEST(Link, ReportsEachActivationOnceAndUnderlinesOnHoverAndFocus) {
    Fixture f;
    f.ui->motion_mode = Motion_Mode::Off;
    std::vector<bool> results;
    bool left_for_others = false;  // an unconsumed Activated event after link_make
    auto build = [&](Context* ctx) {
        results.push_back(link_make(column(ctx), "docs", "Read the docs"));
        left_for_others = context_event_take(ctx, id_path({"page", "docs"}), Frame_Event_Kind::Activated);
    };
    const uint64_t docs = id_path({"page", "docs"});
    f.step(build);
    click_on(f, docs);
    f.step(build);
    f.step(build);
    f.step(build);
    // One entry for each of the four builds. A step builds first and dispatches afterwards, so the
    // click handed to the second step raises its event after that step's build has run. The third
    // build is the first that can see the event, and the fourth must not report it again.
    EXPECT_EQ(results, (std::vector<bool>{false, false, true, false}));
    EXPECT_FALSE(left_for_others);

    // The pointer rests on the link: a 1-pixel underline in the link colour.
    const Theme& t = f.ui->theme;
    f.ui->focused_id = 0;  // the click focused it
    f.step(build);
    const Element* link = f.element(docs);
    // Recognises the underline by its place: a solid rectangle that starts at the link's left edge
    // and ends exactly at its bottom edge. The match is copied into a static so that the returned
    // pointer outlives the loop. Each match overwrites that copy, so read the result before asking
    // again.
    auto underline = [&]() -> const renderer::Command* {
        static renderer::Command found;
        for (const auto& c : f.commands_of(Command_Kind::Solid_Rect))
            if (c.y + c.height == link->bounds.b && c.x == link->bounds.l) return &(found = c);
        return nullptr;
    };
    ASSERT_NE(underline(), nullptr);
    EXPECT_EQ(underline()->height, 1);
    EXPECT_EQ(underline()->primary_color, t.accent_solid);
    // Focused and hovered: 2 pixels in the focus colour.
    f.ui->focused_id = docs;
    // The pointer has not moved since the click, so hover and focus hold together here and the
    // focus style has to win over the hover style.
    f.step(build);
    ASSERT_NE(underline(), nullptr);
    EXPECT_EQ(underline()->height, 2);
    EXPECT_EQ(underline()->primary_color, t.focus_ring);
    f.leave();
    // The pointer has left, but the link still has the focus from the step above. Both have to go
    // before the underline can disappear.
    f.ui->focused_id = 0;
    f.step(build);
    EXPECT_EQ(underline(), nullptr);
}

TEST(Label, LowAndDisabledDrawInTheLowColour) {
    Fixture f;
    f.step([](Context* ctx) {
        Panel* page = column(ctx);
        label_make(page, "hi", "High", Text_Style::Body, false, false);
        label_make(page, "low", "Low", Text_Style::Caption, false, true);
        Panel* off = panel_make(page, "off", false);
        off->flags.add(Element_Flag::Disabled);
        // The last argument, which asked for the low colour in the label above, is false here.
        // This label turns low only because the panel around it is disabled.
        label_make(off, "gone", "Dim", Text_Style::Heading, true, false);
    });
    const Theme& t = f.ui->theme;
    std::vector<uint32_t> colours;
    for (const auto& c : f.commands_of(Command_Kind::Glyph_Run)) colours.push_back(c.primary_color);
    // The comparison relies on each label painting one glyph run and on the runs coming in build
    // order: plain, low, then the one under the disabled panel.
    EXPECT_EQ(colours, (std::vector<uint32_t>{t.text_hi, t.text_low, t.text_low}));
}

TEST(WrappedLabel, IsAsWideAsItsWidestHardLineAndWrapsToItsWidth) {
    Fixture f;
    // The text has two kinds of hard break, a CR LF pair and a lone CR. Each counts as one break,
    // which makes three lines; a CR LF counted twice would give four and fail the height check
    // below.
    const std::string_view text = "short\r\na much longer middle line\rend";
    Wrapped_Label* label = nullptr;
    f.step([&](Context* ctx) { label = wrapped_label_make(ctx->root, "", text); });
    // The expected width is measured from the middle line alone, in the same style, so the test
    // holds no font-dependent pixel numbers.
    const int64_t longest = text_size_styled(f.ui, Text_Style::Body, "a much longer middle line").width;
    EXPECT_EQ(element_width(label), longest);
    const int64_t line = text_size_styled(f.ui, Text_Style::Body, "M").line_height;
    EXPECT_EQ(element_height(label), 3 * line);
    // Asks for the height at a given width without a new layout. Half the width cannot hold the
    // middle line, so it takes at least one more line than the three hard ones.
    EXPECT_GT(element_height_for_width(label, longest / 2), 3 * line);  // the middle line wraps

    // Laid out in a narrow column it paints one run per line, one line height apart.
    f.step([&](Context* ctx) {
        Panel* column = panel_make(ctx->root, "", false);
        Panel* narrow = panel_make(column, "", true);
        label = wrapped_label_make(narrow, "", "one two three four five six", Text_Style::Body, false, true);
        // Replaces the width procedure of this one element, so that the layout gets 60 pixels
        // instead of the text's natural width and the text has to wrap. It must happen inside the
        // build, before the layout asks for the width.
        label->control.get_width = [](Element*) -> int64_t { return 60; };
    });
    // Stops the test unless there are at least two lines, because the second run is read below.
    // The next assertion ties the painted runs to the lines of the layout, one for each.
    ASSERT_GT(label->lines.count, 1);
    const auto runs = f.commands_of(Command_Kind::Glyph_Run);
    ASSERT_EQ(int64_t(runs.size()), label->lines.count);
    EXPECT_EQ(runs[1].y - runs[0].y, line);
    EXPECT_EQ(runs[0].primary_color, f.ui->theme.text_low);
    for (const auto& r : runs) EXPECT_LE(int64_t(r.width), 60 + 8) << r.text;  // a run ends at a space break
}

TEST(AppearanceRows, TheSettingsRowReturnsItsControlsBesideALabelColumn) {
    Fixture f;
    Panel* controls = nullptr;
    f.step([&](Context* ctx) {
        Panel* page = column(ctx);
        // The returned panel holds the row's controls and not the whole row. What the caller adds
        // to it stands to the right of the label.
        controls = settings_row_make(page, "motion", "Motion");
        button_make(controls, "go", "Go");
        settings_row_make(page, "bare", "");
    });
    const Element* label = f.element(id_path({"page", "motion", "label"}));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(rect_width(label->bounds), 104);  // "Motion" is narrower than the column
    // The controls start one MD gap after the label column and reach the right edge of the row, so
    // they get all the width that the column leaves.
    EXPECT_EQ(controls->bounds.l, label->bounds.r + theme_gap(f.ui->theme, Spacing_Size::MD));
    EXPECT_EQ(controls->bounds.r, f.element(id_path({"page", "motion"}))->bounds.r);
    Element* bare = f.element(id_path({"page", "bare", "label"}));
    EXPECT_EQ(bare->control.inspect(bare).role, "");
}

// A row whose control has a paragraph under it (a checkbox and its note) is tall: the label
// reads on the line of the checkbox, not halfway down the paragraph.
TEST(AppearanceRows, TheLabelStandsOnTheLineOfTheFirstControl) {
    Fixture f;
    bool on = true;
    f.step([&](Context* ctx) {
        Panel* controls = settings_row_make(column(ctx), "updates", "Updates");
        // Checkbox and note share one vertical panel, so the row sees a single tall control.
        // Placing the label by the middle of that control would put it beside the note.
        Panel* stack = panel_make(controls, "column", false, Spacing_Size::SM);
        stack->flags.add(Element_Flag::H_Fill);
        checkbox_make(stack, "check", "Check for updates", &on);
        wrapped_label_make(stack, "note", "One line of the note.\nAnother line.\nAnd a third one.", Text_Style::Caption);
    });
    const auto runs = f.commands_of(Command_Kind::Glyph_Run);
    // Finds a run by its whole text and gives null when no run has it, for example because the
    // text was broken into several. The pointer leads into the list above and is valid as long as
    // that list.
    const auto run = [&](std::string_view text) {
        const auto found = std::find_if(runs.begin(), runs.end(), [&](const renderer::Command& c) { return c.text == text; });
        return found == runs.end() ? nullptr : &*found;
    };
    const renderer::Command* label = run("Updates");
    const renderer::Command* check = run("Check for updates");
    ASSERT_NE(label, nullptr);
    ASSERT_NE(check, nullptr);
    EXPECT_LE(std::abs(label->y - check->y), 1) << "the label at " << label->y << ", the checkbox at " << check->y;
}

TEST(AppearanceRows, ThePaletteSelectOffersTheAppearancesPalettesOnce) {
    Fixture f;
    f.ui->motion_mode = Motion_Mode::Off;
    // Each entry tests one rule. "dracula" appears under its new name in the middle of the
    // expected list and not a second time at the end, "midnight" is added at the end, and "paper"
    // is left out because it is a light palette and the row asks for dark ones.
    const Palette_Entry items[] = {{"dracula", "Dracula (ours)", System_Appearance::Dark},
                                   {"midnight", "Midnight", System_Appearance::Dark},
                                   {"paper", "Paper", System_Appearance::Light}};
    const std::string_view excluded[] = {"naysayer"};
    // Both start out wrong on purpose: the key names no palette and the index is not 0. The first
    // build has to correct the index but leave the key alone, so a stored key that is unknown at
    // the moment is not lost.
    std::string_view key = "no-such-palette";
    int64_t index = 5;
    std::vector<bool> changed;
    Select* select = nullptr;
    auto build = [&](Context* ctx) {
        changed.push_back(appearance_palette_select(column(ctx), "dark-palette", "Dark", System_Appearance::Dark,
                                                    items, excluded, &key, &index));
        // Fetched again in each build, after the row has been made, because every step makes new
        // elements and the pointer has to belong to the latest ones.
        select = static_cast<Select*>(context_element(ctx, id_path({"page", "dark-palette", "choice"})));
    };
    f.step(build);
    ASSERT_NE(select, nullptr);
    std::vector<std::string_view> options(select->options.begin(), select->options.end());
    EXPECT_EQ(options, (std::vector<std::string_view>{"Default Dark", "Solarized Dark", "Catppuccin Mocha", "One Dark",
                                                      "Dracula (ours)", "Monokai", "Gruvbox Dark", "Pelda Dark",
                                                      "Ostrel Dark", "Midnight"}));
    EXPECT_EQ(index, 0);  // an unknown key selects the first, and nothing is reported
    EXPECT_EQ(key, "no-such-palette");
    EXPECT_EQ(select->inspect_name, "Dark");

    // Picking "Midnight" by the keyboard: End, then Enter.
    f.ui->focused_id = select->id;
    // This first Enter only opens the list. It needs a step of its own before End can move to the
    // last option and the second Enter can choose it.
    f.key(Key::Enter);
    f.step(build);
    f.key(Key::End);
    f.key(Key::Enter);
    f.step(build);
    // The build in the step that dispatched End and Enter ran before the choice was made and
    // reported false. Clearing here leaves only the report of the next build, which is the one
    // that sees the choice.
    changed.clear();
    f.step(build);
    EXPECT_EQ(changed, (std::vector<bool>{true}));
    EXPECT_EQ(key, "midnight");
    // "Midnight" is the tenth and last of the options listed above, so its index is 9.
    EXPECT_EQ(index, 9);
    f.step(build);
    EXPECT_EQ(index, 9);  // found again by its key
}

TEST(Checkbox, TogglesTheBoolAndReportsEachToggleOnce) {
    Fixture f;
    f.ui->motion_mode = Motion_Mode::Off;
    bool on = false;
    std::vector<bool> reports;
    auto build = [&](Context* ctx) {
        Panel* page = column(ctx);
        reports.push_back(checkbox_make(page, "wrap", "Wrap lines", &on));
        // Shares the bool with the first checkbox but has no label, so its width is that of the
        // box alone, 18 pixels, while its height keeps the minimum of 28.
        checkbox_make(page, "bare", "", &on);
    };
    const uint64_t wrap = id_path({"page", "wrap"});
    f.step(build);
    const Element* bare = f.element(id_path({"page", "bare"}));
    EXPECT_EQ(rect_width(bare->bounds), 18);
    EXPECT_GE(rect_height(bare->bounds), 28);

    click_on(f, wrap);
    f.step(build);
    // The bool changes during the dispatch itself. No build has run since the click, so the
    // application sees the new value one build before checkbox_make reports the toggle.
    EXPECT_TRUE(on);
    // Space and Enter in one frame: two toggles and two events, of which the build
    // consumes one.
    f.key(Key::Space);
    f.key(Key::Enter);
    f.key(Key::A);  // not a toggle key
    f.step(build);
    // The value went from true to false with Space and back to true with Enter. An unchanged bool
    // therefore does not mean that nothing happened; the two events looked at next prove it.
    EXPECT_TRUE(on);
    int64_t toggles = 0, consumed = 0;
    reports.clear();
    // The events are inspected inside the build, right after checkbox_make has taken its one, so
    // that the consumed marks can be seen before the next dispatch.
    f.step([&](Context* ctx) {
        build(ctx);
        for (const Frame_Event& ev : ctx->events)
            if (ev.id == wrap && ev.kind == Frame_Event_Kind::Toggled) {
                toggles++;
                consumed += ev.consumed;
                // Each event carries the value that its own toggle produced, not the final one:
                // false for the first, true for the second.
                EXPECT_EQ(ev.value, toggles == 1 ? false : true);
            }
    });
    EXPECT_EQ(reports, (std::vector<bool>{true}));
    EXPECT_EQ(toggles, 2);
    EXPECT_EQ(consumed, 1);

    // A disabled checkbox keeps its value, however it got the focus.
    auto disabled = [&](Context* ctx) {
        // The same path as before, so the checkbox keeps its id, and the disabled flag sits on the
        // page and not on the checkbox.
        Panel* page = column(ctx);
        page->flags.add(Element_Flag::Disabled);
        checkbox_make(page, "wrap", "Wrap lines", &on);
    };
    f.step(disabled);
    f.ui->focused_id = wrap;
    f.key(Key::Space);
    f.step(disabled);
    EXPECT_TRUE(on);
}

TEST(Checkbox, HaloFadesInWithHoverAndTheRingFollowsFocus) {
    Fixture f;
    bool on = true;
    // Motion keeps its default in this test, because the halo's fade is what it looks at.
    auto build = [&](Context* ctx) { checkbox_make(column(ctx), "c", "Label", &on); };
    const uint64_t id = id_path({"page", "c"});
    f.step(build);
    EXPECT_TRUE(f.commands_of(Command_Kind::Radial_Gradient).empty());
    const Point p = centre_of(f, id);
    f.move(p.x, p.y);
    // The first of these steps brings the pointer to the checkbox and the others give the halo
    // time to become visible. That is why the alpha is only required to be above 0 and not to have
    // a final value.
    f.steps(3, build);
    const auto halos = f.commands_of(Command_Kind::Radial_Gradient);
    ASSERT_EQ(halos.size(), 1u);
    EXPECT_EQ(halos[0].comp_op, renderer::Comp_Op::Plus);
    EXPECT_EQ(halos[0].width, 36);
    // The outer colour is fully transparent, so the halo fades out towards its rim instead of
    // ending in a hard edge.
    EXPECT_EQ(color_alpha(halos[0].secondary_color), 0u);
    EXPECT_GT(color_alpha(halos[0].primary_color), 0u);
    EXPECT_EQ(f.commands_of(Command_Kind::Path_Stroke).size(), 1u);  // the check mark

    f.ui->focused_id = id;
    f.step(build);
    bool ring = false;
    for (const auto& c : f.commands_of(Command_Kind::Rounded_Outline))
        if ((c.primary_color & 0xFFFFFF) == (f.ui->theme.focus_ring & 0xFFFFFF) && c.line_width == 2) ring = true;
    EXPECT_TRUE(ring);
}

// A radio group or a tab group with four options (0, 10, 20, 30), the third hidden or
// disabled.
struct Group_Scene {
    bool tabs = false;
    bool third_disabled = false;
    int64_t value = 0;
    std::vector<bool> option_events;  // what radio_group_option_make reported, per option
    ui_test::Build build() {
        // The lambda keeps a pointer to the scene, and the group gets the address of its value.
        // The scene therefore has to stay alive and in place for as long as the fixture is stepped
        // with it.
        return [this](Context* ctx) {
            Panel* page = column(ctx);
            Element* holder = panel_make(page, "", false);
            // Emptied in each build, so it describes the latest build only. It stays empty for
            // tabs, whose option call returns the element and not a report.
            option_events.clear();
            const char* keys[] = {"a", "b", "c", "d"};
            if (tabs) {
                Tab_Group* g = tab_group_make(holder, &value);
                for (int i = 0; i < 4; i++) {
                    Tab* t = tab_group_option_make(g, keys[i], keys[i], i * 10);
                    if (i == 2) t->flags.add(third_disabled ? Element_Flag::Disabled : Element_Flag::Hidden);
                }
            } else {
                Radio_Group* g = radio_group_make(holder, &value);
                for (int i = 0; i < 4; i++) {
                    option_events.push_back(radio_group_option_make(g, keys[i], keys[i], i * 10));
                    // The radio call returns a bool, so the option is reached through the group's
                    // own list, where the third one has just been added at index 2.
                    if (i == 2) g->options[2]->flags.add(third_disabled ? Element_Flag::Disabled : Element_Flag::Hidden);
                }
            }
        };
    }
    // The holder panel does not show up in the path, and the last part is the key that the group
    // gives itself, "tabs" or "choice".
    uint64_t group_id() const { return id_path({"page", tabs ? "tabs" : "choice"}); }
};

TEST(ChoiceGroups, KeysStepOverHiddenAndDisabledOptionsAndWrap) {
    struct Case {
        const char* name;
        bool tabs, disabled;
        int64_t start;
        Key key;
        int64_t want;
    };
    // With the third option out of play the values left are 0, 10 and 30: Right from 10 lands on
    // 30, and Right from 30 wraps to 0. A start of 99 matches no option and stands for nothing
    // selected.
    const Case cases[] = {
        {"right from nothing takes the first", true, false, 99, Key::Right, 0},
        {"left from nothing takes the last", true, false, 99, Key::Left, 30},
        {"right skips the hidden tab", true, false, 10, Key::Right, 30},
        {"right wraps from the last", false, false, 30, Key::Right, 0},
        {"left skips the disabled radio", false, true, 30, Key::Left, 10},
        {"down moves a radio group", false, false, 0, Key::Down, 10},
        {"up wraps a radio group", false, false, 0, Key::Up, 30},
        {"down is not a tab group key", true, false, 0, Key::Down, 0},
        {"home", false, false, 30, Key::Home, 0},
        {"end", true, true, 0, Key::End, 30},
        {"space with nothing selected takes the first", false, false, 99, Key::Space, 0},
        {"enter keeps the selected one", true, false, 10, Key::Enter, 10},
    };
    for (const Case& c : cases) {
        Fixture f;
        Group_Scene s;
        s.tabs = c.tabs;
        s.third_disabled = c.disabled;
        s.value = c.start;
        f.step(s.build());
        // The focus goes to the group and not to an option, because the group is the element that
        // handles the keys.
        f.ui->focused_id = s.group_id();
        f.key(c.key);
        f.step(s.build());
        EXPECT_EQ(s.value, c.want) << c.name;
        int64_t changes = 0;
        for (const Frame_Event& ev : f.ui->events)
            if (ev.id == s.group_id() && ev.kind == Frame_Event_Kind::Value_Changed) {
                changes++;
                EXPECT_EQ(ev.number, double(c.want)) << c.name;
            }
        // A key that leaves the value as it was, such as Enter on the selected tab or Down in a
        // tab group, must emit nothing. A real change is reported exactly once, even when it skips
        // or wraps.
        EXPECT_EQ(changes, c.start == c.want ? 0 : 1) << c.name;
    }
}

TEST(ChoiceGroups, ClickingChoosesAndTheOptionsOwnEventIsConsumed) {
    Fixture f;
    Group_Scene s;
    f.step(s.build());
    click_on(f, id_path({"page", "choice", "b"}));
    f.step(s.build());
    EXPECT_EQ(s.value, 10);
    EXPECT_EQ(f.ui->focused_id, s.group_id());  // the press focused the group, the nearest tab stop
    bool group_event = false;
    // This build is the first that can see the events of the click. The options take their own
    // events while they are made, and the group's event must still be there for the application
    // afterwards.
    f.step([&](Context* ctx) {
        s.build()(ctx);
        group_event = context_event_take(ctx, s.group_id(), Frame_Event_Kind::Value_Changed) != nullptr;
    });
    EXPECT_EQ(s.option_events, (std::vector<bool>{false, true, false, false}));
    EXPECT_TRUE(group_event);

    // Clicking the selected tab emits nothing but focuses its group.
    Group_Scene t;
    t.tabs = true;
    t.value = 10;
    f.step(t.build());
    f.ui->focused_id = 0;
    click_on(f, id_path({"page", "tabs", "b"}));
    f.step(t.build());
    // The whole list has to be empty, not just the events of the group, so moving the focus to the
    // group emits nothing either.
    EXPECT_TRUE(f.ui->events.empty());
    EXPECT_EQ(f.ui->focused_id, t.group_id());
}

TEST(ChoiceGroups, TheFocusRingSitsOnTheSelectedOptionElseAroundTheGroup) {
    for (bool tabs : {false, true}) {
        Fixture f;
        Group_Scene s;
        s.tabs = tabs;
        s.value = 10;
        f.step(s.build());
        f.ui->focused_id = s.group_id();
        f.step(s.build());
        const Element* selected = f.element(id_path({"page", tabs ? "tabs" : "choice", "b"}));
        const Element* group = f.element(s.group_id());
        auto rings = [&] {
            std::vector<renderer::Command> out;
            for (const auto& c : f.commands_of(Command_Kind::Rounded_Outline))
                if (c.primary_color == f.ui->theme.focus_ring && c.line_width == 2) out.push_back(c);
            return out;
        };
        auto r = rings();
        ASSERT_EQ(r.size(), 1u) << tabs;
        // Checks the middle of the ring and not its edges, so the test does not depend on how far
        // the ring is inset or outset from the option.
        EXPECT_TRUE(rect_contains(selected->bounds, r[0].x + r[0].width / 2, r[0].y + r[0].height / 2)) << tabs;
        s.value = 5;  // matches no option
        f.step(s.build());
        r = rings();
        ASSERT_EQ(r.size(), 1u) << tabs;
        EXPECT_EQ(r[0].x, group->bounds.l + 3) << tabs;  // inset by 2, then the outline's own pixel
    }
}

TEST(ChoiceGroups, OptionKeysFromDataNeverStopTheProgram) {
    Fixture f;
    int64_t value = 1;
    std::vector<uint64_t> ids;
    f.step([&](Context* ctx) {
        Tab_Group* g = tab_group_make(column(ctx), &value);
        // Three tabs with one key in one group, as data from outside may bring. The ids must still
        // differ; the lookup by the third id then has to lead to the tab at position 2 and not to
        // an earlier namesake.
        for (int i = 0; i < 3; i++) ids.push_back(tab_group_option_make(g, "ready", "ready")->id);
    });
    ASSERT_EQ(ids.size(), 3u);
    EXPECT_NE(ids[0], ids[1]);
    EXPECT_NE(ids[1], ids[2]);
    const Element* third = f.element(ids[2]);
    EXPECT_EQ(static_cast<const Tab*>(third)->option, 2);  // numbered by position
}

TEST(ChoiceGroupsDeathTest, ProgrammingErrorsStopTheProgram) {
    // EXPECT_DEATH runs its statement in a child process. The fixture is made inside the lambda,
    // so it lives and dies there and the test itself goes on.
    auto run = [](auto&& build) {
        Fixture f;
        f.step(build);
    };
    int64_t value = 0;
    EXPECT_DEATH(run([&](Context* ctx) { radio_group_make(ctx->root, nullptr); }),
                 "radio group requires an app-owned value");
    // The keys differ here and only the value 1 is repeated. It is refused because the value alone
    // decides which option is selected, and two options with the same one could not be told apart.
    EXPECT_DEATH(run([&](Context* ctx) {
                     Radio_Group* g = radio_group_make(ctx->root, &value);
                     radio_group_option_make(g, "a", "A", 1);
                     radio_group_option_make(g, "b", "B", 1);
                 }),
                 "duplicate radio group option");
    // Repeated tab keys are accepted, as the test above shows, but a tab without a key stops the
    // program.
    EXPECT_DEATH(run([&](Context* ctx) { tab_group_option_make(tab_group_make(ctx->root, &value), "", "A", 0); }),
                 "tab group option key must be non-empty");
}

}  // namespace
