// varnel/overview/plan_view.h: the Plan view - every chain of the selected project as a card with
// its steps in columns and arrows between them, the card of tasks in no chain, and the plan
// pane listing the picked tasks by phase with "Copy plan" and "Clear". A click on a card plans
// it with everything it waits on, Control or Super with a click adds or removes one task, and
// "Plan all" plans a whole chain.
#pragma once
#include <cstdint>

#include "ui/geometry.h"

namespace ui {
struct Element;
}

namespace varnel {

struct App_State;

// Builds the view under `content` and applies what its elements reported last frame. Only the
// cards near the view are made, unless the model says every card (plan_model.h).
void build_plan(ui::Element* content, App_State& app);

// Where the plan body puts the chains and the plan pane: the pane is 360 wide beside the
// chains with 16-pixel margins, narrowed down to 200 to leave the chains 300 in a narrow body;
// no width is ever negative.
struct Plan_Body_Places {
    ui::Rect chains;
    ui::Rect pane;
};
Plan_Body_Places plan_body_places(ui::Rect body);

}  // namespace varnel
