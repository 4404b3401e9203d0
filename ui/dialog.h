// ui/dialog.h: modal dialogs - a card over a scrim, centred or dropping from the top,
// with initial focus once per opening and focus return on close.
#pragma once
#include <cstdint>
#include <string_view>

#include "ui/overlay.h"

namespace ui {

enum class Dialog_Style : uint8_t { Centered = 0, Quake = 1 };

struct Dialog : Overlay {
    Dialog_Style style = Dialog_Style::Centered;
    Size preferred;
    float max_w_ratio = 0;
    float max_h_ratio = 0;
    uint64_t initial_focus = 0;  // 0: the first tab stop
};

struct Dialog_Result {
    Dialog* dialog = nullptr;  // none once the closing fade has finished
    bool dismissed = false;    // a press outside or Escape asked to close it
};

// A dialog under the root, always modal; the caller builds one child, the card's content,
// and stops passing open = true after a dismissal. Closing gives the focus back to the
// element that had it when the dialog opened, unless an element built earlier in the same
// build holds it by then.
Dialog_Result dialog_make(Context* ctx, std::string_view key, bool open, Dialog_Style style,
                          Size preferred, Overlay_Options options);
// Whether dialog_make with `key` and `open` makes the dialog: it is open, or closed while its
// closing fade runs. A caller whose content costs much to gather skips it when not.
bool dialog_shown(Context* ctx, std::string_view key, bool open);

void dialog_layout(Element* e);
void dialog_paint(Element* e, Painter* painter);
void dialog_paint_post(Element* e, Painter* painter);
Inspect_Properties dialog_inspect(Element* e);
Element* dialog_find_by_point(Element* e, int64_t x, int64_t y);

}  // namespace ui
