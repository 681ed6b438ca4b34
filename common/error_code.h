// The one error shape of the native side: a code from one list plus a
// detail (a path, a name, a number; never a sentence), and at most one
// cause. The page turns codes into the author's language; nothing else does.
// Header-only and free of other libraries, so store, publishing, backups
// and the host all use it.
#pragma once

#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <variant>

namespace tessaryn {

// Every code the page has a text for (ui/toolkit/error-texts.js; a test
// checks that the two lists agree). Append; the names travel to the page.
#define TESSARYN_ERROR_CODES(X)                                                                      \
  /* a result nobody set */                                                                          \
  X(notSet)                                                                                          \
  X(unknown)                                                                                         \
  /* the page's messages */                                                                          \
  X(unreadableMessage)                                                                               \
  X(missingOperation)                                                                                \
  X(unknownOperation)                                                                                \
  X(appClosing)                                                                                      \
  X(incompleteRequest)                                                                               \
  X(unreadableContent)                                                                               \
  /* the system */                                                                                   \
  X(diskFull)                                                                                        \
  X(permissionDenied)                                                                                \
  X(readOnlyDisk)                                                                                    \
  X(systemError)                                                                                     \
  /* the workspace database */                                                                       \
  X(workspaceReadOnly)                                                                               \
  X(workspaceLocked)                                                                                 \
  X(workspaceDamaged)                                                                                \
  X(workspaceCannotOpen)                                                                             \
  X(diskWriteError)                                                                                  \
  X(databaseError)                                                                                   \
  X(diskMountedReadOnly)                                                                             \
  X(folderNotWritable)                                                                               \
  X(fileWriteProtected)                                                                              \
  X(folderCannotBeCreated)                                                                           \
  X(workspaceCannotBeSetAside)                                                                       \
  X(workspaceNotRegularFile)                                                                         \
  X(workspaceUnreadableFile)                                                                         \
  X(workspaceForeignLayout)                                                                          \
  X(workspaceHeldBy)                                                                                 \
  X(workspaceHeldByOther)                                                                            \
  X(workspaceMissing)                                                                                \
  X(workspaceNotOpen)                                                                                \
  X(pieceListUnreadable)                                                                             \
  X(pieceMissing)                                                                                    \
  X(valueMismatch)                                                                                   \
  X(readOnlyWorkspace)                                                                               \
  /* what opening told the author */                                                                 \
  X(openedAside)                                                                                     \
  X(openedReadOnly)                                                                                  \
  X(openedLocked)                                                                                    \
  X(openFailed)                                                                                      \
  /* files saved in the downloads folder */                                                          \
  X(cannotWriteFolder)                                                                               \
  X(cannotWriteFile)                                                                                 \
  X(tooManySameNames)                                                                                \
  X(entryNameRefused)                                                                                \
  /* publishing */                                                                                   \
  X(unknownFormat)                                                                                   \
  X(nothingToExport)                                                                                 \
  X(bookModelMissing)                                                                                \
  X(bookModelUnreadable)                                                                             \
  X(bookModelInvalid)                                                                                \
  X(documentMissing)                                                                                 \
  X(documentTooLarge)                                                                                \
  X(documentEncrypted)                                                                               \
  X(documentUnreadable)                                                                              \
  X(archiveUnreadable)                                                                               \
  X(archiveDirectoryOverflows)                                                                       \
  X(archiveEntryOverflows)                                                                           \
  X(archiveEntryDamaged)                                                                             \
  X(archiveEntryMissing)                                                                             \
  X(archiveEntryTooLarge)                                                                            \
  X(compressionUnsupported)                                                                          \
  X(compressedDataTruncated)                                                                         \
  X(compressedDataDamaged)                                                                           \
  X(inflaterUnavailable)                                                                             \
  X(pdfCannotBeWritten)                                                                              \
  X(exportCancelled)                                                                                 \
  X(fontReplaced)                                                                                    \
  X(fontStandIn)                                                                                     \
  X(pdfModelExpected)                                                                                \
  X(printAlreadyRunning)                                                                             \
  X(printFailed)                                                                                     \
  /* sources and links */                                                                            \
  X(addressRefused)                                                                                  \
  X(addressMissing)                                                                                  \
  X(noProgramForAddress)                                                                             \
  X(noNetwork)                                                                                       \
  X(networkError)                                                                                    \
  X(serverAnswered)                                                                                  \
  /* snapshots */                                                                                    \
  X(snapshotDamaged)                                                                                 \
  X(snapshotFailed)                                                                                  \
  X(snapshotCannotBeWritten)                                                                         \
  X(snapshotCannotBeWrittenToDisk)                                                                   \
  X(snapshotReadBackDamaged)                                                                         \
  X(snapshotCannotBeFiled)                                                                           \
  X(snapshotChunkMissing)                                                                            \
  X(snapshotDescriptionAltered)                                                                      \
  X(snapshotChunkCannotBeWritten)                                                                    \
  X(snapshotChunkCannotBeFiled)                                                                      \
  X(snapshotNoSpace)                                                                                 \
  X(snapshotCancelled)                                                                               \
  X(workspaceUnreadable)                                                                             \
  X(snapshotUnreadable)                                                                              \
  X(snapshotOtherVersion)                                                                            \
  X(snapshotGone)                                                                                    \
  X(snapshotUnknown)                                                                                 \
  X(snapshotProjectMissing)                                                                          \
  /* told once about automatic snapshots */                                                          \
  X(noticeSnapshotDamaged)                                                                           \
  X(noticeSnapshotFailed)                                                                            \
  X(noticeSpaceFreed)                                                                                \
  X(noticeNoSpace)

// The enumerators are produced from the list above, in its order, starting at 0 with notSet.
// Inserting a name in the middle renumbers the ones after it, which is harmless to codeName since
// it works from names, but not to anything that keeps the numbers.
enum class ErrorCode {
// Turns each list entry into an enumerator followed by a comma; the comma left after the last one
// is legal in an enum. The helper is undefined straight after use so that it does not leak into
// the files that include this header.
#define TESSARYN_ERROR_ENUM(name) name,
  TESSARYN_ERROR_CODES(TESSARYN_ERROR_ENUM)
#undef TESSARYN_ERROR_ENUM
};

// The code's name as the page knows it ("diskFull").
constexpr const char* codeName(ErrorCode code) {
  // There is no default branch because the cases come from the same list as the enum: a code added
  // there gets its case here without any edit.
  switch (code) {
// The # operator makes a string of the entry, so diskFull becomes a case returning "diskFull".
// Renaming an entry therefore changes the text sent out as well. The result is a string literal:
// it lives as long as the program and nobody frees it.
#define TESSARYN_ERROR_NAME(name) \
  case ErrorCode::name: return #name;
    TESSARYN_ERROR_CODES(TESSARYN_ERROR_NAME)
#undef TESSARYN_ERROR_NAME
  }
  // Reached only by a value outside the enum, such as one cast from an integer. It reads the same
  // as ErrorCode::unknown, so the two cannot be told apart by name.
  return "unknown";
}

// A plain value that can be copied freely: copies share the chain of causes, which is read-only
// through the pointers, instead of duplicating it.
struct Error {
  // An Error built with no arguments is notSet, which is what gives an untouched Result its failed
  // state.
  ErrorCode code = ErrorCode::notSet;
  // Empty when there is nothing to add; logText then leaves out the parentheses too.
  std::string detail;
  // A pointer, since a struct cannot contain itself by value. Null ends the chain. Each error has
  // one cause at most, but that cause may have its own, so a chain can be several errors deep.
  std::shared_ptr<const Error> cause;  // what made it happen, when told too

