#include "platform/linux/tray.h"

#include <gtk/gtk.h>

#include "core/identity.h"

namespace qs::platform {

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
    auto& target = menu_targets_.emplace_back(std::make_unique<MenuTarget>(this, item.id));
    g_signal_connect(entry, "activate", G_CALLBACK(+[](GtkMenuItem*, gpointer data) {
                       auto* t = static_cast<MenuTarget*>(data);
                       t->first->config_.on_menu(t->first->app_, t->second);
                     }),
                     target.get());
    gtk_menu_shell_append(GTK_MENU_SHELL(menu), entry);
  }
  gtk_widget_show_all(menu);
  app_indicator_set_menu(indicator_.get(), GTK_MENU(menu));
  app_indicator_set_status(indicator_.get(), APP_INDICATOR_STATUS_ACTIVE);
  return {};
}

}  // namespace qs::platform
