// ui/element.h: the element header every widget record begins with, its two receiver
// tables, the generic creation that every `_make` procedure performs, layout, hit testing
// and the small receivers many widgets share.
//
// How a widget is made. A widget is a record that begins with `Element`, one constant
// `Element_Type` table of its receivers, and a `_make` that allocates the record in the frame
// element arena and fills in what this build shows. Nothing is freed: the tree is made again
// every frame, and what must last (hover, press, a checked flag) is the `Element_State` the
// context keeps by id. The receivers are `static` in the widget's .cpp (ui/button.cpp):
//
//     struct Badge : Element {
//         std::string_view text;  // not copied: frame memory or lasting state
//     };
//
//     static int64_t badge_width(Element* e) {
//         auto* b = static_cast<Badge*>(e);
//         return text_size_styled(b->ctx, Text_Style::Body, b->text, false).width;
//     }
//     static void badge_paint(Element* e, Painter* p) {
//         auto* b = static_cast<Badge*>(e);
//         paint_rect(p, b->bounds, p->theme->bg_ui, theme_radius(*p->theme, Spacing_Size::MD));
//         paint_text_styled_top(p, Text_Style::Body, b->text, b->bounds.l, b->bounds.t,
//                               p->theme->text_hi, false);
//     }
//     static const Element_Type badge_type{
//         "Badge", true,
//         Control_Receiver{.get_width = badge_width, .paint = badge_paint},
//         Input_Receiver{.mouse_down = input_accept_left, .clicked = input_emit_activated}};
//
//     Badge* badge_make(Element* parent, std::string_view key, std::string_view text) {
//         auto* b = element_make_in_scope<Badge>(parent->ctx, parent, key, {}, badge_type);
//         b->text = text;
//         return b;
//     }
//
// A caller makes it inside its build, as `badge_make(row, "count", text)` with the text in
// frame memory (`ui::frame_format`), and reads its events in the next build by the element's
// id (an `Activated` frame event here, as a button's). Paint through ui/paint.h only; a key
// made from data goes through `element_unique_key`, so that ordinary data never makes a
// duplicate id.
#pragma once
#include <cstdint>
#include <new>
#include <string_view>
#include <type_traits>

#include "ui/flags.h"
#include "ui/geometry.h"
#include "ui/inspect.h"
#include "ui/keys.h"

