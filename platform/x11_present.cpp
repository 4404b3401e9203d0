// platform/x11_present.cpp: putting the application's pixels into the window (and again on
// Expose), pointer shapes, full-screen and the pointer grab.
#include <X11/cursorfont.h>

#include "platform/x11_internal.h"

namespace {

// The image wraps pixels the caller owns: clearing its data pointer keeps XDestroyImage from
// freeing them.
void release_image(Native_Window* w) {
    if (!w->image) return;
    w->image->data = nullptr;
    XDestroyImage(w->image);
    w->image = nullptr;
}

void put_image(Native_Window* w) {
    XPutImage(w->display, w->window, w->gc, w->image, 0, 0, 0, 0, unsigned(w->image->width),
              unsigned(w->image->height));
    XFlush(w->display);
}

}  // namespace

bool native_window_present(Native_Window* w, const void* pixels, int32_t width, int32_t height,
                           int32_t stride) {
    if (!w) return false;
    // The held frame goes first; presenting nothing leaves nothing for Expose.
    release_image(w);
    if (!pixels) return true;
    if (width <= 0 || height <= 0 || stride < width * 4) return false;

    // Wrap the pixels; the default visual was checked to be 0xRRGGBB at creation.
    int screen = DefaultScreen(w->display);
    w->image = XCreateImage(w->display, DefaultVisual(w->display, screen),
                            unsigned(DefaultDepth(w->display, screen)), ZPixmap, 0,
                            static_cast<char*>(const_cast<void*>(pixels)), unsigned(width),
                            unsigned(height), 32, stride);
    if (!w->image) return false;

    // Put it whole.
    put_image(w);
    return true;
}

void native_handle_expose(Native_Window* w) {
    if (w->image) put_image(w);
}

void native_window_set_cursor(Native_Window* w, Native_Cursor cursor) {
    if (!w) return;
    constexpr unsigned shapes[] = {XC_left_ptr, XC_hand2, XC_xterm, XC_sb_h_double_arrow,
                                   XC_sb_v_double_arrow};
    int32_t index = int32_t(cursor);
    if (index < 0 || index > 4) index = 0;
    Cursor next = XCreateFontCursor(w->display, shapes[index]);
    XDefineCursor(w->display, w->window, next);
    if (w->cursor) XFreeCursor(w->display, w->cursor);
    w->cursor = next;
    XFlush(w->display);
}

bool native_window_set_fullscreen(Native_Window* w, bool on) {
    if (!w) return false;
    native_send_wm_state(w, on ? 1 : 0, w->net_wm_state_fullscreen, None);
    return true;
}

bool native_window_grab_pointer(Native_Window* w, bool on) {
    if (!w) return false;
    if (!on) {
        XUngrabPointer(w->display, CurrentTime);
        XFlush(w->display);
        return true;
    }
    int result = XGrabPointer(w->display, w->window, False,
                              ButtonPressMask | ButtonReleaseMask | PointerMotionMask,
                              GrabModeAsync, GrabModeAsync, None, None, CurrentTime);
    return result == GrabSuccess;
}
