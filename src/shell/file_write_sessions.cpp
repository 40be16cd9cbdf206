/*
 * Keeps the table of files being written piece by piece, from begin through any number of appends
 * to finish or abort. One mutex guards the map, and each entry owns its open folder, its target
 * and its DurableWrite. finish and the aborts first move entries out of the map, then commit or
 * destroy them with the lock released.
 */
#include "shell/file_write_sessions.h"

#include <sys/stat.h>

#include <cerrno>

#include "core/durable_file.h"
#include "core/folder_entry.h"
#include "core/hex_text.h"
#include "core/os_error.h"
#include "core/random_source.h"
#include "shell/shell_files.h"

namespace qs::shell {
namespace {

constexpr std::size_t kIdBytes = 16;

// Where a write lands: its folder (device and inode) and name.
struct Target {
  dev_t device = 0;
  ino_t inode = 0;
  std::string name;
  // Comparing the folder's device and inode rather than the path text makes two spellings of one
  // folder count as the same place.
  bool operator==(const Target&) const = default;
};

Result<Target> target_of(const FolderEntry& entry) {
  struct stat st {};
  if (::fstat(entry.folder.get(), &st) != 0) return Error{os_error_text(errno)};
  return Target{st.st_dev, st.st_ino, entry.name};
}

}  // namespace

struct FileWriteSessions::Write {
  // Members are initialised in declaration order, so `entry` must stay declared before `file`,
  // which is built on it.
  explicit Write(FolderEntry chosen, Target at)
      : entry(std::move(chosen)), target(std::move(at)), file(entry) {}
  FolderEntry entry;  // outlives `file`, which acts on it
  Target target;
  DurableWrite file;
};

// Defined here because destroying the map's entries needs the complete Write type, which the
// header only declares.
FileWriteSessions::FileWriteSessions() = default;
FileWriteSessions::~FileWriteSessions() = default;

Result<std::string> FileWriteSessions::begin(const std::string& path,
                                             const std::string& live_database) {
  QS_ASSIGN_OR_RETURN(FolderEntry entry, chosen_file(path, live_database));
  QS_ASSIGN_OR_RETURN(Target target, target_of(entry));
  QS_ASSIGN_OR_RETURN(const std::string random, random_bytes(kIdBytes));
  const std::string id = hex_text(random);
  // Held from the limit check to the insertion, so two calls cannot both take the last place or
  // the same target.
  const std::lock_guard<std::mutex> lock(mutex_);
  if (writes_.size() >= kMaxOpenWrites) return Error{kTooManyWritesText};
  for (const auto& [open_id, open] : writes_) {
    if (open->target == target) return Error{kFileBeingWrittenText};
  }
  // Kept on the heap so that moving the pointer into the map leaves `entry` at the address `file`
  // was given.
  auto write = std::make_unique<Write>(std::move(entry), std::move(target));
  QS_TRY(write_status(write->file.begin()));
  writes_.emplace(id, std::move(write));
  return id;
}

Status FileWriteSessions::append(const std::string& id, std::string_view piece) {
  if (piece.size() > kMaxWritePieceBytes) {
    // Must run before the lock below is taken: abort locks the same mutex, which is not recursive.
    abort(id);
    return Error{"A piece of " + std::to_string(piece.size()) + " bytes is more than the " +
                 std::to_string(kMaxWritePieceBytes) + " bytes a write takes at once"};
  }
  const std::lock_guard<std::mutex> lock(mutex_);
  const auto found = writes_.find(id);
  if (found == writes_.end()) return Error{kUnknownWriteText};
  const int err = found->second->file.write(piece);
  // A failed piece ends the write, so later calls with this id get kUnknownWriteText.
  if (err != 0) writes_.erase(found);
  return write_status(err);
}

Status FileWriteSessions::finish(const std::string& id) {
  // Flushed outside the lock: a large file takes a while to reach the disk.
  const std::unique_ptr<Write> write = take(id);
  if (!write) return Error{kUnknownWriteText};
  // The entry has already left the map, so a failed commit cannot be retried under the same id.
  return write_status(write->file.commit());
}

void FileWriteSessions::abort(const std::string& id) { take(id); }

void FileWriteSessions::abort_all() {
  // Declared outside the locked block so that the writes are destroyed after the mutex is
  // released.
  std::map<std::string, std::unique_ptr<Write>, std::less<>> ended;
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    ended.swap(writes_);
  }
}

std::size_t FileWriteSessions::open_writes() const {
  const std::lock_guard<std::mutex> lock(mutex_);
  return writes_.size();
}

std::unique_ptr<FileWriteSessions::Write> FileWriteSessions::take(const std::string& id) {
  const std::lock_guard<std::mutex> lock(mutex_);
  const auto found = writes_.find(id);
  if (found == writes_.end()) return nullptr;
  std::unique_ptr<Write> write = std::move(found->second);
  writes_.erase(found);
  return write;
}

FileWriteSessions& file_write_sessions() {
  // Never destroyed: the writes' clean-up uses the process's other statics,
  // which may be gone by then. The program ends them with abort_all().
  static auto* const sessions = new FileWriteSessions;
  return *sessions;
}

}  // namespace qs::shell
