// varnel/overview/plan_focus.cpp: the Plan cards' keys, the focus moves between them and the
// reveal of the focused card.
#include "varnel/overview/plan_focus.h"

#include <cstdlib>

#include "base/index.h"
#include "ui/context.h"
#include "ui/scroll.h"
#include "varnel/app_state.h"
#include "varnel/views/task_list.h"

namespace varnel {

namespace {

constexpr int64_t reveal_margin = 28;

// The nearest column of the group beyond `column` in the direction `step`; -1 when none.
int64_t column_beyond(const std::vector<Plan_Card>& cards, int64_t group, int64_t column, int64_t step) {
    int64_t best = -1;
    for (const Plan_Card& c : cards) {
        // The product is positive only for columns on the wanted side: from column 2 with step -1,
        // column 1 gives 1 and stays, column 3 gives -1 and is skipped. Columns need not be
        // consecutive, as the nearest one is searched for.
        if (c.group != group || (c.column - column) * step <= 0) continue;
        if (best < 0 || std::llabs(c.column - column) < std::llabs(best - column)) best = c.column;
    }
    return best;
}

int64_t sideways(const std::vector<Plan_Card>& cards, int64_t k, int64_t step) {
    const Plan_Card& from = cards[size_t(k)];
    const int64_t column = column_beyond(cards, from.group, from.column, step);
    if (column < 0) return k;
    int64_t best = -1;
    for (size_t i = 0; i < cards.size(); i++) {
        const Plan_Card& c = cards[i];
        if (c.group != from.group || c.column != column) continue;
        // Compares centres, so the focus moves to the card most nearly level with this one. On a
        // tie the earlier card in build order stays, because only a strictly smaller distance
        // replaces it.
        if (best < 0 || std::llabs(c.centre_y - from.centre_y) < std::llabs(cards[size_t(best)].centre_y - from.centre_y))
            best = int64_t(i);
    }
    return best;
}

int64_t along(const std::vector<Plan_Card>& cards, int64_t k, int64_t step) {
    const int64_t n = int64_t(cards.size());
    const Plan_Card& from = cards[size_t(k)];
    // Relies on the build order: the cards of one column stand in `cards` from top to bottom, so
    // the next match in the step's direction is the neighbour above or below. Cards of other
    // columns in between are stepped over.
    for (int64_t i = k + step; i >= 0 && i < n; i += step)
        if (cards[size_t(i)].group == from.group && cards[size_t(i)].column == from.column) return i;
    // On into the nearest group in that direction, at its column nearest to this one.
    int64_t group = -1;
    for (const Plan_Card& c : cards)
        if ((c.group - from.group) * step > 0 && (group < 0 || std::llabs(c.group - from.group) < std::llabs(group - from.group)))
            group = c.group;
    if (group < 0) return k;
    int64_t column = -1;
    for (const Plan_Card& c : cards)
        if (c.group == group && (column < 0 || std::llabs(c.column - from.column) < std::llabs(column - from.column)))
            column = c.column;
    int64_t target = -1;
    for (int64_t i = 0; i < n; i++)
        if (cards[size_t(i)].group == group && cards[size_t(i)].column == column) {
            target = i;
            // Going down, the first card of the new column is the one to enter. Going up the loop
            // runs on, so that the last match, the bottom card, is taken.
            if (step > 0) break;
        }
    return target;
}

// Card `k` matches its own column, so there is at least one hit; a column of one card gives `k`
// back.
int64_t column_end(const std::vector<Plan_Card>& cards, int64_t k, bool last) {
    const Plan_Card& from = cards[size_t(k)];
    int64_t target = k;
    for (int64_t i = 0; i < int64_t(cards.size()); i++)
        if (cards[size_t(i)].group == from.group && cards[size_t(i)].column == from.column) {
            target = i;
            if (!last) break;
        }
    return target;
}

ui::Scroll_View* enclosing_scroll_view(ui::Element* e) {
    // The nearest scroll view around a card is its steps row; the list of chains lies further out
    // and is passed in separately. The cast rests on the type name compared here.
    for (ui::Element* p = e->parent; p; p = p->parent)
        if (p->struct_name == "Scroll_View") return static_cast<ui::Scroll_View*>(p);
    return nullptr;
}

}  // namespace

bool plan_card_key_down(ui::Element* e, ui::Key key) {
    if (navigation_key_emit(e, key)) return true;
    return ui::input_activate_keys(e, key);
}

int64_t plan_focus_target(const std::vector<Plan_Card>& cards, int64_t k, int64_t move) {
    if (!base::index_in(cards, k)) return -1;
    // The sideways moves are halved to a step of -1 or 1, the only sizes the helpers are written
    // for. An index outside the list gave -1 above, which plan_focus_move takes as no target and
    // leaves the focus alone.
    switch (move) {
        case -2:
        case 2: return sideways(cards, k, move / 2);
        case -1:
        case 1: return along(cards, k, move);
        case navigation_home: return column_end(cards, k, false);
        case navigation_end: return column_end(cards, k, true);
        default: return k;
    }
}

void plan_focus_move(App_State& app, ui::Element* root, std::vector<Plan_Card>& cards, ui::Scroll_View* map) {
    ui::Context* ctx = root->ctx;
    View_State& views = app.views;
    int64_t target = -1;
    // The pane's request is used up here even when there are no cards, so it cannot take the focus
    // again in a later build. The selected task's card is the target, or the first card when that
    // task has none.
    if (views.focus_pane == Focus_Pane::Tasks) {
        views.focus_pane = Focus_Pane::None;
        views.reveal_selection = !cards.empty();
        target = cards.empty() ? -1 : 0;
        for (size_t i = 0; i < cards.size(); i++)
            if (cards[i].task == app.store.selected_task) {
                target = int64_t(i);
                break;
            }
    } else if (cards.empty()) {
        views.reveal_selection = false;
        return;
    }
    for (size_t k = 0; k < cards.size(); k++) {
        if (!cards[k].element) continue;  // a card not made in the last build has no events
        ui::Frame_Event* e = ui::context_event_take(ctx, cards[k].id, ui::Frame_Event_Kind::Value_Changed);
        if (!e) continue;
        views.reveal_selection = true;
        // A move from a card overrides the pane's target set above, and with several events the
        // last card's move wins.
        target = plan_focus_target(cards, int64_t(k), int64_t(e->number));
    }
    // Focus is given by id, so it can land on a card that has no element in this build. Such a
    // card finds no state below, and the reveal is put off to a build that has made it.
    if (target >= 0) ctx->focused_id = cards[size_t(target)].id;
    if (!views.reveal_selection) return;
    // Cleared before the search: when the focused element is none of these cards, the request is
    // dropped and does not move the page at some later time.
    views.reveal_selection = false;
    for (const Plan_Card& c : cards) {
        if (c.id != ctx->focused_id) continue;
        const ui::Element_State* state = c.element ? ui::context_state(ctx, c.id) : nullptr;
        if (!state || ui::rect_empty(state->committed_bounds)) {
            // Not laid out yet (the first frame after a switch to the view): try again next build.
            views.reveal_selection = true;
            app.shell.rebuild = true;
            return;
        }
        if (ui::Scroll_View* row = enclosing_scroll_view(c.element)) ui::scroll_into_view(row, state->committed_bounds, reveal_margin);
        if (map) ui::scroll_into_view(map, state->committed_bounds, reveal_margin);
        return;
    }
}

}  // namespace varnel
