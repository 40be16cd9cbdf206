#include "core/durable_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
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

}  // namespace

int FileSteps::create(const std::string& path, int& fd) {
  fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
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

std::filesystem::path part_path(const std::filesystem::path& path) {
  return path.string() + ".part";
}

int write_file_durably(const std::filesystem::path& path, std::string_view bytes) {
  FileSteps& steps = file_steps();
  const std::string part = part_path(path).string();
  int fd = -1;
  int err = steps.create(part, fd);
  if (err == 0) {
    err = steps.write(fd, bytes);
    if (err == 0) err = steps.sync(fd);
    // Closed whatever happened before; its own failure counts only when the
    // writes went well (a delayed write error shows here).
    const int closed = steps.close(fd);
    if (err == 0) err = closed;
  }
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
