#include "workspace_lock.h"

#include <gtest/gtest.h>
#include <glib.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

using tessaryn::host::WorkspaceLock;
using State = WorkspaceLock::State;

namespace {

struct TempDir {
  std::filesystem::path path;
  TempDir() {
    char pattern[] = "/tmp/tessaryn-lock-XXXXXX";
    path = mkdtemp(pattern);
  }
  ~TempDir() { std::filesystem::remove_all(path); }
};

}  // namespace

TEST(WorkspaceLock, OneHolderAtATimeAndTheOthersLearnWho) {
  TempDir dir;
  const auto file = dir.path / "atelier" / "workspace.lock";  // the folder does not exist yet
  {
    auto first = WorkspaceLock::acquire(file);
    ASSERT_EQ(first.state(), State::Held);
    // Another opening of the file, as another process would have.
    auto second = WorkspaceLock::acquire(file);
    EXPECT_EQ(second.state(), State::HeldElsewhere);
    EXPECT_EQ(second.holder(), static_cast<long>(getpid()));
    auto moved = std::move(first);  // still held by whoever owns it
    EXPECT_EQ(WorkspaceLock::acquire(file).state(), State::HeldElsewhere);
  }
  EXPECT_EQ(WorkspaceLock::acquire(file).state(), State::Held) << "released with its owner";
}

TEST(WorkspaceLock, AnotherProcessHoldsItUntilItEnds) {
  TempDir dir;
  const auto file = dir.path / "workspace.lock";
  int ready[2], release[2];
  ASSERT_EQ(pipe(ready), 0);
  ASSERT_EQ(pipe(release), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    auto lock = WorkspaceLock::acquire(file);
    char c = lock.state() == State::Held ? 'y' : 'n';
    (void)!write(ready[1], &c, 1);
    (void)!read(release[0], &c, 1);
    _exit(0);
  }
  char c = 0;
  ASSERT_EQ(read(ready[0], &c, 1), 1);
  ASSERT_EQ(c, 'y');
  auto mine = WorkspaceLock::acquire(file);
  EXPECT_EQ(mine.state(), State::HeldElsewhere);
  EXPECT_EQ(mine.holder(), static_cast<long>(child));
  (void)!write(release[1], "x", 1);
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_EQ(WorkspaceLock::acquire(file).state(), State::Held);
  for (int fd : {ready[0], ready[1], release[0], release[1]}) close(fd);
}

TEST(WorkspaceLock, AProgramTheAppStartsDoesNotKeepTheWorkspace) {
  TempDir dir;
  const auto file = dir.path / "workspace.lock";
  GPid child = 0;
  {
    auto lock = WorkspaceLock::acquire(file);
    ASSERT_EQ(lock.state(), State::Held);
    // As when a link is handed to the browser: the browser outlives the app.
    const char* argv[] = {"sleep", "30", nullptr};
    ASSERT_TRUE(g_spawn_async(nullptr, const_cast<char**>(argv), nullptr,
                              static_cast<GSpawnFlags>(G_SPAWN_SEARCH_PATH | G_SPAWN_DO_NOT_REAP_CHILD), nullptr,
                              nullptr, &child, nullptr));
  }
  EXPECT_EQ(WorkspaceLock::acquire(file).state(), State::Held);
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
}

TEST(WorkspaceLock, NoPlaceForTheLockFileIsNotABusyWorkspace) {
  TempDir dir;
  std::ofstream(dir.path / "fichier") << "x";  // a file where the folder should be
  auto lock = WorkspaceLock::acquire(dir.path / "fichier" / "workspace.lock");
  EXPECT_EQ(lock.state(), State::Unavailable);
  EXPECT_FALSE(lock.holder());
}

// Two copies started at once: the one that finds the lock taken still
// learns who holds it, though the holder writes its number a moment later.
TEST(WorkspaceLock, AHolderThatWritesItsNumberLateIsStillNamed) {
  TempDir dir;
  const auto file = dir.path / "workspace.lock";
  int fd = open(file.c_str(), O_RDWR | O_CREAT, 0600);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(flock(fd, LOCK_EX | LOCK_NB), 0);  // locked, nothing written yet
  std::thread late([fd] {
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    const std::string pid = std::to_string(static_cast<long>(getpid())) + "\n";
    (void)!pwrite(fd, pid.data(), pid.size(), 0);
  });
  auto second = WorkspaceLock::acquire(file);
  late.join();
  EXPECT_EQ(second.state(), State::HeldElsewhere);
  EXPECT_EQ(second.holder(), static_cast<long>(getpid()));
  close(fd);
}

// Removing the lock file while an app runs must not let a second one in:
// the folder itself stays locked, and it cannot be unlinked from under the app.
TEST(WorkspaceLock, RemovingTheLockFileDoesNotFreeTheWorkspace) {
  TempDir dir;
  const auto file = dir.path / "atelier" / "workspace.lock";
  auto first = WorkspaceLock::acquire(file);
  ASSERT_EQ(first.state(), State::Held);
  ASSERT_TRUE(std::filesystem::remove(file));
  auto second = WorkspaceLock::acquire(file);
  EXPECT_EQ(second.state(), State::HeldElsewhere);
  EXPECT_FALSE(second.holder()) << "the number went with the removed file";
  // The folder's lock alone keeps a third copy out too.
  EXPECT_EQ(WorkspaceLock::acquire(file).state(), State::HeldElsewhere);
  first = WorkspaceLock::acquire(dir.path / "ailleurs" / "workspace.lock");  // lets the first go
  EXPECT_EQ(WorkspaceLock::acquire(file).state(), State::Held);
}
