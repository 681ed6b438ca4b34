#include "close_flow.h"

#include <nlohmann/json.hpp>

#include <utility>

#include "message_dialogs.h"
#include "page_call.h"

namespace tessaryn::host {
namespace {

// Long enough for a write that waits on a locked database, short enough that
// a page that no longer answers does not hold the window for ever.
constexpr guint kPageAnswerMs = 5000;

enum Answer { kDiscard = 1, kSave = 2 };

std::vector<std::string> strings(const nlohmann::json& j, const char* key) {
  std::vector<std::string> out;
  if (j.is_object() && j.contains(key) && j[key].is_array())
    for (const auto& item : j[key])
      if (item.is_string()) out.push_back(item.get<std::string>());
  return out;
}

}  // namespace

CloseFlow::CloseFlow(GtkWindow* window, WebKitWebView* view, Hooks hooks)
    : window_(window), view_(view), hooks_(std::move(hooks)), cancellable_(g_cancellable_new(), g_object_unref) {}

CloseFlow::~CloseFlow() {
  g_cancellable_cancel(cancellable_.get());
  disarmTimeout();
  closeDialog();
}

void CloseFlow::start(bool attended) {
  if (step_ != Step::Idle) {
    if (attended || !attended_) return;
    // The session ends while the author is being asked: nobody will answer.
    attended_ = false;
    closeDialog();
    if (step_ == Step::Asking) rescue();
    else if (step_ == Step::Reporting) finish();
    // Flushing and Checking go on and, unattended, ask nobody.
    return;
  }
  step_ = Step::Flushing;
  attended_ = attended;
  armTimeout();
  callPage(view_, cancellable_.get(), "return window.__tessarynFlush ? await window.__tessarynFlush() : true;",
           [this](std::optional<std::string> json) { onFlushed(std::move(json)); });
}

void CloseFlow::onFlushed(std::optional<std::string> json) {
  if (step_ != Step::Flushing) return;  // already given up on the page
  // Only a page that says changes are left behind is asked about them.
  if (json != "false") return finish();
  step_ = Step::Checking;
  armTimeout();
  callPage(view_, cancellable_.get(),
           "return window.__tessarynRescue ? window.__tessarynRescue.unsaved() : { projects: [], otherWork: true };",
           [this](std::optional<std::string> answer) { onChecked(std::move(answer)); });
}

void CloseFlow::onChecked(std::optional<std::string> json) {
  if (step_ != Step::Checking) return;
  disarmTimeout();
  auto unsaved = nlohmann::json::parse(json.value_or(""), nullptr, false);
  const auto projects = strings(unsaved, "projects");
  const bool otherWork = !unsaved.is_object() || !unsaved.contains("otherWork") ||
                         !unsaved["otherWork"].is_boolean() || unsaved["otherWork"].get<bool>();
  // The interface's own state (the open project, the palette) is not worth a question.
  if (projects.empty() && !otherWork) return finish();
  if (attended_) return ask(projects);
  if (projects.empty()) return finish();
  rescue();
}

void CloseFlow::ask(const std::vector<std::string>& projects) {
  step_ = Step::Asking;
  const UnsavedCloseTexts texts = unsavedCloseTexts(hooks_.language(), projects);
  MessageDialogSpec spec{GTK_MESSAGE_WARNING, texts.message, {{texts.stay, GTK_RESPONSE_CANCEL}, {texts.discard, kDiscard}}};
  if (!projects.empty()) spec.buttons.push_back({texts.save, kSave});
  showDialog(spec, G_CALLBACK(&CloseFlow::onAnswer));
}

void CloseFlow::showDialog(const MessageDialogSpec& spec, GCallback onResponse) {
  dialog_ = buildMessageDialog(window_, spec);
  g_object_add_weak_pointer(G_OBJECT(dialog_), reinterpret_cast<gpointer*>(&dialog_));
  g_signal_connect(dialog_, "response", onResponse, this);
  gtk_window_present(GTK_WINDOW(dialog_));
}

void CloseFlow::closeDialog() {
  if (!dialog_) return;
  GtkWidget* dialog = std::exchange(dialog_, nullptr);
  g_object_remove_weak_pointer(G_OBJECT(dialog), reinterpret_cast<gpointer*>(&dialog_));
  gtk_widget_destroy(dialog);
}

void CloseFlow::onAnswer(GtkDialog*, int response, gpointer data) {
  auto* self = static_cast<CloseFlow*>(data);
  self->closeDialog();
  if (response == kSave) return self->rescue();
  if (response == kDiscard) return self->finish();
  self->stay();
}

void CloseFlow::rescue() {
  step_ = Step::Rescuing;
  armTimeout();
  callPage(view_, cancellable_.get(),
           "return window.__tessarynRescue ? await window.__tessarynRescue.save() : { saved: [], failed: [] };",
           [this](std::optional<std::string> json) { onRescued(std::move(json)); });
}

void CloseFlow::onRescued(std::optional<std::string> json) {
  if (step_ != Step::Rescuing) return;
  disarmTimeout();
  if (!attended_) return finish();
  report(json.value_or("{}"));
}

void CloseFlow::report(const std::string& json) {
  step_ = Step::Reporting;
  auto result = nlohmann::json::parse(json, nullptr, false);
  auto saved = strings(result, "saved"), failed = strings(result, "failed");
  const UiLanguage language = hooks_.language();
  if (!result.is_object())
    failed.push_back(language == UiLanguage::English ? "the page did not answer" : "la page n'a pas répondu");
  // A file that could not be written leaves the window open: closing would lose the change.
  keepOpenAfterReport_ = !failed.empty();
  MessageDialogSpec spec{keepOpenAfterReport_ ? GTK_MESSAGE_ERROR : GTK_MESSAGE_INFO,
                         rescueReport(language, saved, failed),
                         {{buttonLabels(language).ok, GTK_RESPONSE_OK}}};
  showDialog(spec, G_CALLBACK(&CloseFlow::onReportRead));
}

void CloseFlow::onReportRead(GtkDialog*, int, gpointer data) {
  auto* self = static_cast<CloseFlow*>(data);
  self->closeDialog();
  if (self->keepOpenAfterReport_) return self->stay();
  self->finish();
}

void CloseFlow::stay() { step_ = Step::Idle; }

void CloseFlow::finish() {
  disarmTimeout();
  step_ = Step::Idle;
  hooks_.close();
}

void CloseFlow::armTimeout() {
  disarmTimeout();
  timeout_ = g_timeout_add(kPageAnswerMs, &CloseFlow::onTimeout, this);
}

void CloseFlow::disarmTimeout() {
  if (timeout_) g_source_remove(std::exchange(timeout_, 0));
}

gboolean CloseFlow::onTimeout(gpointer data) {
  auto* self = static_cast<CloseFlow*>(data);
  self->timeout_ = 0;
  // The page does not answer: nothing more can be learnt from it.
  if (self->step_ == Step::Rescuing && self->attended_)
    self->report("null");
  else
    self->finish();
  return G_SOURCE_REMOVE;
}

}  // namespace tessaryn::host
