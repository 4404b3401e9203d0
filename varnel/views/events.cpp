// varnel/views/events.cpp: reading the last dispatch's events.
#include "varnel/views/events.h"

namespace varnel {

bool event_take(ui::Element* e, ui::Frame_Event_Kind kind) {
    return e && e->id != 0 && ui::context_event_take(e->ctx, e->id, kind) != nullptr;
}

}  // namespace varnel
