// platform/x11_present.cpp: putting the application's pixels into the window (and again on
// Expose), from the caller's memory or from the segment shared with the server that frames can
// be drawn into, pointer shapes, full-screen and the pointer grab.
#include <X11/cursorfont.h>
#include <sys/ipc.h>
#include <sys/mman.h>
#include <sys/shm.h>

#include <algorithm>
#include <cstring>
#include <unistd.h>

#include "platform/x11_internal.h"

namespace {

// The held frame is let go: a wrapping image goes (clearing its data pointer keeps
// XDestroyImage from freeing the caller's pixels); the shared one stays for the next frame.
void release_image(Native_Window* w) {
    if (!w->image) return;
    if (w->image != w->shm_image) {
        w->image->data = nullptr;
        XDestroyImage(w->image);
    }
    w->image = nullptr;
}

void put_image(Native_Window* w) {
    if (w->image == w->shm_image) {
        XShmPutImage(w->display, w->window, w->gc, w->image, 0, 0, 0, 0, unsigned(w->image->width),
                     unsigned(w->image->height), False);
        w->shm_put = true;
    } else {
        XPutImage(w->display, w->window, w->gc, w->image, 0, 0, 0, 0, unsigned(w->image->width),
                  unsigned(w->image->height));
    }
    XFlush(w->display);
}

int page_size() {
    static const int size = int(sysconf(_SC_PAGESIZE));
    return size;
}

bool attach_failed = false;
int note_attach_error(Display*, XErrorEvent*) {
    attach_failed = true;
    return 0;
}

}  // namespace

void native_shm_release(Native_Window* w) {
    if (!w->shm_image) return;
    if (w->image == w->shm_image) w->image = nullptr;
    XShmDetach(w->display, &w->shm);
    w->shm_image->data = nullptr;  // the segment is not XDestroyImage's to free
    XDestroyImage(w->shm_image);
    shmdt(w->shm.shmaddr);
    w->shm_image = nullptr;
    w->shm = {};
    w->shm_put = false;
}

bool native_shm_prepare(Native_Window* w, int width, int height) {
    if (w->shm_state < 0) return false;
    if (w->shm_image && w->shm_image->width == width && w->shm_image->height == height) return true;
    native_shm_release(w);
    Display* d = w->display;
    if (w->shm_state == 0 && !XShmQueryExtension(d)) {
        w->shm_state = -1;
        return false;
    }
    const int screen = DefaultScreen(d);
    XImage* image = XShmCreateImage(d, DefaultVisual(d, screen), unsigned(DefaultDepth(d, screen)), ZPixmap, nullptr,
                                    &w->shm, unsigned(width), unsigned(height));
    if (!image) {
        w->shm_state = -1;
        return false;
    }
    const size_t bytes = size_t(image->bytes_per_line) * size_t(height);
    w->shm.shmid = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
    void* memory = w->shm.shmid >= 0 ? shmat(w->shm.shmid, nullptr, 0) : reinterpret_cast<void*>(-1);
    if (memory == reinterpret_cast<void*>(-1)) {
        if (w->shm.shmid >= 0) shmctl(w->shm.shmid, IPC_RMID, nullptr);
        XDestroyImage(image);
        w->shm = {};
        w->shm_state = -1;
        return false;
    }
    w->shm.shmaddr = image->data = static_cast<char*>(memory);
    w->shm.readOnly = False;
    // A server on another machine refuses the attach with an error, which is caught here
    // instead of going to the window's handler.
    attach_failed = false;
    XErrorHandler previous = XSetErrorHandler(note_attach_error);
    const bool attached = XShmAttach(d, &w->shm) && (XSync(d, False), !attach_failed);
    XSetErrorHandler(previous);
    // Marked for removal at once: the segment lives while one of the two has it attached.
    shmctl(w->shm.shmid, IPC_RMID, nullptr);
    if (!attached) {
        image->data = nullptr;
        XDestroyImage(image);
        shmdt(memory);
        w->shm = {};
        w->shm_state = -1;
        return false;
    }
    // Its pages are made at once, in one call: touched one by one by the first frame's copy,
    // each fault cost as much as copying a page many times over.
#ifdef MADV_POPULATE_WRITE
    madvise(memory, bytes, MADV_POPULATE_WRITE);
#endif
    w->shm_image = image;
    w->shm_state = 1;
    // The server's own mapping of the segment gets its pages when it first reads them, a fault
    // each (16 ms at 1280x760 here): made now, while the first frame is still being drawn, by a
    // put of one pixel of every page into a pixmap of one pixel, so that the first picture's
    // put does not wait for them. The server only reads the segment meanwhile, which the frame
    // writes into.
    const Pixmap warm = XCreatePixmap(d, w->window, 1, 1, unsigned(image->depth));
    const size_t row = size_t(image->bytes_per_line);
    for (size_t at = 0; at < bytes; at += size_t(page_size())) {
        const int y = int(at / row), x = std::min(int(at % row) / 4, width - 1);
        XShmPutImage(d, warm, w->gc, image, x, y, 0, 0, 1, 1, False);
    }
    XFreePixmap(d, warm);
    XFlush(d);
    return true;
}

void* native_window_buffer(Native_Window* w, int32_t width, int32_t height, int32_t* stride) {
    if (stride) *stride = 0;
    if (!w || width <= 0 || height <= 0) return nullptr;
    if (!native_shm_prepare(w, width, height)) return nullptr;
    if (stride) *stride = w->shm_image->bytes_per_line;
    return w->shm_image->data;
}

void native_window_buffer_wait(Native_Window* w) {
    if (!w || !w->shm_put) return;
    // The server handles requests in order: once the round trip is back, every put before it
    // has been read out of the segment.
    XSync(w->display, False);
    w->shm_put = false;
}

bool native_window_present(Native_Window* w, const void* pixels, int32_t width, int32_t height,
                           int32_t stride) {
    if (!w) return false;
    // The held frame goes first; presenting nothing leaves nothing for Expose.
    release_image(w);
    if (!pixels) return true;
    if (width <= 0 || height <= 0 || stride < width * 4) return false;

    // Drawn straight into the segment: put as it is.
    XImage* shared = w->shm_image;
    if (shared && pixels == shared->data && shared->width == width && shared->height == height &&
        stride == shared->bytes_per_line) {
        w->image = shared;
        put_image(w);
        return true;
    }

    // Into the shared segment, once the server has read the last frame out of it.
    if (native_shm_prepare(w, width, height)) {
        native_window_buffer_wait(w);
        XImage* image = w->shm_image;
        const auto* from = static_cast<const char*>(pixels);
        const size_t row = size_t(width) * 4;
        if (size_t(stride) == row && size_t(image->bytes_per_line) == row) {
            std::memcpy(image->data, from, row * size_t(height));
        } else {
            for (int y = 0; y < height; y++)
                std::memcpy(image->data + size_t(y) * size_t(image->bytes_per_line), from + size_t(y) * size_t(stride), row);
        }
        w->image = image;
        put_image(w);
        return true;
    }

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
