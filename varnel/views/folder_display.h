// varnel/views/folder_display.h: folder paths as the interface shows them - absolute, with the
// home folder as "~" - and the path label that shows one cut in the middle to its width.
#pragma once
#include <string>
#include <string_view>

#include "ui/box.h"

namespace varnel {

// The path made absolute (a relative one joined to the working folder and cleaned; kept as
// given when that fails); then, with HOME set and not empty, HOME itself as "~" and a path
// continuing it after "/" or "\" as "~" and the rest. Any other path stays as it is.
std::string folder_display(std::string_view path);

constexpr int64_t folder_path_width_max = 320;

// A label box for a path, the last child of `parent`: as wide as the text in the Body style
// (at most 320) and one line high, filling both ways, painted cut in the middle
// (fit_text_middle) in the theme's text_low; its inspect name is the whole path. The text
// must live until painting is done.
ui::Box* folder_path_make(ui::Element* parent, std::string_view key, std::string_view text);

// The label's paint procedure.
void folder_path_paint(ui::Box* box, ui::Painter* painter);

}  // namespace varnel
