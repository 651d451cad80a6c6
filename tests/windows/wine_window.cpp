// A small Windows program for the Windows check (wine_check), cross-built
// with MinGW-w64 and run under Wine beside the viewer: it looks at and
// sizes the viewer's window as Windows sees it, which the X server cannot
// tell (the panel's child window has no X window of its own there).
//   wine_window.exe TITLE look       prints "client W H", the top-level
//       window's client size, "frame L T R B", how far the client lies
//       inside the window's frame on each side, "moving 1" while Windows
//       holds the window's thread in a move or size loop ("moving 0"
//       else), "menu 1" while in a menu loop or menu mode ("menu 0" else),
//       "answers 1" when the window answers a message sent to it within
//       5 s ("answers 0" else), "iconic" and "zoomed" (1 when minimised,
//       maximised), then "child X Y W H" for each of its child windows, in
//       its client's pixels
//   wine_window.exe TITLE size W H   sizes the window, as a program's
//       SetWindowPos does, so that its client is W x H, and returns once
//       the window has handled it, or after 10 s, saying "sized 0" if it
//       had not; then prints as look does
//   wine_window.exe TITLE until NAME VALUE   waits (20 s at most) until
//       the window's NAME (moving, menu, iconic, zoomed as look prints
//       them, or height, its client's) is VALUE; then prints as look does
//   wine_window.exe TITLE post COMMAND   posts the window's system command
//       COMMAND (keymenu: the system menu, as the keyboard opens it;
//       minimize, maximize, restore), as the shell or a program does; then
//       prints as look does
//   wine_window.exe TITLE ends      says "watching" once it holds the
//       process of the window, then waits (60 s at most) until that process
//       has ended and prints "exit CODE", its exit code as Windows gives it,
//       or "exit running" if it has not ended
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

unsigned loop_flags(HWND w) {
  GUITHREADINFO gui{};
  gui.cbSize = sizeof gui;
  return GetGUIThreadInfo(GetWindowThreadProcessId(w, nullptr), &gui) ? gui.flags : 0;
}

constexpr unsigned menu_flags = GUI_INMENUMODE | GUI_POPUPMENUMODE | GUI_SYSTEMMENUMODE;

// What `until` waits on.
bool now_is(HWND w, const char *name, int value) {
  RECT c;
  const unsigned flags = loop_flags(w);
  if (std::strcmp(name, "moving") == 0) return ((flags & GUI_INMOVESIZE) != 0) == (value != 0);
  if (std::strcmp(name, "menu") == 0) return ((flags & menu_flags) != 0) == (value != 0);
  if (std::strcmp(name, "iconic") == 0) return (IsIconic(w) != 0) == (value != 0);
  if (std::strcmp(name, "zoomed") == 0) return (IsZoomed(w) != 0) == (value != 0);
  if (std::strcmp(name, "height") == 0) return GetClientRect(w, &c) && c.bottom - c.top == value;
  return true;
}

void until(HWND w, const char *name, int value) {
  for (int waited = 0; waited < 20000 && !now_is(w, name, value); waited += 5) Sleep(5);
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
  const unsigned flags = loop_flags(w);
  std::printf("moving %d\n", flags & GUI_INMOVESIZE ? 1 : 0);
  std::printf("menu %d\n", flags & menu_flags ? 1 : 0);
  DWORD_PTR result = 0;
  std::printf("answers %d\n", SendMessageTimeoutW(w, WM_NULL, 0, 0, SMTO_NORMAL, 5000, &result) ? 1 : 0);
  std::printf("iconic %d\nzoomed %d\n", IsIconic(w) ? 1 : 0, IsZoomed(w) ? 1 : 0);
  EnumChildWindows(w, print_child, reinterpret_cast<LPARAM>(w));
}

struct size_request {
  HWND w;
  int width, height;
};

DWORD WINAPI size_now(void *param) {
  const size_request &r = *static_cast<const size_request *>(param);
  RECT frame, client;
  GetWindowRect(r.w, &frame);
  GetClientRect(r.w, &client);
  const int extra_w = (frame.right - frame.left) - (client.right - client.left);
  const int extra_h = (frame.bottom - frame.top) - (client.bottom - client.top);
  // The window's thread carries it out and sends its messages before this
  // returns.
  SetWindowPos(r.w, nullptr, 0, 0, r.width + extra_w, r.height + extra_h,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  return 0;
}

// On a thread of its own, so that a window that never handles it does not
// hold this program too.
void size(HWND w, int width, int height) {
  size_request r{w, width, height};
  const HANDLE thread = CreateThread(nullptr, 0, size_now, &r, 0, nullptr);
  const bool done = thread && WaitForSingleObject(thread, 10000) == WAIT_OBJECT_0;
  std::printf("sized %d\n", done ? 1 : 0);
  if (!done) {
    look(w);
    std::fflush(stdout);
    ExitProcess(0);  // the thread may be waiting for good
  }
}

bool post(HWND w, const char *command) {
  struct named {
    const char *name;
    WPARAM command;
    LPARAM key;
  };
  const named commands[] = {{"keymenu", SC_KEYMENU, ' '},
                            {"minimize", SC_MINIMIZE, 0},
                            {"maximize", SC_MAXIMIZE, 0},
                            {"restore", SC_RESTORE, 0}};
  for (const named &c : commands)
    if (std::strcmp(command, c.name) == 0) return PostMessageW(w, WM_SYSCOMMAND, c.command, c.key) != 0;
  std::fprintf(stderr, "wine_window: no command %s\n", command);
  return false;
}

void ends(HWND w) {
  DWORD pid = 0;
  GetWindowThreadProcessId(w, &pid);
  const HANDLE process = OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
  if (!process) {
    std::printf("wine_window: cannot hold process %lu (error %lu)\n", pid, GetLastError());
    return;
  }
  std::printf("watching\n");
  std::fflush(stdout);
  DWORD code = 0;
  if (WaitForSingleObject(process, 60000) == WAIT_OBJECT_0 && GetExitCodeProcess(process, &code))
    std::printf("exit %lu\n", code);
  else
    std::printf("exit running\n");
  CloseHandle(process);
}

}  // namespace

int main(int argc, char **argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: wine_window.exe TITLE look | TITLE size W H | TITLE until NAME VALUE | TITLE post COMMAND"
                         " | TITLE ends\n");
    return 2;
  }
  const HWND w = FindWindowA(nullptr, argv[1]);
  if (!w) {
    std::printf("wine_window: no window titled %s (error %lu)\n", argv[1], GetLastError());
    std::fflush(stdout);
    return 1;
  }
  if (std::strcmp(argv[2], "ends") == 0) {
    ends(w);
    std::fflush(stdout);
    return 0;
  }
  if (std::strcmp(argv[2], "size") == 0 && argc == 5) size(w, std::atoi(argv[3]), std::atoi(argv[4]));
  if (std::strcmp(argv[2], "until") == 0 && argc == 5) until(w, argv[3], std::atoi(argv[4]));
  if (std::strcmp(argv[2], "post") == 0 && (argc != 4 || !post(w, argv[3]))) return 2;
  look(w);
  std::fflush(stdout);
  return 0;
}
