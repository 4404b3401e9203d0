// varnel/overview/overview_state.h: the overview views' part of the application state: the Home
// dashboard's index, rebuilt with every new snapshot, and its model, the Timeline's range and the
// Plan's pick.
#pragma once
#include "varnel/overview/dashboard.h"
#include "varnel/overview/home_model.h"
#include "varnel/overview/plan.h"
#include "varnel/overview/timeline.h"

namespace varnel {

struct Overview_State {
    Home home;
    Home_Model home_model;  // what Home shows of the snapshot and the day
    Timeline_Range timeline;
    Plan plan;  // the tasks picked into the plan; not saved
};

}  // namespace varnel
