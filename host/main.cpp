// Tessaryn: opens the main window on the interface document.
#include <gtk/gtk.h>
#include <pthread.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <optional>
#include <string>

#include "app_config.h"
#include "host_context.h"
#include "main_window.h"

namespace {

constexpr size_t kContextStackBytes = 8 * 1024 * 1024;
constexpr int kStartFailure = 101;

struct ContextJob {
  std::optional<tessaryn::host::HostContext> context;
  std::string error;
};

void* buildContextThread(void* data) {
  auto* job = static_cast<ContextJob*>(data);
  try {
    job->context.emplace(tessaryn::host::buildContext());
  } catch (const std::exception& e) {
    job->error = e.what();
  }
  return nullptr;
}

[[noreturn]] void fail(const std::string& message) {
  std::fprintf(stderr, "%s\n", message.c_str());
  std::exit(kStartFailure);
}

}  // namespace

int main(int argc, char** argv) {
  // The only switch: lets WebKit's WebDriver control the web view in tests.
  tessaryn::host::WindowOptions options;
  for (int i = 1; i < argc; ++i)
    if (std::strcmp(argv[i], "--automation") == 0) options.automation = true;

  g_set_prgname("tessaryn");
  g_set_application_name(tessaryn::config::kProductName);

  ContextJob job;
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, kContextStackBytes);
  pthread_t thread;
  int created = pthread_create(&thread, &attr, buildContextThread, &job);
  pthread_attr_destroy(&attr);
  if (created != 0) fail("unable to create thread with 8MiB stack");
  pthread_join(thread, nullptr);
  if (!job.context) fail("le contexte de l'application a échoué pendant sa création : " + job.error);

  const std::string launchError = "erreur au lancement de l'application Tessaryn";
  if (!gtk_init_check(&argc, &argv)) fail(launchError + ": l'affichage ne peut pas être ouvert");
  try {
    tessaryn::host::runMainWindow(std::move(*job.context), options);
  } catch (const std::exception& e) {
    fail(launchError + ": " + e.what());
  }
  return 0;
}
