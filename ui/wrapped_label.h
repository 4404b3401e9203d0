// ui/wrapped_label.h: a text that wraps to the width it is given, and breaks at "\n", "\r\n"
// and a lone "\r"; its lines come from the toolkit's line breaking (ui/text_lines.h).
#pragma once
#include <string_view>

#include "ui/element.h"
#include "ui/frame_array.h"
#include "ui/text_lines.h"
#include "ui/theme.h"

namespace ui {

struct Wrapped_Label : Element {
    std::string_view text;  // not copied
    Text_Style style = Text_Style::Body;
    bool bold = false;
    bool low = false;  // drawn in text_low
    // The text lives for the whole run (embedded texts, such as licence texts): its line
    // breaks for a width are kept between frames instead of being measured in every one.
    bool lasting_text = false;
    Frame_Array<Text_Line> lines;  // the runs of the last measure; after layout, of its width
};

// An empty key gives no id and no state.
Wrapped_Label* wrapped_label_make(Element* parent, std::string_view key, std::string_view text,
                                  Text_Style style = Text_Style::Body, bool bold = false, bool low = false);

}  // namespace ui
