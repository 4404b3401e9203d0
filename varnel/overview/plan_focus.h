// varnel/overview/plan_focus.h: the keyboard focus between the Plan view's cards - Left and Right
// to the neighbouring step of the chain, Up and Down along the column and on into the
// neighbouring chain, Home and End to the column's ends, Space and Enter as a click - and the
// reveal of the focused card in its steps row and in the list of chains.
#pragma once
#include <cstdint>
#include <vector>

#include "ui/keys.h"

namespace ui {
struct Element;
struct Scroll_View;
}  // namespace ui

namespace varnel {

struct App_State;

// One card of a build, in build order: the chains, each by step, then the loose cards.
struct Plan_Card {
    ui::Element* element = nullptr;  // none for a card of a chain that stands in whole
    int64_t task = -1;
    int64_t group = 0;     // the chain's index; the number of chains for the loose cards
    int64_t column = 0;    // the step in the chain, or the loose column
    int64_t centre_y = 0;  // the height of the card's centre in the page, made or not
    uint64_t id = 0;       // the card's element id, made or not
    uint64_t chain = 0;    // the id of its chain's card; 0 in the loose card
};

// The key_down receiver of a card: the arrows, Home and End as navigation_key_emit's
// Value_Changed moves (task_list.h), Space and Enter as Activated.
bool plan_card_key_down(ui::Element* e, ui::Key key);

// The index of the card that move `move` (-2 / 2 a step, -1 / 1 along the column, ±1,000,000 to
// its ends) of card `k` lands on; k itself when there is nowhere to go.
int64_t plan_focus_target(const std::vector<Plan_Card>& cards, int64_t k, int64_t move);

// Takes a focus request of the task pane and the cards' move events, focuses the target and
// reveals the focused card in its steps row and in `map`, asking for further builds until
// the card has been laid out.
void plan_focus_move(App_State& app, ui::Element* root, std::vector<Plan_Card>& cards, ui::Scroll_View* map);

}  // namespace varnel
