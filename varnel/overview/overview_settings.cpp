// varnel/overview/overview_settings.cpp: the overview's key of the settings file.
#include "varnel/overview/overview_state.h"
#include "varnel/prefs/settings_values.h"

namespace varnel {

void overview_settings_read(Overview_State& overview, const Session_Settings& s) {
    overview.timeline.zoom = timeline_zoom_parse(s.timeline_zoom);
}

void overview_settings_write(const Overview_State& overview, Session_Settings* s) {
    s->timeline_zoom = std::string(timeline_zoom_word(overview.timeline.zoom));
}

}  // namespace varnel
