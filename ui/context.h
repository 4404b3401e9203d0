// ui/context.h: the toolkit's per-window state and the frame model around it - the frame
// element arena, the persistent per-id state maps, interaction ids, overlays, the queued
// input and the frame events elements report to the next build.
//
// One frame: context_begin_frame, the build (elements made under ctx->root),
// context_end_build (raise overlays, layout, dispatch, animate), context_paint, then
// context_needs_frame. Events emitted while frame N's input is dispatched are read by the
// build of frame N+1 and cleared when that build ends.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "base/arena.h"
#include "renderer/renderer.h"
#include "ui/debug.h"
#include "ui/element.h"
#include "ui/geometry.h"
#include "ui/id_map.h"
#include "ui/input.h"
#include "ui/motion.h"
#include "ui/overlay.h"
#include "ui/rich_label.h"
#include "ui/scroll.h"
#include "ui/select.h"
#include "ui/shortcut.h"
#include "ui/text_field.h"
#include "ui/theme.h"
#include "ui/tooltip.h"
#include "ui/virtual_list.h"
#include "ui/window_buttons.h"

namespace ui {

// What survives between frames for one element id.
struct Element_State {
    uint64_t last_seen = 0;  // the frame in which the element was last made
    float hover_t = 0, press_t = 0, focus_t = 0;  // 0..1, animated toward their targets
    bool checked = false;  // a flag widgets keep across frames
    Rect committed_bounds;  // bounds after the last layout and dispatch
};

enum class Frame_Event_Kind : uint8_t {
    Activated = 0,
    Toggled = 1,
    Value_Changed = 2,
    Text_Changed = 3,
    Text_Submitted = 4,
    Dismissed = 5,
    Context_Menu_Requested = 6,
    Sort_Changed = 7,
};

struct Frame_Event {
    uint64_t id = 0;  // the emitting element, never 0
    Frame_Event_Kind kind = Frame_Event_Kind::Activated;
    bool consumed = false;  // a reader handled it; later readers skip it
    bool value = false;
    double number = 0;
    Point point;
    std::string text;
    // What a widget reports beyond a number and a point, as a record of its own type that the
    // widget's reader knows: written by frame_event_record_set, read by frame_event_record.
    alignas(8) std::array<std::byte, 24> record{};
};

template <class T>
constexpr bool frame_event_record_fits = std::is_trivially_copyable_v<T> && std::is_default_constructible_v<T> &&
                                         sizeof(T) <= sizeof(Frame_Event::record) && alignof(T) <= 8;

template <class T>
void frame_event_record_set(Frame_Event& event, const T& record) {
    static_assert(frame_event_record_fits<T>);
    std::memcpy(event.record.data(), &record, sizeof(T));
}

template <class T>
T frame_event_record(const Frame_Event& event) {
    static_assert(frame_event_record_fits<T>);
    T record;
    std::memcpy(&record, event.record.data(), sizeof(T));
    return record;
}

using Clipboard_Get = std::string (*)(void* user_data);
using Clipboard_Set = void (*)(void* user_data, std::string_view text);

constexpr size_t element_arena_reserve = size_t(64) << 20;
constexpr size_t element_arena_commit = size_t(1) << 20;
constexpr float zoom_min = 0.7f, zoom_max = 2.0f;

struct Context {
    std::unique_ptr<base::Arena> element_arena;
    int64_t element_arena_peak = 0;
    Element* root = nullptr;
    Rect viewport;  // logical pixels: the window divided by the zoom
    Element* top_bar = nullptr;
    int64_t top_bar_height = 0;
    bool overlay_was_open = false;
    float zoom = 1;
    bool zoom_keys = true;
    bool zoom_changed = false;  // the application clears it after saving the zoom
    bool zoom_pending = false;  // changed in this frame
    uint64_t frame = 0;
    float delta_seconds = 0;
    Theme theme;

    // persistent per-id state
    Id_Map<std::unique_ptr<Element_State>> states;
    Id_Map<std::unique_ptr<Text_Session>> text_sessions;
    Id_Map<std::unique_ptr<Scroll_Session>> scroll_sessions;
    Id_Map<Select_Session> select_sessions;
    Id_Map<Tooltip_Session> tooltip_sessions;
    Rich_Selection rich_selection;
    Rich_Layout_Pool rich_frame_layouts;  // rich layouts without a cache, handed out again each frame

    Id_Map<Element*> id_table;  // the current build's elements
    uint64_t hovered_id = 0, active_id = 0;
    Virtual_Keepalive virtual_keepalive[2];
    uint64_t focused_id = 0;

    std::vector<Overlay_Layer> overlays;   // this build's open layers, last on top
    std::vector<Overlay*> overlay_draw;    // this build's overlay elements, in creation order
    Id_Map<Overlay_Session> overlay_sessions;

    Mouse_Button press_button = Mouse_Button::Left;
    Point press_origin;
    bool press_dragged = false;
    Point mouse{-1, -1};
    bool mouse_inside = false;
    Modifiers current_modifiers;
    bool focus_from_keyboard = false;
    uint64_t press_count = 0;
    uint64_t press_target_id = 0;
    uint64_t wheel_latch_id = 0;
    uint64_t wheel_latch_tick = 0;  // monotonic nanoseconds
    double time_seconds = 0;        // the sum of all time steps
    uint64_t last_click_id = 0;
    double last_click_time = 0;  // monotonic seconds: double clicks follow real time
    int64_t click_count = 0;

