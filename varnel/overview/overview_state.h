// varnel/overview/overview_state.h: the overview views' part of the application state: the Home
// dashboard's index, rebuilt with every new snapshot, and its model, the Timeline's range, the
// Plan's pick and the Plan view's model.
#pragma once
#include "varnel/overview/dashboard.h"
#include "varnel/overview/home_model.h"
#include "varnel/overview/plan.h"
#include "varnel/overview/plan_model.h"
#include "varnel/overview/timeline.h"

namespace varnel {

struct Session_Settings;

struct Overview_State {
    Home home;
    Home_Model home_model;  // what Home shows of the snapshot and the day
    Timeline_Range timeline;
    Plan plan;  // the tasks picked into the plan; not saved
    Plan_Model plan_model;  // the Plan view's layout of the selected project, and the plan's order
};

// The overview's key of the settings file (the Timeline's zoom), read and written.
void overview_settings_read(Overview_State& overview, const Session_Settings& settings);
void overview_settings_write(const Overview_State& overview, Session_Settings* settings);

}  // namespace varnel
