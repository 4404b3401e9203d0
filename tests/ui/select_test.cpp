// tests/ui/select_test.cpp: selects - clamping, opening on the second frame, the keys open
// and closed, rows by pointer, dismissal with focus return and the popover's placement.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "ui/box.h"
#include "ui/button.h"
#include "ui/context.h"
#include "ui/panel.h"
#include "ui/select.h"
#include "ui_fixture.h"

namespace {

using namespace ui;
using ui_test::Fixture;
using ui_test::id_path;

constexpr std::array<std::string_view, 3> colours{"Red", "Green", "Blue"};

// The build function captures this scene by pointer, so the scene must outlive every step that
// uses it. Changes to its fields between steps take effect in the next build.
struct Select_Scene {
    std::span<const std::string_view> options = colours;
    std::string_view key = "colour";
    // The select gets the address of this field and writes to it, both when it clamps and when an
    // option is chosen.
    int64_t index = 0;
    Point at{20, 20};  // where the select sits
    // Set anew by each build, so it refers to the element of the latest step only.
    Select* made = nullptr;
    ui_test::Build build() {
        return [this](Context* ctx) {
            // Spacers put the select at `at`.
            Panel* column = panel_make(ctx->root, "", false);
            box_make(column, "", 1, at.y);
            Panel* row = panel_make(column, "", true);
            box_make(row, "", at.x, 1);
            made = select_make(row, key, options, &index);
        };
    }
    // The unnamed panels around the select add nothing to the path; its key alone gives the id.
    uint64_t id() const { return id_path({key}); }
    // The list hangs in an overlay of its own, not below the select, so the path of a row starts
    // at the overlay. The overlay's key carries the select's id in hex, which ties the list to its
    // select.
    uint64_t row(int64_t i) const {
        const std::string overlay = "select-overlay-" + hex(id());
        return id_path({overlay, "menu", "option-" + std::to_string(i)});
    }
    // Lower case without leading zeros. The digits must match the overlay's key exactly, or the
    // row ids find nothing. A 64-bit value needs at most 16 digits, so the buffer is large enough.
    static std::string hex(uint64_t v) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%llx", (unsigned long long)v);
        return buf;
    }
};

// A select without a state yet counts as closed. The open flag is kept in the state's checked
// field.
bool open_of(const Fixture& f, uint64_t id) {
    const auto* s = f.ui->states.find(id);
    return s && (*s)->checked;
}

// Counts the changes reported by the latest step, as events do not pile up over steps. The number
// comes from the last matching event and stays untouched if there is none, so callers preset it to
// a value no option has.
int64_t changes(const Fixture& f, uint64_t id, double* number = nullptr) {
    int64_t n = 0;
    for (const Frame_Event& ev : f.ui->events)
        if (ev.id == id && ev.kind == Frame_Event_Kind::Value_Changed) {
            n++;
            if (number) *number = ev.number;
        }
    return n;
}

// Uses the bounds from the last step, so the element must have been laid out before. A failed
// ASSERT here leaves only this helper, and the test that called it goes on.
void click_centre(Fixture& f, uint64_t id) {
    const Element* e = f.element(id);
    ASSERT_NE(e, nullptr);
    f.click((e->bounds.l + e->bounds.r) / 2, (e->bounds.t + e->bounds.b) / 2);
}

TEST(Select, ClampsTheIndexAndMeasuresItsWidestOption) {
    Fixture f;
    Select_Scene s;
    s.index = 7;
    f.step(s.build());
    // With three options the last valid index is 2, and the clamped value is written back into the
    // scene.
    EXPECT_EQ(s.index, 2);
    s.index = -1;
    f.step(s.build());
    EXPECT_EQ(s.index, 0);
    EXPECT_EQ(element_width(s.made), 160);  // short options: the minimum
    EXPECT_GE(element_height(s.made), 28);

    const std::array<std::string_view, 1> long_one{"A much longer option than the minimum allows for"};
    s.options = long_one;
    f.step(s.build());
    EXPECT_GT(element_width(s.made), 160);
}

