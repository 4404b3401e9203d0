// ui/element.cpp: the generic element creation, the element tree, element_layout, the hit
// test and the shared receivers of button-like elements.
#include "ui/element.h"

#include "base/format.h"
#include "ui/context.h"
#include "ui/id.h"
#include "ui/panic.h"
#include "ui/shortcut.h"

namespace ui {

// The nearest non-zero id from `e` up the parent chain; 0 when there is none.
static uint64_t nearest_id(const Element* e) {
    // The walk starts at `e` itself, so a parent with an id supplies it directly; one without an
    // id is skipped and its children hang off the next ancestor that has one.
    for (; e; e = e->parent)
        if (e->id) return e->id;
    return 0;
}

void* element_alloc(Context* ctx, size_t size, size_t align, std::string_view key) {
    void* p = ctx->element_arena ? ctx->element_arena->alloc(size, align) : nullptr;
    // A missing arena and an exhausted one both end here, so callers use the result without a null
    // check.
    if (!p)
        panic("Ostrel could not allocate a %zu-byte element for key %s: the frame element arena is "
              "out of memory",
              size, quote_key(key).c_str());
    return p;
}

// Copies the type's receiver tables into the element, registers its id and state, then links it as
// the parent's last child. Receivers set on the element by hand must therefore come after this
// call, or the copy overwrites them.
void element_init(Element* e, Context* ctx, Element* parent, std::string_view key,
                  Element_Flags flags, const Element_Type& type) {
    e->ctx = ctx;
    e->key = key;
    e->flags = flags;
    e->parent = parent;
    e->opacity = 1;
    e->struct_name = type.struct_name;
    e->control = type.control;
    e->input = type.input;
    // Without a key the id stays 0 and `state` stays null, unless the type asks for an empty key
    // to be hashed.
    if (!key.empty() || type.hash_empty_key) {
        // Since parents without ids add nothing to the hash, equal keys under two such sibling
        // containers give the same id and stop the program below.
        const uint64_t id = id_derive(nearest_id(parent), key);
        bool inserted = false;
        Element*& slot = ctx->id_table.get_or_insert(id, &inserted);
        if (!inserted) panic("duplicate element id for key %s in the same build", quote_key(key).c_str());
        slot = e;
        e->id = id;
        e->state = context_state(ctx, id);
        e->state->last_seen = ctx->frame;
    }
    if (parent) element_append(parent, e);
}

constexpr Element_Type plain_element_type{"Element", false, {}, {}};

Element* element_make(Context* ctx, Element* parent, std::string_view key, Element_Flags flags) {
    return element_make_in_scope<Element>(ctx, parent, key, flags, plain_element_type);
}

uint64_t element_child_id(const Element* parent, std::string_view key) {
    return id_derive(nearest_id(parent), key);
}

// Only looks the key up and reserves nothing: the element has to be made before the next call, or
// both calls return the same key. With "row" and "row#2" already made, n = 2 is taken and n = 3
// yields "row#3".
std::string_view element_unique_key(const Element* parent, std::string_view key) {
    Context* ctx = parent->ctx;
    const uint64_t p = nearest_id(parent);
    if (!ctx->id_table.contains(id_derive(p, key))) return key;
    for (int64_t n = 2;; n++) {
        std::string candidate = base::format("%.*s#%lld", int(key.size()), key.data(), (long long)n);
        // The candidate string dies with this iteration, while elements keep only a view of their
        // key, hence the copy into frame memory.
        if (!ctx->id_table.contains(id_derive(p, candidate))) return frame_copy(ctx, candidate);
    }
}

void element_unlink(Element* e) {
    Element* parent = e->parent;
    if (!parent) return;
    // The head and tail comparisons make a second unlink harmless: the cleared node has no
    // neighbours and the parent's ends no longer point at `e`.
    if (e->node.prev) e->node.prev->node.next = e->node.next;
    else if (parent->children.head == e) parent->children.head = e->node.next;
    if (e->node.next) e->node.next->node.prev = e->node.prev;
    else if (parent->children.tail == e) parent->children.tail = e->node.prev;
    e->node = {};
}

// Overwrites both links without detaching first, so an element still in a list must go through
// element_unlink before it is appended elsewhere.
void element_append(Element* parent, Element* e) {
    e->parent = parent;
    e->node.prev = parent->children.tail;
    e->node.next = nullptr;
    if (parent->children.tail) parent->children.tail->node.next = e;
    else parent->children.head = e;
    parent->children.tail = e;
}

void element_layout(Element* e, Rect rect) {
    e->bounds = rect;
    // Reads the parent's clip, so parents must be laid out before their children.
    e->clip = e->parent ? rect_intersect(rect, e->parent->clip) : rect;
    if (e->control.layout) {
        e->control.layout(e);
        // A layout receiver takes over the children completely; those it does not place keep their
        // old bounds and clip.
        return;
    }
    for (Element* c = e->children.head; c; c = c->node.next) element_layout(c, e->bounds);
}

Element* element_find_by_point(Element* e, int64_t x, int64_t y) {
    if (e->flags.has(Element_Flag::Disabled) || e->flags.has(Element_Flag::Hidden)) return nullptr;
    if (!rect_contains(e->clip, x, y)) return nullptr;
    // A custom test runs only after the flag and clip checks, and its null answer is final: the
    // children are not tried here.
    if (e->control.find_by_point) return e->control.find_by_point(e, x, y);
    // Goes from the tail because later siblings lie in front of earlier ones.
    for (Element* c = e->children.tail; c; c = c->node.prev)
        if (Element* hit = element_find_by_point(c, x, y)) return hit;
    return e;
}

// Finds the child through the id table, so it must already be made; an unknown key changes
// nothing.
void element_name_child(Element* parent, std::string_view key, std::string_view name) {
    if (!parent || key.empty()) return;
    if (Element** child = parent->ctx->id_table.find(element_child_id(parent, key)))
        (*child)->inspect_name = name;
}

bool element_within(const Element* e, const Element* ancestor) {
    for (; e; e = e->parent)
        if (e == ancestor) return true;
    return false;
}

bool element_flag_in_chain(const Element* e, Element_Flag flag) {
    for (; e; e = e->parent)
        if (e->flags.has(flag)) return true;
    return false;
}

int64_t element_child_count(const Element* e) {
    int64_t n = 0;
    for (const Element* c = e->children.head; c; c = c->node.next) n++;
    return n;
}

bool input_accept_left(Element*, Mouse_Button button) { return button == Mouse_Button::Left; }

bool input_accept_left_or_menu(Element* e, Mouse_Button button) {
    if (button == Mouse_Button::Right) {
        Frame_Event event;
        event.id = e->id;
        event.kind = Frame_Event_Kind::Context_Menu_Requested;
        event.point = e->ctx->mouse;
        context_emit(e->ctx, event);
        // False keeps the right press from making the element active.
        return false;
    }
    return button == Mouse_Button::Left;
}

static bool menu_key_emit(Context* ctx, Element* e, void*) {
    Frame_Event event;
    event.id = e->id;
    event.kind = Frame_Event_Kind::Context_Menu_Requested;
    // For bounds with l = 40, t = 100 and b = 130 the point is (56, 115).
    event.point = {e->bounds.l + 16, (e->bounds.t + e->bounds.b) / 2};
    context_emit(ctx, event);
    return true;
}

void input_menu_key_bind(Element* e) { element_bind_shortcut(e, Key::F10, {Modifier::Shift}, menu_key_emit, nullptr); }

bool input_emit_activated(Element* e) {
    // A disabled element never activates, whichever way the click or the focus reached it.
    if (element_flag_in_chain(e, Element_Flag::Disabled)) return false;
    Frame_Event event;
    event.id = e->id;
    event.kind = Frame_Event_Kind::Activated;
    context_emit(e->ctx, event);
    return true;
}

bool input_activate_keys(Element* e, Key key) {
    if (key != Key::Space && key != Key::Enter) return false;
    return input_emit_activated(e);  // false for a disabled element: the key travels on
}

Cursor cursor_hand(Element*) { return Cursor::Hand; }

// Replaces just these four slots, so layout, paint and other receivers from the element's type
// stay in place.
void button_receivers_set(Element* e) {
    e->input.mouse_down = input_accept_left;
    e->input.clicked = input_emit_activated;
    e->input.key_down = input_activate_keys;
    e->control.get_cursor = cursor_hand;
}

int64_t element_width(Element* e) { return e->control.get_width ? e->control.get_width(e) : 0; }
int64_t element_height(Element* e) { return e->control.get_height ? e->control.get_height(e) : 0; }
int64_t element_height_for_width(Element* e, int64_t width) {
    if (e->control.get_height_for_width) return e->control.get_height_for_width(e, width);
    return element_height(e);
}

}  // namespace ui
