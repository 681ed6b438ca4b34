// The web view's context menu keeps what editing text needs (clipboard,
// spelling, input methods, emoji, font styles) and loses what would act on
// the page as a browser would (reload, back, forward, open or download).
#pragma once

#include <webkit2/webkit2.h>

namespace tessaryn::host {

bool keepsContextAction(WebKitContextMenuAction action);

// Filters the menu in place; true when nothing is left to show.
bool trimContextMenu(WebKitContextMenu* menu);

}  // namespace tessaryn::host
