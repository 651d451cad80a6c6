// Internal to xharness: catches X errors for a stretch of requests instead
// of letting Xlib's default handler end the test (windows of the program
// under test can vanish at any moment).
#pragma once

#include <X11/Xlib.h>

namespace xharness {

class error_trap {
public:
    explicit error_trap(Display *dpy) : dpy_(dpy)
    {
        XSync(dpy_, False);
        error_code() = 0;
        old_ = XSetErrorHandler(&error_trap::handler);
    }
    ~error_trap()
    {
        XSync(dpy_, False);
        XSetErrorHandler(old_);
    }
    error_trap(const error_trap &) = delete;
    error_trap &operator=(const error_trap &) = delete;

    // Whether any request since the trap was set (or last asked) failed.
    bool failed()
    {
        XSync(dpy_, False);
        bool f = error_code() != 0;
        error_code() = 0;
        return f;
    }

private:
    static int &error_code()
    {
        static int code = 0;
        return code;
    }
    static int handler(Display *, XErrorEvent *e)
    {
        error_code() = e->error_code;
        return 0;
    }

    Display *dpy_;
    XErrorHandler old_;
};

}  // namespace xharness
