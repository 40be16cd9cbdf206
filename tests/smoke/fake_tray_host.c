/* Test helper for the smoke tests: stands for a desktop's tray host by
 * owning the StatusNotifierWatcher name on the session bus (it shows no
 * icons). Prints "owned" once the name is its own, then runs until killed.
 *
 *   fake_tray_host
 */
#include <gio/gio.h>
#include <stdio.h>

static void on_acquired(GDBusConnection *bus, const gchar *name, gpointer loop) {
  (void)bus;
  (void)name;
  (void)loop;
  puts("owned");
  fflush(stdout);
}

static void on_lost(GDBusConnection *bus, const gchar *name, gpointer loop) {
  (void)bus;
  (void)name;
  fprintf(stderr, "the tray host's name is taken or there is no session bus\n");
  g_main_loop_quit(loop);
}

int main(void) {
  GMainLoop *loop = g_main_loop_new(NULL, FALSE);
  guint owner = g_bus_own_name(G_BUS_TYPE_SESSION, "org.kde.StatusNotifierWatcher",
                               G_BUS_NAME_OWNER_FLAGS_NONE, NULL, on_acquired, on_lost, loop,
                               NULL);
  g_main_loop_run(loop);
  g_bus_unown_name(owner);
  g_main_loop_unref(loop);
  return 1;
}
