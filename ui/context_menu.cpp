// ui/context_menu.cpp: context menus - the popover at a point, the focus given to the
// first row and returned on close, and the rows' activations.
#include "ui/context_menu.h"

#include "ui/context.h"
#include "ui/id.h"
#include "ui/menu_item.h"

namespace ui {

static const Element_Type context_menu_type{"Context_Menu", true,
                                            Control_Receiver{.get_width = menu_width,
                                                             .get_height = menu_height,
                                                             .get_height_for_width = menu_height_for_width,
                                                             .layout = menu_layout},
                                            {}};

Context_Menu_Result context_menu_make(Context* ctx, std::string_view key, int64_t x, int64_t y, bool open,
                                      Size size) {
    // The application closed a menu that is still on screen: the focus goes back first.
    if (const Overlay_Session* s = overlay_session(ctx, id_derive(0, key)); s && !open && s->visible)
        ctx->focused_id = s->focus_return;
    const Popover_Placement placement{{x, x + 1, y, y + 1}, size.w, size.h, Popover_Side::Below, 0};
    const Popover_Result popover = popover_make(ctx, key, placement, open, {false, true, true});
    if (!popover.overlay) return {nullptr, popover.dismissed};
    popover.overlay->context_menu = true;
    auto* menu = element_make_in_scope<Context_Menu>(ctx, popover.overlay, "items", {}, context_menu_type);
    menu->padding = Spacing_Size::XS;
    menu->overlay = popover.overlay;
    return {menu, popover.dismissed};
}

bool context_menu_item(Context_Menu* menu, std::string_view key, std::string_view label, std::string_view detail) {
    Context* ctx = menu->ctx;
    Menu_Item* item = menu_item_make(menu, key, label, detail);
    if (menu->overlay && menu->overlay->context_menu && item->id) {
        Overlay_Session* s = overlay_session(ctx, menu->overlay->id);
        if (s && s->visible && !s->focus_initialized) {
            ctx->focused_id = item->id;
            s->focus_initialized = true;
        }
    }
    return context_event_take(ctx, item->id, Frame_Event_Kind::Activated) != nullptr;
}

}  // namespace ui
