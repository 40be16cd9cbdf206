/*
 * Shows an application indicator whose menu entries call back into the configured handler, and
 * asks the session bus whether anything is there to display it. create() copies the configuration,
 * builds the menu with one target per entry, and activates the indicator last, once its menu is in
 * place. A click travels from the GTK signal through the target to the stored handler, so the Tray
 * must stay at its address while the menu exists.
 */
#include "platform/linux/tray.h"

#include <gtk/gtk.h>

#include <memory>

#include "core/identity.h"

namespace qs::platform {
namespace {

using VariantPtr = std::unique_ptr<GVariant, ReleaseWith<g_variant_unref>>;

constexpr const char* kTrayHostName = "org.kde.StatusNotifierWatcher";
constexpr int kBusTimeoutMs = 1000;

}  // namespace

bool Tray::host_present() {
  // Both bus calls block the caller; the query itself gives up after one second, and any failure
  // counts as no host.
  const GObjectPtr<GDBusConnection> bus(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr));
  if (!bus) return false;
  const VariantPtr answer(g_dbus_connection_call_sync(
      bus.get(), "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
      "NameHasOwner", g_variant_new("(s)", kTrayHostName), G_VARIANT_TYPE("(b)"),
      G_DBUS_CALL_FLAGS_NONE, kBusTimeoutMs, nullptr, nullptr));
  if (!answer) return false;
  // The "b" format writes a gboolean, which is wider than a C++ bool, so the variable must have
  // this type.
  gboolean owned = FALSE;
  g_variant_get(answer.get(), "(b)", &owned);
  return owned != FALSE;
}

Status Tray::create(const app::TrayConfig& config, const std::string& icon_folder) {
  config_ = config;
  const bool has_icon = !icon_folder.empty();
  indicator_.reset(app_indicator_new(qs::kAppIdentifier,
                                     has_icon ? "quorvel-sudvance" : "application-x-executable",
                                     APP_INDICATOR_CATEGORY_APPLICATION_STATUS));
  if (!indicator_) return Error{"Cannot create the tray icon"};
  if (has_icon) app_indicator_set_icon_theme_path(indicator_.get(), icon_folder.c_str());
  app_indicator_set_title(indicator_.get(), config_.tooltip.c_str());
  GtkWidget* menu = gtk_menu_new();  // floating: the indicator takes it
  for (const app::TrayMenuItem& item : config_.menu) {
    GtkWidget* entry = gtk_menu_item_new_with_label(item.label.c_str());
    // Each target is allocated separately because the signal keeps its raw address: growing the
    // vector moves the pointers, not the pairs.
    auto& target = menu_targets_.emplace_back(std::make_unique<MenuTarget>(this, item.id));
    g_signal_connect(entry, "activate", G_CALLBACK(+[](GtkMenuItem*, gpointer data) {
                       auto* t = static_cast<MenuTarget*>(data);
                       t->first->config_.on_menu(t->first->app_, t->second);
                     }),
                     target.get());
    gtk_menu_shell_append(GTK_MENU_SHELL(menu), entry);
  }
  // GTK menu entries start hidden and would be missing from the menu without this.
  gtk_widget_show_all(menu);
  app_indicator_set_menu(indicator_.get(), GTK_MENU(menu));
  // A new indicator is passive, which hosts do not show, until it is made active.
  app_indicator_set_status(indicator_.get(), APP_INDICATOR_STATUS_ACTIVE);
  return {};
}

}  // namespace qs::platform
