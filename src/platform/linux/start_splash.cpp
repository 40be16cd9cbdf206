/*
 * Builds a small GTK widget tree, a centred column with a circled arrow above two lines of text,
 * and styles it from one CSS provider shared by the styled widgets. make_start_splash() assembles
 * the tree from the outside in, calling style() for each widget that has a CSS class and
 * spinner_image() for the arrow. The tree is returned unshown and without a parent, so the caller
 * has to place it in a container and show it.
 */
#include "platform/linux/start_splash.h"

#include <string_view>

#include "platform/linux/gobject_ptr.h"

namespace qs::platform {
namespace {

// The page's splash (ui/index.html) in GTK's CSS: the same colours, sizes
// and weights, so the page's first frame replaces it without a jump.
constexpr std::string_view kSplashCss = R"css(
.qs-splash { background-color: #f9f7f4; }
.qs-splash-circle {
  background-color: #ffffff;
  border: 1px solid #e8e0d0;
  border-radius: 50%;
  box-shadow: 0 4px 14px rgba(28, 24, 22, 0.08);
}
.qs-splash-title { color: #1c1816; font-size: 20px; font-weight: 800; }
.qs-splash-line { color: #6b6059; font-size: 12px; font-weight: 500; }
)css";

// The spinner's arrow of the page's splash.
constexpr std::string_view kSpinnerSvg =
    R"svg(<svg xmlns="http://www.w3.org/2000/svg" width="32" height="32" viewBox="0 0 24 24" fill="none" stroke="#2563EB" stroke-width="2" stroke-linecap="round" stroke-linejoin="round"><path d="M21 12a9 9 0 1 1-9-9c2.52 0 4.93 1 6.74 2.74L21 8"/><path d="M21 3v5h-5"/></svg>)svg";

// A provider added to a style context applies to that widget alone, not to its children, so every
// styled widget needs its own call. The context keeps a reference, which lets the caller drop its
// own afterwards.
void style(GtkWidget* widget, const char* css_class, GtkCssProvider* provider) {
  GtkStyleContext* context = gtk_widget_get_style_context(widget);
  gtk_style_context_add_class(context, css_class);
  gtk_style_context_add_provider(context, GTK_STYLE_PROVIDER(provider),
                                 GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
}

// The arrow as an image; empty when GdkPixbuf has no SVG loader.
GtkWidget* spinner_image() {
  const GObjectPtr<GdkPixbufLoader> loader(gdk_pixbuf_loader_new_with_type("svg", nullptr));
  if (!loader) return gtk_image_new();
  const bool written =
      gdk_pixbuf_loader_write(loader.get(), reinterpret_cast<const guchar*>(kSpinnerSvg.data()),
                              kSpinnerSvg.size(), nullptr);
  // The loader must be closed before it is released, even after a failed write, and only closing
  // completes the picture; hence both results are collected before either is tested.
  const bool closed = gdk_pixbuf_loader_close(loader.get(), nullptr);
  if (!written || !closed) return gtk_image_new();
  // The pixbuf belongs to the loader; the image takes its own reference before the loader goes.
  return gtk_image_new_from_pixbuf(gdk_pixbuf_loader_get_pixbuf(loader.get()));
}

}  // namespace

GtkWidget* make_start_splash() {
  const GObjectPtr<GtkCssProvider> provider(gtk_css_provider_new());
  gtk_css_provider_load_from_data(provider.get(), kSplashCss.data(),
                                  static_cast<gssize>(kSplashCss.size()), nullptr);

  GtkWidget* splash = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  style(splash, "qs-splash", provider.get());
  GtkWidget* column = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  gtk_widget_set_halign(column, GTK_ALIGN_CENTER);
  gtk_widget_set_valign(column, GTK_ALIGN_CENTER);
  // The column claims the full height of the splash, and the centre alignment then places it in
  // the middle; without the expansion it would sit at the top.
  gtk_widget_set_vexpand(column, TRUE);
  gtk_container_add(GTK_CONTAINER(splash), column);

  GtkWidget* circle = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  gtk_widget_set_size_request(circle, 64, 64);
  // Centring keeps the box at its requested width instead of stretching to the wider text below.
  // At 64 by 64 the 50% radius gives a circle; a wider box would become an ellipse.
  gtk_widget_set_halign(circle, GTK_ALIGN_CENTER);
  style(circle, "qs-splash-circle", provider.get());
  GtkWidget* image = spinner_image();
  // Lets the 32-pixel arrow take the circle's whole height, so it is drawn in its middle.
  gtk_widget_set_vexpand(image, TRUE);
  gtk_container_add(GTK_CONTAINER(circle), image);
  gtk_container_add(GTK_CONTAINER(column), circle);

  GtkWidget* title = gtk_label_new("Sudvance Enterprise");
  gtk_widget_set_margin_top(title, 16);
  style(title, "qs-splash-title", provider.get());
  gtk_container_add(GTK_CONTAINER(column), title);
  GtkWidget* line = gtk_label_new("Starting POS engine & local database...");
  gtk_widget_set_margin_top(line, 4);
  style(line, "qs-splash-line", provider.get());
  gtk_container_add(GTK_CONTAINER(column), line);
  return splash;
}

}  // namespace qs::platform
