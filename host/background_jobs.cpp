#include "background_jobs.h"

#include <gio/gio.h>

#include <utility>

namespace tessaryn::host {

// One job as its task holds it.
struct BackgroundJobs::Running {
  Running(Job work, std::function<void()> letGo, std::shared_ptr<Count> jobs, GCancellable* closing)
      : job(std::move(work)),
        release(std::move(letGo)),
        count(std::move(jobs)),
        cancellable(G_CANCELLABLE(g_object_ref(closing))) {}
  ~Running() { g_object_unref(cancellable); }
  Running(const Running&) = delete;
  Running& operator=(const Running&) = delete;

  Job job;
  std::function<void()> completion;
  std::function<void()> release;  // main loop only
  std::shared_ptr<Count> count;
  GCancellable* cancellable;
};

namespace {

void onCompleted(GObject*, GAsyncResult* result, gpointer) {
  auto* running = static_cast<BackgroundJobs::Running*>(g_task_get_task_data(G_TASK(result)));
  // Moved out: the reply it holds belongs to the main loop, and goes with it here.
  auto completion = std::move(running->completion);
  running->completion = nullptr;
  if (completion) completion();
  if (auto release = std::exchange(running->release, nullptr)) release();
}

void work(GTask* task, gpointer, gpointer data, GCancellable*) {
  auto* running = static_cast<BackgroundJobs::Running*>(data);
  GCancellable* cancellable = running->cancellable;
  try {
    running->completion = running->job([cancellable] { return g_cancellable_is_cancelled(cancellable) != FALSE; });
  } catch (...) {
    running->completion = nullptr;  // jobs word their own errors; this one could not
  }
  running->job = nullptr;  // its input (a whole book) is let go here, not on the main loop
  {
    std::lock_guard lock(running->count->mutex);
    --running->count->running;
  }
  running->count->done.notify_all();
  g_task_return_boolean(task, TRUE);
}

}  // namespace

BackgroundJobs::BackgroundJobs(Hold hold)
    : hold_(std::move(hold)),
      count_(std::make_shared<Count>()), cancellable_(g_cancellable_new(), [](void* p) { g_object_unref(p); }) {}

BackgroundJobs::~BackgroundJobs() { g_cancellable_cancel(cancellable_.get()); }

void BackgroundJobs::run(Job job) {
  {
    std::lock_guard lock(count_->mutex);
    ++count_->running;
  }
  GTask* task = g_task_new(nullptr, nullptr, &onCompleted, nullptr);
  g_task_set_task_data(task, new Running(std::move(job), hold_ ? hold_() : nullptr, count_, cancellable_.get()),
                       [](gpointer p) { delete static_cast<Running*>(p); });
  g_task_run_in_thread(task, &work);
  g_object_unref(task);
}

bool BackgroundJobs::finish(std::chrono::milliseconds limit) {
  g_cancellable_cancel(cancellable_.get());
  std::unique_lock lock(count_->mutex);
  return count_->done.wait_for(lock, limit, [this] { return count_->running == 0; });
}

}  // namespace tessaryn::host
