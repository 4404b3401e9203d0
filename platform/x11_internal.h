// platform/x11_internal.h: the X11 window record and the procedures the back end's files
// share. Only platform/ and its tests include it.
#pragma once
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/sync.h>

#include <bitset>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"
#include "platform/preedit.h"

// A large clipboard text sent in pieces to one requestor (the INCR protocol).
struct Clipboard_Send {
    Window requestor = 0;
    Atom property = 0;
    Atom type = 0;
    std::shared_ptr<const std::string> text;
    size_t offset = 0;
    int64_t last_ms = 0;  // last progress; a requestor that stops asking is dropped
};

inline constexpr int64_t native_info_recheck_ms = 5000;

struct Native_Window {
    Display* display = nullptr;
    Window window = 0;
    GC gc = nullptr;
    XIM im = nullptr;
    XIC ic = nullptr;
    bool input_method_tried = false;  // opened once the first picture is shown, when the loop is idle
    bool map_seen = false;            // the server reported the window mapped
    XImage* image = nullptr;  // the presented frame (`shm_image`, or wrapping the caller's pixels)
    // Where the server shares memory with us (MIT-SHM, a local display), frames are put from
    // a segment of the window's size, drawn there by the caller (native_window_buffer) or
    // copied in: a frame of 4 MB through the socket cost more than drawing it. Unusable (-1)
    // once the extension is missing or its attach refused (a remote display); 0 before it was
    // tried.
    XImage* shm_image = nullptr;
    XShmSegmentInfo shm = {};
    int shm_state = 0;
    bool shm_put = false;  // a put from the segment may still be read by the server
    Cursor cursor = 0;
    Native_Window_Info info = {};
    Native_Event_Proc on_event = nullptr;
    Native_Frame_Proc on_frame = nullptr;
    void* user = nullptr;

    bool running = false;
    bool dirty = false;
    // The window's size, state or place may have changed since `info` was read: set by the
    // notifications that report such a change, so a frame without one asks the server nothing.
    // An ancestor unmapped (some window managers hide a desktop so) sends the window nothing,
    // so the info is read again after `native_info_recheck_ms` as well.
    bool info_stale = true;
    int64_t info_read_ms = 0;
    bool text_input = false;
    bool clip_waiting = false;
    bool clip_incremental = false;
    bool clip_done = false;
    // A paste gives up this long after its request, whatever arrived by then. Only tests of
    // large transfers on a loaded machine set it longer.
    int64_t clip_wait_ms = 1500;
    int64_t deadline_ms = -1;

    Atom wm_protocols = 0;
    Atom net_wm_sync_request = 0;  // 0 without a sync counter
    XSyncCounter sync_counter = 0;
    XSyncValue sync_value = {};
    bool sync_due = false;

    int wake_read = -1;
    int wake_write = -1;
    int watch_fd = -1;  // native_window_watch_fd's descriptor; -1 for none

    // The text offered as clipboard owner; shared with the INCR sends still running.
    std::shared_ptr<const std::string> owner_text;
    std::vector<Clipboard_Send> sends;
    std::string received;  // selection data being received

    Atom wm_delete_window = 0, net_wm_name = 0, utf8_string = 0, clipboard = 0, targets = 0, selection_prop = 0,
         incr = 0, net_wm_state = 0, net_wm_state_max_horz = 0, net_wm_state_max_vert = 0,
         net_wm_state_fullscreen = 0, xdnd_enter = 0, xdnd_position = 0, xdnd_status = 0,
         xdnd_drop = 0, xdnd_finished = 0, xdnd_selection = 0, xdnd_type_list = 0,
         uri_list = 0, xdnd_action_copy = 0;

    Window drag_source = 0;
    bool drag_accepted = false;
    int drag_version = 0;

    Preedit preedit;

    // Keys held down, by key code: with detectable auto-repeat a press of a held key is a repeat.
    std::bitset<256> keys_down;
    bool detectable_repeat = false;
};

int64_t native_now_ms();
// A connection to the server of $DISPLAY, or null. A busy server refuses or resets a connection
// for a moment (its queue of connections not yet taken is full), and what Xlib leaves in errno
// names its last transport's failure, not that one: a failed connection is asked again for up
// to two seconds, so a missing server is reported that much later. No $DISPLAY fails at once.
Display* native_open_display();
void native_deliver(Native_Window* w, Native_Event* event);
void native_window_dispatch(Native_Window* w, XEvent* event);
void native_window_refresh_info(Native_Window* w);
// The _NET_WM_STATE client message to the root window; action 0 remove, 1 add.
void native_send_wm_state(Native_Window* w, long action, Atom first, Atom second);

// x11_keyboard.cpp
void native_handle_key(Native_Window* w, XKeyEvent* event);
void native_input_method_open(Native_Window* w);
// x11_clipboard.cpp
void native_handle_selection_request(Native_Window* w, XSelectionRequestEvent* event);
void native_handle_selection_notify(Native_Window* w, XSelectionEvent* event);
void native_handle_property_notify(Native_Window* w, XPropertyEvent* event);
// x11_drop.cpp
void native_handle_xdnd(Native_Window* w, XClientMessageEvent* event);
void native_xdnd_finish(Native_Window* w, bool accepted);
// The dropped "text/uri-list": one File_Drop a local path, then XdndFinished.
void native_xdnd_received(Native_Window* w, std::string_view uri_list);
// x11_present.cpp
void native_handle_expose(Native_Window* w);
// Makes the shared segment ready for frames of this size (its pages made, so that the first
// frame meets no page faults); false where frames go through the socket.
bool native_shm_prepare(Native_Window* w, int width, int height);
// Frees the segment and its image.
void native_shm_release(Native_Window* w);
