// ui/context.cpp: the context's life (init, destroy), the frame start with its reaping of
// persistent state, the frame-needed test, state look-ups, frame events, zoom conversions
// and the root element's receivers.
#include "ui/context.h"

#include <algorithm>
#include <cmath>

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "base/clock.h"
#include "base/error.h"
#include "ui/element.h"
#include "ui/paint.h"
#include "ui/panic.h"
#include "ui/scroll.h"

namespace ui {

// Holds the state that outlives a frame and runs the frame cycle over it. context_begin_frame
// drops what the previous frame did not see, resets the arena and the per-build tables, converts
// the input to logical pixels and makes the root; context_needs_frame then tells whether motion or
// queued work calls for another frame. Ids tie the tables together, and 0 stands for no element.
// Elements and text from the arena last until the next context_begin_frame. context_zoom reads a
// zoom that is not above 0 as 1, so its callers can divide by it.
float context_zoom(const Context* ctx) { return ctx->zoom > 0 ? ctx->zoom : 1.0f; }

// Lands on a grid of tenths: 0.75 with one step up is 7.5 + 1 = 8.5, which rounds to 9 and gives
// 0.9. A zoom that is not above 0 starts from 1.
float zoom_step(float zoom, int steps) {
    if (!(zoom > 0)) zoom = 1.0f;
    // Stepping on zoom x 10 keeps a value halfway between two grid points (0.75) exact.
    float next = std::round(zoom * 10.0f + float(steps)) / 10.0f;
    next = std::clamp(next, zoom_min, zoom_max);
    return std::round(next * 100.0f) / 100.0f;
}

// An installed clock replaces the monotonic one for all callers, which keeps blink phases and
// redraw deadlines on one time line. A null context reads the monotonic clock.
uint64_t context_now_ns(const Context* ctx) {
    if (ctx && ctx->clock) return ctx->clock(ctx->clock_user);
    return uint64_t(base::monotonic_ns());
}

int64_t context_wall_ns(const Context* ctx) {
    if (ctx && ctx->wall_clock) return ctx->wall_clock(ctx->wall_clock_user);
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    return int64_t(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

void context_redraw_at(Context* ctx, uint64_t due_ns) {
    // The earliest request wins. context_begin_frame resets the deadline to UINT64_MAX, which
    // means that none was made.
    if (ctx && due_ns < ctx->redraw_due_ns) ctx->redraw_due_ns = due_ns;
}

void context_redraw_at_wall(Context* ctx, int64_t due_wall_ns, int64_t wall_now_ns) {
    if (!ctx) return;
    const uint64_t now = context_now_ns(ctx);
    // The two clocks share no origin, so only the distance carries over: a deadline 5 s ahead
    // becomes now + 5 s, and one already past becomes now. The sum stops at UINT64_MAX instead of
    // wrapping.
    const int64_t ahead = due_wall_ns > wall_now_ns ? due_wall_ns - wall_now_ns : 0;
    context_redraw_at(ctx, uint64_t(ahead) > UINT64_MAX - now ? UINT64_MAX : now + uint64_t(ahead));
}

void context_init(Context* ctx, renderer::Context* renderer) {
    *ctx = Context();
    ctx->element_arena = std::make_unique<base::Arena>(element_arena_reserve, element_arena_commit);
    // A reserved size of 0 is how a failed reservation shows, and no frame can be built without
    // the arena.
    if (ctx->element_arena->reserved() == 0)
        panic("Ostrel could not reserve its %zu-byte frame element arena: %s", element_arena_reserve,
              std::string(base::error_name(ENOMEM)).c_str());
    ctx->renderer = renderer;
    ctx->theme = theme_default();
    ctx->motion_mode = Motion_Mode::Normal;
    ctx->zoom = 1;
    ctx->zoom_keys = true;
    ctx->mouse = {-1, -1};
    ctx->overlays.reserve(4);
    ctx->overlay_draw.reserve(4);
    ctx->events.reserve(16);
    ctx->input.reserve(32);
}

void context_destroy(Context* ctx) {
    if (!ctx) return;
    if (ctx->debug.log_file) std::fclose(ctx->debug.log_file);
    // Each edit is destroyed while the session holding it still exists; the assignment below then
    // releases the sessions.
    ctx->text_sessions.for_each([](uint64_t, std::unique_ptr<Text_Session>& s) {
        if (s) text_edit::destroy(&s->edit);
    });
    *ctx = Context();
}

// Removes the persistent state of an element that was not built lately, with its text
// and scroll sessions, and forgets it as hovered, active or focused.
static void state_drop(Context* ctx, uint64_t id) {
    if (ctx->hovered_id == id) ctx->hovered_id = 0;
    if (ctx->active_id == id) ctx->active_id = 0;
    if (ctx->focused_id == id) ctx->focused_id = 0;
    if (auto* session = ctx->text_sessions.find(id)) {
        // Both calls need the live session, so they come before the erase, after which `session`
        // would dangle.
        if (*session) {
            text_composition_clear(session->get());
            text_edit::destroy(&(*session)->edit);
        }
        ctx->text_sessions.erase(id);
    }
    ctx->scroll_sessions.erase(id);
}

static const Element_Type root_type{
    "Element", false, Control_Receiver{.layout = root_layout, .paint = root_paint}, {}};

Rect context_viewport(const Context* ctx, Rect window_rect) {
    const float zoom = context_zoom(ctx);
    if (zoom == 1.0f) return window_rect;
    // Each edge is rounded by itself, so rectangles that share an edge still share it: 1001 at
    // zoom 2 is 500.5 and becomes 501 in both.
    return {round_half_away(double(float(window_rect.l) / zoom)), round_half_away(double(float(window_rect.r) / zoom)),
            round_half_away(double(float(window_rect.t) / zoom)), round_half_away(double(float(window_rect.b) / zoom))};
}

void context_begin_frame(Context* ctx, Rect window_rect, std::vector<Input_Event> input, float dt) {
    // Counters and per-frame flags
    ctx->frame += 1;
    ctx->suppress_text_input = false;
    ctx->shortcut_handled = false;
    ctx->scroll_clamped_this_frame = false;
    ctx->frame_requested = false;
    ctx->redraw_due_ns = UINT64_MAX;
    ctx->building = true;
    // A negative or NaN dt counts as 0, which also skips the reaping of motion tracks and leaves
    // time_seconds where it was.
    ctx->delta_seconds = dt > 0 ? dt : 0;

    // Motion tracks and time
    if (ctx->delta_seconds > 0) motion_tracks_reap(ctx);
    ctx->time_seconds += double(ctx->delta_seconds);

    // Viewport in logical pixels
    ctx->viewport = context_viewport(ctx, window_rect);

    // Per-build parts of the top bar and the chrome
    ctx->zoom_pending = false;
    ctx->top_bar = nullptr;
    ctx->top_bar_height = 0;
    for (Rect& r : ctx->window_chrome.bounds) r = {};
    ctx->window_chrome.top_bar = {};
    ctx->window_chrome.top_bar_hole = {};
    ctx->window_chrome.buttons_in_top_bar = false;
    // Has to be read before ctx->overlays is cleared further down.
    ctx->overlay_was_open = !ctx->overlays.empty();

    // Element states not made in the previous frame
    const uint64_t frame = ctx->frame;
    // The counter has already advanced, so in frame 10 an entry last seen in 9 stays and one last
    // seen in 8 goes.
    auto stale = [frame](uint64_t last_seen) { return last_seen + 1 < frame; };
    // Ids are collected first and erased afterwards, so the table does not change while for_each
    // walks it. tab_scratch is borrowed to reuse its storage.
    std::vector<uint64_t>& doomed = ctx->tab_scratch;
    doomed.clear();
    ctx->states.for_each([&](uint64_t id, std::unique_ptr<Element_State>& s) {
        if (stale(s->last_seen)) doomed.push_back(id);
    });
    for (uint64_t id : doomed) {
        state_drop(ctx, id);
        ctx->states.erase(id);
    }

    // Other sessions
    ctx->overlay_sessions.erase_if([&](uint64_t, Overlay_Session& s) { return stale(s.last_seen); });
    ctx->select_sessions.erase_if([&](uint64_t, Select_Session& s) { return stale(s.last_seen); });
    ctx->tooltip_sessions.erase_if([&](uint64_t, Tooltip_Session& s) { return stale(s.last_seen); });
    if (ctx->rich_selection.id != 0 && stale(ctx->rich_selection.last_seen)) ctx->rich_selection = {};
    ctx->rich_frame_layouts.used = 0;

    // Rows of virtual lists that hold the active and the focused element (previous tree)
    virtual_keepalive_update(ctx, 0, ctx->active_id);
    // These calls follow state_drop, which may have zeroed the ids, and precede the arena reset,
    // which takes the previous tree away.
    virtual_keepalive_update(ctx, 1, ctx->focused_id);

    // The arena and the per-build tables
    ctx->overlay_draw.clear();
    // Read before the reset, while used() still tells what the previous frame took.
    ctx->element_arena_peak = std::max<int64_t>(ctx->element_arena_peak, int64_t(ctx->element_arena->used()));
    // Ends the life of the previous frame's elements; id_table points at them and so is cleared
    // along with it.
    ctx->element_arena->reset();
    ctx->id_table.clear();
    ctx->overlays.clear();

    // The frame's input, in logical pixels
    ctx->input = std::move(input);
    if (const float zoom = context_zoom(ctx); zoom != 1.0f) {
        for (Input_Event& ev : ctx->input) {
            ev.position = context_unzoom_point(ctx, ev.position.x, ev.position.y);
            ev.delta_x /= zoom;
            ev.delta_y /= zoom;
        }
    }

    // Statistics
    ctx->debug.frame_started = context_now_ns(ctx);
    ctx->debug.last.frame = ctx->frame;
    ctx->debug.last.input_events = int64_t(ctx->input.size());

    // The root
    ctx->root = element_make_in_scope<Element>(ctx, nullptr, "", {}, root_type);
}

// The checks run in groups, and the first to find something answers true. redraw_due_ns and the
// caret's blink are not looked at here, so a caller must weigh those waits separately.
bool context_needs_frame(Context* ctx) {
    if (!ctx) return false;
    // Flags and queued events
    if (ctx->shortcut_handled || ctx->zoom_pending || ctx->frame_requested || !ctx->events.empty() ||
        ctx->scroll_clamped_this_frame)
        return true;
    // Element animations not settled
    bool moving = false;
    ctx->states.for_each([&](uint64_t id, std::unique_ptr<Element_State>& s) {
        // Once an element is found moving the rest are skipped, which also keeps a settled one
        // from setting `moving` back to false.
        if (moving) return;
        // The goal is 1 for the element that holds the id and 0 for others; a hover_t of 0.9995 on
        // the hovered element counts as settled.
        auto off = [](float v, bool on) { return std::fabs(v - (on ? 1.0f : 0.0f)) > 0.001f; };
        moving = off(s->hover_t, id == ctx->hovered_id) || off(s->press_t, id == ctx->active_id) ||
                 off(s->focus_t, id == ctx->focused_id);
    });
    if (moving) return true;
    // A tooltip waiting for its delay
    const uint64_t frame = ctx->frame;
    ctx->tooltip_sessions.for_each([&](uint64_t, Tooltip_Session& s) {
        // With an overlay open, a pending tooltip does not keep frames coming.
        if (s.last_seen == frame && s.pending && ctx->overlays.empty()) moving = true;
    });
    if (moving) return true;
    // An overlay fading
    ctx->overlay_sessions.for_each([&](uint64_t, Overlay_Session& s) {
        if (s.last_seen == frame && s.animated &&
            std::fabs(s.progress - (s.visible ? 1.0f : 0.0f)) > 0.001f)
            moving = true;
    });
    if (moving) return true;
    // A scroll on its way or bars fading
    ctx->scroll_sessions.for_each([&](uint64_t, std::unique_ptr<Scroll_Session>& s) {
        // Positions are compared without a tolerance, so whatever moves a scroll must finish by
        // landing exactly on its target, or frames would be asked for without end.
        if (s->last_seen == frame &&
            (s->scroll_x != s->target_x || s->scroll_y != s->target_y || s->overlay_t > 0))
            moving = true;
    });
    if (moving) return true;
    // Motion tracks
    if (motion_any_running(ctx)) return true;
    // The caret gliding
    if (Caret_Motion* caret = context_focused_caret(ctx))
        if (caret->x != caret->target_x || caret->y != caret->target_y) return true;
    return false;
}

Element_State* context_state(Context* ctx, uint64_t id) {
    bool inserted = false;
    std::unique_ptr<Element_State>& slot = ctx->states.get_or_insert(id, &inserted);
    if (inserted || !slot) {
        slot = std::make_unique<Element_State>();
        // Stamped on creation only: looking up an existing state here does not keep it from being
        // reaped, whereas context_scroll_session stamps at each call.
        slot->last_seen = ctx->frame;
    }
    return slot.get();
}

Scroll_Session* context_scroll_session(Context* ctx, uint64_t id) {
    std::unique_ptr<Scroll_Session>& slot = ctx->scroll_sessions.get_or_insert(id);
    if (!slot) slot = std::make_unique<Scroll_Session>();
    slot->last_seen = ctx->frame;
    return slot.get();
}

void context_emit(Context* ctx, const Frame_Event& event) {
    // context_event_take refuses id 0, so such an event could not be taken and would only sit in
    // the queue.
    if (event.id == 0) return;
    ctx->events.push_back(event);
}

// Takes the oldest match and marks it instead of erasing it, so two toggles need two calls. The
// result points into ctx->events, and a later context_emit may move it.
Frame_Event* context_event_take(Context* ctx, uint64_t id, Frame_Event_Kind kind) {
    if (id == 0) return nullptr;
    for (Frame_Event& ev : ctx->events) {
        if (ev.id == id && ev.kind == kind && !ev.consumed) {
            ev.consumed = true;
            return &ev;
        }
    }
    return nullptr;
}

Point context_unzoom_point(const Context* ctx, int64_t x, int64_t y) {
    const float zoom = context_zoom(ctx);
    if (zoom == 1.0f) return {x, y};
    // Floor, not truncation: -1 at zoom 2 becomes -1 rather than 0, so a point just outside the
    // window does not slip inside.
    return {int64_t(std::floor(float(x) / zoom)), int64_t(std::floor(float(y) / zoom))};
}

Element* context_element(Context* ctx, uint64_t id) {
    if (id == 0) return nullptr;
    Element** e = ctx->id_table.find(id);
    return e ? *e : nullptr;
}

Text_Input_Target context_text_input_target(Context* ctx) {
    Text_Input_Target out;
    Element* e = context_element(ctx, ctx->focused_id);
    if (!e || !e->control.get_text_input_target) return out;
    bool active = false;
    Rect rect;
    const int64_t caret = e->control.get_text_input_target(e, &active, &rect);
    const double zoom = double(context_zoom(ctx));
    out.active = active;
    // Back from logical to window pixels, the reverse of context_viewport.
    out.rect = {round_half_away(double(rect.l) * zoom), round_half_away(double(rect.r) * zoom),
                round_half_away(double(rect.t) * zoom), round_half_away(double(rect.b) * zoom)};
    out.caret_offset = int64_t(double(caret) * zoom);
    return out;
}

bool context_take_text_input_reset(Context* ctx) {
    // Read and cleared together, so one request is reported once.
    const bool requested = ctx->text_input_reset_requested;
    ctx->text_input_reset_requested = false;
    return requested;
}

Caret_Motion* context_focused_caret(Context* ctx) {
    // A text session can outlast its element until state_drop runs, so the element must be found
    // in the current build first.
    if (!context_element(ctx, ctx->focused_id)) return nullptr;
    auto* session = ctx->text_sessions.find(ctx->focused_id);
    if (!session || !*session || !(*session)->caret.ready) return nullptr;
    return &(*session)->caret;
}

std::string_view frame_copy(Context* ctx, std::string_view text) {
    void* p = element_alloc(ctx, text.size() + 1, 1, text);
    auto* bytes = static_cast<char*>(p);
    // An empty view may hold a null pointer, which memcpy must not be given even for 0 bytes.
    if (!text.empty()) std::memcpy(bytes, text.data(), text.size());
    return {bytes, text.size()};
}

std::string_view frame_format(Context* ctx, const char* fmt, ...) {
    // Keys and labels are short: one pass into a stack buffer, a second only for long text.
    char small[256];
    va_list args, again;
    va_start(args, fmt);
    // The first vsnprintf uses up `args`, so the second pass for long text needs its own copy.
    va_copy(again, args);
    const int n = std::vsnprintf(small, sizeof small, fmt, args);
    va_end(args);
    std::string_view text;
    // A formatting error and an empty result both end as empty text.
    if (n <= 0) {
        text = frame_copy(ctx, "");
    } else if (size_t(n) < sizeof small) {
        // n leaves out the terminator, so 255 characters still fit the buffer and 256 take the
        // second pass.
        text = frame_copy(ctx, {small, size_t(n)});
    } else {
        auto* bytes = static_cast<char*>(element_alloc(ctx, size_t(n) + 1, 1, small));
        std::vsnprintf(bytes, size_t(n) + 1, fmt, again);
        text = {bytes, size_t(n)};
    }
    va_end(again);
    return text;
}

void root_layout(Element* root) {
    Context* ctx = root->ctx;
    const Rect b = root->bounds;
    // The split stops at the bottom edge: a bar of 48 in a root 40 high gets 40, and the content
    // below it gets height 0.
    const int64_t split = std::min(b.t + ctx->top_bar_height, b.b);
    for (Element* c = root->children.head; c; c = c->node.next) {
        bool overlay = false;
        // An overlay is given the full bounds, top bar included, while other children start below
        // the split.
        for (Overlay* o : ctx->overlay_draw)
            if (o == c) overlay = true;
        if (c == ctx->top_bar) element_layout(c, {b.l, b.r, b.t, split});
        else if (overlay) element_layout(c, b);
        else element_layout(c, {b.l, b.r, split, b.b});
    }
}

void root_paint(Element* root, Painter* painter) {
    if (rect_empty(root->bounds) || color_alpha(painter->theme->bg_app) == 0) return;
    paint_rect(painter, root->bounds, painter->theme->bg_app, 0);
}

}  // namespace ui
