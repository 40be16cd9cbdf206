// Writing a whole file so that a power cut leaves the old file or the new
// one, never a file cut short: the bytes go to a temporary file made new
// beside the target ("<name>.<random>.part"), that file is flushed to the
// disk, renamed over the target, and the folder is flushed so the rename
// itself survives.
//
// No existing path is ever opened for writing: the temporary is created
// with O_CREAT|O_EXCL|O_NOFOLLOW under a name nobody could know in advance,
// and the rename replaces the target's folder entry without following it.
// A symbolic or hard link, a FIFO or another file standing at either name
// therefore never receives the bytes; whatever stood at the target is
// replaced by the new file (a folder there fails the rename).
//
// Every step goes through FileSteps, the seam tests replace to make any step
// fail.
//
// Thread safety: write_file_durably may run on any thread. The process's
// FileSteps is swapped only by tests, while no write runs.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "core/result.h"

namespace qs {

// The operating system's calls, one per step. Each returns 0 or the errno of
// its failure.
class FileSteps {
 public:
  virtual ~FileSteps() = default;
  // Creates `path` new for writing and sets `fd`; EEXIST when anything (a
  // file, a link, a folder, a FIFO) already stands there.
  virtual int create(const std::string& path, int& fd);
  // Writes all of `bytes`.
  virtual int write(int fd, std::string_view bytes);
  virtual int sync(int fd);
  virtual int close(int fd);
  virtual int rename(const std::string& from, const std::string& to);
  virtual int sync_folder(const std::string& folder);
};

// The process's steps: the real calls unless a test put others in place.
FileSteps& file_steps();

// Puts `steps` in place for the scope's life.
class ScopedFileSteps {
 public:
  explicit ScopedFileSteps(FileSteps& steps);
  ~ScopedFileSteps();
  ScopedFileSteps(const ScopedFileSteps&) = delete;
  ScopedFileSteps& operator=(const ScopedFileSteps&) = delete;

 private:
  FileSteps* previous_;
};

// The ending of every temporary name write_file_durably uses, by which a
// cleanup finds those a killed process left.
inline constexpr std::string_view kPartSuffix = ".part";

// Writes `bytes` as the whole content of `path` (creating it, or replacing
// the folder entry that stands there) and returns 0, or the errno of the
// first failed step. A failure before the rename removes the temporary file
// and leaves `path` as it was; a failure of the folder's flush comes after
// the rename, so `path` holds the new bytes but may not survive a power cut.
[[nodiscard]] int write_file_durably(const std::filesystem::path& path, std::string_view bytes);

// Opens `path` for writing as a new file, through the process's FileSteps
// (so never through anything that stands there), and sets `fd`; returns 0 or
// the errno (EEXIST when the name is taken). For files written as a stream
// under a name of the program's own; the caller closes `fd`.
[[nodiscard]] int create_new_file(const std::filesystem::path& path, int& fd);

// The whole content of `path`, or the operating system's text. Files that
// are copied whole (an archive to an export) are read with it.
Result<std::string> read_whole_file(const std::filesystem::path& path);

}  // namespace qs
