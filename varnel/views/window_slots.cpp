// varnel/views/window_slots.cpp: the stubs of the region builders still to come (see the header).
#include "varnel/views/window_slots.h"

#include "ui/context.h"
#include "varnel/app_state.h"
#include "varnel/views/window_build.h"

namespace varnel {

void build_timeline_controls(ui::Element*, App_State&) {}

void build_timeline(ui::Element*, App_State&) {}


}  // namespace varnel
