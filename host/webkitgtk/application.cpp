#include "application.h"

#include <gtk/gtk.h>

#include <cstdio>
#include <exception>
#include <memory>
#include <utility>

#include "app_config.h"
#include "app_services.h"
#include "command_line.h"
#include "main_loop.h"
#include "message_dialogs.h"

namespace tessaryn::host {
namespace {

const char* const kLaunchError = "erreur au lancement de l'application Tessaryn";
// How long the app stays up after its window for long work under way (a
// book of a few hundred thousand words takes a second or two).
constexpr guint kLongWorkLimitSeconds = 20;

class Application {
 public:
  explicit Application(Launch launch) : launch_(std::move(launch)) {
    // One app per desktop session. Under automation each test runs an app of
    // its own on its own workspace, beside any the user has open.
    app_.reset(gtk_application_new(config::kIdentifier, launch_.window.automation ? G_APPLICATION_NON_UNIQUE
                                                                                  : G_APPLICATION_DEFAULT_FLAGS));
    g_signal_connect(app_.get(), "startup", G_CALLBACK(&Application::onStartup), this);
    g_signal_connect(app_.get(), "activate", G_CALLBACK(&Application::onActivate), this);
    g_signal_connect(app_.get(), "shutdown", G_CALLBACK(&Application::onShutdown), this);
    g_signal_connect(app_.get(), "window-removed", G_CALLBACK(&Application::onWindowRemoved), this);
  }

  int run(const char* program) {
    registerOnBus();
    // Our own options are read already: GApplication is handed none.
    char* argv[] = {const_cast<char*>(program), nullptr};
    const int status = g_application_run(G_APPLICATION(app_.get()), 1, argv);
    return g_application_get_is_remote(G_APPLICATION(app_.get())) ? status : status_;
  }

 private:
  // Without a session bus the app runs on its own; the workspace lock still
  // guards the data.
  void registerOnBus() {
    GError* error = nullptr;
    if (g_application_register(G_APPLICATION(app_.get()), nullptr, &error)) return;
    std::fprintf(stderr, "Tessaryn : application non enregistrée (%s)\n", error ? error->message : "?");
    g_clear_error(&error);
    g_application_set_application_id(G_APPLICATION(app_.get()), nullptr);
  }

  static void onStartup(GApplication*, gpointer data) { static_cast<Application*>(data)->startup(); }
  static void onActivate(GApplication*, gpointer data) { static_cast<Application*>(data)->activate(); }
  static void onShutdown(GApplication*, gpointer data) { static_cast<Application*>(data)->shutdown(); }
  // Long work under way holds the app; past a limit it ends regardless.
  static void onWindowRemoved(GtkApplication* app, GtkWindow*, gpointer) {
    if (gtk_application_get_windows(app)) return;
    g_timeout_add_seconds(
        kLongWorkLimitSeconds,
        [](gpointer data) -> gboolean {
          g_application_quit(G_APPLICATION(data));
          return G_SOURCE_REMOVE;
        },
        app);
  }

  // Another copy with this workspace open (another login, another build)
  // opens nothing and says why.
  void startup() {
    if (!launch_.busy.empty()) {
      std::fprintf(stderr, "%s\n", launch_.busy.c_str());
      runMessageDialog(nullptr, {GTK_MESSAGE_WARNING, launch_.busy, {{"OK", GTK_RESPONSE_OK}}});
      status_ = kExitWorkspaceBusy;
      return;
    }
    try {
      services_ = std::make_unique<AppServices>(launch_.context(), postToMainLoop, [app = app_.get()] {
        g_application_hold(G_APPLICATION(app));
        return std::function<void()>([app] { g_application_release(G_APPLICATION(app)); });
      });
    } catch (const std::exception& e) {
      fail(std::string("le contexte de l'application a échoué pendant sa création : ") + e.what());
    }
  }

  void activate() {
    if (!services_) return;  // nothing opened: the app ends at once
    if (window_) return window_->present();
    try {
      window_ = openMainWindow(app_.get(), *services_, launch_.window);
    } catch (const std::exception& e) {
      fail(std::string(kLaunchError) + ": " + e.what());
    }
  }

  // The window is gone; the services finish what the page handed them.
  void shutdown() {
    window_.reset();
    if (services_) services_->shutdown();
    services_.reset();
  }

  [[noreturn]] static void fail(const std::string& message) {
    std::fprintf(stderr, "%s\n", message.c_str());
    std::exit(kExitStartFailure);
  }

  Launch launch_;
  std::unique_ptr<GtkApplication, decltype(&g_object_unref)> app_{nullptr, g_object_unref};
  std::unique_ptr<AppServices> services_;
  std::unique_ptr<AppWindow> window_;
  int status_ = kExitOk;
};

}  // namespace

int runApplication(const char* program, Launch launch) {
  Application application(std::move(launch));
  return application.run(program);
}

}  // namespace tessaryn::host