namespace ui {

struct Context;
struct Element;
struct Element_State;
struct Painter;
struct Shortcut_Binding;

enum class Element_Flag : uint8_t {
    Disabled = 0,       // no pointer input, no Tab focus, no shortcuts for the subtree
    Hidden = 1,         // not painted, not hit, no tab stops for the subtree
    Clip_Children = 2,  // children paint inside this element's clip
    Tab_Stop = 3,       // can take keyboard focus
    H_Fill = 4,         // containers stretch it across their free width
    V_Fill = 5,         // ... and height
};
using Element_Flags = Set<Element_Flag>;

enum class Cursor : uint8_t { Arrow = 0, Hand = 1, Text = 2, Resize_H = 3, Resize_V = 4 };

// Input operations; each answers true when it handled the input.
struct Input_Receiver {
    bool (*mouse_moved)(Element* e, int64_t x, int64_t y) = nullptr;
    bool (*mouse_down)(Element* e, Mouse_Button button) = nullptr;  // true: becomes active
    bool (*mouse_up)(Element* e, Mouse_Button button) = nullptr;
    bool (*mouse_wheel)(Element* e, float delta_x, float delta_y) = nullptr;
    bool (*clicked)(Element* e) = nullptr;
    bool (*double_clicked)(Element* e) = nullptr;
    bool (*key_down)(Element* e, Key key) = nullptr;
    bool (*text_input)(Element* e, std::string_view text) = nullptr;
    bool (*composition)(Element* e, std::string_view text, int64_t start, int64_t length) = nullptr;
};

// Control operations. An empty slot means: size 0, default layout, nothing painted, the
// arrow cursor, no text input, the default hit test.
struct Control_Receiver {
    int64_t (*get_width)(Element* e) = nullptr;
    int64_t (*get_height)(Element* e) = nullptr;
    int64_t (*get_height_for_width)(Element* e, int64_t width) = nullptr;
    void (*layout)(Element* e) = nullptr;  // places the children inside e->bounds
    void (*paint)(Element* e, Painter* painter) = nullptr;       // before the children
    void (*paint_post)(Element* e, Painter* painter) = nullptr;  // after the children
    Cursor (*get_cursor)(Element* e) = nullptr;
    // Whether the element takes text input now, its text rectangle, and the caret's
    // horizontal offset inside it.
    int64_t (*get_text_input_target)(Element* e, bool* active, Rect* rect) = nullptr;
    Inspect_Properties (*inspect)(Element* e) = nullptr;
    Element* (*find_by_point)(Element* e, int64_t x, int64_t y) = nullptr;
};

struct Element_Node {
    Element* prev = nullptr;
    Element* next = nullptr;
};

struct Element_List {
    Element* head = nullptr;
    Element* tail = nullptr;
};

// Bindings of one element for this frame, in the frame element arena.
struct Shortcut_List {
    Shortcut_Binding* items = nullptr;
    int32_t count = 0;
    int32_t capacity = 0;
};

struct Element {
    // built every frame, in the frame element arena
    Context* ctx = nullptr;
    uint64_t id = 0;                // 0: no id, no state, no events
    std::string_view key;           // not copied: must live until painting is done
    std::string_view inspect_name;
    Element* parent = nullptr;
    Element_Node node;
    Element_List children;
    Rect bounds;  // from the last layout
    Rect clip;    // bounds cut by the parent's clip; zero when they do not overlap
    Element_Flags flags;
    float opacity = 1;
    Float2 paint_offset;
    // survives between frames, owned by the context's state map
    Element_State* state = nullptr;
    // the element's type and behaviour
    std::string_view struct_name;
    Input_Receiver input;
    Control_Receiver control;
    Shortcut_List shortcuts;
};

// One constant table per element type: what its maker copies into every new element.
struct Element_Type {
    std::string_view struct_name;
    bool hash_empty_key = false;  // false: an empty key gives no id
    Control_Receiver control;
    Input_Receiver input;
};

// The generic creation without the allocation: links a zero-filled record of the type
// (allocated by element_make_in_scope) into the tree. Stops the program on a duplicate id.
void element_init(Element* e, Context* ctx, Element* parent, std::string_view key,
                  Element_Flags flags, const Element_Type& type);
// Zero-filled memory from the frame element arena; stops the program when it is exhausted.
void* element_alloc(Context* ctx, size_t size, size_t align, std::string_view key);

// Makes an element of record type T (which must derive from Element) under `parent`
// (none only for the root) in the frame element arena.
template <typename T>
T* element_make_in_scope(Context* ctx, Element* parent, std::string_view key, Element_Flags flags,
                         const Element_Type& type) {
    static_assert(std::is_trivially_destructible_v<T>, "elements are never destroyed");
    void* memory = element_alloc(ctx, sizeof(T), alignof(T), key);
    T* e = new (memory) T();
    element_init(e, ctx, parent, key, flags, type);
    return e;
}

// A plain element: struct name "Element", no receivers, an empty key gives no id.
Element* element_make(Context* ctx, Element* parent, std::string_view key, Element_Flags flags = {});

// The id an element made with `key` under `parent` would get (the nearest id-bearing
// ancestor's id, or the root seed), whether or not it is made.
uint64_t element_child_id(const Element* parent, std::string_view key);

// A key that is free under `parent` in this build: `key` itself, or `key` with "#2", "#3"
// ... appended (in the frame element arena). Keys built from data (names, statuses, ids)
// go through it so that two equal values never stop the program; the n-th equal key of a
// build always gets the same suffix, so ids stay stable while the data keeps its order.
std::string_view element_unique_key(const Element* parent, std::string_view key);

// Places an element: bounds, clip, then its layout receiver or, without one, every child
// at the same rectangle.
void element_layout(Element* e, Rect rect);

// The front-most element under the point in e's subtree, or none.
Element* element_find_by_point(Element* e, int64_t x, int64_t y);

// Sets the inspect name of the child made with `key` under `parent` in this build.
void element_name_child(Element* parent, std::string_view key, std::string_view name);

// Unlinks e from its parent's child list (it keeps its parent pointer).
void element_unlink(Element* e);
// Appends e at the tail of parent's child list.
void element_append(Element* parent, Element* e);

// e is `ancestor` or lies inside it.
bool element_within(const Element* e, const Element* ancestor);
// e or an ancestor of e has the flag.
bool element_flag_in_chain(const Element* e, Element_Flag flag);
// The number of children.
int64_t element_child_count(const Element* e);

// Shared receivers of button-like elements. An element that is Disabled, or lies under a
// Disabled ancestor, emits nothing and leaves the key unhandled.
bool input_accept_left(Element* e, Mouse_Button button);  // mouse_down
// mouse_down: a right press asks for the element's context menu at the pointer
// (Context_Menu_Requested, read in the next build); a left press is taken.
bool input_accept_left_or_menu(Element* e, Mouse_Button button);
// Binds Shift+F10 on the element: it asks for the element's context menu from the keyboard,
// at its left edge, as a right press would.
void input_menu_key_bind(Element* e);
bool input_emit_activated(Element* e);                    // clicked
bool input_activate_keys(Element* e, Key key);            // key_down: Space and Enter
Cursor cursor_hand(Element* e);                           // get_cursor
// Gives e the receivers of a button: input_accept_left, input_emit_activated,
// input_activate_keys and the hand cursor. Its flags (a tab stop or not) and what it shows
// to inspection stay the caller's.
void button_receivers_set(Element* e);

// Measures through the receivers, 0 where a receiver is absent.
int64_t element_width(Element* e);
int64_t element_height(Element* e);
// get_height_for_width when present, else get_height, else 0.
int64_t element_height_for_width(Element* e, int64_t width);

}  // namespace ui
