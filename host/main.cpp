// Tessaryn: answers its command line, then runs the app on the workspace.
#include <gtk/gtk.h>
#include <pthread.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <optional>
#include <stdexcept>
#include <string>

#include "app_config.h"
#include "application.h"
#include "command_line.h"
#include "dialog_texts.h"
#include "host_context.h"
#include "kv_store.h"
#include "workspace_lock.h"

namespace {

constexpr size_t kContextStackBytes = 8 * 1024 * 1024;
using tessaryn::host::kExitStartFailure;

// Builds the context (opens the store, prepares the page's copy of it) on a
// thread of its own, while GTK starts on the main one.
class ContextBuild {
 public:
  // The thread receives `this`, so the object must stay at one address; copying is ruled out.
  ContextBuild() = default;
  ContextBuild(const ContextBuild&) = delete;
  ContextBuild& operator=(const ContextBuild&) = delete;
  ~ContextBuild() { join(); }

  // Returns false when no thread could be created; join() then has nothing to wait for.
  bool start() {
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, kContextStackBytes);
    started_ = pthread_create(&thread_, &attr, &ContextBuild::run, this) == 0;
    pthread_attr_destroy(&attr);
    return started_;
  }
  // May be called repeatedly: clearing `started_` keeps the destructor from joining a thread the
  // launch callback has already joined, which would be undefined behaviour.
  void join() {
    if (started_) pthread_join(thread_, nullptr);
    started_ = false;
  }
  // The build thread fills one of these two without a lock, so they are read only after join().
  std::optional<tessaryn::host::HostContext> context;
  std::string error;

 private:
  static void* run(void* data) {
    auto* self = static_cast<ContextBuild*>(data);
    // An exception leaving a thread's start function would end the process, so its text is kept
    // here and thrown again on the thread that runs the launch callback.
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

// std::exit does not destroy main's locals, so ~ContextBuild does not run on this path.
[[noreturn]] void fail(const std::string& message) {
  std::fprintf(stderr, "%s\n", message.c_str());
  std::exit(kExitStartFailure);
}

}  // namespace

int main(int argc, char** argv) {
  // --help and --version answer without a display or a workspace.
  const auto early = tessaryn::host::parseCommandLine({argv + 1, argv + argc});
  // Tested before unknown options, so "--help" with a mistyped option still prints the help; help
  // also wins over version.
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
  // `lock` is a local of main, so it lives until runApplication has returned. Only HeldElsewhere
  // counts as busy; in any other state the start goes on.
  auto lock = tessaryn::host::WorkspaceLock::acquire(workspace / "workspace.lock");
  const bool busy = lock.state() == tessaryn::host::WorkspaceLock::State::HeldElsewhere;
  // Declared after `lock`, hence destroyed before it: the build thread is joined while the lock
  // object still exists.
  ContextBuild build;
  if (!busy && !build.start()) fail("unable to create thread with 8MiB stack");

  if (!gtk_init_check(&argc, &argv)) {
    // Waits for the build to end first, since exiting would otherwise tear down the process's
    // static objects while the thread may still be using the store.
    build.join();
    fail("erreur au lancement de l'application Tessaryn: l'affichage ne peut pas être ouvert");
  }

  // Captures `build` by reference, which holds because runApplication is called while main's
  // locals are alive. Meant for one call: the context is moved out, and a second call would return
  // the emptied one.
  tessaryn::host::Launch launch{options, {}, [&build]() -> tessaryn::host::HostContext {
                                  build.join();
                                  if (!build.context) throw std::runtime_error(build.error);
                                  return std::move(*build.context);
                                }};
  if (busy) launch.busy = tessaryn::host::workspaceBusyMessage(workspace, lock.holder());
  return tessaryn::host::runApplication(argv[0], std::move(launch));
}
