// varnel/views/folder_display.h: the path label that shows a folder path (as folder_display in
// store/roots.h gives it) cut in the middle to its width.
#pragma once
#include <string>
#include <string_view>

#include "ui/box.h"
#include "varnel/store/roots.h"

namespace varnel {

constexpr int64_t folder_path_width_max = 320;

// A label box for a path, the last child of `parent`: as wide as the text in the Body style
// (at most 320) and one line high, filling both ways, painted cut in the middle
// (fit_text_middle) in the theme's text_low; its inspect name is the whole path. The text
// must live until painting is done.
ui::Box* folder_path_make(ui::Element* parent, std::string_view key, std::string_view text);

// The label's paint procedure.
void folder_path_paint(ui::Box* box, ui::Painter* painter);

}  // namespace varnel
