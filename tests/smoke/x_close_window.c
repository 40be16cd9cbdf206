/* Test helper: asks the top-level X window with the given title to close,
 * the way a window manager's close button does (WM_DELETE_WINDOW), or
 * prints whether it is mapped.
 *
 *   x_close_window close <title>     exit 0 when the request was sent
 *   x_close_window state <title>     prints "viewable" or "hidden"
 */
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <stdio.h>
#include <string.h>

static Window find(Display* d, Window w, const char* title) {
  char* name = NULL;
  if (XFetchName(d, w, &name) && name) {
    int same = strcmp(name, title) == 0;
    XFree(name);
    if (same) return w;
  }
  Window root, parent, *children = NULL;
  unsigned int n = 0;
  Window found = 0;
  if (XQueryTree(d, w, &root, &parent, &children, &n)) {
    for (unsigned int i = 0; i < n && !found; ++i) found = find(d, children[i], title);
    if (children) XFree(children);
  }
  return found;
}

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  Display* d = XOpenDisplay(NULL);
  if (!d) return 3;
  Window w = find(d, DefaultRootWindow(d), argv[2]);
  if (!w) {
    fprintf(stderr, "no window titled %s\n", argv[2]);
    return 1;
  }
  if (strcmp(argv[1], "state") == 0) {
    XWindowAttributes a;
    XGetWindowAttributes(d, w, &a);
    puts(a.map_state == IsViewable ? "viewable" : "hidden");
  } else {
    XEvent e;
    memset(&e, 0, sizeof e);
    e.xclient.type = ClientMessage;
    e.xclient.window = w;
    e.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = (long)XInternAtom(d, "WM_DELETE_WINDOW", False);
    e.xclient.data.l[1] = CurrentTime;
    XSendEvent(d, w, False, NoEventMask, &e);
  }
  XCloseDisplay(d);
  return 0;
}
