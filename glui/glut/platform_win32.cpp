// The window-system seam where GLUT runs on Windows. freeglut there already
// reports Shift-Tab as Tab with Shift and keeps Caps Lock apart from Shift.
// What this part adds:
//  - The time of each pointer event: freeglut calls a window's mouse and
//    motion callbacks while it dispatches the message, so GetMessageTime()
//    is that message's time, stamped when the input happened, in
//    milliseconds since Windows started (32 bits, wrapping as the core
//    expects). They are kept for the rest rule as the X11 part keeps them,
//    but as each callback runs (freeglut calls the motion callback only with
//    a button held).
//  - Placing a panel at once. glutPositionWindow and glutReshapeWindow only
//    mark work for GLUT's loop, which does not run while Windows holds the
//    window in its modal loop of a border drag (freeglut reshapes and draws
//    the window from WM_SIZING there); the panel's window is moved and sized
//    here with SetWindowPos, whose WM_MOVE and WM_SIZE tell freeglut, which
//    calls the panel's reshape. Sizes are read with one GetClientRect.
//  - The toolkit's idle work in Windows' modal loops. While the user holds a
//    window's title bar or border, Windows runs a loop of its own inside the
//    window procedure (WM_ENTERSIZEMOVE to WM_EXITSIZEMOVE) and GLUT's idle
//    callback does not run. A hook of the thread's sent messages sees the
//    loop begin and end; in between, a timer, which that loop dispatches,
//    runs the toolkit's idle pass and then draws the panels' parent windows
//    with their panels, as freeglut itself does at each step of a border
//    drag (it draws only from WM_SIZING outside its loop: on WM_PAINT it
//    only marks the window for its loop to draw).
#include "platform.h"

#include <windows.h>

#include <vector>

#include "core/pointer_clock.h"
#include "current_window.h"

namespace glui_glut {

namespace {

struct win32_panel {
  int window;   // GLUT's id
  HWND hwnd;    // the window freeglut made for it
  HWND parent;  // the window it is docked in
};

// The Windows part's state: the panels' windows, the toolkit's idle pass as
// given to GLUT, and, while a modal loop runs, its timer. The hook is set
// with the first panel and kept for the thread.
struct win32_state {
  std::vector<win32_panel> panels;
  void (*idle)() = nullptr;
  HHOOK hook = nullptr;
  UINT_PTR timer = 0;
};

// Made on first use and never freed, as the toolkit's own state is.
win32_state &win32() {
  static win32_state *const state = new win32_state();
  return *state;
}

glui_core::window_ms message_time() { return static_cast<glui_core::window_ms>(GetMessageTime()); }

// Never freed, as the toolkit's own state is.
glui_core::pointer_clock &rest_clock() {
  static glui_core::pointer_clock *const c = new glui_core::pointer_clock();
  return *c;
}

HWND current_hwnd() {
  const HDC dc = wglGetCurrentDC();
  return dc ? WindowFromDC(dc) : nullptr;
}

// One pass of the modal loop: the toolkit's idle work, then each parent
// window drawn with its panels (freeglut's WM_SIZING handler reshapes a
// window whose size changed and draws it and its subwindows at once).
void CALLBACK modal_pass(HWND, UINT, UINT_PTR, DWORD) {
  win32_state &s = win32();
  if (!s.idle) return;
  current_window_guard guard;
  s.idle();
  std::vector<HWND> drawn;
  for (const win32_panel &p : s.panels) {
    bool seen = false;
    for (HWND h : drawn) seen = seen || h == p.parent;
    if (seen || !IsWindow(p.parent)) continue;
    drawn.push_back(p.parent);
    RECT frame;
    GetWindowRect(p.parent, &frame);
    SendMessageW(p.parent, WM_SIZING, WMSZ_BOTTOMRIGHT, reinterpret_cast<LPARAM>(&frame));
  }
}

// Sees every message sent to the thread's windows before their window
// procedure does: a move or size loop's start and end.
LRESULT CALLBACK watch_sent(int code, WPARAM wparam, LPARAM lparam) {
  if (code == HC_ACTION) {
    win32_state &s = win32();
    const UINT message = reinterpret_cast<const CWPSTRUCT *>(lparam)->message;
    if (message == WM_ENTERSIZEMOVE && !s.timer) {
      s.timer = SetTimer(nullptr, 0, USER_TIMER_MINIMUM, modal_pass);
    } else if (message == WM_EXITSIZEMOVE && s.timer) {
      KillTimer(nullptr, s.timer);
      s.timer = 0;
    }
  }
  return CallNextHookEx(nullptr, code, wparam, lparam);
}

}  // namespace

void platform_panel_created(int window) {
  win32_state &s = win32();
  const HWND hwnd = current_hwnd();
  if (!hwnd) return;
  s.panels.push_back({window, hwnd, GetParent(hwnd)});
  if (!s.hook) s.hook = SetWindowsHookExW(WH_CALLWNDPROC, watch_sent, nullptr, GetCurrentThreadId());
}

void platform_idle_changed(void (*idle)()) { win32().idle = idle; }

bool platform_place_now(int window, const glui_core::rect &r) {
  for (const win32_panel &p : win32().panels) {
    if (p.window != window) continue;
    // freeglut makes the panel current to call its reshape from WM_SIZE.
    current_window_guard guard;
    return SetWindowPos(p.hwnd, nullptr, r.x, r.y, r.w, r.h, SWP_NOZORDER | SWP_NOACTIVATE) != 0;
  }
  return false;
}

window_size platform_window_size() {
  RECT r;
  const HWND hwnd = current_hwnd();
  if (!hwnd || !GetClientRect(hwnd, &r)) return glut_window_size();
  window_size s;
  s.w = int(r.right - r.left);
  s.h = int(r.bottom - r.top);
  return s;
}

void platform_motion_handled(int window) {
  rest_clock().motion(window, glui_core::motion_buttons, message_time());
}

std::optional<int> platform_recent_motions(int window, int button, int x, int y) {
  const unsigned b = static_cast<unsigned>(button) + 1;
  rest_clock().release(window, b, x, y, message_time());
  return rest_clock().take_release(window, b, x, y);
}

}  // namespace glui_glut
