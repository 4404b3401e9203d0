// platform/platform.h: the platform interface, plain functions over one opaque window handle:
// the window and its run loop, input events, the clipboard, presenting pixels, pointer shapes,
// text input and the desktop's folder chooser and file manager. The back end is X11.
//
// Conventions: strings passed in are NUL-terminated UTF-8; strings handed out are allocated
// here and released by the caller with native_string_free only; every call takes the window
// first and runs on the thread that created the window, except native_window_wake, which any
// thread may call.
#pragma once
#include <cstdint>

// The window handle; owned by the layer from native_window_create to native_window_destroy.
struct Native_Window;

// The window's placement and state. Passed by value to native_window_create as the wanted
// placement; refreshed before every frame and handed to the frame callback.
struct Native_Window_Info {
    int32_t width;           // client area in pixels; at creation the default size
    int32_t height;
    double scale;            // device pixels per logical pixel; always 1.0 on X11
    int32_t x;               // window origin in root coordinates
    int32_t y;
    int32_t restore_width;   // size in the normal (not maximised, not full-screen) state
    int32_t restore_height;
    bool has_position;       // x, y and the restore size hold a real placement
    bool maximized;          // at creation: open maximised
    bool fullscreen;
    bool viewable;
    int32_t appearance;      // 0 none reported, 1 light, 2 dark; always 0 on X11
};
static_assert(sizeof(Native_Window_Info) == 40);

enum class Native_Event_Kind : int32_t {
    Pointer_Move = 0,
    Pointer_Down = 1,
    Pointer_Up = 2,
    Wheel = 3,
    Key_Down = 4,
    Key_Up = 5,
    Focus_Lost = 7,
    Focus_Gained = 8,
    Pointer_Leave = 9,
    Text_Input = 10,
    Composition = 11,
    Modifiers_Changed = 12,  // never produced on X11
    File_Drop = 100,
    Close_Requested = 101,
    Menu_Command = 103,      // never produced on X11
};

// Key codes; 0 is no key. native_key_ui_number gives the toolkit key of the same name.
enum class Native_Key : int32_t {
    Unknown = 0,
    Tab = 1, Space, Enter, Escape, F11,
    One = 6, Two, Three, Four, Five, Six, Seven, Eight, Nine,
    Left = 15, Right, Up, Down, Home, End, Page_Up, Page_Down, Backspace, Delete,
    A = 25, C, X, V, Z, Y, P, B, D, E, F, G, H, I, J, K, L, M, N, O, Q, R, S, T, U, W,
    Zero = 51, Equal, Minus,
    F1 = 54, F2, F3, F4, F5, F6, F7, F8, F9, F10, F12,
    Insert = 65, Comma, Period, Slash, Semicolon, Apostrophe, Backslash, Grave,
    Left_Bracket, Right_Bracket,
    Keypad_0 = 75, Keypad_1, Keypad_2, Keypad_3, Keypad_4, Keypad_5, Keypad_6, Keypad_7,
    Keypad_8, Keypad_9, Keypad_Decimal, Keypad_Divide, Keypad_Multiply, Keypad_Subtract,
    Keypad_Add, Keypad_Equal,
    Alt = 91,
};
constexpr int32_t native_key_count = 92;  // 0 and the codes 1..91

// Bits of Native_Event::modifiers.
struct Native_Modifiers {
    static constexpr uint32_t Shift = 1;
    static constexpr uint32_t Control = 2;
    static constexpr uint32_t Alt = 4;
    static constexpr uint32_t Super = 8;
};

// Pointer button numbers of Native_Event::button; further buttons keep their X number.
struct Native_Buttons {
    static constexpr int32_t Left = 1;
    static constexpr int32_t Middle = 2;
    static constexpr int32_t Right = 3;
    static constexpr int32_t Back = 4;
    static constexpr int32_t Forward = 5;
};

// Pointer shapes; the numbers are the toolkit's cursor kinds. Other values count as Arrow.
enum class Native_Cursor : int32_t { Arrow = 0, Hand = 1, Text = 2, Resize_H = 3, Resize_V = 4 };

// One input event; every field not named by the kind is zero. The record and its text are
// valid only during the event callback.
struct Native_Event {
    Native_Event_Kind kind;
    Native_Key key;             // key events; the command number for Menu_Command
    uint32_t modifiers;         // Native_Modifiers bits held at the time of the event
    int32_t button;             // Pointer_Down and Pointer_Up
    bool repeat;                // the key press is an automatic repeat
    double x, y;                // pointer position relative to the window's top-left corner
    double wheel_dx, wheel_dy;
    const char* text;           // typed, composed or dropped text, or null
    int32_t caret;              // caret inside composed text, in characters
    int32_t selection_length;   // highlighted part of composed text; always 0 on X11
};
static_assert(sizeof(Native_Event) == 72);

