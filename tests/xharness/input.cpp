// Pointer and keyboard input sent through XTEST, so the program under test
// receives ordinary X events, exactly as from real devices.
#include "xharness.h"

#include <X11/Xlib.h>
#include <X11/XKBlib.h>
#include <X11/extensions/XTest.h>

#include <algorithm>
#include <stdexcept>

namespace xharness {

namespace {

KeyCode keycode(Display *dpy, KeySym sym)
{
    KeyCode code = XKeysymToKeycode(dpy, sym);
    if (!code) {
        const char *name = XKeysymToString(sym);
        throw std::runtime_error(std::string("no key produces keysym ") + (name ? name : "?"));
    }
    return code;
}

// True if `sym` is on the shifted level of its key and not the plain one.
bool needs_shift(Display *dpy, KeySym sym)
{
    KeyCode code = keycode(dpy, sym);
    return XkbKeycodeToKeysym(dpy, code, 0, 0) != sym && XkbKeycodeToKeysym(dpy, code, 0, 1) == sym;
}

// Looks every key up before anything is pressed, so a bad keysym cannot
// leave a modifier held down for the rest of the session.
void check_keys(Display *dpy, const std::vector<KeySym> &syms)
{
    for (KeySym s : syms)
        keycode(dpy, s);
}

}  // namespace

void move_to(Display *dpy, int root_x, int root_y)
{
    XTestFakeMotionEvent(dpy, -1, root_x, root_y, CurrentTime);
    XSync(dpy, False);
}

void button(Display *dpy, unsigned b, bool down)
{
    XTestFakeButtonEvent(dpy, b, down, CurrentTime);
    XSync(dpy, False);
}

void click(Display *dpy, int root_x, int root_y, unsigned b)
{
    move_to(dpy, root_x, root_y);
    button(dpy, b, true);
    button(dpy, b, false);
}

void key(Display *dpy, KeySym sym, bool down)
{
    XTestFakeKeyEvent(dpy, keycode(dpy, sym), down, CurrentTime);
    XSync(dpy, False);
}

held::held(Display *dpy, std::vector<KeySym> keys, std::vector<unsigned> buttons)
    : dpy_(dpy), keys_(std::move(keys)), buttons_(std::move(buttons))
{
    check_keys(dpy_, keys_);
    for (KeySym k : keys_)
        key(dpy_, k, true);
    for (unsigned b : buttons_)
        button(dpy_, b, true);
}

held::~held()
{
    for (auto b = buttons_.rbegin(); b != buttons_.rend(); ++b)
        button(dpy_, *b, false);
    for (auto k = keys_.rbegin(); k != keys_.rend(); ++k)
        key(dpy_, *k, false);
}

void tap_key(Display *dpy, KeySym sym, const std::vector<KeySym> &modifiers)
{
    std::vector<KeySym> down = modifiers;
    if (needs_shift(dpy, sym) && std::find(down.begin(), down.end(), XK_Shift_L) == down.end() &&
        std::find(down.begin(), down.end(), XK_Shift_R) == down.end())
        down.push_back(XK_Shift_L);
    const held hold(dpy, down);
    key(dpy, sym, true);
    key(dpy, sym, false);
}

void drag(Display *dpy, int x0, int y0, int x1, int y1, int steps, unsigned b,
          const std::vector<KeySym> &modifiers, double step_delay_s)
{
    const held hold(dpy, modifiers);
    move_to(dpy, x0, y0);
    sleep_s(step_delay_s);
    const held pressed(dpy, {}, {b});
    steps = steps < 1 ? 1 : steps;
    for (int i = 1; i <= steps; ++i) {
        sleep_s(step_delay_s);
        move_to(dpy, x0 + (x1 - x0) * i / steps, y0 + (y1 - y0) * i / steps);
    }
    sleep_s(step_delay_s);
}

}  // namespace xharness
