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
//    calls the panel's reshape. Sizes are read with one GetClientRect. The
//    panel's old pixels are not kept (SWP_NOCOPYBITS): it is drawn whole
//    straight after. Kept, they are copied to the panel's new place when
//    only its place changes (a resize of the parent in height alone), and
//    Wine's X11 driver, which gives a child window that OpenGL draws in no
//    X drawable of its own, then waits for ever for the X server's answer
//    to a copy it refused.
//  - The toolkit's idle work in Windows' modal loops. While the user holds a
//    window's title bar or border, or a menu is open (the system menu, from
//    the window's icon or a right click on its title bar, or any menu the
//    program opens), Windows runs a loop of its own inside the window
//    procedure and GLUT's idle callback does not run. A hook of the
//    thread's sent messages sees such a loop begin (WM_ENTERSIZEMOVE,
//    WM_ENTERMENULOOP) and end (WM_EXITSIZEMOVE, WM_EXITMENULOOP); in
//    between, a timer, which that loop dispatches, runs the toolkit's idle
//    pass and then draws the panels' parent windows with their panels, as
//    freeglut itself does at each step of a border drag (it draws only from
//    WM_SIZING outside its loop: on WM_PAINT it only marks the window for
//    its loop to draw). A pass that finds the thread in no such loop, as
//    Windows tells (GetGUIThreadInfo), stops the timer instead: a loop that
//    ended without its end message leaves no second idle pass in GLUT's.
//  - Alt as a modifier only. Pressed and released with no key between,
//    Alt is the keyboard's way into the window's menu, and a pointer drag
//    between does not count as a key: an Alt drag in the panel would leave
//    the window in menu mode, the next key going to the menu. The window
//    that holds a panel (the top-level one, which the activation goes to)
//    is subclassed, and the activation (WM_SYSCOMMAND, SC_KEYMENU with no
//    key) is dropped there, whatever Alt served, as SDL and GLFW do: the
//    viewer has no menu bar, and the system menu stays a click away.
//  - Whether a window holding panels is hidden: minimised (IsIconic) or
//    not shown at all. The toolkit's idle pass then waits for its turn in
//    MsgWaitForMultipleObjects, which any message for the thread ends.
//    Every expose is drawn: Windows' paint messages do not say whether
//    they came before the panel's last drawing or after it.
//
// All of it lives in one state object, made on first use and freed once the
// windows that held panels are all destroyed (the process's exit frees
// nothing: nothing runs at exit). A panel made after that has the toolkit's
// idle pass in modal loops from the next time it is given.
#include "platform.h"

#include <windows.h>

#include <cmath>
#include <vector>

#include "core/pointer_clock.h"
#include "current_window.h"