  // Declared because the constructor below would otherwise suppress it, and the variant in Result
  // needs to build an Error from nothing.
  Error() = default;
  // Left implicit so that a bare ErrorCode can stand wherever an Error is expected, with an empty
  // detail.
  Error(ErrorCode c, std::string d = {}) : code(c), detail(std::move(d)) {}
  // This error, caused by `why`.
  Error because(Error why) const {
    // The work is done on a copy: this error stays as it was, and a caller that drops the returned
    // value loses the cause.
    Error out = *this;
    // Replaces a cause already present rather than adding to it, while the causes that why carries
    // are kept. Error(ErrorCode::snapshotFailed).because(ErrorCode::diskFull) logs as
    // "snapshotFailed: diskFull".
    out.cause = std::make_shared<const Error>(std::move(why));
    return out;
  }
  // Compares the outer code alone. Detail and cause are ignored, so snapshotFailed caused by
  // diskFull is not equal to diskFull. Two Error objects cannot be compared with each other, as an
  // Error does not convert to a code.
  bool operator==(ErrorCode c) const { return code == c; }
};

// The error as a log line or a command-line tool prints it: "code (detail): cause…".
inline std::string logText(const Error& error) {
  // Written from the outermost error inwards. A snapshotFailed with detail "banc", caused by a
  // systemError with detail "EIO", gives "snapshotFailed (banc): systemError (EIO)".
  std::string out = codeName(error.code);
  if (!error.detail.empty()) out += " (" + error.detail + ")";
  // One level of recursion for each cause, stopping at the null pointer. A chain built with
  // because always ends, since every cause is completed before it is linked.
  if (error.cause) out += ": " + logText(*error.cause);
  return out;
}

// Streams the same text as logText and, like it, adds no line break.
inline std::ostream& operator<<(std::ostream& out, const Error& error) { return out << logText(error); }

// A value or an Error. A result starts as failed (notSet) until a value or
// an error is given: forgetting to set it never reads as success.
template <class T>
class Result {
 public:
  // A default variant builds its first alternative, here an Error with code notSet. T itself
  // therefore needs no default constructor.
  Result() = default;
  // Implicit, so a function can return its value directly. Taking it by value and moving it on
  // lets types that can only be moved be stored as well.
  Result(T value) : state_(std::move(value)) {}
  // Any Error makes the result failed, even one whose code is notSet.
  Result(Error error) : state_(std::move(error)) {}
  // Lets a function return a bare code, or a code and a detail in braces. Without it a bare code
  // would need two conversions in a row, to Error and then to Result, which the language does not
  // perform implicitly.
  Result(ErrorCode code, std::string detail = {}) : state_(Error{code, std::move(detail)}) {}

