// varnel/overview/timeline.h: the Timeline view's range, kept between frames; its zoom is a setting.
#pragma once
#include <cstdint>

#include "varnel/shell/settings_values.h"

namespace varnel {

struct Timeline_Range {
    int64_t end = 0;  // the last day shown, in days after today
    Timeline_Zoom zoom = Timeline_Zoom::Four_Weeks;
};

}  // namespace varnel
