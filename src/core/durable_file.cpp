#include "core/durable_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cassert>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <set>

#include "core/live_database_file.h"
#include "core/random_source.h"

namespace qs {
namespace {

FileSteps& system_steps() {
  static FileSteps steps;
  return steps;
}

FileSteps* current_steps = &system_steps();

// A name's bytes kept in a temporary's name: the process number, the random
// part and the ending then still fit the system's 255 bytes.
constexpr size_t kKeptNameBytes = 200;
constexpr size_t kRandomDigits = 16;
// Names tried before giving up: each is 64 random bits, so a second try
// means only that something was planted, or a file was left, at that name.
constexpr int kNameTries = 16;
// The permission bits a replaced file passes on.
constexpr mode_t kPermissionBits = 0777;

// The writes running now: FileSteps is swapped only while there are none.
std::atomic<int> running_writes{0};

class RunningWrite {
 public:
  RunningWrite() { ++running_writes; }
  ~RunningWrite() { --running_writes; }
  RunningWrite(const RunningWrite&) = delete;
  RunningWrite& operator=(const RunningWrite&) = delete;
};

// The temporaries this process is writing now: a clean-up leaves them.
class WritesInProgress {
 public:
  void add(const std::string& name) {
    const std::lock_guard<std::mutex> lock(mutex_);
    names_.insert(name);
  }
  void remove(const std::string& name) {
    const std::lock_guard<std::mutex> lock(mutex_);
    names_.erase(name);
  }
  bool contains(const std::string& name) {
    const std::lock_guard<std::mutex> lock(mutex_);
    return names_.contains(name);
  }

 private:
  std::mutex mutex_;
  std::set<std::string> names_;
};

WritesInProgress& writes_in_progress() {
  static WritesInProgress writes;
  return writes;
}

// "<name>.<process>.<16 hex digits>.part" for a file named `name`.
std::string temporary_name(const std::string& name) {
  char random[kRandomDigits + 1];
  std::snprintf(random, sizeof random, "%016llx",
                static_cast<unsigned long long>(random_name_bits()));
  return name.substr(0, kKeptNameBytes) + "." + std::to_string(::getpid()) + "." + random +
         std::string(kPartSuffix);
}

// What a temporary's name says: the file it was written for (its first
// bytes) and the process that wrote it.
struct TemporaryName {
  std::string_view name;
  pid_t writer = 0;
};

std::optional<TemporaryName> read_temporary_name(std::string_view file) {
  if (!file.ends_with(kPartSuffix)) return std::nullopt;
  file.remove_suffix(kPartSuffix.size());
  if (file.size() < kRandomDigits + 1) return std::nullopt;
  const std::string_view random = file.substr(file.size() - kRandomDigits);
  if (random.find_first_not_of("0123456789abcdef") != std::string_view::npos) return std::nullopt;
  file.remove_suffix(kRandomDigits);
  if (!file.ends_with('.')) return std::nullopt;
  file.remove_suffix(1);
  const size_t dot = file.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return std::nullopt;
  const std::string_view digits = file.substr(dot + 1);
  TemporaryName read{file.substr(0, dot)};
  const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), read.writer);
  if (digits.empty() || ec != std::errc{} || end != digits.data() + digits.size() ||
      read.writer <= 0) {
    return std::nullopt;
  }
  return read;
}

bool process_is_alive(pid_t pid) { return ::kill(pid, 0) == 0 || errno == EPERM; }