// One entry of the application's menu; the X11 back end reads none of it.
struct Native_Menu_Item {
    const char* menu;      // menu title
    const char* title;     // item title, null for a separator
    const char* key_text;  // shortcut text, null when the item has none
    int32_t command;
    int32_t modifiers;     // Native_Modifiers bits
    int32_t separator;     // 1 for a separator entry
    int32_t has_key;
};

using Native_Event_Proc = void (*)(void* user, const Native_Event* event);
// The frame callback's answers besides a delay in milliseconds.
constexpr int32_t native_frame_end_loop = -2;    // end the run loop
constexpr int32_t native_frame_wait_event = -1;  // sleep until the next event or wake
// Answers native_frame_end_loop, another negative number to sleep until the next event or
// wake, or the milliseconds after which the next frame is due.
using Native_Frame_Proc = int32_t (*)(void* user, Native_Window_Info* info);

// Opens the display and creates the (not yet shown) window; null when the display cannot be
// opened, its default visual is not 24-bit RGB, or the wake pipe cannot be made.
Native_Window* native_window_create(void* user, const char* title, Native_Event_Proc on_event,
                                    Native_Frame_Proc on_frame, Native_Window_Info initial);
// The window's information as it stands: before the first frame, the size it was made at
// (which that frame is given unless the window manager changes it) and its scale.
Native_Window_Info native_window_info(const Native_Window* window);
void native_window_install_menu(Native_Window* window, const char* title,
                                const Native_Menu_Item* items, int32_t count);
// Shows the window and runs the event loop until the frame callback answers
// native_frame_end_loop.
void native_window_run(Native_Window* window);
// Releases everything the window holds; null is allowed.
void native_window_destroy(Native_Window* window);
// From any thread: makes the run loop produce a frame soon.
void native_window_wake(Native_Window* window);
// Makes the run loop produce a frame as soon as `fd` is readable (a descriptor that reports
// changes, such as the folder watch's); -1 for none. The descriptor stays the caller's: the
// loop only waits on it, so each frame must take in what it holds, or the next one follows
// at once. Set it again when it changes; a descriptor that was closed is dropped.
void native_window_watch_fd(Native_Window* window, int fd);
void native_window_set_title(Native_Window* window, const char* title);

// Shows pixels (0x00RRGGBB words, rows `stride` bytes apart) in the whole window. The pixels
// stay the caller's and must stay valid and unchanged until the next call or the window's
// destruction; null pixels release the held frame. The window's buffer (below) is put as it
// is; other pixels are copied into it where there is one of their size, so they must not be
// presented while a frame is drawn in the buffer.
bool native_window_present(Native_Window* window, const void* pixels, int32_t width,
                           int32_t height, int32_t stride);
// Memory the display server reads frames from without a copy (shared memory on a local X
// server): `width` x `height` pixels as native_window_present takes them, rows `*stride` bytes
// apart, zero when made, then keeping what was drawn into it. Frames drawn there and presented
// from it skip copying the whole window every frame. Null (and a zero stride) where frames go
// through the socket (a remote display, a server without the extension). The buffer is the
// window's: a call for another size replaces it (the old one, and any frame held from it, is
// gone), and native_window_destroy frees it. The server may still be reading the last frame put
// from it: native_window_buffer_wait before drawing into it again.
void* native_window_buffer(Native_Window* window, int32_t width, int32_t height, int32_t* stride);
// Returns once the server has read every frame put from the buffer (at once when none is
// outstanding), so that it can be drawn into.
void native_window_buffer_wait(Native_Window* window);
void native_window_set_cursor(Native_Window* window, Native_Cursor cursor);
// Text input on or off; reset (or switching off) abandons a half-composed text. The caret
// box is not used on X11.
void native_window_set_text_input(Native_Window* window, bool enabled, bool reset, int32_t x,
                                  int32_t y, int32_t width, int32_t height);
bool native_window_set_fullscreen(Native_Window* window, bool on);
bool native_window_grab_pointer(Native_Window* window, bool on);

// Offers the text as the clipboard's owner; true when the server names this window owner.
bool native_window_clipboard_set(Native_Window* window, const char* text);
// The clipboard as UTF-8, or null when empty, refused or not arrived within 1500 ms. Runs a
// nested event loop: the event callback may be called before this returns.
char* native_window_clipboard_get(Native_Window* window);

// Modal choosers through "zenity"; the chosen path, or null when cancelled or unavailable.
char* native_window_choose_folder(Native_Window* window, const char* title,
                                  const char* start_folder);
// `extensions` is a list separated by commas or spaces ("md, txt").
char* native_window_choose_file(Native_Window* window, bool save, const char* file_name,
                                const char* extensions);
// Opens the folder of a path (the path itself when it is a folder) in the file manager;
// true when the opener was started. The window may be null.
bool native_window_reveal_path(Native_Window* window, const char* path);

void native_string_free(char* text);
// The X window id.
unsigned long native_window_handle(Native_Window* window);
