// ui/debug.cpp: the debug tray - its placement, switches and text lines, the log switch,
// the damage map and the frame-time graph - and the outline walks of context_paint.
#include "ui/debug.h"

#include <cinttypes>
#include <ctime>

#include "ui/checkbox.h"
#include "ui/context.h"
#include "ui/frame_log.h"
#include "ui/label.h"
#include "ui/paint.h"
#include "ui/panel.h"
#include "ui/panic.h"

namespace ui {

// The tray's place: 360 wide, at most 682 high, 12 pixels from the window's edges.
constexpr int64_t tray_width = 360, tray_max_height = 682, tray_margin = 12;
// Both displays report these as their fixed sizes but paint from the bounds they are given, so a
// wider layout stretches them without a change here.
constexpr int64_t damage_map_width = 160, damage_map_height = 96;
constexpr int64_t graph_width = 240, graph_height = 116;
constexpr float frame_budget_ms = 16.666666f;  // one frame at 60 Hz
constexpr float graph_min_scale_ms = 33.333332f;
constexpr std::string_view build_name = "optimized";

constexpr Color bounds_outline = 0x7DAE84FF, input_outline = 0xA550D2F0, clip_outline = 0xB9FFBE50;
constexpr Color damage_fill = 0x23FFBE50, damage_outline = 0xE5FFBE50;
constexpr Color budget_line = 0xCCFFBE50, budget_label = 0xFFFFBE50;
constexpr Color bar_slow = 0xFFEE6C76, bar_fast = 0xFF70CD96;

// Tray receivers

static void tray_layout(Element* e) {
    // The downcast holds because tray_type is only used for elements made as Debug_Tray. The child
    // gets popup_bounds, the place debug_tray_make worked out from the viewport.
    auto* tray = static_cast<Debug_Tray*>(e);
    for (Element* c = tray->children.head; c; c = c->node.next) element_layout(c, tray->popup_bounds);
}

static void tray_paint(Element* e, Painter* painter) {
    auto* tray = static_cast<Debug_Tray*>(e);
    const Theme& t = *painter->theme;
    const int64_t radius = theme_radius(t, Spacing_Size::LG);
    paint_rect(painter, tray->popup_bounds, color_with_alpha(t.bg_subtle, 0xF7), radius);
    paint_rect_outline(painter, tray->popup_bounds, 1, t.border_hover, radius);
}

// Outside popup_bounds there is no hit, so a child reaching past the tray's edge cannot be found
// there. Inside, children are asked from the last to the first, so a later one wins where two
// overlap, and the tray itself answers for its empty areas.
static Element* tray_find_by_point(Element* e, int64_t x, int64_t y) {
    auto* tray = static_cast<Debug_Tray*>(e);
    if (!rect_contains(tray->popup_bounds, x, y)) return nullptr;
    for (Element* c = tray->children.tail; c; c = c->node.prev)
        if (Element* hit = element_find_by_point(c, x, y)) return hit;
    return tray;
}

static const Element_Type tray_type{
    "Debug_Tray", false,
    Control_Receiver{.layout = tray_layout, .paint = tray_paint, .find_by_point = tray_find_by_point}, {}};

static int64_t damage_map_get_width(Element*) { return damage_map_width; }
static int64_t damage_map_get_height(Element*) { return damage_map_height; }
static int64_t graph_get_width(Element*) { return graph_width; }
static int64_t graph_get_height(Element*) { return graph_height; }

static const Element_Type damage_map_type{"Debug_Damage_Map", false,
                                          Control_Receiver{.get_width = damage_map_get_width,
                                                           .get_height = damage_map_get_height,
                                                           .paint = debug_damage_map_paint},
                                          {}};

static const Element_Type graph_type{"Debug_Graph", false,
                                     Control_Receiver{.get_width = graph_get_width,
                                                      .get_height = graph_get_height,
                                                      .paint = debug_frame_graph_paint},
                                     {}};

// The tray's contents

// What the renderer did with the last frame, in a few words.
static std::string_view raster_status(const renderer::Stats& r) {
    using R = renderer::Full_Raster_Reason;
    // The order matters: an unchanged frame and a partial raster are recognised first, because the
    // reasons below only describe a full raster. A reason without a case of its own falls to the
    // plain "full raster".
    if (r.result == renderer::Renderer_Result::No_Changes) return "semantic hash hit";
    if (r.result == renderer::Renderer_Result::Success && r.partial_raster_frames != 0) return "damaged tiles";
    switch (r.full_raster_reason) {
        case R::First_Frame: return "full: first frame";
        case R::Invalid_Cache: return "full: invalidated";
        case R::No_Opaque_Base: return "full: no opaque base";
        case R::Too_Many_Tiles: return "full: too many tiles";
        case R::Too_Many_Regions: return "full: scattered tiles";
        default: return "full raster";
    }
}

// The log switch was flipped this frame: close the log, or open a new one.
static void log_switched(Debug_Overlay* d) {
    // log_frames already holds the new setting here, since the checkbox writes it through its
    // pointer before this runs.
    if (!d->log_frames) {
        frame_log_close(d);
        return;
    }
    // An open log is kept, so switching on twice does not start a second file.
    if (d->log_file) return;
    std::string path;
    // Without a fixed log_path the log goes to the log folder, with the current time in seconds
    // passed along; otherwise exactly log_path is opened. Either way `path` receives the name to
    // report.
    const bool opened = d->log_path.empty()
                            ? frame_log_open(d, frame_log_folder(), int64_t(std::time(nullptr)), &path)
                            : frame_log_open_path(d, d->log_path, &path);
    if (!opened) {
        // The checkbox reads this flag, so a failed open shows as switched off again instead of
        // claiming a log that is not being written.
        d->log_frames = false;
        return;
    }
    std::printf("ostrel: frame log at %s\n", path.c_str());
    // Flushed at once because stdout is usually block-buffered when it is not a terminal, and the
    // path would otherwise appear much later.
    std::fflush(stdout);
}

static void caption(Element* parent, std::string_view key, std::string_view text, bool bold = false) {
    label_make(parent, key, text, Text_Style::Caption, bold, !bold);
}

// Runs during the build, once ctx->root and ctx->viewport are set. tray_bounds is emptied before
// the test for `open`, so a closed tray leaves no stale rectangle behind for its other readers.
void debug_tray_make(Context* ctx) {
    Debug_Overlay& d = ctx->debug;
    d.tray_bounds = {};
    if (!d.open) return;
    const Rect v = ctx->viewport;
    // In a viewport of 1280 by 800 the height is min(776, 682) = 682, left is 908 and top is 106.
    // At 600 high the tray shrinks to 576 and top is 12. In a viewport narrower than 384 the left
    // margin wins over the right one.
    const int64_t height = std::min(rect_height(v) - 2 * tray_margin, tray_max_height);
    const int64_t left = std::max(v.r - tray_width - tray_margin, v.l + tray_margin);
    const int64_t top = std::max(v.b - height - tray_margin, v.t + tray_margin);
    d.tray_bounds = rect_xywh(left, top, tray_width, height);

    auto* tray = element_make_in_scope<Debug_Tray>(ctx, ctx->root, "__debug-tray", {Element_Flag::Clip_Children},
                                                   tray_type);
    tray->popup_bounds = d.tray_bounds;
    Panel* content = panel_make(tray, "content", false, Spacing_Size::XS, Spacing_Size::MD);
    label_make(content, "title", "Renderer diagnostics", Text_Style::Heading);
    caption(content, "hint", frame_format(ctx, "Completed-frame renderer timings \u00b7 %.*s build",
                                          int(build_name.size()), build_name.data()));

    // The checkboxes work directly on the fields of ctx->debug. The settings therefore outlive the
    // elements, which are made anew in each build, and apply even while the tray is closed.
    checkbox_make(content, "bounds", "Outline arranged elements", &d.show_bounds);
    checkbox_make(content, "input", "Outline input areas", &d.show_input_areas);
    checkbox_make(content, "clips", "Show clipping bounds", &d.show_clip_bounds);
    checkbox_make(content, "damage", "Show damage outside the tray", &d.show_damage);
    checkbox_make(content, "freeze", "Freeze frame history", &d.freeze_history);
    checkbox_make(content, "force", "Force full compose", &d.force_full_compose);
    // The one switch with work to do at the moment it changes: a file has to be opened or closed.
    // The others are just flags that are read later.
    if (checkbox_make(content, "log", "Log frames to a CSV", &d.log_frames)) log_switched(&d);

    // These are the figures of the last completed frame, not of the one being built, whose paint
    // and present times do not exist yet.
    const Debug_Frame_Stats& s = d.last;
    const renderer::Stats& r = s.renderer;
    // The floor of 0.01 ms keeps the division finite before a time has been recorded; 20 ms gives
    // 50 fps.
    caption(content, "frame",
            frame_format(ctx, "frame %" PRIu64 " \u00b7 %.2f ms \u00b7 %.0f fps", s.frame, double(s.total_ms),
                         1000.0 / std::max(double(s.total_ms), 0.01)),
            true);
    caption(content, "times",
            frame_format(ctx, "ui %.2f  paint %.2f  compose %.2f  present %.2f ms", double(s.ui_ms),
                         double(s.paint_ms), double(s.compose_ms), double(s.present_ms)));
    const std::string_view status = raster_status(r);
    caption(content, "commands",
            frame_format(ctx, "%" PRId64 " commands \u00b7 %" PRIu64 " changed \u00b7 %.*s", s.commands,
                         r.changed_commands, int(status.size()), status.data()));
    // The two divisions by 1e6 differ in meaning: pixels to megapixels, and nanoseconds to
    // milliseconds. A surface of 1920 by 1080 reads as 2.07 MPx.
    caption(content, "tiles",
            frame_format(ctx, "%" PRIu64 "/%" PRIu64 " tiles dirty \u00b7 %.2f of %.2f MPx \u00b7 scan %.2f ms",
                         r.dirty_tiles, r.tile_count, double(r.composed_pixels) / 1e6,
                         double(s.surface_width) * double(s.surface_height) / 1e6, double(r.damage_ns) / 1e6));
    caption(content, "surface",
            frame_format(ctx, "surface %" PRId64 "\u00d7%" PRId64 " @ %.2fx \u00b7 retained state %" PRId64
                              " \u00b7 input %" PRId64,
                         s.surface_width, s.surface_height, double(s.pixel_density), s.retained_states,
                         s.input_events));
    // Both displays are plain elements without state of their own; their paint receivers read
    // ctx->debug when they run.
    element_make_in_scope<Element>(ctx, content, "damage-map", {Element_Flag::H_Fill}, damage_map_type);
    element_make_in_scope<Element>(ctx, content, "frame-history", {Element_Flag::H_Fill}, graph_type);
}

// The displays

// A panel-like background: bg_app with a subtle outline, small corners.
static void display_background(Painter* painter, Rect b) {
    const Theme& t = *painter->theme;
    const int64_t radius = theme_radius(t, Spacing_Size::SM);
    paint_rect(painter, b, t.bg_app, radius);
    paint_rect_outline(painter, b, 1, t.border_subtle, radius);
}

void debug_damage_map_paint(Element* map, Painter* painter) {
    Context* ctx = map->ctx;
    const Debug_Overlay& d = ctx->debug;
    const Rect b = map->bounds;
    display_background(painter, b);
    // The surface scaled to fit, centred.
    const int64_t w = std::max<int64_t>(d.last.surface_width, 1), h = std::max<int64_t>(d.last.surface_height, 1);
    // The smaller ratio wins, so the whole surface fits with its proportions kept. A surface of
    // 1600 by 800 in bounds of 160 by 96 gets the scale 0.1, a map of 160 by 80 and 8 pixels free
    // above and below.
    const double s = std::min(double(rect_width(b)) / double(w), double(rect_height(b)) / double(h));
    const int64_t mw = int64_t(double(w) * s), mh = int64_t(double(h) * s);
    const Rect mini = rect_xywh(b.l + (rect_width(b) - mw) / 2, b.t + (rect_height(b) - mh) / 2, mw, mh);
    // After a full raster the whole surface counts as damaged, so one strong outline stands for it
    // and the regions are not looked at.
    if (d.last.renderer.full_raster_reason != renderer::Full_Raster_Reason::None) {
        paint_rect_outline(painter, mini, 2, damage_outline);  // the outline insets it by 1
        return;
    }
    // A partial frame: its regions, leaving out what the tray itself covers.
    const double density = std::max(double(d.last.pixel_density), 1.0);
    // The tray's bounds are scaled by the surface's density before they are compared with the
    // regions. A density below 1, such as one not recorded yet, counts as 1.
    auto device = [density](int64_t v) { return int64_t(double(v) * density); };
    const Rect tray = d.open ? Rect{device(d.tray_bounds.l), device(d.tray_bounds.r), device(d.tray_bounds.t),
                                    device(d.tray_bounds.b)}
                             : Rect{};
    const renderer::Damage* damage = ctx->renderer ? &ctx->renderer->damage : nullptr;
    const bool any_region = damage && !damage->regions.empty();
    if (any_region) {
        for (const renderer::Damage_Region& region : damage->regions) {
            // A region that overlaps the tray at all is skipped whole, not cut at the tray's edge.
            // Otherwise the tray's own changing figures would keep showing up as damage.
            if (!rect_empty(rect_intersect({region.left, region.right, region.top, region.bottom}, tray))) continue;
            // Multiplying before dividing keeps the integer arithmetic from losing the position:
            // 400 * 160 / 1600 is 40, while 400 / 1600 alone would be 0. The right and bottom
            // edges are pushed at least one pixel on, so a region from 400 to 403, which scales to
            // 40 and 40, still shows.
            const int64_t l = mini.l + region.left * mw / w, t = mini.t + region.top * mh / h;
            const Rect scaled{l, std::max(mini.l + region.right * mw / w, l + 1), t,
                              std::max(mini.t + region.bottom * mh / h, t + 1)};
            paint_rect(painter, scaled, damage_fill);
            paint_rect_outline(painter, scaled, 1, damage_outline);
        }
    } else if (damage && damage->dirty_count > 0) {
        // Tiles were dirty but no regions are listed: a faint outline tells this apart from a
        // frame without damage, which leaves the background bare.
        paint_rect_outline(painter, mini, 1, painter->theme->border_ui);
    }
}

// History sample j (0 the oldest) of the last `count`.
static float history_sample(const Debug_Overlay& d, int64_t j) {
    // The history is a ring and history_head lies one past the newest sample. Twice the size is
    // added because % keeps the sign of a negative left side. With head 5, count 10 and 120 slots,
    // sample 0 is at 115 and sample 9 at 4.
    const int64_t i = (d.history_head - d.history_count + j + 2 * debug_history_size) % debug_history_size;
    if (i < 0 || i >= debug_history_size) panic("frame history index %lld is outside 0..119", (long long)i);
    return d.history[i];
}

void debug_frame_graph_paint(Element* graph, Painter* painter) {
    Context* ctx = graph->ctx;
    const Debug_Overlay& d = ctx->debug;
    const Theme& t = *painter->theme;
    const Rect b = graph->bounds;
    display_background(painter, b);
    const renderer::Face face = style_face(t, Text_Style::Caption, false);
    const float size = style_size(t, Text_Style::Caption);
    paint_text(painter, face, "Frame time \u00b7 newest at right", b.l + 8, b.t + 6, size, t.text_low);
    const int64_t count = std::clamp<int64_t>(d.history_count, 0, debug_history_size);
    if (count == 0) {
        paint_text(painter, face, "Waiting for frames\u2026", b.l + 8, b.t + 42, size, t.text_low);
        return;
    }
    // The scale: room above the slowest frame, never less than two frame budgets.
    float slowest = frame_budget_ms;
    for (int64_t j = 0; j < count; j++) slowest = std::max(slowest, history_sample(d, j));
    // A slowest frame of 40 ms gives a scale of 46 ms, so its bar ends at about 87% of the plot.
    // At 20 ms the minimum applies, which keeps the scale steady while frames are quick.
    const float m = std::max(1.15f * slowest, graph_min_scale_ms);
    paint_text(painter, face, frame_format(ctx, "%.1f", double(m)), b.l + 7, b.t + 19, size, t.text_low);
    paint_text(painter, face, "0", b.l + 19, b.b - 29, size, t.text_low);

    // The plot leaves 24 pixels above for the captions and 18 below; at a height of 116 it is 74
    // high. The left inset makes room for the scale's labels.
    const int64_t left = b.l + 34, right = b.r - 8, y0 = b.b - 18, plot = b.b - b.t - 42;
    const Color guide = color_with_alpha(t.border_subtle, 0xCC);
    for (int64_t y : {y0 - int64_t(0.5 * double(plot)), y0 - plot})
        paint_line(painter, guide, {float(left), float(y)}, {float(right), float(y)}, 1);
    // The scale is at least two budgets, so this line stays in the lower half of the plot; at a
    // scale of 46 ms it sits at about 36% of the height.
    const int64_t budget_y = y0 - int64_t(frame_budget_ms * float(plot) / m);
    paint_line(painter, budget_line, {float(left), float(budget_y)}, {float(right), float(budget_y)}, 1);
    paint_text(painter, face, "16.7", b.r - 36, budget_y - 11, size, budget_label);

    // The bars, oldest first, so that the newest ends at the right.
    const int64_t slot = std::max<int64_t>((right - left) / debug_history_size, 1);
    // One pixel of the slot is the gap between bars, given up when the slot is a single pixel: a
    // slot of 3 gives a bar of 2, a slot of 1 a bar of 1.
    const int64_t bar = std::max<int64_t>(slot, 2) - 1;
    for (int64_t j = 0; j < count; j++) {
        const float v = history_sample(d, j);
        // A history that is not full yet stays against the right edge: with 10 samples and a slot
        // of 2 the first bar starts at right - 20 and the last at right - 2.
        const int64_t x = right - count * slot + j * slot;
        // The height is capped at the plot and is at least one pixel, so a frame time near zero
        // still leaves a mark.
        const int64_t h = std::max<int64_t>(int64_t(std::min(v / m, 1.0f) * float(plot)), 1);
        paint_rect(painter, {x, x + bar, y0 - h, y0}, v > frame_budget_ms ? bar_slow : bar_fast);
    }
}

// The outline walks

static bool has_input(const Element* e) {
    const Input_Receiver& i = e->input;
    return i.mouse_moved || i.mouse_down || i.mouse_up || i.mouse_wheel || i.clicked || i.double_clicked ||
           i.key_down || i.text_input;
}

void debug_outlines_paint(Element* e, Painter* painter, bool input_only) {
    // With input_only set, an element without a handler gets no outline, but its children are
    // still visited, since a plain container can hold elements that take input. A parent is
    // painted before its children, so the inner outlines end up on top.
    if (!input_only || has_input(e)) paint_rect_outline(painter, e->bounds, 1, input_only ? input_outline : bounds_outline, 2);
    for (Element* c = e->children.head; c; c = c->node.next) debug_outlines_paint(c, painter, input_only);
}

void debug_clip_outlines_paint(Element* e, Painter* painter) {
    // Only elements that clip their children are outlined, and by their clip rectangle, which can
    // differ from their bounds. An empty clip draws nothing, yet the walk goes on below it.
    if (e->flags.has(Element_Flag::Clip_Children) && !rect_empty(e->clip))
        paint_rect_outline(painter, e->clip, 1, clip_outline, 2);
    for (Element* c = e->children.head; c; c = c->node.next) debug_clip_outlines_paint(c, painter);
}

}  // namespace ui
