// Closing the window: every write the page holds is handed to the store
// first. A change the store refused (full disk, locked database) is never
// dropped without a word: the author is asked, and the unsaved projects can
// be saved as .json files in the downloads folder. When nobody can answer
// (the session is ending), they are saved there without asking.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "dialog_texts.h"
#include "message_dialogs.h"

namespace tessaryn::host {

class CloseFlow {
 public:
  struct Hooks {
    std::function<UiLanguage()> language;
    std::function<void()> close;  // the window may go now
  };

  CloseFlow(GtkWindow* window, WebKitWebView* view, Hooks hooks);
  CloseFlow(const CloseFlow&) = delete;
  CloseFlow& operator=(const CloseFlow&) = delete;
  ~CloseFlow();

  // `attended`: someone is there to answer (the author closed the window).
  void start(bool attended);

 private:
  enum class Step { Idle, Flushing, Checking, Asking, Rescuing, Reporting };

  void onFlushed(std::optional<std::string> json);
  void onChecked(std::optional<std::string> json);
  void ask(const std::vector<std::string>& projects);
  void rescue();
  void onRescued(std::optional<std::string> json);
  void report(const std::string& json);
  void showDialog(const MessageDialogSpec& spec, GCallback onResponse);
  void closeDialog();
  void stay();
  void finish();
  void armTimeout();
  void disarmTimeout();
  static gboolean onTimeout(gpointer data);
  static void onAnswer(GtkDialog* dialog, int response, gpointer data);
  static void onReportRead(GtkDialog* dialog, int response, gpointer data);

  GtkWindow* window_;
  WebKitWebView* view_;
  Hooks hooks_;
  std::unique_ptr<GCancellable, decltype(&g_object_unref)> cancellable_;
  Step step_ = Step::Idle;
  bool attended_ = false;
  bool keepOpenAfterReport_ = false;
  guint timeout_ = 0;
  GtkWidget* dialog_ = nullptr;
};

}  // namespace tessaryn::host