namespace glui_glut {

namespace {

struct win32_panel {
  int window;   // GLUT's id
  int parent_window;  // GLUT's id of the window it is docked in
  HWND hwnd;    // the window freeglut made for it
  HWND parent;  // the window it is docked in
  HWND root;    // the top-level window that holds it
};

// A top-level window that holds panels, with the window procedure it had,
// which takes its messages in ANSI or in Unicode as it did before.
struct subclassed {
  HWND hwnd;
  WNDPROC previous;
  bool unicode;
};

// The Windows part's state: the panels' windows and the top-level windows
// holding them, the toolkit's idle pass as given to GLUT, the hook of the
// thread's sent messages, the timer while a modal loop runs, and the clock
// of the panels' pointer events.
struct win32_state {
  std::vector<win32_panel> panels;
  std::vector<subclassed> roots;
  void (*idle)() = nullptr;
  HHOOK hook = nullptr;
  UINT_PTR timer = 0;
  glui_core::pointer_clock clock;
};

// Until the windows that held panels are gone. Constant-initialised, so that
// nothing runs at exit.
win32_state *state = nullptr;

glui_core::window_ms message_time() { return static_cast<glui_core::window_ms>(GetMessageTime()); }

HWND current_hwnd() {
  const HDC dc = wglGetCurrentDC();
  return dc ? WindowFromDC(dc) : nullptr;
}

void stop_timer(win32_state &s) {
  if (!s.timer) return;
  KillTimer(nullptr, s.timer);
  s.timer = 0;
}

// Whether Windows holds the thread in a move or size loop or a menu loop.
bool in_modal_loop() {
  GUITHREADINFO gui{};
  gui.cbSize = sizeof gui;
  if (!GetGUIThreadInfo(GetCurrentThreadId(), &gui)) return false;
  return (gui.flags & (GUI_INMOVESIZE | GUI_INMENUMODE | GUI_POPUPMENUMODE | GUI_SYSTEMMENUMODE)) != 0;
}

// One pass of the modal loop: the toolkit's idle work, then each parent
// window drawn with its panels (freeglut's WM_SIZING handler reshapes a
// window whose size changed and draws it and its subwindows at once).
void CALLBACK modal_pass(HWND, UINT, UINT_PTR, DWORD) {
  if (!state) return;
  win32_state &s = *state;
  if (!in_modal_loop()) {
    stop_timer(s);
    return;
  }
  if (!s.idle) return;
  current_window_guard guard;
  s.idle();
  if (!state) return;  // the idle work destroyed the last window holding a panel
  std::vector<HWND> drawn;
  for (size_t i = 0; i < state->panels.size(); ++i) {
    const HWND parent = state->panels[i].parent;
    bool seen = false;
    for (HWND h : drawn) seen = seen || h == parent;
    if (seen || !IsWindow(parent)) continue;
    drawn.push_back(parent);
    RECT frame;
    GetWindowRect(parent, &frame);
    SendMessageW(parent, WM_SIZING, WMSZ_BOTTOMRIGHT, reinterpret_cast<LPARAM>(&frame));
    if (!state) return;
  }
}

// Sees every message sent to the thread's windows before their window
// procedure does: a modal loop's start and end.
LRESULT CALLBACK watch_sent(int code, WPARAM wparam, LPARAM lparam) {
  if (code == HC_ACTION && state) {
    win32_state &s = *state;
    switch (reinterpret_cast<const CWPSTRUCT *>(lparam)->message) {
      case WM_ENTERSIZEMOVE:
      case WM_ENTERMENULOOP:
        if (!s.timer) s.timer = SetTimer(nullptr, 0, USER_TIMER_MINIMUM, modal_pass);
        break;
      case WM_EXITSIZEMOVE:
      case WM_EXITMENULOOP:
        stop_timer(s);
        break;
      default:
        break;
    }
  }
  return CallNextHookEx(nullptr, code, wparam, lparam);
}

// Once no window holds a panel: the hook, the timer and the state go.
void forget_window(HWND root) {
  win32_state &s = *state;
  std::vector<win32_panel> kept;
  for (const win32_panel &p : s.panels)
    if (p.root != root) kept.push_back(p);
  s.panels.swap(kept);
  for (size_t i = 0; i < s.roots.size(); ++i)
    if (s.roots[i].hwnd == root) {
      s.roots.erase(s.roots.begin() + static_cast<std::ptrdiff_t>(i));
      break;
    }
  if (!s.roots.empty()) return;
  stop_timer(s);
  if (s.hook) UnhookWindowsHookEx(s.hook);
  delete state;
  state = nullptr;
}

// The window procedure of a top-level window holding panels, ahead of
// freeglut's.
LRESULT CALLBACK root_procedure(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  subclassed held{};
  if (state)
    for (const subclassed &r : state->roots)
      if (r.hwnd == hwnd) held = r;
  const bool unicode = held.previous ? held.unicode : IsWindowUnicode(hwnd) != 0;
  if (!held.previous)
    return unicode ? DefWindowProcW(hwnd, message, wparam, lparam) : DefWindowProcA(hwnd, message, wparam, lparam);
  // Alt (or F10) pressed and released alone.
  if (message == WM_SYSCOMMAND && (wparam & 0xfff0) == SC_KEYMENU && lparam == 0) return 0;
  const LRESULT result = unicode ? CallWindowProcW(held.previous, hwnd, message, wparam, lparam)
                                 : CallWindowProcA(held.previous, hwnd, message, wparam, lparam);
  if (message == WM_NCDESTROY) {
    const LONG_PTR previous = reinterpret_cast<LONG_PTR>(held.previous);
    if (unicode) SetWindowLongPtrW(hwnd, GWLP_WNDPROC, previous);
    else SetWindowLongPtrA(hwnd, GWLP_WNDPROC, previous);
    forget_window(hwnd);
  }
  return result;
}

void hold_root(win32_state &s, HWND root) {
  for (const subclassed &r : s.roots)
    if (r.hwnd == root) return;
  const bool unicode = IsWindowUnicode(root) != 0;
  const LONG_PTR procedure = reinterpret_cast<LONG_PTR>(&root_procedure);
  const LONG_PTR previous = unicode ? SetWindowLongPtrW(root, GWLP_WNDPROC, procedure)
                                    : SetWindowLongPtrA(root, GWLP_WNDPROC, procedure);
  if (previous) s.roots.push_back({root, reinterpret_cast<WNDPROC>(previous), unicode});
}

}  // namespace

void platform_panel_created(int window) {
  const HWND hwnd = current_hwnd();
  if (!hwnd) return;
  const HWND parent = GetParent(hwnd);
  const HWND root = GetAncestor(hwnd, GA_ROOT);
  if (!parent || !root) return;
  if (!state) state = new win32_state();
  win32_state &s = *state;
  s.panels.push_back({window, glutGet(GLUT_WINDOW_PARENT), hwnd, parent, root});
  hold_root(s, root);
  if (!s.hook) s.hook = SetWindowsHookExW(WH_CALLWNDPROC, watch_sent, nullptr, GetCurrentThreadId());
}

void platform_idle_changed(void (*idle)()) {
  if (!state) state = new win32_state();
  state->idle = idle;
}

bool platform_place_now(int window, const glui_core::rect &r) {
  if (!state) return false;
  for (const win32_panel &p : state->panels) {
    if (p.window != window) continue;
    // freeglut makes the panel current to call its reshape from WM_SIZE.
    current_window_guard guard;
    return SetWindowPos(p.hwnd, nullptr, r.x, r.y, r.w, r.h, SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOCOPYBITS) != 0;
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

void platform_drawing(int) {}

bool platform_drawn(int) { return false; }

bool platform_pixels_lost(int) { return true; }

bool platform_window_hidden(int window) {
  if (!state) return false;
  for (const win32_panel &p : state->panels)
    if (p.parent_window == window) return IsIconic(p.root) || !IsWindowVisible(p.root);
  return false;
}

void platform_wait(double ms) {
  MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(std::ceil(ms)), QS_ALLINPUT);
}

void platform_motion_handled(int window) {
  if (state) state->clock.motion(window, glui_core::motion_buttons, message_time());
}

std::optional<int> platform_recent_motions(int window, int button, int x, int y) {
  if (!state) return std::nullopt;
  const unsigned b = static_cast<unsigned>(button) + 1;
  state->clock.release(window, b, x, y, message_time());
  return state->clock.take_release(window, b, x, y);
}

}  // namespace glui_glut
