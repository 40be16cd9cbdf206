// The start's splash drawn by GTK itself: the page's splash as the window
// shows it before the web process has drawn the page. Starting that process
// takes seconds on a busy shop PC, and a window that shows nothing for that
// long looks broken; this one is drawn with the window's first frame.
//
// Thread safety: main thread only.
#pragma once

#include <gtk/gtk.h>

namespace qs::platform {

// A new widget that looks like the page's splash (its background, its
// spinner's circle, "Sudvance Enterprise" and the starting line), meant to
// lie under the web view, which covers it with its first frame. Never null;
// without an SVG image loader the circle stays empty.
GtkWidget* make_start_splash();

}  // namespace qs::platform
