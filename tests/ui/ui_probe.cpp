// tests/ui/ui_probe.cpp: the recording test element.
#include "ui_probe.h"

namespace ui_test {

// Layout for probes and canvases alike: a Probe child goes to the rectangle it was made with, and
// other children fill the parent.
static void place_children(ui::Element* e) {
    for (ui::Element* c = e->children.head; c; c = c->node.next) {
        // The name check is what makes the static_cast below valid.
        if (c->struct_name == "Probe") {
            const ui::Rect at = static_cast<Probe*>(c)->at;
            const ui::Rect& b = e->bounds;
            // Rect lists left, right, top, bottom. In a parent whose corner is (100, 50), an `at`
            // of {10, 30, 5, 25} becomes {110, 130, 55, 75}. Nothing clips it to the parent.
            ui::element_layout(c, {b.l + at.l, b.l + at.r, b.t + at.t, b.t + at.b});
        } else {
            ui::element_layout(c, e->bounds);
        }
    }
}

// Only for elements made by probe_make, since the cast is unchecked.
static Probe_Log* log_of(ui::Element* e) { return static_cast<Probe*>(e)->log; }

static bool probe_moved(ui::Element* e, int64_t x, int64_t y) {
    log_of(e)->moves++;
    log_of(e)->last_move = {x, y};
    return true;
}
// The press is counted even when the log is set to refuse it, so a test can see that it was
// offered. The wheel and key handlers work the same way.
static bool probe_down(ui::Element* e, ui::Mouse_Button) {
    log_of(e)->downs++;
    return log_of(e)->accept_down;
}
static bool probe_up(ui::Element* e, ui::Mouse_Button) {
    log_of(e)->ups++;
    return true;
}
static bool probe_wheel(ui::Element* e, float, float) {
    log_of(e)->wheels++;
    return log_of(e)->accept_wheel;
}
static bool probe_clicked(ui::Element* e) {
    log_of(e)->clicks++;
    return true;
}
static bool probe_double(ui::Element* e) {
    log_of(e)->doubles++;
    return true;
}
static bool probe_key(ui::Element* e, ui::Key k) {
    log_of(e)->keys.push_back(k);
    return log_of(e)->accept_keys;
}
static bool probe_text(ui::Element* e, std::string_view text) {
    // Appends, so the log holds all the text received since the test last cleared it.
    log_of(e)->text += text;
    return true;
}
static bool probe_composition(ui::Element* e, std::string_view, int64_t, int64_t) {
    log_of(e)->compositions++;
    return true;
}
static int64_t probe_text_target(ui::Element* e, bool* active, ui::Rect* rect) {
    *active = log_of(e)->text_target;
    *rect = e->bounds;
    return 3;
}

static const ui::Element_Type probe_type{
    "Probe", false, ui::Control_Receiver{.layout = place_children},
    ui::Input_Receiver{.mouse_moved = probe_moved,
                       .mouse_down = probe_down,
                       .mouse_up = probe_up,
                       .mouse_wheel = probe_wheel,
                       .clicked = probe_clicked,
                       .double_clicked = probe_double,
                       .key_down = probe_key,
                       .text_input = probe_text,
                       .composition = probe_composition}};

// Runs in every build, while the counts live in the caller's log and so carry over from frame to
// frame. The log must not be null and must outlive the frames that use it.
Probe* probe_make(ui::Element* parent, std::string_view key, Probe_Log* log, ui::Rect at, ui::Element_Flags flags) {
    auto* p = ui::element_make_in_scope<Probe>(parent->ctx, parent, key, flags, probe_type);
    p->log = log;
    p->at = at;
    // Changes this element's own handlers, not the shared type, so other probes keep theirs.
    if (!log->handle_double) p->input.double_clicked = nullptr;
    if (log->text_target) p->control.get_text_input_target = probe_text_target;
    return p;
}

// Named "Element", so place_children gives a nested canvas its parent's full bounds. It has no
// input handlers of its own.
static const ui::Element_Type canvas_type{"Element", false, ui::Control_Receiver{.layout = place_children}, {}};

ui::Element* canvas_make(ui::Element* parent, std::string_view key) {
    return ui::element_make_in_scope<ui::Element>(parent->ctx, parent, key, {}, canvas_type);
}

}  // namespace ui_test
