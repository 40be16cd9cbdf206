// Writing a whole file so that a power cut leaves the old file or the new
// one, never a file cut short: the bytes go to a temporary file made new
// beside the target ("<name>.<pid>.<random>.part", of the name's first 200
// bytes), that file is flushed to the disk, renamed over the target, and the folder is flushed so
// the rename itself survives.
//
// The target's folder is opened once (core/folder_entry.h): the temporary's
// creation, the rename and the folder's flush all act on that open folder,
// so a symbolic link on the way to it that moves during the write changes
// nothing of where the bytes land. A caller that checks a chosen path first
// checks the same FolderEntry it then writes through.
//
// No existing path is ever opened for writing: the temporary is created
// with O_CREAT|O_EXCL|O_NOFOLLOW under a name nobody could know in advance,
// and the rename replaces the target's folder entry without following it.
// A symbolic or hard link, a FIFO or another file standing at either name
// therefore never receives the bytes; whatever stood at the target is
// replaced by the new file (a folder there fails the rename). A regular
// file replaced keeps its permission bits; a new file gets 0666 less the
// umask.
//
// The temporary is known by its device and inode from its creation on:
// just before the rename its name must still lead to that file, and just
// after it the target's must, or the write fails with ESTALE (a name
// swapped in between is never reported as written, and nothing of what
// took the temporary's name is removed).
//
// A temporary's name carries its writer's process number. Before a write
// makes its own, it deletes the temporaries of the same name whose writers
// have ended: those a killed process left, or this process's of writes that
// no longer run. remove_abandoned_temporaries does the same for a whole
// folder, with the scratch folders (ScratchFolder) of that form too; it is
// the program's one clean-up rule.
//
// Every step a write can fail at (the temporary's creation, each write, the
// flush, the close, the rename, the folder's flush) and every look-up of a
// file to be read goes through FileSteps, the seam tests replace to make any
// of them fail.
//
// Thread safety: write_file_durably may run on any thread. The process's
// FileSteps is swapped only by tests, while no write runs (asserted).
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

#include "core/folder_entry.h"
#include "core/result.h"
#include "core/unique_fd.h"

namespace qs {

// The operating system's calls, one per step, each on an open folder or
// file. Each returns 0 or the errno of its failure.
class FileSteps {
 public:
  virtual ~FileSteps() = default;
  // Creates `name` in `folder` new for writing with `mode` (less the umask)
  // and sets `fd`; EEXIST when anything (a file, a link, a folder, a FIFO)
  // already stands there.
  virtual int create(int folder, const std::string& name, mode_t mode, int& fd);
  // Writes all of `bytes`.
  virtual int write(int fd, std::string_view bytes);
  virtual int sync(int fd);
  virtual int close(int fd);
  // Renames `from` over `to`, both in `folder`.
  virtual int rename(int folder, const std::string& from, const std::string& to);
  virtual int sync_folder(int folder);
  // Looks `name` up in `folder` (AT_FDCWD: `name` is a path) to be read,
  // following the symbolic links standing at it when `follow`, and sets `fd`
  // to a descriptor that reads nothing (O_PATH): what stands there is judged
  // on it before any of it is opened. The one look-up of a file read.
  virtual int look_up(int folder, const std::string& name, bool follow, int& fd);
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

// Writes `bytes` as the whole content of `entry` (creating it, or replacing
// the folder entry that stands there) and returns 0, or the errno of the
// first failed step. A failure before the rename removes the temporary file
// and leaves the entry as it was; a failure of the folder's flush comes
// after the rename, so the entry holds the new bytes but may not survive a
// power cut.
[[nodiscard]] int write_file_durably(const FolderEntry& entry, std::string_view bytes);
// The same for `path`, whose folder is opened once for the write.
[[nodiscard]] int write_file_durably(const std::filesystem::path& path, std::string_view bytes);

// Hands one piece of a file's bytes to the file being written; returns 0 or
// the errno of the failed write.
using PieceWrite = std::function<int(std::string_view piece)>;

// write_file_durably of the bytes `produce` hands, in order, to the
// PieceWrite it is given, so that a file of any size is written without
// being held whole. `produce` returns 0, or an errno of its own that fails
// the write as a failed step does: the temporary is removed and the entry
// is left as it was.
[[nodiscard]] int write_file_durably_in_pieces(
    const FolderEntry& entry, const std::function<int(const PieceWrite& write)>& produce);

// Takes one piece of a file's bytes; fails with the text of a failed write.
using PieceTake = std::function<Status(std::string_view piece)>;

// write_file_durably_in_pieces for a producer that answers with a Status:
// `produce` hands the bytes, in order, to the PieceTake it is given. A failed
// step fails with `step_failure` of its errno (and so does the take of a
// piece whose write failed); a failure of `produce`'s own fails with its
// text. A failure before the rename removes the temporary and leaves the
// entry as it was (write_file_durably_in_pieces).
Status write_file_durably_from(const FolderEntry& entry,
                               const std::function<Status(const PieceTake& take)>& produce,
                               const std::function<Error(int err)>& step_failure);

// write_file_durably fed over time: begin() makes the temporary beside
// the entry, write() appends to it, and commit() flushes it, renames it over
// the entry and flushes the folder, with write_file_durably's checks and
// errors. A write that ends without a commit (it is destroyed, or a step
// failed) removes its temporary and leaves the entry as it was. The entry
// must outlive the write.
//
// Thread safety: belongs to one thread at a time; the process's FileSteps
// are not swapped from its begin() until it is destroyed (asserted).
class DurableWrite {
 public:
  explicit DurableWrite(const FolderEntry& entry);
  ~DurableWrite();
  DurableWrite(const DurableWrite&) = delete;
  DurableWrite& operator=(const DurableWrite&) = delete;

