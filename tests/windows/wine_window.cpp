// A small Windows program for the Windows check (wine_check), cross-built
// with MinGW-w64 and run under Wine beside the viewer: it looks at and
// sizes the viewer's window as Windows sees it, which the X server cannot
// tell (the panel's child window has no X window of its own there).
//   wine_window.exe TITLE look       prints "client W H", the top-level
//       window's client size, "frame L T R B", how far the client lies
//       inside the window's frame on each side, "moving 1" while Windows holds the window's
//       thread in a move or size loop ("moving 0" else), then
//       "child X Y W H" for each of its child windows, in its client's
//       pixels
//   wine_window.exe TITLE size W H   sizes the window, as a program's
//       SetWindowPos does, so that its client is W x H, and returns once
//       the window has handled it; then prints as look does
// TITLE is the window's title. Exits 0, or 1 when there is no such window.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

BOOL CALLBACK print_child(HWND child, LPARAM parent_lparam) {
  const HWND parent = reinterpret_cast<HWND>(parent_lparam);
  if (GetParent(child) != parent) return TRUE;
  RECT r;
  GetWindowRect(child, &r);
  MapWindowPoints(HWND_DESKTOP, parent, reinterpret_cast<POINT *>(&r), 2);
  std::printf("child %ld %ld %ld %ld\n", r.left, r.top, r.right - r.left, r.bottom - r.top);
  return TRUE;
}

void look(HWND w) {
  RECT c;
  GetClientRect(w, &c);
  std::printf("client %ld %ld\n", c.right - c.left, c.bottom - c.top);
  RECT frame;
  GetWindowRect(w, &frame);
  POINT origin{0, 0};
  ClientToScreen(w, &origin);
  std::printf("frame %ld %ld %ld %ld\n", origin.x - frame.left, origin.y - frame.top,
              frame.right - (origin.x + c.right), frame.bottom - (origin.y + c.bottom));
  GUITHREADINFO gui{};
  gui.cbSize = sizeof gui;
  const bool moving = GetGUIThreadInfo(GetWindowThreadProcessId(w, nullptr), &gui) &&
                      (gui.flags & GUI_INMOVESIZE) != 0;
  std::printf("moving %d\n", moving ? 1 : 0);
  EnumChildWindows(w, print_child, reinterpret_cast<LPARAM>(w));
}

void size(HWND w, int width, int height) {
  RECT frame, client;
  GetWindowRect(w, &frame);
  GetClientRect(w, &client);
  const int extra_w = (frame.right - frame.left) - (client.right - client.left);
  const int extra_h = (frame.bottom - frame.top) - (client.bottom - client.top);
  // The window's thread carries it out and sends its messages before this
  // returns.
  SetWindowPos(w, nullptr, 0, 0, width + extra_w, height + extra_h,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

}  // namespace

int main(int argc, char **argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: wine_window.exe TITLE look | TITLE size W H\n");
    return 2;
  }
  const HWND w = FindWindowA(nullptr, argv[1]);
  if (!w) {
    std::fprintf(stderr, "wine_window: no window titled %s\n", argv[1]);
    return 1;
  }
  if (std::strcmp(argv[2], "size") == 0 && argc == 5) size(w, std::atoi(argv[3]), std::atoi(argv[4]));
  look(w);
  std::fflush(stdout);
  return 0;
}