TEST(Select, OpensFromTheSecondFrameAndAClickOnARowChoosesIt) {
    Fixture f;
    f.ui->motion_mode = Motion_Mode::Off;
    Select_Scene s;
    // Opened on its very first frame (by a click), the list waits for the select's place.
    f.click(30, 25);
    f.step(s.build());
    // The click at (30, 25) was queued before any layout, yet the select at (20, 20), at least 160
    // by 28, already takes it. Only its list has to wait, since the popup is placed by bounds that
    // exist after this step.
    EXPECT_TRUE(open_of(f, s.id()));
    EXPECT_TRUE(f.ui->overlays.empty());
    f.step(s.build());
    ASSERT_EQ(f.ui->overlays.size(), 1u);
    const Element* row = f.element(s.row(2));
    ASSERT_NE(row, nullptr);
    EXPECT_GE(row->bounds.t, s.made->bounds.b + 4);  // below, with the gap
    // The popup is at least as wide as the select.
    const Element* overlay = f.element(f.ui->overlays[0].id);
    EXPECT_GE(rect_width(static_cast<const Overlay*>(overlay)->popup_bounds), rect_width(s.made->bounds));

    click_centre(f, s.row(2));
    f.step(s.build());
    double number = -1;
    EXPECT_EQ(changes(f, s.id(), &number), 1);
    EXPECT_EQ(number, 2);
    EXPECT_EQ(s.index, 2);
    EXPECT_FALSE(open_of(f, s.id()));
    // The click landed on a row in the overlay, so the focus has to be handed back to the select
    // explicitly for the keys to go on working.
    EXPECT_EQ(f.ui->focused_id, s.id());
    // Clicking the chosen row again still reports it.
    f.ui->states.find(s.id())->get()->checked = true;
    f.step(s.build());
    click_centre(f, s.row(2));
    f.step(s.build());
    // Picking the current row by pointer counts as a change, whereas Enter on it, in the next
    // test, closes the list without an event.
    EXPECT_EQ(changes(f, s.id()), 1);
}

TEST(Select, KeysWhileOpenMoveTheHighlightAndWhileClosedTheIndex) {
    Fixture f;
    f.ui->motion_mode = Motion_Mode::Off;
    Select_Scene s;
    s.index = 1;
    f.step(s.build());
    // Gives the select the focus directly, since a click would also open it.
    f.ui->focused_id = s.id();
    struct Press {
        const char* name;
        Key key;
        bool open;           // afterwards
        int64_t index;       // afterwards
        int64_t highlighted;  // afterwards, while open
        int64_t events;
    };
    // The presses build on each other, so their order matters. While the list is closed the arrows
    // change the index at once; while it is open they move only the highlight, and the index waits
    // for a pick. Index 1 goes to 2 with the first Down, stays there until Space picks the
    // highlighted row 1, and ends at 0. The -1 of the closed rows is never compared.
    const Press presses[] = {
        {"down while closed", Key::Down, false, 2, -1, 1},
        {"down on the last does nothing", Key::Down, false, 2, -1, 0},
        {"enter opens", Key::Enter, true, 2, 2, 0},
        {"down at the last row stays", Key::Down, true, 2, 2, 0},
        {"home", Key::Home, true, 2, 0, 0},
        {"up at the first row stays", Key::Up, true, 2, 0, 0},
        {"end", Key::End, true, 2, 2, 0},
        {"enter on the chosen row closes quietly", Key::Enter, false, 2, -1, 0},
        {"space opens", Key::Space, true, 2, 2, 0},
        {"up", Key::Up, true, 2, 1, 0},
        {"space picks the highlighted row", Key::Space, false, 1, -1, 1},
        {"up while closed", Key::Up, false, 0, -1, 1},
        {"up on the first does nothing", Key::Up, false, 0, -1, 0},
    };
    for (const Press& p : presses) {
        f.key(p.key);
        f.step(s.build());
        EXPECT_EQ(open_of(f, s.id()), p.open) << p.name;
        EXPECT_EQ(s.index, p.index) << p.name;
        if (p.open) {
            EXPECT_EQ(f.ui->select_sessions.find(s.id())->highlighted, p.highlighted) << p.name;
        }
        EXPECT_EQ(changes(f, s.id()), p.events) << p.name;
    }
}

