// varnel/shell/toolbar_icons.h: the title bar's drawn controls - the pill backgrounds and the
// small vector glyphs of the toolbar buttons, the crumbs and their chevrons, the home mark
// with its house, the update pill, and the List, Kanban and Plan glyphs of the view switch.
// Everything is drawn from strokes and filled shapes in `aurora`'s colours around the
// control's centre, so the icons follow the palette and react to hover, press and focus.
#pragma once
#include <cstdint>
#include <string_view>

#include "ui/box.h"
#include "ui/color.h"
#include "ui/paint.h"
#include "varnel/prefs/settings_values.h"

namespace varnel {

// The keyboard focus ring of a pill control: when the element has the focus and it came
// from the keyboard, a 2-pixel ring in aurora.ink round the bounds grown by 3, at half their
// height + 3.
void pill_focus_ring_paint(ui::Element* e, ui::Painter* painter);

// Box paint receivers of the toolbar buttons. The filter and group buttons read the
// App_State through the box's user pointer.
void search_icon_paint(ui::Box* box, ui::Painter* painter);
void filter_button_paint(ui::Box* box, ui::Painter* painter);
void group_button_paint(ui::Box* box, ui::Painter* painter);
// A die; it turns once while the box's "tumble" motion track runs from 0 to 2π.
void pick_icon_paint(ui::Box* box, ui::Painter* painter);
void help_icon_paint(ui::Box* box, ui::Painter* painter);
void settings_icon_paint(ui::Box* box, ui::Painter* painter);

// A crumb of the title bar: its label (a std::string_view the user pointer points at) in
// bold on a hover fill.
void title_crumb_paint(ui::Box* box, ui::Painter* painter);
// The home mark: "Varnel" in bold on a glowing pill, after a house while the mark is a
// button on a window at least view_labels_min_width wide.
void title_home_paint(ui::Box* box, ui::Painter* painter);
// The chevron between two crumbs.
void title_chevron_paint(ui::Box* box, ui::Painter* painter);
// The update button: its inspect name as a bold caption on an accent pill.
void update_box_paint(ui::Box* box, ui::Painter* painter);

// The glyph of the List, Kanban or Plan view centred in `rect`; nothing for the other views
// or a colour with alpha 0.
void view_mode_icon_paint(ui::Painter* painter, View_Mode mode, ui::Rect rect, ui::Color color);

}  // namespace varnel
