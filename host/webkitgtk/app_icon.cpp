/*
 * Draws the embedded SVG at six sizes and gives the pictures to GTK as the default icon list. A
 * size that cannot be drawn is skipped, and the theme's icon name is used when none could be.
 */
#include "app_icon.h"

#include <gtk/gtk.h>

#include <initializer_list>

#include "app_config.h"

extern "C" GResource* tessaryn_icon_get_resource(void);

namespace tessaryn::host {

void setDefaultWindowIcon() {
  GList* icons = nullptr;
  if (GBytes* svg = g_resource_lookup_data(tessaryn_icon_get_resource(), "/org/tessaryn/Tessaryn/icon.svg",
                                           G_RESOURCE_LOOKUP_FLAGS_NONE, nullptr)) {
    for (int size : {16, 24, 32, 48, 64, 128}) {
      GInputStream* stream = g_memory_input_stream_new_from_bytes(svg);
      if (GdkPixbuf* icon = gdk_pixbuf_new_from_stream_at_scale(stream, size, size, TRUE, nullptr, nullptr))
        icons = g_list_append(icons, icon);
      g_object_unref(stream);
    }
    g_bytes_unref(svg);
  }
  if (icons)
    gtk_window_set_default_icon_list(icons);
  else  // the installed theme's, when the picture cannot be drawn here
    gtk_window_set_default_icon_name(config::kIdentifier);
  // GTK keeps its own references to the pictures; a null list is fine here.
  g_list_free_full(icons, g_object_unref);
}

}  // namespace tessaryn::host