TEST(Select, EscapeAndAPressOutsideCloseItWithTheFocusBack) {
    for (bool escape : {true, false}) {
        Fixture f;
        f.ui->motion_mode = Motion_Mode::Off;
        Select_Scene s;
        f.step(s.build());
        click_centre(f, s.id());
        f.step(s.build());
        f.step(s.build());
        ASSERT_EQ(f.ui->overlays.size(), 1u);
        if (escape) f.key(Key::Escape);
        else f.click(700, 500);
        f.step(s.build());
        f.step(s.build());
        EXPECT_FALSE(open_of(f, s.id())) << escape;
        EXPECT_TRUE(f.ui->overlays.empty()) << escape;
        if (escape) {
            EXPECT_EQ(f.ui->focused_id, s.id());
        }
        // Closing without a pick leaves the index as it was.
        EXPECT_EQ(s.index, 0) << escape;
    }
    // Tab away from an open select closes it.
    Fixture f;
    Select_Scene s;
    // The button gives Tab somewhere to go after the select.
    auto build = [&](Context* ctx) {
        s.build()(ctx);
        button_make(ctx->root, "next", "Next");
    };
    f.step(build);
    f.ui->focused_id = s.id();
    f.key(Key::Enter);
    f.step(build);
    ASSERT_TRUE(open_of(f, s.id()));
    f.key(Key::Tab);
    f.step(build);
    EXPECT_EQ(f.ui->focused_id, id_path({"next"}));
    EXPECT_FALSE(open_of(f, s.id()));
}

TEST(Select, PointerHighlightsRowsAndThePopoverStaysInTheWindow) {
    struct Case {
        const char* name;
        Point at;
        bool above;  // flipped above the select
    };
    // The window is 800 by 600. At y 560 a select at least 28 high leaves 12 pixels below it at
    // most, so the list must flip. At x 700 a list at least 160 wide would reach 860, so its left
    // edge has to move to 640 or less.
    const Case cases[] = {
        {"room below", {20, 20}, false},
        {"near the bottom: flipped above", {20, 560}, true},
        {"near the right edge: pushed left", {700, 20}, false},
    };
    for (const Case& c : cases) {
        Fixture f;
        f.ui->motion_mode = Motion_Mode::Off;
        Select_Scene s;
        s.at = c.at;
        f.step(s.build());
        // Opens the select through its state. The step before has already given it a place, so the
        // list appears after a single step here.
        f.ui->states.find(s.id())->get()->checked = true;
        f.step(s.build());
        ASSERT_EQ(f.ui->overlays.size(), 1u) << c.name;
        const Rect box = static_cast<const Overlay*>(f.element(f.ui->overlays[0].id))->popup_bounds;
        EXPECT_GE(box.l, 0) << c.name;
        EXPECT_LE(box.r, 800) << c.name;
        EXPECT_LE(box.b, 600) << c.name;
        // The list counts as above when its bottom is no lower than the select's top.
        EXPECT_EQ(box.b <= s.made->bounds.t, c.above) << c.name;
        const Element* row = f.element(s.row(1));
        f.move((row->bounds.l + row->bounds.r) / 2, (row->bounds.t + row->bounds.b) / 2);
        f.step(s.build());
        EXPECT_EQ(f.ui->select_sessions.find(s.id())->highlighted, 1) << c.name;
    }
}

TEST(Select, WithoutOptionsOrKeyItStillOpensAndStaysStable) {
    Fixture f;
    f.ui->motion_mode = Motion_Mode::Off;
    Select_Scene s;
    s.options = {};
    s.key = "";
    f.step(s.build());
    EXPECT_NE(s.made->id, 0u);
    EXPECT_EQ(rect_width(s.made->bounds), 160);
    // Read from the element itself and compared again after two more steps: an id that changed
    // between builds would lose the open state stored under it.
    const uint64_t id = s.made->id;
    click_centre(f, id);
    f.step(s.build());
    f.step(s.build());
    EXPECT_EQ(s.made->id, id);
    ASSERT_EQ(f.ui->overlays.size(), 1u);
    const Rect box = static_cast<const Overlay*>(f.element(f.ui->overlays[0].id))->popup_bounds;
    // Without options the list still keeps the height of one row, plus the padding above and below
    // it.
    EXPECT_EQ(rect_height(box), element_height(s.made) + 2 * theme_padding(f.ui->theme, Spacing_Size::XS));
    // Only the chevron is drawn: no text.
    EXPECT_TRUE(f.texts().empty());
    f.key(Key::Down);
    f.step(s.build());
    // With no rows the index stays 0; clamping it to the count minus one would give -1.
    EXPECT_EQ(s.index, 0);
}

}  // namespace
