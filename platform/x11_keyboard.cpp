// platform/x11_keyboard.cpp: key presses and releases (auto-repeat, key codes, typed text),
// the input method with its pre-edit callbacks, and switching text input on and off.
#include <X11/keysym.h>

#include <algorithm>
#include <cstdlib>
#include <cwchar>

#include "base/utf8.h"

#include "platform/keys.h"
#include "platform/x11_internal.h"

namespace {

// Text in the locale's multibyte encoding as code points (the C library's wchar_t is UCS-4);
// false when the locale cannot convert it.
bool locale_text_chars(const char* text, std::vector<char32_t>* out) {
    size_t count = mbstowcs(nullptr, text, 0);
    if (count == size_t(-1)) return false;
    std::vector<wchar_t> wide(count + 1);
    mbstowcs(wide.data(), text, count + 1);
    out->assign(wide.begin(), wide.begin() + long(count));
    return true;
}

// The plain lookup's bytes are in the locale's encoding (UTF-8 under a UTF-8 locale), and
// Latin-1 where the locale cannot say (the C locale).
std::string lookup_bytes_to_utf8(std::string_view bytes) {
    bool ascii = std::all_of(bytes.begin(), bytes.end(), [](char c) { return (unsigned char)c < 0x80; });
    if (ascii) return std::string(bytes);
    std::vector<char32_t> chars;
    if (!locale_text_chars(std::string(bytes).c_str(), &chars)) return native_latin1_to_utf8(bytes);
    std::string out;
    for (char32_t c : chars) base::utf8_append(&out, c);
    return out;
}

// The text of a key press as UTF-8: through the input context when there is one, else the
// plain lookup.
std::string key_text(Native_Window* w, XKeyEvent* key) {
    char buffer[128];
    KeySym keysym = NoSymbol;
    if (w->ic) {
        Status status = 0;
        int n = Xutf8LookupString(w->ic, key, buffer, sizeof buffer - 1, &keysym, &status);
        if (status == XBufferOverflow) {
            std::string big(size_t(n) + 1, '\0');
            n = Xutf8LookupString(w->ic, key, big.data(), n, &keysym, &status);
            if (status != XLookupChars && status != XLookupBoth) return {};
            big.resize(size_t(n > 0 ? n : 0));
            return big;
        }
        if (status != XLookupChars && status != XLookupBoth) return {};
        return std::string(buffer, size_t(n > 0 ? n : 0));
    }
    int n = XLookupString(key, buffer, sizeof buffer - 1, &keysym, nullptr);
    return lookup_bytes_to_utf8(std::string_view(buffer, size_t(n > 0 ? n : 0)));
}

// Whether this release belongs to an automatic repeat: without detectable auto-repeat the
// server sends the release and the repeated press together, with one time stamp. What the
// client has read so far may end between the two, so when nothing is queued a round trip
// fetches everything the server has sent before deciding.
bool take_repeat_press(Native_Window* w, XKeyEvent* release) {
    if (XEventsQueued(w->display, QueuedAfterReading) == 0) XSync(w->display, False);
    if (XEventsQueued(w->display, QueuedAlready) == 0) return false;
    XEvent next;
    XPeekEvent(w->display, &next);
    if (next.type != KeyPress || next.xkey.time != release->time ||
        next.xkey.keycode != release->keycode)
        return false;
    XNextEvent(w->display, &next);
    *release = next.xkey;
    return true;
}

}  // namespace

void native_handle_key(Native_Window* w, XKeyEvent* key) {
    // Auto-repeat.
    bool press = key->type == KeyPress;
    bool repeat = false;
    if (!press && !w->detectable_repeat && take_repeat_press(w, key)) {
        press = true;
        repeat = true;
    }
    if (press && w->detectable_repeat && key->keycode > 0 && key->keycode < 256) {
        repeat = w->keys_down[key->keycode];
        w->keys_down[key->keycode] = true;
    }

    // Text, presses only.
    std::string text = press ? key_text(w, key) : std::string();

    // Key code, with the keypad's NumLock level.
    uint32_t level0 = uint32_t(XLookupKeysym(key, 0));
    uint32_t level1 = uint32_t(XLookupKeysym(key, 1));
    Native_Key code = native_key_from_keysym(native_keypad_keysym(level0, level1, key->state));

    // Modifiers; X reports the state before the event, so Alt's own bit is set here.
    uint32_t modifiers = native_modifiers_from_x_state(key->state);
    if (code == Native_Key::Alt) {
        if (press) modifiers |= Native_Modifiers::Alt;
        else modifiers &= ~Native_Modifiers::Alt;
    }

    // The key event.
    Native_Event e = {};
    e.kind = press ? Native_Event_Kind::Key_Down : Native_Event_Kind::Key_Up;
    e.key = code;
    e.modifiers = modifiers;
    e.repeat = repeat;
    native_deliver(w, &e);

    // Its text.
    if (press && native_key_text_is_typed(text, w->text_input, key->state)) {
        Native_Event t = {};
        t.kind = Native_Event_Kind::Text_Input;
        t.text = text.c_str();
        native_deliver(w, &t);
    }
}

