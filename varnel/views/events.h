// varnel/views/events.h: how a builder reads what its element reported in the last dispatch.
#pragma once
#include "ui/context.h"
#include "ui/element.h"

namespace varnel {

// The element's first unconsumed event of the kind from the last dispatch, marked consumed:
// how every builder reacts to what its element reported. False for an element without id.
bool event_take(ui::Element* e, ui::Frame_Event_Kind kind);

}  // namespace varnel
