/*
 * Wraps SQLite's default VFS so that file calls under one armed folder can be counted, failed on
 * demand and rolled back. The x* functions receive SQLite's calls, ask the single FaultVfs
 * instance for a verdict, then forward to the real file or VFS. Before a watched write or
 * shrinking truncate, the old bytes are saved as an undo, and a successful sync discards that
 * file's undos. powerCut() replays what is left, so the files fall back to their last synced
 * content. Install and arm before opening connections, because a file is matched against the
 * folder only in xOpen. The instance's state is guarded by one non-recursive mutex, which each
 * method takes for itself.
 */
#include "fault_vfs.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <new>

namespace faults {
namespace {

// Both are filled once by install(); the forwarding functions pass parent rather than the shim, as
// the real VFS expects its own object.
sqlite3_vfs* parent = nullptr;
sqlite3_vfs shim{};

// SQLite allocates szOsFile bytes per file: ours, then the default VFS's own.
struct ShimFile {
  // Must stay the first member: SQLite holds only a sqlite3_file pointer, and shimOf() casts it
  // back to the whole struct.
  sqlite3_file base;
  std::string* path;  // null for a file nobody watches (temporary, or elsewhere)
  // Points into the same allocation, kHead bytes after this struct, so it is closed but never
  // freed.
  sqlite3_file* real;
};
// Rounds the header up to a multiple of 16 so the real file behind it stays aligned: with 8-byte
// pointers the struct takes 24 bytes, and (24 + 15) & ~15 gives 32.
constexpr size_t kHead = (sizeof(ShimFile) + 15) & ~size_t{15};

ShimFile* shimOf(sqlite3_file* f) { return reinterpret_cast<ShimFile*>(f); }
sqlite3_file* realOf(sqlite3_file* f) { return shimOf(f)->real; }
FaultVfs& vfs() { return FaultVfs::install(); }

// Unwatched files skip the check entirely, so they neither fail nor add to the counts.
int checked(sqlite3_file* f, Step step) {
  auto* s = shimOf(f);
  return s->path ? vfs().check(*s->path, step) : SQLITE_OK;
}

int xClose(sqlite3_file* f) {
  auto* s = shimOf(f);
  int rc = s->real->pMethods ? s->real->pMethods->xClose(s->real) : SQLITE_OK;
  delete s->path;
  s->path = nullptr;
  return rc;
}

int xRead(sqlite3_file* f, void* buf, int amt, sqlite3_int64 off) {
  if (int rc = checked(f, Step::read)) return rc;
  return realOf(f)->pMethods->xRead(realOf(f), buf, amt, off);
}

sqlite3_int64 sizeOf(sqlite3_file* real) {
  sqlite3_int64 size = 0;
  real->pMethods->xFileSize(real, &size);
  return size;
}

int xWrite(sqlite3_file* f, const void* buf, int amt, sqlite3_int64 off) {
  if (int rc = checked(f, Step::write)) return rc;
  auto* s = shimOf(f);
  if (s->path) {
    // The old content has to be read before the write replaces it. For a 4096-byte write at the
    // end of a 4096-byte file, the read finds nothing, the bytes stay zero, and the saved size of
    // 4096 is what later cuts the addition off.
    FaultVfs::Undo undo{off, std::string(static_cast<size_t>(amt), '\0'), sizeOf(s->real)};
    s->real->pMethods->xRead(s->real, undo.bytes.data(), amt, off);  // a short read leaves zeros
    vfs().remember(*s->path, std::move(undo));
  }
  return s->real->pMethods->xWrite(s->real, buf, amt, off);
}

int xTruncate(sqlite3_file* f, sqlite3_int64 size) {
  if (int rc = checked(f, Step::truncate)) return rc;
  auto* s = shimOf(f);
  if (s->path) {
    auto old = sizeOf(s->real);
    // Only shrinking loses bytes. Going from 8192 to 4096 saves the 4096 bytes from offset 4096
    // on, together with the old size.
    if (old > size) {
      FaultVfs::Undo undo{size, std::string(static_cast<size_t>(old - size), '\0'), old};
      s->real->pMethods->xRead(s->real, undo.bytes.data(), static_cast<int>(undo.bytes.size()), size);
      vfs().remember(*s->path, std::move(undo));
    }
  }
  return s->real->pMethods->xTruncate(s->real, size);
}

int xSync(sqlite3_file* f, int flags) {
  if (int rc = checked(f, Step::sync)) return rc;
  int rc = realOf(f)->pMethods->xSync(realOf(f), flags);
  // After a failed sync the undos are kept, so those writes still count as lost in a power cut.
  if (rc == SQLITE_OK && shimOf(f)->path) vfs().synced(*shimOf(f)->path);
  return rc;
}

int xFileSize(sqlite3_file* f, sqlite3_int64* size) {
  // Not a Step, so it is never counted or chosen as the Nth call; it fails only once the power is
  // cut.
  if (shimOf(f)->path && vfs().cut()) return SQLITE_IOERR_FSTAT;
  return realOf(f)->pMethods->xFileSize(realOf(f), size);
}

int xLock(sqlite3_file* f, int level) {
  if (int rc = checked(f, Step::lock)) return rc;
  return realOf(f)->pMethods->xLock(realOf(f), level);
}
// Unlocking bypasses the check, so locks can still be released after a fault or a cut.
int xUnlock(sqlite3_file* f, int level) { return realOf(f)->pMethods->xUnlock(realOf(f), level); }
int xCheckReservedLock(sqlite3_file* f, int* out) { return realOf(f)->pMethods->xCheckReservedLock(realOf(f), out); }
int xFileControl(sqlite3_file* f, int op, void* arg) { return realOf(f)->pMethods->xFileControl(realOf(f), op, arg); }
int xSectorSize(sqlite3_file* f) { return realOf(f)->pMethods->xSectorSize(realOf(f)); }
int xDeviceCharacteristics(sqlite3_file* f) { return realOf(f)->pMethods->xDeviceCharacteristics(realOf(f)); }

int xShmMap(sqlite3_file* f, int region, int size, int extend, void volatile** out) {
  if (shimOf(f)->path && vfs().cut()) return SQLITE_IOERR_SHMMAP;
  return realOf(f)->pMethods->xShmMap(realOf(f), region, size, extend, out);
}
// The write-ahead log takes its locks here: a lock asked for counts as one.
int xShmLock(sqlite3_file* f, int offset, int n, int flags) {
  if (!(flags & SQLITE_SHM_UNLOCK))
    if (int rc = checked(f, Step::lock)) return rc;
  return realOf(f)->pMethods->xShmLock(realOf(f), offset, n, flags);
}
void xShmBarrier(sqlite3_file* f) { realOf(f)->pMethods->xShmBarrier(realOf(f)); }
int xShmUnmap(sqlite3_file* f, int deleteFlag) { return realOf(f)->pMethods->xShmUnmap(realOf(f), deleteFlag); }

// Version 2: no memory-mapped reads, so every read goes through xRead.
const sqlite3_io_methods kMethods = {
    2,           xClose,      xRead,    xWrite,       xTruncate,   xSync,     xFileSize,
    xLock,       xUnlock,     xCheckReservedLock,     xFileControl, xSectorSize, xDeviceCharacteristics,
    xShmMap,     xShmLock,    xShmBarrier, xShmUnmap, nullptr,     nullptr,
};

int xOpen(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* f, int flags, int* outFlags) {
  auto* s = shimOf(f);
  s->path = nullptr;
  s->real = reinterpret_cast<sqlite3_file*>(reinterpret_cast<char*>(f) + kHead);
  // Cleared first so that, after a failed open, a non-null value shows that the real VFS set its
  // methods and needs its xClose.
  s->real->pMethods = nullptr;
  f->pMethods = nullptr;
  bool watched = name && vfs().watched(name);
  if (watched && vfs().cut()) return SQLITE_CANTOPEN;
  int rc = parent->xOpen(parent, name, s->real, flags, outFlags);
  if (rc != SQLITE_OK) {
    // SQLite calls xClose only when the outer pMethods is set; it is still null here, so the shim
    // has to close the real file itself.
    if (s->real->pMethods) s->real->pMethods->xClose(s->real);
    return rc;
  }
  if (watched) s->path = new std::string(name);
  f->pMethods = &kMethods;
  return SQLITE_OK;
}

int xDelete(sqlite3_vfs*, const char* name, int syncDir) {
  if (name && vfs().watched(name)) {
    if (vfs().cut()) return SQLITE_IOERR_DELETE;
    // Without this, undos of the deleted file could be replayed onto a new file created under the
    // same name.
    vfs().synced(name);  // what was not synced of it is gone with it
  }
  return parent->xDelete(parent, name, syncDir);
}

int xAccess(sqlite3_vfs*, const char* name, int flags, int* out) { return parent->xAccess(parent, name, flags, out); }
int xFullPathname(sqlite3_vfs*, const char* name, int n, char* out) { return parent->xFullPathname(parent, name, n, out); }
void* xDlOpen(sqlite3_vfs*, const char* name) { return parent->xDlOpen(parent, name); }
void xDlError(sqlite3_vfs*, int n, char* out) { parent->xDlError(parent, n, out); }
void (*xDlSym(sqlite3_vfs*, void* h, const char* sym))(void) { return parent->xDlSym(parent, h, sym); }
void xDlClose(sqlite3_vfs*, void* h) { parent->xDlClose(parent, h); }
int xRandomness(sqlite3_vfs*, int n, char* out) { return parent->xRandomness(parent, n, out); }
int xSleep(sqlite3_vfs*, int us) { return parent->xSleep(parent, us); }
int xCurrentTime(sqlite3_vfs*, double* out) { return parent->xCurrentTime(parent, out); }
int xGetLastError(sqlite3_vfs*, int n, char* out) { return parent->xGetLastError(parent, n, out); }
int xCurrentTimeInt64(sqlite3_vfs*, sqlite3_int64* out) { return parent->xCurrentTimeInt64(parent, out); }

// Full and busy give the same code for every step; only an I/O error is refined by the step that
// failed.
int codeFor(Step step, Error error) {
  if (error == Error::full) return SQLITE_FULL;
  if (error == Error::busy) return SQLITE_BUSY;
  switch (step) {
    case Step::read: return SQLITE_IOERR_READ;
    case Step::write: return SQLITE_IOERR_WRITE;
    case Step::sync: return SQLITE_IOERR_FSYNC;
    case Step::truncate: return SQLITE_IOERR_TRUNCATE;
    case Step::lock: return SQLITE_IOERR_LOCK;
  }
  return SQLITE_IOERR;
}

}  // namespace

const char* name(Step step) {
  switch (step) {
    case Step::read: return "read";
    case Step::write: return "write";
    case Step::sync: return "sync";
    case Step::truncate: return "truncate";
    case Step::lock: return "lock";
  }
  return "?";
}

const char* name(Error error) {
  switch (error) {
    case Error::io: return "I/O error";
    case Error::full: return "disk full";
    case Error::busy: return "busy";
  }
  return "?";
}

FaultVfs& FaultVfs::install() {
  static FaultVfs* instance = [] {
    // Must come before the registration below, after which the default VFS is the shim itself and
    // forwarding would recurse.
    parent = sqlite3_vfs_find(nullptr);
    // Copying keeps the parent's other settings, such as its path length limit.
    shim = *parent;
    // Capped at 2, the version that adds xCurrentTimeInt64; the system call hooks of version 3 are
    // not offered.
    shim.iVersion = std::min(parent->iVersion, 2);
    shim.szOsFile = static_cast<int>(kHead) + parent->szOsFile;
    shim.zName = "faults";
    shim.pAppData = nullptr;
    shim.xOpen = xOpen;
    shim.xDelete = xDelete;
    shim.xAccess = xAccess;
    shim.xFullPathname = xFullPathname;
    shim.xDlOpen = xDlOpen;
    shim.xDlError = xDlError;
    shim.xDlSym = xDlSym;
    shim.xDlClose = xDlClose;
    shim.xRandomness = xRandomness;
    shim.xSleep = xSleep;
    shim.xCurrentTime = xCurrentTime;
    shim.xGetLastError = xGetLastError;
    shim.xCurrentTimeInt64 = xCurrentTimeInt64;
    sqlite3_vfs_register(&shim, 1);
    return new FaultVfs();
  }();
  return *instance;
}

void FaultVfs::arm(const std::filesystem::path& folder, Fault fault) {
  std::lock_guard lock(mutex_);
  // The closing slash keeps a sibling out: "/tmp/a/" does not match "/tmp/ab/x.db". Pass the
  // folder without a trailing slash of its own.
  folder_ = std::filesystem::absolute(folder).string() + "/";
  armed_ = true;
  fault_ = fault;
  failing_ = fired_ = cut_ = false;
  calls_.clear();
  unsynced_.clear();
}

// Counting starts at 1, so an nth of 0 never matches and nothing fails.
void FaultVfs::count(const std::filesystem::path& folder) { arm(folder, Fault{Step::read, 0}); }

bool FaultVfs::disarm() {
  std::lock_guard lock(mutex_);
  // The counts and fired_ survive until the next arm(), so calls() can still be read afterwards.
  armed_ = failing_ = cut_ = false;
  unsynced_.clear();
  return fired_;
}

void FaultVfs::relieve() {
  std::lock_guard lock(mutex_);
  failing_ = false;
  fault_.persistent = false;
  // No later call can equal 0, so the fault cannot fire again while counting continues.
  fault_.nth = 0;
}

long FaultVfs::calls(Step step) const {
  std::lock_guard lock(mutex_);
  auto it = calls_.find(step);
  return it == calls_.end() ? 0 : it->second;
}

bool FaultVfs::watched(const std::string& path) const {
  std::lock_guard lock(mutex_);
  return armed_ && path.starts_with(folder_);
}

bool FaultVfs::cut() const {
  std::lock_guard lock(mutex_);
  return cut_;
}

int FaultVfs::check(const std::string& path, Step step) {
  std::lock_guard lock(mutex_);
  if (!armed_ || !path.starts_with(folder_)) return SQLITE_OK;
  // Calls refused after the cut are not counted.
  if (cut_) return SQLITE_IOERR;
  long n = ++calls_[step];
  if (step != fault_.step) return SQLITE_OK;
  // With nth = 3, call 3 fires; if the fault is persistent, failing_ then makes call 4 fail as
  // well, otherwise call 4 passes.
  if (n == fault_.nth || (failing_ && n > fault_.nth)) {
    fired_ = true;
    failing_ = fault_.persistent;
    cut_ = fault_.powerCut;
    return cut_ ? SQLITE_IOERR : codeFor(step, fault_.error);
  }
  return SQLITE_OK;
}

void FaultVfs::remember(const std::string& path, Undo undo) {
  std::lock_guard lock(mutex_);
  unsynced_[path].push_back(std::move(undo));
}

void FaultVfs::synced(const std::string& path) {
  std::lock_guard lock(mutex_);
  unsynced_.erase(path);
}

void FaultVfs::powerCut() {
  std::map<std::string, std::vector<Undo>> lost;
  std::string folder;
  {
    std::lock_guard lock(mutex_);
    // Takes the undos out under the lock and does the file work after releasing it; disarm() at
    // the end locks the same mutex.
    lost.swap(unsynced_);
    folder = folder_;
  }
  for (auto& [path, undos] : lost) {
    int fd = ::open(path.c_str(), O_RDWR);
    if (fd < 0) continue;
    // Newest first: if a block went from A to B to C, the undos hold A then B, and replaying B
    // before A ends on A.
    for (auto it = undos.rbegin(); it != undos.rend(); ++it) {
      if (::pwrite(fd, it->bytes.data(), it->bytes.size(), it->offset) < 0) break;
      // Comes after the write, which may itself extend the file; this restores the size from
      // before the undone call.
      if (::ftruncate(fd, it->size) != 0) break;
    }
    ::close(fd);
  }
  std::error_code ec;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder, ec))
    if (entry.path().string().ends_with("-shm")) std::filesystem::remove(entry.path(), ec);
  disarm();
}

}  // namespace faults