namespace {

void deliver_composition(Native_Window* w) {
    std::string text;
    if (!native_preedit_utf8(w->preedit, &text)) return;
    Native_Event e = {};
    e.kind = Native_Event_Kind::Composition;
    e.text = text.c_str();
    e.caret = w->preedit.caret;
    e.selection_length = 0;
    native_deliver(w, &e);
}

// The input method's text in code points: wide characters are code points already, multibyte
// text is in the locale's encoding. Text that cannot be converted counts as empty.
std::vector<char32_t> im_text_chars(const XIMText* text) {
    std::vector<char32_t> out;
    if (!text || text->length == 0) return out;
    if (text->encoding_is_wchar) {
        if (!text->string.wide_char) return out;
        for (unsigned i = 0; i < text->length && text->string.wide_char[i]; i++)
            out.push_back(char32_t(text->string.wide_char[i]));
    } else if (text->string.multi_byte) {
        locale_text_chars(text->string.multi_byte, &out);  // leaves it empty when it fails
    }
    return out;
}

// Answers -1: no limit on the pre-edit length.
Bool preedit_start(XIC, XPointer, XPointer) { return -1; }

// Xlib passes the input context as the first argument of these.
void preedit_done(XIM, XPointer client, XPointer) {
    auto* w = reinterpret_cast<Native_Window*>(client);
    w->preedit = Preedit{};
    deliver_composition(w);
}

void preedit_draw(XIM, XPointer client, XPointer call) {
    auto* w = reinterpret_cast<Native_Window*>(client);
    auto* draw = reinterpret_cast<XIMPreeditDrawCallbackStruct*>(call);
    if (!draw) return;
    native_preedit_draw(&w->preedit, draw->caret, draw->chg_first, draw->chg_length,
                        im_text_chars(draw->text));
    deliver_composition(w);
}

void preedit_caret(XIM, XPointer client, XPointer call) {
    auto* w = reinterpret_cast<Native_Window*>(client);
    auto* caret = reinterpret_cast<XIMPreeditCaretCallbackStruct*>(call);
    if (!caret) return;
    native_preedit_set_caret(&w->preedit, caret->position);
    deliver_composition(w);
}

}  // namespace

void native_input_method_open(Native_Window* w) {
    w->im = XOpenIM(w->display, nullptr, nullptr, nullptr);
    if (!w->im) return;
    XPointer client = reinterpret_cast<XPointer>(w);
    XICCallback start = {client, preedit_start};
    XIMCallback done = {client, preedit_done};
    XIMCallback draw = {client, preedit_draw};
    XIMCallback caret = {client, preedit_caret};
    XVaNestedList preedit = XVaCreateNestedList(0, XNPreeditStartCallback, &start,
                                                XNPreeditDoneCallback, &done,
                                                XNPreeditDrawCallback, &draw,
                                                XNPreeditCaretCallback, &caret, nullptr);
    if (preedit) {
        w->ic = XCreateIC(w->im, XNInputStyle, XIMPreeditCallbacks | XIMStatusNothing,
                          XNClientWindow, w->window, XNFocusWindow, w->window,
                          XNPreeditAttributes, preedit, nullptr);
        XFree(preedit);
    }
    if (!w->ic) {
        w->ic = XCreateIC(w->im, XNInputStyle, XIMPreeditNothing | XIMStatusNothing,
                          XNClientWindow, w->window, XNFocusWindow, w->window, nullptr);
    }
    // The input method may need events of its own on the window.
    if (w->ic) {
        long im_events = 0;
        if (!XGetICValues(w->ic, XNFilterEvents, &im_events, nullptr) && im_events) {
            XWindowAttributes attrs;
            XGetWindowAttributes(w->display, w->window, &attrs);
            XSelectInput(w->display, w->window, attrs.your_event_mask | im_events);
        }
        // The window may have had the focus before the context was there to take it.
        Window focus = 0;
        int revert = 0;
        XGetInputFocus(w->display, &focus, &revert);
        if (focus == w->window) XSetICFocus(w->ic);
    }
}

void native_window_set_text_input(Native_Window* w, bool enabled, bool reset, int32_t, int32_t,
                                  int32_t, int32_t) {
    if (!w) return;
    if (w->ic && (reset || (w->text_input && !enabled))) {
        char* left = XmbResetIC(w->ic);  // text the method hands back is abandoned
        if (left) XFree(left);
    }
    w->text_input = enabled;
}
