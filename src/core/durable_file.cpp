#include "core/durable_file.h"

#include <fcntl.h>
#include <sys/random.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>

namespace qs {
namespace {

FileSteps& system_steps() {
  static FileSteps steps;
  return steps;
}

FileSteps* current_steps = &system_steps();

// A name's bytes kept in a temporary's name: the random part and the
// ending then still fit the system's 255 bytes.
constexpr size_t kKeptNameBytes = 200;
// Names tried before giving up: each is 64 random bits, so a second try
// means only that something was planted, or a file was left, at that name.
constexpr int kNameTries = 16;

uint64_t random_bits() {
  uint64_t value = 0;
  if (::getrandom(&value, sizeof value, 0) == static_cast<ssize_t>(sizeof value)) return value;
  // Without the system's generator the names still differ within the
  // process and across processes.
  static std::atomic<uint64_t> counter{0};
  const auto now = std::chrono::steady_clock::now().time_since_epoch().count();
  return (static_cast<uint64_t>(::getpid()) << 40) ^ static_cast<uint64_t>(now) ^
         (++counter * 0x9E3779B97F4A7C15ull);
}

// "<name>.<16 hex digits>.part" beside `path`.
std::filesystem::path temporary_name(const std::filesystem::path& path) {
  char hex[17];
  std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(random_bits()));
  const std::string name = path.filename().string().substr(0, kKeptNameBytes);
  return path.parent_path() / (name + "." + hex + std::string(kPartSuffix));
}

}  // namespace

int FileSteps::create(const std::string& path, int& fd) {
  fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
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

int FileSteps::rename(const std::string& from, const std::string& to) {
  return std::rename(from.c_str(), to.c_str()) != 0 ? errno : 0;
}

int FileSteps::sync_folder(const std::string& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return errno;
  const int err = ::fsync(fd) != 0 ? errno : 0;
  ::close(fd);
  return err;
}

FileSteps& file_steps() { return *current_steps; }

ScopedFileSteps::ScopedFileSteps(FileSteps& steps) : previous_(current_steps) {
  current_steps = &steps;
}

ScopedFileSteps::~ScopedFileSteps() { current_steps = previous_; }

int create_new_file(const std::filesystem::path& path, int& fd) {
  return file_steps().create(path.string(), fd);
}

int write_file_durably(const std::filesystem::path& path, std::string_view bytes) {
  FileSteps& steps = file_steps();
  std::string part;
  int fd = -1;
  int err = EEXIST;
  for (int tries = 0; err == EEXIST && tries < kNameTries; ++tries) {
    part = temporary_name(path).string();
    err = steps.create(part, fd);
  }
  // Nothing of this write stands at the name when the creation failed.
  if (err != 0) return err;
  err = steps.write(fd, bytes);
  if (err == 0) err = steps.sync(fd);
  // Closed whatever happened before; its own failure counts only when the
  // writes went well (a delayed write error shows here).
  const int closed = steps.close(fd);
  if (err == 0) err = closed;
  // The rename replaces whatever entry stands at `path` (a link is
  // replaced, never followed).
  if (err == 0) err = steps.rename(part, path.string());
  if (err != 0) {
    std::error_code ec;
    std::filesystem::remove(part, ec);
    return err;
  }
  const std::filesystem::path folder = path.parent_path();
  return steps.sync_folder(folder.empty() ? "." : folder.string());
}

Result<std::string> read_whole_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::error_code ec;
  const auto size = std::filesystem::file_size(path, ec);
  if (!in || ec) return Error{ec ? ec.message() : std::string(std::strerror(errno))};
  std::string bytes(size, '\0');
  if (!in.read(bytes.data(), static_cast<std::streamsize>(size))) {
    return Error{std::strerror(errno)};
  }
  return bytes;
}

}  // namespace qs
