// server_hold: XGrabServer for as long as the object lives.
#include "server_hold.h"

#include <X11/Xlib.h>

server_hold::server_hold(Display *dpy) : dpy_(dpy) {
  XGrabServer(dpy_);
  XSync(dpy_, False);
}

server_hold::~server_hold() {
  XUngrabServer(dpy_);
  XSync(dpy_, False);
}
