// varnel/overview/overview_state.h: the overview views' part of the application state: the Home
// dashboard's index, rebuilt with every new snapshot, and the Timeline's range.
#pragma once
#include "varnel/overview/dashboard.h"
#include "varnel/overview/timeline.h"

namespace varnel {

struct Overview_State {
    Home home;
    Timeline_Range timeline;
};

}  // namespace varnel