  // The question is asked by type, so T must differ from Error: a Result<Error> does not compile.
  bool ok() const { return std::holds_alternative<T>(state_); }
  // Explicit, so a result works in a condition such as if (!taken) but does not slip into
  // arithmetic or become a number by accident.
  explicit operator bool() const { return ok(); }

  // Requires ok(): on a failed result the three forms of value() throw std::bad_variant_access.
  // The reference points into this object and lasts no longer than it does.
  const T& value() const& { return std::get<T>(state_); }
  T& value() & { return std::get<T>(state_); }
  // Chosen for temporaries and moved results, so the value can be moved out instead of copied. It
  // still refers into the result: store it in a variable of type T, because a reference bound to a
  // temporary's value would dangle once the statement ends.
  T&& value() && { return std::get<T>(std::move(state_)); }

  // The error; on success, a notSet one.
  const Error& error() const {
    // The function returns a reference, so success needs an Error that outlives the call. One
    // constant is kept for each T and shared by its results; its initialisation is thread-safe.
    static const Error none;
    // Both branches are constant objects of the same type, so the conditional yields a reference
    // to one of them and copies nothing. Code that calls error() without checking ok() first reads
    // notSet on success.
    return ok() ? none : std::get<Error>(state_);
  }

 private:
  // Error must stay the first alternative: with T first, a default-built result would hold a T and
  // read as success.
  std::variant<Error, T> state_;
};

// The outcome of a step that gives nothing back.
struct Done {};
// Done is empty, so only the choice between it and an Error carries information. The inherited
// constructors let a step return a code directly, and a Status nobody set is failed like any other
// Result. It is a class of its own so that it can offer success().
class Status : public Result<Done> {
 public:
  using Result<Done>::Result;
  // Success has to be stated: Status() is a failure with notSet, and only a Done turns it into a
  // success.
  static Status success() { return Status(Done{}); }
};

}  // namespace tessaryn
