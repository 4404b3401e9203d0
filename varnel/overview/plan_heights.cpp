// varnel/overview/plan_heights.cpp: measuring the Plan page's cards in page order before they are
// made, and the guesses for what is not measured yet.
#include "varnel/overview/plan_heights.h"

#include <algorithm>

#include "ui/button.h"
#include "ui/context.h"
#include "varnel/app_state.h"
#include "varnel/overview/plan.h"
#include "varnel/overview/plan_canvas.h"
#include "varnel/store/connections.h"
#include "varnel/views/task_row.h"

namespace varnel {

namespace {

int64_t loose_columns(const Plan_Layout& layout) {
    // Fewer tasks than the maximum get a column each: 2 loose tasks make 2 columns, 5 make 3. With
    // none there are no columns, and the loose loop of plan_heights_measure must not be entered.
    return std::min<int64_t>(int64_t(layout.loose.size()), plan_loose_columns_max);
}

// The height of a chain's card from its cards' heights, measured or guessed: its padding, its
// title row and its tallest step column (the step's header, then each card after a gap).
int64_t chain_height_of(const Plan_Heights& h, const Plan_Layout& layout, const std::vector<int64_t>& chain) {
    int64_t tallest = 0, column = 0, step = -1;
    for (int64_t t : chain) {
        // A change of step begins a new column, which works only because a chain lists its tasks
        // step by step. For steps of two and one unmeasured cards and a gap of 8, the columns
        // reach 34 + 8 + 72 + 8 + 72 = 194 and 114; with pad 16 and head 36 the card is 32 + 36 +
        // 194 = 262 high.
        if (layout.step[size_t(t)] != step) {
            step = layout.step[size_t(t)];
            column = plan_step_height;
        }
        column += h.sizes.card_gap + plan_card_height(h, t);
        tallest = std::max(tallest, column);
    }
    return 2 * h.sizes.pad + h.sizes.head + tallest;
}

int64_t card_measure(Plan_Heights* h, App_State& app, ui::Context* ctx, int64_t project, int64_t task) {
    const Project& p = app.store.snapshot.projects[size_t(project)];
    const Connections& c = app.store.connections;
    const int64_t height = task_row_height_of(ctx, p, p.tasks[size_t(task)], true, plan_card_id_width,
                                              task_can_start(c, app.store, project, task),
                                              connections_unblocks_open(c, app.store, project, task), plan_column_width,
                                              &h->titles, task);
    // Stored as at least 1, because 0 marks a card that is not measured yet and would bring the
    // guess back.
    h->card[size_t(task)] = int32_t(std::max<int64_t>(height, 1));
    return height;
}

}  // namespace

Plan_Sizes plan_sizes(ui::Context* ctx) {
    const ui::Theme& t = ctx->theme;
    return {ui::theme_font_size(t, ui::Spacing_Size::MD), ui::theme_padding(t, ui::Spacing_Size::MD),
            ui::theme_gap(t, ui::Spacing_Size::LG), ui::theme_gap(t, ui::Spacing_Size::MD),
            std::max(plan_title_height, ui::button_height_of(ctx))};
}

void plan_heights_check(Plan_Heights* h, const Plan_Layout& layout, const std::vector<std::vector<int64_t>>& chains,
                        const Plan_Sizes& sizes) {
    // Has to run before any measuring or height lookup, as it gives the lists below their lengths
    // for this layout. While nothing has changed, the measured part is kept and the next call goes
    // on from there.
    if (h->valid && h->sizes == sizes) return;
    h->valid = true;
    h->sizes = sizes;
    h->card.assign(layout.step.size(), 0);
    h->chain.assign(chains.size(), -1);
    h->chains_measured = 0;
    h->chains_bottom = 0;
    h->loose_measured = 0;
    h->loose_next.assign(size_t(loose_columns(layout)), 0);
}

bool plan_heights_done(const Plan_Heights& h, const Plan_Layout& layout, const std::vector<std::vector<int64_t>>& chains) {
    return h.chains_measured == chains.size() && h.loose_measured == layout.loose.size();
}

bool plan_heights_measure(Plan_Heights* h, App_State& app, ui::Context* ctx, const Plan_Layout& layout,
                          const std::vector<std::vector<int64_t>>& chains, int64_t reach, int64_t budget) {
    const int64_t project = app.overview.plan_model.key.project;
    int64_t spent = 0;
    // Asked before each chain or loose card, and `spent` also counts the cards measured within
    // `reach`. A chain is never split: with a budget of 10 and 9 spent, a chain of 5 is still
    // measured and ends at 14.
    const auto more = [&](int64_t bottom) { return bottom < reach || spent < budget; };
    while (h->chains_measured < chains.size() && more(h->chains_bottom)) {
        const std::vector<int64_t>& chain = chains[h->chains_measured];
        for (int64_t t : chain) card_measure(h, app, ctx, project, t);
        spent += int64_t(chain.size());
        const int64_t height = chain_height_of(*h, layout, chain);
        h->chain[h->chains_measured++] = height;
        h->chains_bottom += height + h->sizes.page_gap;
    }
    // The loose card lies below all the chains, so its top is not known until the last one is
    // measured.
    if (h->chains_measured < chains.size()) return false;
    // The loose card's columns start below its padding and title; its cards go to them in turn.
    const int64_t top = h->chains_bottom + h->sizes.pad + plan_title_height;
    const size_t n = h->loose_next.size();
    // The shortest column decides: as long as its end lies above `reach`, the view may still show
    // a card there that has no measured height.
    while (h->loose_measured < layout.loose.size() &&
           more(top + *std::min_element(h->loose_next.begin(), h->loose_next.end()))) {
        const size_t i = h->loose_measured++;
        // Cards are dealt out by index, not to the shortest column: with 3 columns, cards 0 to 4
        // go to columns 0, 1, 2, 0, 1.
        h->loose_next[i % n] += card_measure(h, app, ctx, project, layout.loose[i]) + h->sizes.card_gap;
        spent++;
    }
    return plan_heights_done(*h, layout, chains);
}

int64_t plan_chain_height(const Plan_Heights& h, const Plan_Layout& layout, const std::vector<int64_t>& chain,
                          size_t index) {
    // An unmeasured chain is worked out anew on each call, and `index` must be the position of
    // `chain` in the list the heights were checked with.
    return h.chain[index] >= 0 ? h.chain[index] : chain_height_of(h, layout, chain);
}

}  // namespace varnel
