// ui/overlay.h: elements that float above the window (popovers, menus, dialogs, tooltips):
// their records, the shared overlay core, popovers with their placement, dismissal with
// focus return, the modal gate and the raising of overlays before layout.
#pragma once
#include <cstdint>
#include <string_view>

#include "ui/element.h"
#include "ui/geometry.h"

namespace ui {

struct Overlay_Options {
    bool modal = false;
    bool dismiss_outside = false;
    bool dismiss_escape = false;
};

// One open overlay of the current build; the last of Context::overlays is the top layer.
struct Overlay_Layer {
    uint64_t id = 0;
    bool modal = false;
    bool dismiss_outside = false;
    bool dismiss_escape = false;
};

// Persistent per overlay id: the fade and the focus to return to.
struct Overlay_Session {
    uint64_t last_seen = 0;
    uint64_t focus_return = 0;
    float progress = 0;
    bool visible = false;
    bool animated = false;
    bool focus_initialized = false;
};

struct Overlay : Element {
    Rect popup_bounds;  // the floating box (a dialog's card)
    Overlay_Options options;
    bool animated = false;
    bool context_menu = false;
    bool tooltip = false;
    float progress = 0;         // this frame's fade value
    int64_t command_start = 0;  // first renderer command of the overlay's paint
};

enum class Popover_Side : uint8_t { Below = 0, Above = 1, Right = 2, Left = 3 };

struct Popover_Placement {
    Rect anchor;
    int64_t width = 0, height = 0;
    Popover_Side side = Popover_Side::Below;
    int64_t gap = 0;
};

struct Popover_Result {
    Overlay* overlay = nullptr;  // none once the closing fade has finished
    bool dismissed = false;      // a press outside or Escape closed it
};

// The box a popover of the given placement gets inside the viewport.
Rect popover_place(const Popover_Placement& placement, Rect viewport);

// A popover under the root; the caller builds its content as children of the overlay.
Popover_Result popover_make(Context* ctx, std::string_view key, const Popover_Placement& placement,
                            bool open, Overlay_Options options);

// The shared core of every overlay maker (list entry, persistent record, layer, receivers).
void overlay_init(Context* ctx, Overlay* overlay, Rect popup_bounds, Overlay_Options options);

// Returns the focus to where it was when the overlay opened and emits Dismissed.
void overlay_dismiss(Context* ctx, uint64_t id);

// The modal gate: true unless a modal layer is open and the element lies neither inside it
// nor inside a layer above it.
bool overlay_top_layer_contains(Context* ctx, const Element* e);

// The top layer's overlay element when it is in this build, else none.
Overlay* overlay_top(Context* ctx);

// Moves every overlay to the end of the root's children, tooltips last; hides tooltips
// while any layer is open.
void overlay_raise_layers(Context* ctx);

// The overlay's persistent record, or none.
Overlay_Session* overlay_session(Context* ctx, uint64_t id);

// Overlay receivers.
void overlay_layout(Element* e);
void overlay_paint(Element* e, Painter* painter);
void popover_paint_post(Element* e, Painter* painter);
Element* overlay_find_by_point(Element* e, int64_t x, int64_t y);
// The ring shadow of an animated popover or a dialog card.
void overlay_shadow_paint(Painter* painter, Rect box);

// Scales the alpha of every command recorded since `start` and moves them down.
void overlay_fade_commands(Painter* painter, int64_t start, float progress, float rise);

}  // namespace ui
