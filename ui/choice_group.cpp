// ui/choice_group.cpp: choosing options and the keyboard of radio and tab groups.
#include "ui/choice_group.h"

#include <vector>

#include "ui/context.h"
#include "ui/paint.h"
#include "ui/panic.h"

namespace ui {

// Keeps a group's selection in one application integer: an option is selected while its number
// equals that integer, so no flag on the old option needs clearing. choice_group_key turns a key
// into a step over the eligible options and hands the target to choice_choose, which sets the
// integer and emits. choice_option_shows_focus and choice_group_paint_post divide the focus ring
// between the selected option and the group. An option with a null `value` does not count as
// selected.
bool choice_option_selected(const Choice_Option* o) { return o->value && *o->value == o->option; }

void choice_group_add(Choice_Group* group, Choice_Option* option, const char* duplicate_message) {
    // Two options with one number would both read as selected, and the arrow keys could not tell
    // where to step from.
    for (const Choice_Option* o : group->options.span())
        if (o->option == option->option) panic("%s", duplicate_message);
    frame_array_push(group->ctx, &group->options, option);
}

static void emit_choice(Context* ctx, uint64_t id, int64_t option) {
    Frame_Event ev;
    ev.id = id;
    ev.kind = Frame_Event_Kind::Value_Changed;
    ev.number = double(option);
    context_emit(ctx, ev);
}

void choice_choose(Choice_Group* group, Choice_Option* option, bool focus_group) {
    if (element_flag_in_chain(option, Element_Flag::Disabled)) return;
    // Comes before the test for an already selected option, so choosing that one again still moves
    // the focus to the group.
    if (focus_group && group->id) group->ctx->focused_id = group->id;
    if (choice_option_selected(option) || !option->value) return;
    *option->value = option->option;
    emit_choice(group->ctx, option->id, option->option);
    emit_choice(group->ctx, group->id, option->option);
}

enum class Step : uint8_t { Previous, Next, First, Last, Current };

static bool step_of(Key key, bool vertical, Step* step) {
    switch (key) {
        case Key::Left: *step = Step::Previous; return true;
        case Key::Right: *step = Step::Next; return true;
        // Without `vertical` the step is written but false is returned, so the caller ignores it
        // and the key stays unhandled.
        case Key::Up: *step = Step::Previous; return vertical;
        case Key::Down: *step = Step::Next; return vertical;
        case Key::Home: *step = Step::First; return true;
        case Key::End: *step = Step::Last; return true;
        case Key::Space:
        case Key::Enter: *step = Step::Current; return true;
        default: return false;
    }
}

bool choice_group_key(Choice_Group* group, Key key, bool vertical, bool focus_group) {
    Step step;
    if (!step_of(key, vertical, &step)) return false;
    // The eligible options, and where the selected one stands among them.
    std::vector<int64_t> eligible;
    // An index into `eligible`, not into the options; it stays -1 when the selected option is
    // hidden or disabled.
    int64_t selected = -1;
    for (int64_t i = 0; i < group->options.count; i++) {
        const Choice_Option* o = group->options[i];
        if (o->flags.has(Element_Flag::Hidden) || element_flag_in_chain(o, Element_Flag::Disabled)) continue;
        if (choice_option_selected(o)) selected = int64_t(eligible.size());
        eligible.push_back(i);
    }
    const int64_t n = int64_t(eligible.size());
    // The key still counts as handled when there is nothing to choose.
    if (n == 0) return true;
    int64_t target = 0;
    switch (step) {
        // Adding n first keeps the remainder from going negative: with n = 3 and selected = 0, (0
        // + 3 - 1) % 3 = 2, the last option. Without a selection, Previous enters from the end and
        // Next from the start.
        case Step::Previous: target = selected < 0 ? n - 1 : (selected + n - 1) % n; break;
        case Step::Next: target = selected < 0 ? 0 : (selected + 1) % n; break;
        case Step::First: target = 0; break;
        case Step::Last: target = n - 1; break;
        case Step::Current: target = selected < 0 ? 0 : selected; break;
    }
    choice_choose(group, group->options[eligible[size_t(target)]], focus_group);
    return true;
}

bool choice_option_shows_focus(const Choice_Option* option, const Choice_Group* group) {
    const uint64_t focused = option->ctx->focused_id;
    if (option->id && focused == option->id) return true;
    return group && group->id && focused == group->id && choice_option_selected(option);
}

void choice_group_paint_post(Element* e, Painter* painter) {
    auto* g = static_cast<Choice_Group*>(e);
    if (!g->id || g->ctx->focused_id != g->id) return;
    for (const Choice_Option* o : g->options.span())
        if (choice_option_selected(o)) return;
    const Rect ring = rect_inset(g->bounds, 2);
    if (rect_empty(ring)) return;
    const int64_t radius = theme_radius(*painter->theme, Spacing_Size::SM);
    // The ring is inset by 2, so its radius shrinks by 2 as well, but not below 0.
    paint_rect_outline(painter, ring, 2, painter->theme->focus_ring, std::max<int64_t>(radius - 2, 0));
}

}  // namespace ui
