// ui/appearance_settings.cpp: the settings row and the palette select.
#include "ui/appearance_settings.h"

#include <algorithm>

#include "ui/box.h"
#include "ui/context.h"
#include "ui/label.h"
#include "ui/paint.h"
#include "ui/select.h"

namespace ui {

// Builds two kinds of settings rows from panels, boxes and a select. One pairs a painted label
// with a panel for the caller to fill, and the label looks into that panel while painting to line
// up with its first control. The other gathers palette names and keys anew on each call, hands the
// names to a select, and turns a pick reported under the select's id back into a palette key.
constexpr int64_t settings_label_min_width = 104;

// The label stands on the line of the row's first control, not in the middle of the whole
// row, which a control with a paragraph under it (a checkbox and its note) makes tall: the
// first control is the first element without children down the controls' first children.
static void settings_label_paint(Box* box, Painter* painter) {
    const std::string_view label = box->inspect_props.name;
    if (label.empty()) return;
    int64_t middle = box->bounds.t + rect_height(box->bounds) / 2;
    // The next sibling is the controls panel. With a label box from 10 to 50 and a first control
    // from 10 to 38, the label centres on 24 instead of 30. A panel without controls is its own
    // first leaf, so its own middle counts.
    if (const Element* first = box->node.next) {
        while (first->children.head) first = first->children.head;
        // A control with empty bounds has no usable line, so the middle of the box stands. The
        // clamp keeps the label inside its box when the control reaches past it.
        if (!rect_empty(first->bounds))
            middle = std::clamp((first->bounds.t + first->bounds.b) / 2, box->bounds.t, box->bounds.b);
    }
    paint_text_styled(painter, box->ctx, Text_Style::Body, label, box->bounds.l, middle, painter->theme->text_hi);
}

Panel* settings_row_make(Element* parent, std::string_view key, std::string_view label) {
    Context* ctx = parent->ctx;
    Panel* row = panel_make(parent, key, true, Spacing_Size::MD);
    row->flags.add(Element_Flag::H_Fill);
    const Text_Extent size = text_size_styled(ctx, Text_Style::Body, label);
    // A label 80 wide gets 104, one 150 wide gets 150. The height is kept at 1 or more because a
    // box reads 0 as not given and, having no child, would measure 0.
    Box* box = box_make(row, "label", std::max(size.width, settings_label_min_width), std::max<int64_t>(size.line_height, 1),
                        {Element_Flag::V_Fill}, settings_label_paint);
    // An empty label still leaves its box in the row, so the controls keep the same indent.
    if (!label.empty()) {
        box->inspect_props.role = "text";
        box->inspect_props.name = label;
    }
    // Must be made straight after the label box, since settings_label_paint reaches it as the next
    // sibling.
    Panel* controls = panel_make(row, "controls", true, Spacing_Size::MD);
    controls->flags.add(Element_Flag::H_Fill).add(Element_Flag::V_Fill);
    return controls;
}

bool appearance_palette_select(Element* parent, std::string_view key, std::string_view label,
                               System_Appearance appearance, std::span<const Palette_Entry> items,
                               std::span<const std::string_view> excluded, std::string_view* selected_key,
                               int64_t* selected_index) {
    Context* ctx = parent->ctx;
    Panel* row = panel_make(parent, key, true, Spacing_Size::SM);
    row->flags.add(Element_Flag::H_Fill).add(Element_Flag::V_Fill);
    label_make(row, "label", label, Text_Style::Body, false, true)->flags.add(Element_Flag::V_Fill);

    // The options: built-in palettes first, renamed by the caller's items, then the caller's own.
    const std::span<const Palette_Entry> builtins = builtin_palettes();
    // An upper bound: each built-in palette and each item adds at most one entry, so the loops
    // below need no check on n.
    const size_t capacity = builtins.size() + items.size();
    auto* names = static_cast<std::string_view*>(
        element_alloc(ctx, sizeof(std::string_view) * std::max<size_t>(capacity, 1), alignof(std::string_view), key));
    auto* keys = static_cast<std::string_view*>(
        element_alloc(ctx, sizeof(std::string_view) * std::max<size_t>(capacity, 1), alignof(std::string_view), key));
    size_t n = 0;
    auto is_excluded = [&](std::string_view k) { return std::find(excluded.begin(), excluded.end(), k) != excluded.end(); };
    // Ignores the exclusions on purpose of the second loop: an item that shares its key with an
    // excluded built-in palette is dropped there too, so it cannot bring that palette back.
    auto is_builtin = [&](std::string_view k) {
        for (const Palette_Entry& b : builtins)
            if (b.key == k && b.appearance == appearance) return true;
        return false;
    };
    for (const Palette_Entry& b : builtins) {
        if (b.appearance != appearance || is_excluded(b.key)) continue;
        // Looking the key up through the items lets a caller's entry with the same key supply the
        // shown name.
        names[n] = palette_find(b.key, appearance, items).entry.name;
        keys[n++] = b.key;
    }
    for (const Palette_Entry& item : items) {
        if (item.appearance != appearance || is_builtin(item.key)) continue;
        names[n] = item.name;
        keys[n++] = item.key;
    }
    const std::span<const std::string_view> options{names, n};

    *selected_index = 0;
    // Without a match the index stays 0 while the caller's key is left as it was.
    for (size_t i = 0; i < n; i++)
        if (keys[i] == *selected_key) *selected_index = int64_t(i);
    Select* select = select_make(row, "choice", options, selected_index);
    select->flags.add(Element_Flag::H_Fill);
    select->inspect_name = label;

    // Asked for only after the select is made, because its id addresses the event.
    Frame_Event* picked = context_event_take(ctx, select->id, Frame_Event_Kind::Value_Changed);
    if (!picked || n == 0) return false;
    // The list may have shrunk since the pick: index 5 with three entries becomes 2. The test for
    // n == 0 comes first, as the upper bound would otherwise be -1.
    const int64_t index = std::clamp<int64_t>(int64_t(picked->number), 0, int64_t(n) - 1);
    *selected_key = keys[index];
    *selected_index = index;
    return true;
}

}  // namespace ui