// True when `folder` holds at `name`, without following a link, the file
// `st` describes.
bool still_there(int folder, const std::string& name, const struct stat& st) {
  struct stat now {};
  return ::fstatat(folder, name.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0 &&
         now.st_dev == st.st_dev && now.st_ino == st.st_ino;
}

// Calls `visit` with the name of each entry of the folder open as `folder`
// but "." and "..".
void for_each_name(int folder, const std::function<void(const char* name)>& visit) {
  const int listed = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (listed < 0) return;
  DIR* dir = ::fdopendir(listed);
  if (dir == nullptr) {
    ::close(listed);
    return;
  }
  while (const dirent* entry = ::readdir(dir)) {
    const std::string_view name = entry->d_name;
    if (name != "." && name != "..") visit(entry->d_name);
  }
  ::closedir(dir);
}

// Deletes what the scratch folder open as `fd` holds: its files, links and
// empty folders, none of them followed.
void remove_entries(int fd) {
  for_each_name(fd, [fd](const char* name) {
    if (::unlinkat(fd, name, 0) != 0 && (errno == EISDIR || errno == EPERM)) {
      (void)::unlinkat(fd, name, AT_REMOVEDIR);
    }
  });
}

// A folder of this user's. The mode a scratch folder is made with is not
// asked for: a system without permission bits (a FAT stick) shows others.
bool is_own_folder(const struct stat& st) {
  return S_ISDIR(st.st_mode) && st.st_uid == ::geteuid();
}

// The path that leads to the folder open as `fd` through that descriptor
// (Linux's /proc/self/fd), whatever is done to its name meanwhile; else
// `by_name`.
std::filesystem::path path_through(int fd, const std::filesystem::path& by_name) {
  const std::filesystem::path through = "/proc/self/fd/" + std::to_string(fd);
  struct stat via {};
  struct stat held {};
  if (::stat(through.c_str(), &via) == 0 && ::fstat(fd, &held) == 0 && via.st_dev == held.st_dev &&
      via.st_ino == held.st_ino) {
    return through;
  }
  return by_name;
}

// Deletes `file` from `folder` when it is a temporary of the program's form
// made for a name passing `of_name` whose writer has ended (in a process
// that has ended, or in this one, by a write that no longer runs): a
// regular file, or a scratch folder of this user's, with what it holds.
// Nothing is followed or opened for writing.
void remove_if_abandoned(int folder, const std::string& file,
                         const std::function<bool(std::string_view)>& of_name) {
  const auto temporary = read_temporary_name(file);
  if (!temporary || !of_name(temporary->name)) return;
  if (temporary->writer == ::getpid() ? writes_in_progress().contains(file)
                                      : process_is_alive(temporary->writer)) {
    return;
  }
  struct stat st {};
  if (::fstatat(folder, file.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return;
  if (S_ISREG(st.st_mode)) {
    (void)::unlinkat(folder, file.c_str(), 0);
    return;
  }
  if (!is_own_folder(st)) return;
  const UniqueFd inside(
      ::openat(folder, file.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  struct stat opened {};
  if (!inside.valid() || ::fstat(inside.get(), &opened) != 0 || opened.st_dev != st.st_dev ||
      opened.st_ino != st.st_ino) {
    return;
  }
  remove_entries(inside.get());
  (void)::unlinkat(folder, file.c_str(), AT_REMOVEDIR);
}

void remove_abandoned_in(int folder, const std::function<bool(std::string_view)>& of_name) {
  for_each_name(folder, [&](const char* name) { remove_if_abandoned(folder, name, of_name); });
}

// The permission bits for a file about to replace what stands at `entry`:
// those of the regular file there, or none to keep for a new file.
std::optional<mode_t> kept_mode(const FolderEntry& entry) {
  struct stat st {};
  if (::fstatat(entry.folder.get(), entry.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 ||
      !S_ISREG(st.st_mode)) {
    return std::nullopt;
  }
  return st.st_mode & kPermissionBits;
}

}  // namespace

int FileSteps::create(int folder, const std::string& name, mode_t mode, int& fd) {
  fd = ::openat(folder, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
  return fd < 0 ? errno : 0;
}

int FileSteps::write(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return 0;
}

int FileSteps::sync(int fd) { return ::fsync(fd) != 0 ? errno : 0; }

int FileSteps::close(int fd) { return ::close(fd) != 0 ? errno : 0; }

int FileSteps::rename(int folder, const std::string& from, const std::string& to) {
  return ::renameat(folder, from.c_str(), folder, to.c_str()) != 0 ? errno : 0;
}

int FileSteps::sync_folder(int folder) { return ::fsync(folder) != 0 ? errno : 0; }

int FileSteps::look_up(int folder, const std::string& name, bool follow, int& fd) {
  fd = ::openat(folder, name.c_str(), O_PATH | O_CLOEXEC | (follow ? 0 : O_NOFOLLOW));
  return fd < 0 ? errno : 0;
}

FileSteps& file_steps() { return *current_steps; }

ScopedFileSteps::ScopedFileSteps(FileSteps& steps) : previous_(current_steps) {
  assert(running_writes == 0 && "FileSteps is swapped only while no write runs");
  current_steps = &steps;
}

ScopedFileSteps::~ScopedFileSteps() {
  assert(running_writes == 0 && "FileSteps is swapped only while no write runs");
  current_steps = previous_;
}

int create_new_file(const std::filesystem::path& path, int& fd) {
  const RunningWrite running;
  FolderEntry entry;
  if (const int err = open_folder_entry(path, entry)) return err;
  return file_steps().create(entry.folder.get(), entry.name, 0666, fd);
}

int write_file_durably(const std::filesystem::path& path, std::string_view bytes) {
  FolderEntry entry;
  if (const int err = open_folder_entry(path, entry)) return err;
  return write_file_durably(entry, bytes);
}

DurableWrite::DurableWrite(const FolderEntry& entry) : entry_(entry) {}

DurableWrite::~DurableWrite() {
  abandon();
  if (running_) --running_writes;
}

int DurableWrite::begin() {
  ++running_writes;
  running_ = true;
  const int folder = entry_.folder.get();
  const std::string kept_name = entry_.name.substr(0, kKeptNameBytes);
  remove_abandoned_in(folder, [&](std::string_view name) { return name == kept_name; });
  // Made with the replaced file's bits (the umask can only narrow them) and
  // then given them exactly, before any byte is written.
  const std::optional<mode_t> mode = kept_mode(entry_);
  int err = EEXIST;
  for (int tries = 0; err == EEXIST && tries < kNameTries; ++tries) {
    part_ = temporary_name(entry_.name);
    writes_in_progress().add(part_);
    err = file_steps().create(folder, part_, mode.value_or(0666), fd_);
    if (err != 0) writes_in_progress().remove(part_);
  }
  // Nothing of this write stands at the name when the creation failed.
  if (err != 0) {
    part_.clear();
    fd_ = -1;
    return err;
  }
  held_.reset(::fcntl(fd_, F_DUPFD_CLOEXEC, 0));
  if (!held_.valid() || ::fstat(fd_, &written_) != 0) err = errno;
  // A system without permission bits (a FAT stick) keeps the narrowed ones.
  if (err == 0 && mode) (void)::fchmod(fd_, *mode);
  if (err != 0) abandon();
  return err;
}

int DurableWrite::write(std::string_view piece) {
  if (fd_ < 0) return EBADF;
  const int err = file_steps().write(fd_, piece);
  if (err != 0) abandon();
  return err;
}

void DurableWrite::abandon() {
  if (part_.empty()) return;
  const int folder = entry_.folder.get();
  if (fd_ >= 0) (void)file_steps().close(fd_);
  fd_ = -1;
  if (held_.valid() && still_there(folder, part_, written_)) {
    (void)::unlinkat(folder, part_.c_str(), 0);
  }
  writes_in_progress().remove(part_);
  part_.clear();
}

int DurableWrite::commit() {
  if (fd_ < 0) return EBADF;
  const int folder = entry_.folder.get();
  FileSteps& steps = file_steps();
  int err = steps.sync(fd_);
  // Closed whatever happened before; its own failure counts only when the
  // writes went well (a delayed write error shows here).
  const int closed = steps.close(fd_);
  fd_ = -1;
  if (err == 0) err = closed;
  const bool ours = held_.valid() && still_there(folder, part_, written_);
  if (err == 0 && !ours) err = ESTALE;
  // The rename replaces whatever entry stands at the name (a link is
  // replaced, never followed); what it moved must be the file written.
  if (err == 0) err = steps.rename(folder, part_, entry_.name);
  if (err == 0) {
    writes_in_progress().remove(part_);
    part_.clear();
    if (!still_there(folder, entry_.name, written_)) return ESTALE;
    return steps.sync_folder(folder);
  }
  // Nothing of what took the temporary's name is removed when it is not ours.
  if (!ours) held_.reset();
  abandon();
  return err;
}

namespace {

// write_file_durably with the temporary's content written by `fill`, which
// returns 0 or the errno of its failure.
int write_durably_with(const FolderEntry& entry, const std::function<int(int fd)>& fill) {
  DurableWrite write(entry);
  if (const int err = write.begin()) return err;
  if (const int err = fill(write.descriptor())) return err;
  return write.commit();
}

}  // namespace

int write_file_durably_in_pieces(const FolderEntry& entry,
                                 const std::function<int(const PieceWrite& write)>& produce) {
  return write_durably_with(entry, [&produce](int fd) {
    return produce([fd](std::string_view piece) { return file_steps().write(fd, piece); });
  });
}

Status write_file_durably_from(const FolderEntry& entry,
                               const std::function<Status(const PieceTake& take)>& produce,
                               const std::function<Error(int err)>& step_failure) {
  Status produced;
  int write_failed = 0;
  const int err = write_file_durably_in_pieces(entry, [&](const PieceWrite& write) {
    produced = produce([&](std::string_view piece) -> Status {
      write_failed = write(piece);
      if (write_failed != 0) return step_failure(write_failed);
      return Status::Ok();
    });
    if (write_failed != 0) return write_failed;
    // Any errno fails the write; the answer is then `produce`'s own text.
    return produced.ok() ? 0 : ECANCELED;
  });
  if (err == 0) return Status::Ok();
  if (write_failed == 0 && !produced.ok()) return produced;
  return step_failure(err);
}

int write_file_durably(const FolderEntry& entry, std::string_view bytes) {
  return write_file_durably_in_pieces(entry,
                                      [bytes](const PieceWrite& write) { return write(bytes); });
}

int write_file_durably(const FolderEntry& entry, const RegularFile& source) {
  return write_durably_with(entry, [&source](int fd) { return copy_whole_file(source, fd); });
}

std::string write_error_text(int err) {
  return err == ESTALE ? kReplacedWhileWrittenText : std::strerror(err);
}

void remove_abandoned_temporaries(const std::filesystem::path& folder,
                                  const std::function<bool(std::string_view name)>& of_name) {
  const UniqueFd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (fd.valid()) remove_abandoned_in(fd.get(), of_name);
}

int hold_folder(const std::filesystem::path& path, HeldFolder& held) {
  held.fd.reset(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!held.fd.valid()) return errno;
  held.path = path_through(held.fd.get(), path);
  return 0;
}

ScratchFolder& ScratchFolder::operator=(ScratchFolder&& other) noexcept {
  if (this != &other) {
    remove_all();
    path_ = std::move(other.path_);
    parent_ = std::move(other.parent_);
    fd_ = std::move(other.fd_);
    name_ = std::move(other.name_);
  }
  return *this;
}

ScratchFolder::~ScratchFolder() { remove_all(); }

int ScratchFolder::make(const std::filesystem::path& parent, std::string_view purpose,
                        ScratchFolder& made) {
  ScratchFolder folder;
  folder.parent_.reset(::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!folder.parent_.valid()) return errno;
  int err = EEXIST;
  for (int tries = 0; err == EEXIST && tries < kNameTries; ++tries) {
    folder.name_ = temporary_name(std::string(purpose));
    writes_in_progress().add(folder.name_);
    err = ::mkdirat(folder.parent_.get(), folder.name_.c_str(), 0700) == 0 ? 0 : errno;
    if (err != 0) writes_in_progress().remove(folder.name_);
  }
  if (err != 0) return err;
  folder.fd_.reset(::openat(folder.parent_.get(), folder.name_.c_str(),
                            O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  struct stat st {};
  if (!folder.fd_.valid() || ::fstat(folder.fd_.get(), &st) != 0) {
    err = errno;
    writes_in_progress().remove(folder.name_);
    return err;
  }
  // Made by this call: another user's folder standing there now was put
  // there by someone else.
  if (!is_own_folder(st)) {
    folder.fd_.reset();
    writes_in_progress().remove(folder.name_);
    return ESTALE;
  }
  folder.path_ = path_through(folder.fd_.get(), parent / folder.name_);
  made = std::move(folder);
  return 0;
}

void ScratchFolder::remove(std::string_view name) const {
  (void)::unlinkat(fd_.get(), std::string(name).c_str(), 0);
}

void ScratchFolder::remove_all() {
  if (!fd_.valid()) return;
  remove_entries(fd_.get());
  struct stat st {};
  if (::fstat(fd_.get(), &st) == 0 && still_there(parent_.get(), name_, st)) {
    (void)::unlinkat(parent_.get(), name_.c_str(), AT_REMOVEDIR);
  }
  fd_.reset();
  writes_in_progress().remove(name_);
}

int read_to_end(int fd, uint64_t stated, uint64_t most_bytes, std::string& bytes) {
  constexpr uint64_t kGrowth = 64 * 1024;
  bytes.assign(std::min(stated, most_bytes), '\0');
  std::size_t got = 0;
  for (;;) {
    if (got == bytes.size()) {
      if (got > most_bytes) return EFBIG;
      // Room to find the end, or more bytes than the size said: at the
      // limit one byte more tells which.
      const uint64_t left = most_bytes - got;
      bytes.resize(got + (left == 0 ? 1 : std::min(std::max<uint64_t>(got, kGrowth), left)));
    }
    const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  bytes.resize(got);
  return got > most_bytes ? EFBIG : 0;
}

int find_file(int folder, const std::string& name, bool follow, FoundFile& found) {
  int fd = -1;
  if (const int err = file_steps().look_up(folder, name, follow, fd); err != 0) return err;
  found.fd.reset(fd);
  if (::fstat(fd, &found.st) != 0) return errno;
  // A link not followed is looked up as itself: refused as one.
  if (!follow && S_ISLNK(found.st.st_mode)) return ELOOP;
  return 0;
}

int open_found_file(const FoundFile& found, RegularFile& file) {
  if (S_ISDIR(found.st.st_mode)) return EISDIR;
  if (!S_ISREG(found.st.st_mode)) return ENXIO;
  // Opened again through the descriptor itself (Linux's /proc/self/fd), so
  // the name is never looked up again; what opened must be what was found.
  const std::string through = "/proc/self/fd/" + std::to_string(found.fd.get());
  UniqueFd fd(::open(through.c_str(), O_RDONLY | O_NOCTTY | O_CLOEXEC));
  if (!fd.valid()) return errno;
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) return errno;
  if (st.st_dev != found.st.st_dev || st.st_ino != found.st.st_ino) return ESTALE;
  file = RegularFile{std::move(fd), static_cast<uint64_t>(st.st_size)};
  return 0;
}

Result<std::optional<RegularFile>> open_regular_file(const std::filesystem::path& path,
                                                     const std::string& live_database) {
  FoundFile found;
  if (const int err = find_file(AT_FDCWD, path.string(), true, found); err != 0) {
    if (err == ENOENT || err == ENOTDIR) return std::optional<RegularFile>();
    return Error{std::strerror(err)};
  }
  if (live_database_file_of(found.st, live_database)) return Error{kLiveDatabaseFileText};
  RegularFile file;
  if (const int err = open_found_file(found, file); err != 0) {
    return Error{err == ENXIO ? "Not a regular file" : std::strerror(err)};
  }
  return std::optional<RegularFile>(std::move(file));
}

Result<std::string> read_whole_file(const RegularFile& file, uint64_t most_bytes) {
  if (file.size > most_bytes) return Error{kFileTooLargeText};
  std::string bytes;
  if (const int err = read_to_end(file.fd.get(), file.size, most_bytes, bytes); err != 0) {
    return Error{err == EFBIG ? kFileTooLargeText : std::strerror(err)};
  }
  return bytes;
}

Result<std::string> read_file_start(const RegularFile& file, size_t count) {
  std::string bytes(count, '\0');
  size_t got = 0;
  while (got < count) {
    const ssize_t n =
        ::pread(file.fd.get(), bytes.data() + got, count - got, static_cast<off_t>(got));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return Error{std::strerror(errno)};
    if (n == 0) break;
    got += static_cast<size_t>(n);
  }
  bytes.resize(got);
  return bytes;
}

int copy_whole_file(const RegularFile& source, int fd, uint64_t most_bytes) {
  constexpr size_t kPiece = size_t{1} << 20;
  const std::unique_ptr<char[]> piece(new char[kPiece]);
  uint64_t done = 0;
  for (;;) {
    const ssize_t n = ::pread(source.fd.get(), piece.get(), kPiece, static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    if (n == 0) return 0;
    done += static_cast<uint64_t>(n);
    if (done > most_bytes) return EFBIG;
    if (const int err = file_steps().write(fd, std::string_view(piece.get(), n)); err != 0) {
      return err;
    }
  }
}

Result<std::string> read_whole_file(const std::filesystem::path& path, uint64_t most_bytes) {
  QS_ASSIGN_OR_RETURN(const std::optional<RegularFile> file, open_regular_file(path));
  if (!file) return Error{std::strerror(ENOENT)};
  return read_whole_file(*file, most_bytes);
}

}  // namespace qs
