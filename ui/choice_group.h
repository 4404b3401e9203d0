// ui/choice_group.h: what radio groups and tab groups share - a panel bound to an integer
// the application owns, holding the options made in this build, with choosing an option,
// the group's arrow, Home, End, Space and Enter keys, and the group's own focus ring.
#pragma once
#include <cstdint>
#include <string_view>

#include "ui/frame_array.h"
#include "ui/panel.h"

namespace ui {

// An option of a group: selected while the application's integer equals `option`.
struct Choice_Option : Element {
    std::string_view label;  // not copied
    int64_t* value = nullptr;  // the group's
    int64_t option = 0;
};

struct Choice_Group : Panel {
    int64_t* value = nullptr;  // the application's; outlives the frame
    Frame_Array<Choice_Option*> options;  // in the order they were made this build
};

bool choice_option_selected(const Choice_Option* option);

// Appends the option to the group; stops the program with `duplicate_message` when an
// option with the same number is already there.
void choice_group_add(Choice_Group* group, Choice_Option* option, const char* duplicate_message);

// Chooses the option: with `focus_group` the group takes the focus first; an option that
// is already selected changes nothing; else the integer is set and Value_Changed is
// emitted for the option, then for the group. Disabled options are never chosen.
void choice_choose(Choice_Group* group, Choice_Option* option, bool focus_group);

// The group keys: Left and Right (and, with `vertical`, Up and Down) step through the
// options that are neither hidden nor disabled, wrapping; Home and End go to the ends;
// Space and Enter choose the selected option or the first. False for any other key.
bool choice_group_key(Choice_Group* group, Key key, bool vertical, bool focus_group);

// paint_post of both groups: the ring around the whole group while it has the focus and
// no option is selected (a selected option draws the ring itself).
void choice_group_paint_post(Element* e, Painter* painter);

// A selected option shows the group's focus; an option focused itself does too.
bool choice_option_shows_focus(const Choice_Option* option, const Choice_Group* group);

}  // namespace ui
