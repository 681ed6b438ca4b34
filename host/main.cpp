// Tessaryn: opens the main window on the interface document.
#include <gtk/gtk.h>
#include <pthread.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <optional>
#include <string>

#include "app_config.h"
#include "command_line.h"
#include "dialog_texts.h"
#include "host_context.h"
#include "kv_store.h"
#include "main_window.h"
#include "message_dialogs.h"
#include "workspace_lock.h"

namespace {

constexpr size_t kContextStackBytes = 8 * 1024 * 1024;
using tessaryn::host::kExitStartFailure;

// Builds the context (opens the store, prepares the page's copy of it) on a
// thread of its own, while GTK starts on the main one.
class ContextBuild {
 public:
  ContextBuild() = default;
  ContextBuild(const ContextBuild&) = delete;
  ContextBuild& operator=(const ContextBuild&) = delete;
  ~ContextBuild() { join(); }

  bool start() {
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, kContextStackBytes);
    started_ = pthread_create(&thread_, &attr, &ContextBuild::run, this) == 0;
    pthread_attr_destroy(&attr);
    return started_;
  }
  void join() {
    if (started_) pthread_join(thread_, nullptr);
    started_ = false;
  }
  std::optional<tessaryn::host::HostContext> context;
  std::string error;

 private:
  static void* run(void* data) {
    auto* self = static_cast<ContextBuild*>(data);
    try {
      self->context.emplace(tessaryn::host::buildContext());
    } catch (const std::exception& e) {
      self->error = e.what();
    }
    return nullptr;
  }
  pthread_t thread_{};
  bool started_ = false;
};

[[noreturn]] void fail(const std::string& message) {
  std::fprintf(stderr, "%s\n", message.c_str());
  std::exit(kExitStartFailure);
}

// One app per desktop session: a second start hands over to the first, which
// raises its window. Under automation each test runs an app of its own on its
// own workspace, beside any the user has open: no single-instance name there.
using Application = std::unique_ptr<GtkApplication, decltype(&g_object_unref)>;

Application registerApplication(bool automation) {
  Application app(gtk_application_new(tessaryn::config::kIdentifier,
                                      automation ? G_APPLICATION_NON_UNIQUE : G_APPLICATION_DEFAULT_FLAGS),
                  g_object_unref);
  GError* error = nullptr;
  // Without a session bus the app runs on its own; the workspace lock still guards the data.
  if (!g_application_register(G_APPLICATION(app.get()), nullptr, &error)) {
    std::fprintf(stderr, "Tessaryn : application non enregistrée (%s)\n", error ? error->message : "?");
    g_clear_error(&error);
  }
  return app;
}

}  // namespace

int main(int argc, char** argv) {
  // --help and --version answer without a display or a workspace.
  const auto early = tessaryn::host::parseCommandLine({argv + 1, argv + argc});
  if (early.help || early.version) {
    const auto language = tessaryn::host::terminalLanguage();
    if (early.help) {
      const char* downloads = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD);
      const std::string home = g_get_home_dir();
      std::fputs(tessaryn::host::helpText(language, {tessaryn::store::defaultPath().parent_path().string(),
                                                      std::string(g_get_user_config_dir()) + "/tessaryn",
                                                      downloads ? downloads : home + "/Downloads"})
                     .c_str(),
                 stdout);
    } else {
      std::fputs(tessaryn::host::versionText().c_str(), stdout);
    }
    return tessaryn::host::kExitOk;
  }
  if (!early.unknown.empty()) {
    std::fputs(tessaryn::host::unknownOptionText(tessaryn::host::terminalLanguage(), early.unknown.front()).c_str(),
               stderr);
    return tessaryn::host::kExitUsage;
  }
  tessaryn::host::WindowOptions options;
  options.automation = early.automation;

  g_set_prgname("tessaryn");
  g_set_application_name(tessaryn::config::kProductName);

  // Another copy with this workspace open (another login, another build)
  // opens nothing. Ours, the store opens while GTK starts.
  const auto workspace = tessaryn::store::defaultPath().parent_path();
  auto lock = tessaryn::host::WorkspaceLock::acquire(workspace / "workspace.lock");
  const bool busy = lock.state() == tessaryn::host::WorkspaceLock::State::HeldElsewhere;
  ContextBuild build;
  if (!busy && !build.start()) fail("unable to create thread with 8MiB stack");

  const std::string launchError = "erreur au lancement de l'application Tessaryn";
  if (!gtk_init_check(&argc, &argv)) {
    build.join();
    fail(launchError + ": l'affichage ne peut pas être ouvert");
  }

  Application app = registerApplication(options.automation);
  if (g_application_get_is_remote(G_APPLICATION(app.get()))) {
    build.join();
    char* self[] = {argv[0], nullptr};
    return g_application_run(G_APPLICATION(app.get()), 1, self);  // activates the first copy
  }

  if (busy) {
    const std::string message = tessaryn::host::workspaceBusyMessage(workspace, lock.holder());
    std::fprintf(stderr, "%s\n", message.c_str());
    tessaryn::host::runMessageDialog(nullptr, {GTK_MESSAGE_WARNING, message, {{"OK", GTK_RESPONSE_OK}}});
    return tessaryn::host::kExitWorkspaceBusy;
  }

  build.join();
  if (!build.context) fail("le contexte de l'application a échoué pendant sa création : " + build.error);

  try {
    tessaryn::host::runMainWindow(app.get(), std::move(*build.context), options);
  } catch (const std::exception& e) {
    fail(launchError + ": " + e.what());
  }
  return 0;
}
