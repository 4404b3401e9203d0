// ui/appearance_settings.h: two builders for an appearance page of a settings dialog: a
// labelled settings row for the caller's controls, and a select of the palettes of one
// appearance (the built-in ones and the application's own).
#pragma once
#include <cstdint>
#include <span>
#include <string_view>

#include "ui/panel.h"
#include "ui/theme.h"

namespace ui {

// A row "key" (gap MD, filling the width): a "label" box at least 104 wide showing `label`,
// then the "controls" panel, which is returned for the caller's controls.
Panel* settings_row_make(Element* parent, std::string_view key, std::string_view label);

// A row "key" with a low-emphasis "label" and the select "choice" over the palettes of
// `appearance`: the built-in ones not in `excluded` (in table order, named through `items`
// where an item has the same key), then the items of that appearance that are not built
// in. `selected_index` is set to the position of `selected_key` (0 when it is not there).
// Returns true in the build after the user picked a palette, with both written.
bool appearance_palette_select(Element* parent, std::string_view key, std::string_view label,
                               System_Appearance appearance, std::span<const Palette_Entry> items,
                               std::span<const std::string_view> excluded, std::string_view* selected_key,
                               int64_t* selected_index);

}  // namespace ui