  // Makes the temporary; 0 or the errno. Once, before anything else.
  [[nodiscard]] int begin();
  // Appends `piece`; 0 or the errno of the failed write, which ends the
  // write (the temporary goes at once).
  [[nodiscard]] int write(std::string_view piece);
  // Puts the bytes written in the entry's place; 0 or the errno. Once.
  [[nodiscard]] int commit();
  // The temporary's descriptor while the write is open, for a copy into it.
  int descriptor() const { return fd_; }

 private:
  // Ends a write that will not be committed: the temporary goes.
  void abandon();

  const FolderEntry& entry_;
  std::string part_;  // the temporary's name, once made
  int fd_ = -1;       // open from begin() to the end
  // The temporary, known by its device and inode; the held descriptor
  // keeps the inode from being given to another file meanwhile.
  struct stat written_ {};
  UniqueFd held_;
  bool running_ = false;  // counted among the running writes
};

// The words for write_file_durably's ESTALE: its file was no longer at
// its name when it was to be renamed, or the rename moved another.
inline constexpr const char* kReplacedWhileWrittenText =
    "The file was replaced by another program while it was being written, so it was not saved. "
    "Save it again, or choose another folder.";

// The text of write_file_durably's failure `err`: kReplacedWhileWrittenText
// for ESTALE, else the operating system's.
std::string write_error_text(int err);

// Opens `path` for writing as a new file, through the process's FileSteps
// (so never through anything that stands there), and sets `fd`; returns 0 or
// the errno (EEXIST when the name is taken). For files written as a stream
// under a name of the program's own; the caller closes `fd`.
[[nodiscard]] int create_new_file(const std::filesystem::path& path, int& fd);

// Deletes from `folder` every temporary of the program's own form
// ("<name>.<process>.<16 hex digits>.part") whose <name> passes `of_name` and
// whose writer has ended (its process is gone, or is this one and the write
// or scratch folder no longer runs): a regular file, or a scratch folder
// owned by this user, with the entries in it. Nothing
// is followed or opened for writing; failures are ignored: the next call
// tries again.
void remove_abandoned_temporaries(const std::filesystem::path& folder,
                                  const std::function<bool(std::string_view name)>& of_name);

// A folder opened once, and a path that leads to it through that open
// descriptor where the system offers one (Linux's /proc/self/fd), else its
// own path: the files of one piece of work found by that path stay in that
// folder whatever is done to its name or the links on the way meanwhile.
struct HeldFolder {
  UniqueFd fd;
  std::filesystem::path path;
};

// Opens the folder `path` and sets `held`; returns 0 or the errno.
[[nodiscard]] int hold_folder(const std::filesystem::path& path, HeldFolder& held);

// A folder made new for one piece of work's scratch files
// ("<purpose>.<process>.<random>.part", mode 0700, so that no other user's
// program can put anything in it), in a folder opened once and held open.
// Its files are reached through that open folder (path_of), so a name on
// the way to it that changes meanwhile changes nothing of where they are;
// everything in it is deleted with it when the holder goes, and a killed
// process's by remove_abandoned_temporaries.
//
// Thread safety: belongs to one holder.
class ScratchFolder {
 public:
  ScratchFolder() = default;
  ~ScratchFolder();
  ScratchFolder(ScratchFolder&& other) noexcept = default;
  ScratchFolder& operator=(ScratchFolder&& other) noexcept;
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  // Makes the folder in `parent` and sets `made`; returns 0 or the errno.
  [[nodiscard]] static int make(const std::filesystem::path& parent, std::string_view purpose,
                                ScratchFolder& made);

