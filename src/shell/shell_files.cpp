#include "shell/shell_files.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>

#include "core/base64.h"
#include "core/durable_file.h"
#include "core/identity.h"
#include "core/utf8.h"

namespace qs::shell {
namespace {

Error os_error(int err) {
  return Error{std::string(std::strerror(err)) + " (os error " + std::to_string(err) + ")"};
}

// Closes the descriptor on every return.
class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

// `path` with its symlinks and "." / ".." resolved, a last link whose target
// does not exist yet followed too (weakly_canonical stops at it, and a write
// through it would create that target); nullopt when it cannot be resolved.
std::optional<std::filesystem::path> resolved(std::filesystem::path path) {
  namespace fs = std::filesystem;
  std::error_code ec;
  // The system's own bound on a chain of links.
  for (int hops = 0; fs::is_symlink(path, ec); ++hops) {
    if (hops == 40) return std::nullopt;
    const fs::path target = fs::read_symlink(path, ec);
    if (ec) return std::nullopt;
    path = target.is_absolute() ? target : path.parent_path() / target;
  }
  auto canonical = fs::weakly_canonical(path, ec);
  if (ec) return std::nullopt;
  return canonical;
}

// True when both name one file: the same inode when both exist, or the same
// path once resolved when one does not yet.
bool same_file(const std::filesystem::path& a, const std::filesystem::path& b) {
  std::error_code ec;
  if (std::filesystem::equivalent(a, b, ec) && !ec) return true;
  const auto resolved_a = resolved(a);
  const auto resolved_b = resolved(b);
  return resolved_a && resolved_b && *resolved_a == *resolved_b;
}

Status write_bytes(const std::string& path, std::string_view bytes) {
  if (const int err = write_file_durably(path, bytes); err != 0) return os_error(err);
  return {};
}

}  // namespace

std::string get_app_version() { return kAppVersion; }

Status refuse_live_database_file(const std::string& path, const std::string& live_database) {
  if (live_database.empty()) return Status::Ok();
  for (const char* suffix : {"", "-wal", "-shm", "-journal"}) {
    if (same_file(path, live_database + suffix)) return Error{kLiveDatabaseFileText};
  }
  return Status::Ok();
}

Result<std::string> read_app_text_file(const std::string& path) {
  FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) return os_error(errno);
  std::string text;
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      return os_error(errno);
    }
    if (n == 0) break;
    text.append(buffer, static_cast<size_t>(n));
  }
  if (!is_valid_utf8(text)) return Error{"stream did not contain valid UTF-8"};
  return text;
}

Status write_text_to_path(const std::string& path, std::string_view content) {
  return write_bytes(path, content);
}

Status write_app_text_file(const std::string& path, std::string_view content) {
  return write_text_to_path(path, content);
}

Status write_text_file(const std::string& path, std::string_view content) {
  return write_text_to_path(path, content);
}

Status write_binary_file(const std::string& path, std::string_view data) {
  if (const size_t comma = data.find(','); comma != std::string_view::npos) {
    data.remove_prefix(comma + 1);
  }
  QS_ASSIGN_OR_RETURN(auto bytes, decode_base64_strict(data));
  return write_bytes(path, bytes);
}

}  // namespace qs::shell
