/*
 * Reduces a context menu to a fixed list of accepted actions and tidies the separators left
 * between them. One walk over the items collects what must go, and the removals follow once the
 * walk is done. The menu is changed in place, and the result tells the caller whether it became
 * empty.
 */
#include "context_menu.h"

#include <vector>

namespace tessaryn::host {

bool keepsContextAction(WebKitContextMenuAction action) {
  switch (action) {
    case WEBKIT_CONTEXT_MENU_ACTION_CUT:
    case WEBKIT_CONTEXT_MENU_ACTION_COPY:
    case WEBKIT_CONTEXT_MENU_ACTION_PASTE:
    case WEBKIT_CONTEXT_MENU_ACTION_PASTE_AS_PLAIN_TEXT:
    case WEBKIT_CONTEXT_MENU_ACTION_DELETE:
    case WEBKIT_CONTEXT_MENU_ACTION_SELECT_ALL:
    case WEBKIT_CONTEXT_MENU_ACTION_COPY_IMAGE_TO_CLIPBOARD:
    case WEBKIT_CONTEXT_MENU_ACTION_COPY_LINK_TO_CLIPBOARD:
    case WEBKIT_CONTEXT_MENU_ACTION_SPELLING_GUESS:
    case WEBKIT_CONTEXT_MENU_ACTION_NO_GUESSES_FOUND:
    case WEBKIT_CONTEXT_MENU_ACTION_IGNORE_SPELLING:
    case WEBKIT_CONTEXT_MENU_ACTION_LEARN_SPELLING:
    case WEBKIT_CONTEXT_MENU_ACTION_IGNORE_GRAMMAR:
    case WEBKIT_CONTEXT_MENU_ACTION_INPUT_METHODS:
    case WEBKIT_CONTEXT_MENU_ACTION_UNICODE:
    case WEBKIT_CONTEXT_MENU_ACTION_INSERT_EMOJI:
    case WEBKIT_CONTEXT_MENU_ACTION_FONT_MENU:
    case WEBKIT_CONTEXT_MENU_ACTION_BOLD:
    case WEBKIT_CONTEXT_MENU_ACTION_ITALIC:
    case WEBKIT_CONTEXT_MENU_ACTION_UNDERLINE:
    case WEBKIT_CONTEXT_MENU_ACTION_OUTLINE:
      return true;
    // Whatever is not listed is dropped, so an action added to the engine later stays out until it
    // is named above.
    default:
      return false;
  }
}

bool trimContextMenu(WebKitContextMenu* menu) {
  std::vector<WebKitContextMenuItem*> drop;
  bool lastKeptIsSeparator = true;  // no separator at the top
  WebKitContextMenuItem* trailingSeparator = nullptr;
  for (GList* node = webkit_context_menu_get_items(menu); node; node = node->next) {
    auto* item = WEBKIT_CONTEXT_MENU_ITEM(node->data);
    if (webkit_context_menu_item_is_separator(item)) {
      if (lastKeptIsSeparator) {
        drop.push_back(item);
      } else {
        lastKeptIsSeparator = true;
        // With Cut, separator, Reload, separator, this first separator is remembered, Reload and
        // the second one are dropped, and as no kept item follows, the first goes too, leaving
        // Cut.
        trailingSeparator = item;
      }
      continue;
    }
    if (!keepsContextAction(webkit_context_menu_item_get_stock_action(item))) {
      drop.push_back(item);
      continue;
    }
    lastKeptIsSeparator = false;
    trailingSeparator = nullptr;
  }
  if (trailingSeparator) drop.push_back(trailingSeparator);
  // Removing during the walk would free the list node being stood on.
  for (auto* item : drop) webkit_context_menu_remove(menu, item);
  return webkit_context_menu_get_n_items(menu) == 0;
}

}  // namespace tessaryn::host