    std::vector<Frame_Event> events;
    std::vector<Input_Event> input;
    std::vector<Shortcut_Binding> shortcuts;  // context-wide, for the run

    bool suppress_text_input = false;
    // Set when the platform input method must drop its pre-edit; it stays set through the
    // rebuilds of a frame until the application takes it (context_take_text_input_reset).
    bool text_input_reset_requested = false;
    bool shortcut_handled = false;

    renderer::Context* renderer = nullptr;
    void* clipboard_user_data = nullptr;
    Clipboard_Get clipboard_get = nullptr;
    Clipboard_Set clipboard_set = nullptr;
    Window_Chrome window_chrome;

    bool building = false;
    bool scroll_clamped_this_frame = false;
    bool frame_requested = false;
    Motion_Mode motion_mode = Motion_Mode::Normal;
    Id_Map<Motion_Track> motion_tracks;
    bool motion_hidden = false;
    Debug_Overlay debug;

    // The monotonic clock in nanoseconds (wheel latch, double clicks, timings); null reads
    // CLOCK_MONOTONIC. Tests install a clock of their own.
    uint64_t (*clock)(void* user) = nullptr;
    void* clock_user = nullptr;
    // The wall clock (CLOCK_REALTIME) in nanoseconds, for texts that count the time since a
    // moment written in a file; null reads the system's. Tests install a clock of their own.
    int64_t (*wall_clock)(void* user) = nullptr;
    void* wall_clock_user = nullptr;
    // The monotonic time (on `clock`) at which a text of this build that reads a clock next
    // changes; UINT64_MAX while none does. Each build starts it again.
    uint64_t redraw_due_ns = UINT64_MAX;

    // Scratch ids, reused within one step: the reaping of states, a dialog's first tab
    // stop, Tab and the context-menu keys.
    std::vector<uint64_t> tab_scratch;
};

// Sets up the context over a renderer (arena, default theme, zoom 1, motion Normal).
void context_init(Context* ctx, renderer::Context* renderer);
// Frees everything the context owns and leaves it as a fresh record.
void context_destroy(Context* ctx);
// Starts a frame: window_rect in window pixels, the frame's input, dt in seconds.
void context_begin_frame(Context* ctx, Rect window_rect, std::vector<Input_Event> input, float dt);
// Another frame must follow soon.
bool context_needs_frame(Context* ctx);

// The state of `id`, created zero-filled (last_seen = this frame) when missing.
Element_State* context_state(Context* ctx, uint64_t id);
// The scroll session of `id`, created when missing, stamped with this frame.
Scroll_Session* context_scroll_session(Context* ctx, uint64_t id);
// Appends a copy of the event (dropped when id is 0).
void context_emit(Context* ctx, const Frame_Event& event);
// The first unconsumed event of the id and kind, marked consumed; none when absent.
Frame_Event* context_event_take(Context* ctx, uint64_t id, Frame_Event_Kind kind);
// A window point in logical pixels (divided by the zoom, rounded toward minus infinity).
Point context_unzoom_point(const Context* ctx, int64_t x, int64_t y);

struct Text_Input_Target {
    bool active = false;
    Rect rect;               // window pixels
    int64_t caret_offset = 0;  // window pixels inside rect
};
// The focused element's text-input target in window pixels.
Text_Input_Target context_text_input_target(Context* ctx);
// Reads and clears the input-method reset request.
bool context_take_text_input_reset(Context* ctx);
// The focused text field's caret when it is ready, else none.
Caret_Motion* context_focused_caret(Context* ctx);
// The element of `id` in the current build, or none.
Element* context_element(Context* ctx, uint64_t id);

// The monotonic clock of the context, in nanoseconds.
uint64_t context_now_ns(const Context* ctx);
// The wall clock of the context, in nanoseconds since the epoch.
int64_t context_wall_ns(const Context* ctx);
// What this build shows changes by itself at the monotonic time `due_ns` (a text made from a
// clock): the earliest such time of the build is kept in redraw_due_ns.
void context_redraw_at(Context* ctx, uint64_t due_ns);
// The same for the wall-clock time `due_wall_ns`, the build having read the wall clock as
// `wall_now_ns`; a time already past is due at once.
void context_redraw_at_wall(Context* ctx, int64_t due_wall_ns, int64_t wall_now_ns);
// The zoom, with values <= 0 read as 1.
float context_zoom(const Context* ctx);
// The viewport a build over `window_rect` (window pixels) has at the context's zoom.
Rect context_viewport(const Context* ctx, Rect window_rect);
// The zoom `steps` tenths away on the grid of tenths (0 snaps to the grid), clamped to
// zoom_min..zoom_max and rounded to hundredths; a zoom that is not positive counts as 1.
float zoom_step(float zoom, int steps);

// Text in the frame element arena, valid until the next frame starts (keys, labels).
std::string_view frame_copy(Context* ctx, std::string_view text);
std::string_view frame_format(Context* ctx, const char* fmt, ...) __attribute__((format(printf, 2, 3)));

// The root element's receivers.
void root_layout(Element* root);
void root_paint(Element* root, Painter* painter);

}  // namespace ui