  // The path of `name` in the folder, through its open descriptor
  // (HeldFolder), for what can only open by a path (SQLite, libzip).
  std::filesystem::path path_of(std::string_view name) const { return path_ / std::string(name); }
  // Deletes `name` from the folder, if anything stands there.
  void remove(std::string_view name) const;

 private:
  void remove_all();

  std::filesystem::path path_;
  UniqueFd parent_;
  UniqueFd fd_;
  std::string name_;
};

// Reads the open file `fd` from where it stands to its end into `bytes`,
// sized first for `stated` bytes: 0, the operating system's error, or EFBIG
// once it holds more than `most_bytes` (`bytes` then holds what was read).
// The size is checked against the bytes read, not the size the system gave.
int read_to_end(int fd, uint64_t stated, uint64_t most_bytes, std::string& bytes);

// read_whole_file's failure for a file holding more than its caller allows.
inline constexpr const char* kFileTooLargeText = "The file holds more than may be read";

// A regular file open for reading, closed when its holder goes. `size` is
// the one the system gave when it was opened; the file may hold more or
// less by the time it is read.
struct RegularFile {
  UniqueFd fd;
  uint64_t size = 0;
};

// A name looked up once to be read (FileSteps::look_up), known from then on
// by a descriptor that reads nothing and by what that descriptor showed:
// its type, device, inode and number of names. Nothing of the file has been
// opened, so a FIFO is never waited on and closing it drops no lock SQLite
// holds on the file (the live database's, should it be that file).
struct FoundFile {
  UniqueFd fd;
  struct stat st {};
};

// Looks `name` up in `folder` (AT_FDCWD: a path) and sets `found`; returns
// 0 or the errno (ENOENT, or ENOTDIR for a part on the way that is no
// folder, when nothing stands there; ELOOP for a link when not `follow`).
[[nodiscard]] int find_file(int folder, const std::string& name, bool follow, FoundFile& found);

// Opens the file `found` for reading through its descriptor, never by its
// name again, and sets `file`; returns 0 or the errno: EISDIR for a folder,
// ENXIO for anything else that is not a regular file (a FIFO, a device, a
// socket: never opened), ESTALE when what opened is not the file found.
[[nodiscard]] int open_found_file(const FoundFile& found, RegularFile& file);

// Opens `path` for reading, the one look-up of that name (find_file,
// following links): whatever is decided about the file afterwards (that it
// is missing, what it holds) is decided through it. No value when nothing
// stands at `path`; fails with kLiveDatabaseFileText
// (core/live_database_file.h) for a file of `live_database` (by device and
// inode, through any name; an empty one refuses nothing), "Is a directory"
// for a folder, "Not a regular file" at once for a FIFO, a device or a
// socket, else with the operating system's text.
Result<std::optional<RegularFile>> open_regular_file(const std::filesystem::path& path,
                                                     const std::string& live_database = "");

// The whole content of `file`, read from where its descriptor stands (the
// start, for a file just opened) to that file's end: the size checked is
// that of the bytes read, whatever size the system gave first. Fails with
// kFileTooLargeText once the file holds more than `most_bytes` (before
// reading anything when its size at the open already says so), else with
// the operating system's text.
Result<std::string> read_whole_file(const RegularFile& file,
                                    uint64_t most_bytes = std::numeric_limits<uint64_t>::max());

// Up to `count` bytes from the start of `file` (fewer when it holds fewer),
// read at their place whatever the descriptor's position; the operating
// system's text on failure. A file is judged by them before it is read whole.
Result<std::string> read_file_start(const RegularFile& file, size_t count);

// Copies the whole of `source`, from its start to its end whatever size the
// system gave at the open, to `fd` through the process's FileSteps, a piece
// of 1 MiB at a time, so memory stays at one piece whatever the file's size.
// Returns 0, the operating system's error, or EFBIG as soon as more than
// `most_bytes` were read (what came before is written).
[[nodiscard]] int copy_whole_file(const RegularFile& source, int fd,
                                  uint64_t most_bytes = std::numeric_limits<uint64_t>::max());

// write_file_durably of the whole of `source`, copied a piece at a time
// (copy_whole_file): an archive is copied without being held in memory.
[[nodiscard]] int write_file_durably(const FolderEntry& entry, const RegularFile& source);

// open_regular_file and read_whole_file of that file in one, for a caller
// that has nothing to decide in between; fails with "No such file or
// directory" when nothing stands at `path`.
Result<std::string> read_whole_file(const std::filesystem::path& path,
                                    uint64_t most_bytes = std::numeric_limits<uint64_t>::max());

}  // namespace qs
