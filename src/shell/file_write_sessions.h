// A file the page writes in pieces over several calls: a CSV export that a
// client terminal reads from its server as it arrives and hands on a piece
// at a time, so that neither the page nor the program holds it whole.
//
// A write is opened on a path the user chose (checked as the shell's file
// writes check it, shell/shell_files.h) and known by an id of 16 random
// bytes that only its opener is told. Its pieces go to a temporary beside
// the file (core/durable_file.h's DurableWrite): the file is replaced only
// when the write is finished, and a write aborted, failed, or left open when
// its page goes away leaves the file as it was and its temporary removed.
// A file already being written cannot be opened for another write.
//
// Thread safety: every member may be called from any thread.
#pragma once

#include <cstddef>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "core/result.h"

namespace qs::shell {

// The most text one piece may carry.
inline constexpr std::size_t kMaxWritePieceBytes = std::size_t{4} << 20;
// The most writes open at once.
inline constexpr std::size_t kMaxOpenWrites = 8;

inline constexpr const char* kUnknownWriteText =
    "This file is no longer being written (it was finished, cancelled, or the page was "
    "reloaded). Export it again.";
inline constexpr const char* kFileBeingWrittenText =
    "This file is already being written by another export. Wait for it to finish, or choose "
    "another file name.";
inline constexpr const char* kTooManyWritesText =
    "Too many files are being written at once. Wait for an export to finish and try again.";

class FileWriteSessions {
 public:
  FileWriteSessions();
  ~FileWriteSessions();
  FileWriteSessions(const FileWriteSessions&) = delete;
  FileWriteSessions& operator=(const FileWriteSessions&) = delete;

  // Opens a write of `path`; returns its id. Fails with the chosen path's
  // refusal (the live database, a missing folder), kFileBeingWrittenText,
  // kTooManyWritesText or the system's text.
  Result<std::string> begin(const std::string& path, const std::string& live_database);
  // Appends `piece` to the write `id`. A piece over kMaxWritePieceBytes is
  // refused; it and a failed write end the write (the file stays as it was).
  Status append(const std::string& id, std::string_view piece);
  // Puts what was written in the file's place and ends the write.
  Status finish(const std::string& id);
  // Ends the write `id`, if it is open, leaving the file as it was.
  void abort(const std::string& id);
  // Ends every open write so: the page that opened them has gone.
  void abort_all();
  // The writes open now.
  std::size_t open_writes() const;

 private:
  struct Write;
  // The write `id`, taken out of the open ones; null when none is open.
  std::unique_ptr<Write> take(const std::string& id);

  mutable std::mutex mutex_;
  std::map<std::string, std::unique_ptr<Write>, std::less<>> writes_;
};

// The process's writes, those of its one page. The window ends them
// (abort_all) when its page goes away and when the program ends.
FileWriteSessions& file_write_sessions();

}  // namespace qs::shell
