// varnel/overview/plan_heights.h: the heights of the Plan view's chain cards, loose card and task
// cards, worked out before any of them is made, so that a build makes only what its view shows
// and stands in for the rest with empty boxes of their height. They are measured in page order
// (the chains, then the loose card) as far as the view reaches and a bounded step further in
// each frame after it; what lies past the measured part is guessed until then. They are kept
// with the Plan's model for its layout and the theme's sizes.
#pragma once
#include <cstdint>
#include <vector>

#include "varnel/views/row_measures.h"

namespace ui {
struct Context;
}

namespace varnel {

struct App_State;
struct Plan_Layout;

constexpr int64_t plan_card_id_width = 48;
constexpr int64_t plan_loose_columns_max = 3;
constexpr int64_t plan_title_height = 36;   // a chain's and the loose card's title header
constexpr int64_t plan_step_height = 34;    // a step column's header
constexpr int64_t plan_card_guess = 72;     // a card not measured yet

// The theme's sizes that the page's geometry follows.
struct Plan_Sizes {
    float px = 0;           // the cards' title font size
    int64_t pad = 0;        // a chain's and the loose card's padding
    int64_t page_gap = 0;   // between the page's cards
    int64_t card_gap = 0;   // between a column's header and cards
    int64_t head = 0;       // a chain's title row: its header beside "Plan all"
    bool operator==(const Plan_Sizes&) const = default;
};
Plan_Sizes plan_sizes(ui::Context* ctx);

struct Plan_Heights {
    bool valid = false;  // false: begun again at the next check (the model's layout changed)
    Plan_Sizes sizes;
    std::vector<int32_t> card;     // per task index of the layout's open tasks; 0: not measured yet
    std::vector<int64_t> chain;    // per chain: its card's height once measured, else -1
    size_t chains_measured = 0;    // chains [0, n) measured
    int64_t chains_bottom = 0;     // below the measured chains and the page gap after each
    size_t loose_measured = 0;     // loose cards [0, n) measured, in their columns in turn
    std::vector<int64_t> loose_next;  // per loose column: below its measured cards and the gap after each
    Row_Measures titles;           // the cards' title widths and lines by task index, across layouts
};

// Starts the heights again when they are not valid (the model's layout changed) or the theme's
// sizes are not those they were measured for; the titles' measures stay.
void plan_heights_check(Plan_Heights* h, const Plan_Layout& layout, const std::vector<std::vector<int64_t>>& chains,
                        const Plan_Sizes& sizes);

// Measures the page's children in order until the measured part reaches `reach` (page
// coordinates) and then at most `budget` cards more (the loose card's cards in their turn); true
// when everything is measured.
bool plan_heights_measure(Plan_Heights* h, App_State& app, ui::Context* ctx, const Plan_Layout& layout,
                          const std::vector<std::vector<int64_t>>& chains, int64_t reach, int64_t budget);

// Whether everything is measured.
bool plan_heights_done(const Plan_Heights& h, const Plan_Layout& layout, const std::vector<std::vector<int64_t>>& chains);

// A card's height: measured, or guessed.
inline int64_t plan_card_height(const Plan_Heights& h, int64_t task) {
    const int32_t v = h.card[size_t(task)];
    return v > 0 ? v : plan_card_guess;
}

// A chain's card height: measured, or worked out from its cards' heights (guessed ones too).
int64_t plan_chain_height(const Plan_Heights& h, const Plan_Layout& layout, const std::vector<int64_t>& chain,
                          size_t index);

}  // namespace varnel
