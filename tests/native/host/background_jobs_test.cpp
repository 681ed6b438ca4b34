/*
 * Checks how BackgroundJobs moves work between threads: a job given to run executes on a worker
 * and returns a function, which the main loop then runs. Tests that await that function pump the
 * default main context themselves through iterateUntil, since no loop is running here. Tests that
 * need only the end of a job call finish, which waits up to a limit and makes cancelled() true for
 * jobs given afterwards.
 */
#include "background_jobs.h"

#include <gtest/gtest.h>
#include <glib.h>

#include <atomic>
#include <future>
#include <string>
#include <thread>
#include <vector>

using namespace tessaryn;
using namespace std::chrono_literals;

namespace {

// Runs the calling thread's main context until `done` holds (or a few seconds pass).
template <typename Done>
bool iterateUntil(Done done) {
  const auto end = std::chrono::steady_clock::now() + 5s;
  while (!done() && std::chrono::steady_clock::now() < end) g_main_context_iteration(nullptr, FALSE);
  return done();
}

}  // namespace

TEST(BackgroundJobs, WorkRunsOnAWorkerAndItsCompletionOnTheMainLoop) {
  host::BackgroundJobs jobs;
  const auto main = std::this_thread::get_id();
  std::thread::id worker, completed;
  bool done = false;
  jobs.run([&](const host::Cancelled& cancelled) {
    EXPECT_FALSE(cancelled());
    worker = std::this_thread::get_id();
    return std::function<void()>([&] {
      completed = std::this_thread::get_id();
      done = true;
    });
  });
  ASSERT_TRUE(iterateUntil([&] { return done; }));
  EXPECT_NE(worker, main);
  EXPECT_EQ(completed, main);
}

TEST(BackgroundJobs, ClosingWaitsForWorkUnderWayAndCancelsWhatComesAfter) {
  host::BackgroundJobs jobs;
  std::promise<void> started, release;
  auto released = release.get_future().share();
  std::atomic<bool> finished{false};
  jobs.run([&, released](const host::Cancelled&) {
    started.set_value();
    released.wait();
    finished = true;
    return std::function<void()>();
  });
  // Waiting here makes sure that finish meets a job already begun, not one still queued.
  started.get_future().wait();
  // Still running: the wait gives up at its limit, and says so.
  EXPECT_FALSE(jobs.finish(50ms));
  std::thread later([&] {
    std::this_thread::sleep_for(50ms);
    release.set_value();
  });
  EXPECT_TRUE(jobs.finish(5s));
  EXPECT_TRUE(finished);
  later.join();

  // -1 stands for a job that never ran, so the last check also proves that a job given after
  // closing is still called, with cancelled() true.
  std::atomic<int> sawCancelled{-1};
  jobs.run([&](const host::Cancelled& cancelled) {
    sawCancelled = cancelled() ? 1 : 0;
    return std::function<void()>();
  });
  EXPECT_TRUE(jobs.finish(5s));
  EXPECT_EQ(sawCancelled, 1);
}

TEST(BackgroundJobs, AJobThatThrowsEndsWithoutACompletion) {
  host::BackgroundJobs jobs;
  jobs.run([](const host::Cancelled&) -> std::function<void()> { throw std::runtime_error("boom"); });
  EXPECT_TRUE(jobs.finish(5s));
}

TEST(BackgroundJobs, TheAppIsHeldFromTheStartOfAJobUntilItsCompletionHasRun) {
  std::vector<std::string> events;
  host::BackgroundJobs jobs([&] {
    events.push_back("hold");
    return std::function<void()>([&] { events.push_back("release"); });
  });
  jobs.run([&](const host::Cancelled&) { return std::function<void()>([&] { events.push_back("completion"); }); });
  // run has already called the hold function when it returns, while the completion needs the main
  // context, which has not been iterated yet. events has no lock, so the job body on the worker
  // must not touch it.
  EXPECT_EQ(events, std::vector<std::string>{"hold"});
  ASSERT_TRUE(iterateUntil([&] { return events.size() == 3; }));
  EXPECT_EQ(events, (std::vector<std::string>{"hold", "completion", "release"}));
}
