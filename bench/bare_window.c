/* The yardstick for start-up and memory: a bare WebKitGTK window showing a
 * one-line page, built the same way as the app's window. It prints the
 * page's ready time (epoch milliseconds) once its script has run, and stays
 * open until it is sent SIGTERM. */
#include <glib-unix.h>
#include <stdio.h>
#include <webkit2/webkit2.h>

static void on_title(WebKitWebView *view, GParamSpec *spec, gpointer data) {
  (void)spec;
  (void)data;
  const char *title = webkit_web_view_get_title(view);
  if (title && *title) {
    printf("%s\n", title);
    fflush(stdout);
  }
}

static gboolean on_term(gpointer data) {
  (void)data;
  gtk_main_quit();
  return G_SOURCE_REMOVE;
}

int main(int argc, char **argv) {
  gtk_init(&argc, &argv);
  GtkWidget *window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), 1280, 820);
  WebKitWebView *view = WEBKIT_WEB_VIEW(webkit_web_view_new());
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
  g_signal_connect(view, "notify::title", G_CALLBACK(on_title), NULL);
  g_unix_signal_add(SIGTERM, on_term, NULL);
  webkit_web_view_load_html(view,
                            "<!doctype html><meta charset=utf-8><p>Une ligne.</p>"
                            "<script>document.title = String(performance.timeOrigin + performance.now());</script>",
                            "file:///");
  gtk_widget_show_all(window);
  gtk_main();
  return 0;
}
